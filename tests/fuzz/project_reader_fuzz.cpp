// The project reader over arbitrary bytes: it never crashes or reads past the
// input, Ctrl-Z really ends the data, data without a CR reads as the same
// data with CR LF line ends, and saving what was loaded is stable.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "project/project_file.h"

namespace {

// Aborting ends the process at the first broken rule, so the input that broke it is the last one
// run.
void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "project reader: %s\n", what);
        std::abort();
    }
}

// Two not-a-numbers count as equal here, since plain == would report a difference between
// identical readings. Zero and minus zero also pass as equal. Bodies are numbered from 1, so
// Body[0] is not compared.
bool Same(const ProjectValues& a, const ProjectValues& b) {
    auto eq = [](long double x, long double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    if (!eq(a.dt, b.dt) || !eq(a.ViewerDistance, b.ViewerDistance)) return false;
    for (int i = 1; i <= ProjectValues::kBodies; ++i) {
        const ProjectBody &p = a.Body[std::size_t(i)], &q = b.Body[std::size_t(i)];
        if (!eq(p.X, q.X) || !eq(p.Y, q.Y) || !eq(p.Z, q.Z) || !eq(p.VX, q.VX) || !eq(p.VY, q.VY) || !eq(p.VZ, q.VZ) ||
            !eq(p.M, q.M) || !eq(p.RO, q.RO))
            return false;
    }
    return true;
}

bool Finite(const ProjectValues& v) {
    if (!std::isfinite(v.dt) || std::isnan(v.ViewerDistance)) return false;  // a double may overflow
    for (int i = 1; i <= ProjectValues::kBodies; ++i) {
        const ProjectBody& p = v.Body[std::size_t(i)];
        for (long double x : {p.X, p.Y, p.Z, p.VX, p.VY, p.VZ, p.M, p.RO})
            if (!std::isfinite(x)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ProjectValues read = ReadProjectBytes(bytes);
    Require(Finite(read), "the reading rule gave an infinity or not-a-number");

    std::size_t z = bytes.find('\x1a');
    if (z != std::string_view::npos) {
        Require(Same(ReadProjectBytes(bytes.substr(0, z)), read), "bytes after Ctrl-Z changed the values");
        Require(IsProjectData(bytes.substr(0, z)) == IsProjectData(bytes), "bytes after Ctrl-Z made it a project");
    }
    // Without a Ctrl-Z, z is npos and substr keeps the whole input, so the line-end check below
    // runs either way.
    const std::string_view text = bytes.substr(0, z);
    // Input that already has a CR is left out: the loop below would turn its CR LF into CR CR LF,
    // which is different data.
    if (text.find('\r') == std::string_view::npos) {
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        Require(Same(ReadProjectBytes(crlf), read), "LF line ends read otherwise than CR LF ones");
        Require(IsProjectData(crlf) == IsProjectData(text), "CR LF line ends made it a project or none");
    }

    // The second save is compared with the first, not the reread values with the loaded ones, so
    // digits dropped by the first writing are allowed but further drift is not.
    const std::string saved = WriteProjectBytes(read);
    const ProjectValues again = ReadProjectBytes(saved);
    Require(WriteProjectBytes(again) == saved, "saving a loaded project twice gave different files");
    std::size_t lines = 0;
    // Stepping by 2 moves past the pair just found: "a\r\nb\r\n" matches at 1 and 4, giving 2
    // lines.
    for (std::size_t at = 0; (at = saved.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    Require(lines == ProjectRecords().size(), "the writer did not write one line per record");
    return 0;
}
