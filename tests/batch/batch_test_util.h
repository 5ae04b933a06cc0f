// Shared pieces of the batch tests: orbit fixtures as project values, a
// scratch folder, the real binary as a subprocess, and a CSV reader.
#pragma once

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "project/numbers.h"
#include "project/project_file.h"
#include "simulation/simulation.h"
#include "simulation/step.h"

namespace batchtest {

namespace fs = std::filesystem;

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kSunMass = 1.989e30L;
constexpr long double kEarthMass = 5.972e24L;
constexpr long double kAU = 1.496e11L;

// The 80 value bits of a long double (the rest of its storage is padding).
inline bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Two bodies on an orbit of eccentricity e and semi-major axis a about their
// barycentre (at rest at the origin), started at apoapsis on the x axis,
// moving in +y for body 2. Inclined by `tilt` radians about the x axis.
inline ProjectValues Orbit(long double m1, long double m2, long double a, long double e, long double dt,
                           long double tilt = 0) {
    const long double mu = kGravity * (m1 + m2);
    const long double r = a * (1 + e);
    const long double v = sqrtl(mu * (2 / r - 1 / a));  // vis-viva at apoapsis
    const long double f1 = m2 / (m1 + m2), f2 = m1 / (m1 + m2);
    ProjectValues p;
    p.dt = dt;
    p.ViewerDistance = 3 * r;
    p.Body[1].X = -f1 * r;
    p.Body[2].X = f2 * r;
    p.Body[1].VY = -f1 * v * cosl(tilt);
    p.Body[1].VZ = -f1 * v * sinl(tilt);
    p.Body[2].VY = f2 * v * cosl(tilt);
    p.Body[2].VZ = f2 * v * sinl(tilt);
    p.Body[1].M = m1;
    p.Body[2].M = m2;
    p.Body[1].RO = 1408;
    p.Body[2].RO = 5510;
    return p;
}

// The record as the window program has it at the first step of a run after
// "Load" and START: the loaded values, whatever digits the data panel shows.
inline void LoadAsTheWindowProgramStarts(const ProjectValues& p) {
    CreateStateArrays();
    for (int b = 1; b <= 2; ++b) {
        {
            SimulationAccess sim;
            sim->X0[b] = p.Body[b].X;
            sim->Y0[b] = p.Body[b].Y;
            sim->Z0[b] = p.Body[b].Z;
            sim->VX0[b] = p.Body[b].VX;
            sim->VY0[b] = p.Body[b].VY;
            sim->VZ0[b] = p.Body[b].VZ;
            sim->M0[b] = p.Body[b].M;
            sim->RO0[b] = p.Body[b].RO;
        }
    }
    ResetState();
    // START takes the loaded values whole: the fields stand for them until
    // they are edited (the window program's own test of this drives its
    // DATA panel).
    {
        SimulationAccess sim;
        sim->dt = p.dt;
        sim->ElapsedTime = 0;
    }
}

inline ProjectValues CircularSunEarth(long double dt) { return Orbit(kSunMass, kEarthMass, kAU, 0, dt); }

// Two bodies on a circle of radius r about their barycentre, at rest at the
// origin: body 2 at +x moving +y, to the last bit (a project file keeps 7
// digits, which leaves the orbit slightly eccentric).
inline SimLocals ExactCircle(long double m1, long double m2, long double r) {
    const long double v = sqrtl(kGravity * (m1 + m2) / r);
    const long double f1 = m2 / (m1 + m2), f2 = m1 / (m1 + m2);
    SimLocals s;
    s.X1 = -f1 * r;
    s.X2 = f2 * r;
    s.VY1 = -f1 * v;
    s.VY2 = f2 * v;
    return s;
}

// --set arguments that start a run from the bodies of s, to the bit.
inline std::vector<std::string> SetBodies(const SimLocals& s) {
    const std::pair<const char*, long double> values[] = {
        {"X1", s.X1}, {"Y1", s.Y1}, {"Z1", s.Z1}, {"VX1", s.VX1}, {"VY1", s.VY1}, {"VZ1", s.VZ1},
        {"X2", s.X2}, {"Y2", s.Y2}, {"Z2", s.Z2}, {"VX2", s.VX2}, {"VY2", s.VY2}, {"VZ2", s.VZ2}};
    std::vector<std::string> args;
    for (const auto& [name, v] : values) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s=%La", name, v);
        args.insert(args.end(), {"--set", buf});
    }
    return args;
}

inline long double KeplerPeriod(long double m1, long double m2, long double a) {
    return 2 * kPi * sqrtl(a * a * a / (kGravity * (m1 + m2)));
}

inline std::string Hex(long double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%La", v);
    return buf;
}

// A fresh folder under the test temp folder, removed with the object.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::path(::testing::TempDir()) / "zv-batch-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data())) path_ = name.data();
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // Every entry's name, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

// A project as the file Save writes of it holds it (to the digits the
// writer keeps): what a run of that file starts from.
inline ProjectValues AsSaved(const ProjectValues& v) { return ReadProjectBytes(WriteProjectBytes(v)); }

inline std::string WriteProject(const ScratchDir& dir, const std::string& name, const ProjectValues& v) {
    const std::string path = dir / name;
    const std::string e = SaveProjectFile(path, v);
    EXPECT_EQ(e, "") << path;
    return path;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// The real zorvant-batch, run with its standard output and error in files.
struct Outcome {
    int status = -1;  // exit status, or 128 + signal when killed
    std::string out, err;
};

struct Limits {
    long long fileSize = -1;   // RLIMIT_FSIZE in bytes, -1 for none
    int umask = -1;            // the child's umask, -1 for the test's own
    long long processes = -1;  // RLIMIT_NPROC (processes and threads of the user), -1 for none
    uid_t user = 0;            // run as this user (the test is root), 0 for the test's own
    std::string input = "";    // a file for standard input, "" for /dev/null
};

inline pid_t Spawn(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
                   Limits limits = {}) {
    std::vector<char*> argv;
    std::string binary = ZV_BATCH_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open(limits.input.empty() ? "/dev/null" : limits.input.c_str(), O_RDONLY | O_NONBLOCK);
        if (in >= 0) ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
        if (out < 0 || err < 0 || in < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (limits.fileSize >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(limits.fileSize);
            ::setrlimit(RLIMIT_FSIZE, &rl);
        }
        if (limits.umask >= 0) ::umask(static_cast<mode_t>(limits.umask));
        if (limits.user != 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(limits.user) != 0 || ::setuid(limits.user) != 0))
            ::_exit(125);
        if (limits.processes >= 0) {
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(limits.processes);
            if (::setrlimit(RLIMIT_NPROC, &rl) != 0) ::_exit(124);
        }
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for the child, at most `seconds`; one still running then is killed
// and the test fails saying so, well before the test runner's time-out.
inline int Wait(pid_t pid, int seconds = 90) {
    int st = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const pid_t done = ::waitpid(pid, &st, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "waited " << seconds << " s for zorvant-batch to end; it was killed";
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}

inline Outcome RunTool(const std::vector<std::string>& args, Limits limits = {}) {
    ScratchDir io;
    const std::string outPath = io / "stdout", errPath = io / "stderr";
    Outcome o;
    o.status = Wait(Spawn(args, outPath, errPath, limits));
    o.out = ReadAll(outPath);
    o.err = ReadAll(errPath);
    return o;
}

// Waits until the process has its stop handlers set (SIGINT caught), so a
// signal sent now is one it must answer; false after 20 s.
inline bool CatchesSignals(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        const std::string status = ReadAll("/proc/" + std::to_string(pid) + "/status");
        const std::size_t at = status.find("SigCgt:\t");
        if (at != std::string::npos && (std::stoull(status.substr(at + 8, 16), nullptr, 16) & (1ull << (SIGINT - 1))))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A CSV file: the header's names and the rows as numbers.
struct Csv {
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;
    std::vector<std::string> problems;  // lines that did not parse
};

inline std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find(sep, start);
        parts.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

inline Csv ParseCsv(const std::string& text) {
    Csv csv;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            csv.problems.push_back("no line end after: " + text.substr(start));
            break;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (first) {
            csv.header = Split(line, ',');
            first = false;
            continue;
        }
        std::vector<double> row;
        for (const std::string& field : Split(line, ',')) {
            double v = 0;
            auto r = std::from_chars(field.data(), field.data() + field.size(), v);
            if (r.ec != std::errc() || r.ptr != field.data() + field.size()) {
                csv.problems.push_back("bad number '" + field + "' in: " + line);
                break;
            }
            row.push_back(v);
        }
        csv.rows.push_back(row);
    }
    return csv;
}

// A summary's rows, by column name.
using Row = std::map<std::string, std::string>;

// One JSON line of the summary: flat members, numbers, null or plain texts.
inline Row JsonRow(const std::string& line) {
    Row row;
    EXPECT_TRUE(line.size() > 2 && line.front() == '{' && line.back() == '}') << line;
    for (const std::string& member : Split(line.substr(1, line.size() - 2), ',')) {
        const std::size_t colon = member.find("\":");
        EXPECT_TRUE(member.size() > 3 && member[0] == '"' && colon != std::string::npos) << member;
        std::string value = member.substr(colon + 2);
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        row[member.substr(1, colon - 1)] = value;
    }
    return row;
}

inline std::vector<Row> JsonRows(const std::string& text) {
    std::vector<Row> rows;
    for (const std::string& line : Split(text, '\n'))
        if (!line.empty()) rows.push_back(JsonRow(line));
    return rows;
}

inline std::vector<Row> CsvRows(const std::string& text) {
    std::vector<std::string> lines = Split(text, '\n');
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "");  // the last line ends too
    const std::vector<std::string> header = Split(lines[0], ',');
    std::vector<Row> rows;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i], ',');
        EXPECT_EQ(fields.size(), header.size()) << lines[i];
        Row row;
        for (std::size_t k = 0; k < fields.size() && k < header.size(); ++k) row[header[k]] = fields[k];
        rows.push_back(row);
    }
    return rows;
}

// The "exact" block of a report (a run's final state or a state restored
// from a run archive): name -> hex text, each line's 21 digits checked to be
// the same value as its hex text.
inline std::map<std::string, std::string> ExactBlock(const std::string& report) {
    std::map<std::string, std::string> hex;
    const std::size_t at = report.find("\nexact (21 significant digits");
    EXPECT_NE(at, std::string::npos) << report;
    if (at == std::string::npos) return hex;
    std::vector<std::string> lines = Split(report.substr(at + 1), '\n');
    for (std::size_t i = 1; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i) {
        std::vector<std::string> words;
        for (const std::string& w : Split(lines[i], ' '))
            if (!w.empty()) words.push_back(w);
        EXPECT_EQ(words.size(), 3u) << lines[i];
        if (words.size() == 3) {
            EXPECT_TRUE(SameBits(std::strtold(words[1].c_str(), nullptr), std::strtold(words[2].c_str(), nullptr)))
                << lines[i];
            hex[words[0]] = words[2];
        }
    }
    return hex;
}

// The state an exact block holds (its bodies, clock and dt).
inline SimLocals ExactLocals(const std::map<std::string, std::string>& hex) {
    auto v = [&](const char* name) {
        const auto it = hex.find(name);
        EXPECT_NE(it, hex.end()) << name;
        return it == hex.end() ? 0.0L : std::strtold(it->second.c_str(), nullptr);
    };
    SimLocals s;
    s.X1 = v("x1"), s.Y1 = v("y1"), s.Z1 = v("z1"), s.VX1 = v("vx1"), s.VY1 = v("vy1"), s.VZ1 = v("vz1");
    s.X2 = v("x2"), s.Y2 = v("y2"), s.Z2 = v("z2"), s.VX2 = v("vx2"), s.VY2 = v("vy2"), s.VZ2 = v("vz2");
    s.dt = v("dt");
    s.ElapsedTime = v("time");
    return s;
}

inline int CountLines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

}  // namespace batchtest
