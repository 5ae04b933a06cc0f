// Damaged and hostile files through the program's own load paths: bitmaps
// through the VIEW panel's image buttons (the dialog answered with the
// file), projects through the DATA panel's Load. Each gives its result or a
// clear message, never a crash or a hang; a good file after a bad one loads
// again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "panels/data_panel.h"
#include "panels/panel_state.h"
#include "panels/tool_panels.h"
#include "platform/testing.h"
#include "project/project_file.h"
#include "simulation/simulation.h"
#include "tests/fault/support.h"
#include "ui/window_state.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

using ft::Press;
using ft::ProgramTest;

// ---------------------------------------------------------------- bitmaps

void Put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A bitmap in the plain layout: "BM", 40-byte header, for 8 bits a full
// colour table, then width x height pixels (rows a multiple of four bytes
// for the widths used here).
std::string PlainBitmap(std::int32_t width, std::int32_t height, int bits) {
    const std::size_t table = bits == 8 ? 1024 : 0;
    const std::size_t pixels = std::size_t(width) * std::size_t(height) * std::size_t(bits / 8);
    std::string b(54 + table + pixels, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, std::uint32_t(b.size()));
    Put32(b, 10, std::uint32_t(54 + table));
    Put32(b, 14, 40);
    Put32(b, 18, std::uint32_t(width));
    Put32(b, 22, std::uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, std::uint32_t(bits));
    for (std::size_t i = 54; i < b.size(); ++i) b[i] = char(i * 7);
    return b;
}

// Only the 54 bytes of the headers, claiming an image of this size.
std::string HeaderOnly(std::int32_t width, std::int32_t height, int bits) {
    std::string b = PlainBitmap(1, 1, 24).substr(0, 54);
    Put32(b, 18, std::uint32_t(width));
    Put32(b, 22, std::uint32_t(height));
    Put16(b, 28, std::uint32_t(bits));
    return b;
}

std::string With32(std::string b, std::size_t at, std::uint32_t v) {
    Put32(b, at, v);
    return b;
}

struct BitmapCase {
    const char* name;
    std::string bytes;
    bool loads;  // a texture is made from it
};

std::vector<BitmapCase> BitmapCases() {
    const std::string good24 = PlainBitmap(4, 4, 24);
    const std::string good8 = PlainBitmap(4, 2, 8);
    return {
        {"plain 24-bit 4x4", good24, true},
        {"zero bytes", "", false},
        {"the signature alone", "BM", false},
        {"ends inside the info header", good24.substr(0, 30), false},
        {"pixels cut short", good24.substr(0, good24.size() - 10), false},
        {"plain 24-bit again after the bad ones", good24, true},
        {"8-bit with half its colour table", good8.substr(0, 54 + 512), false},
        {"plain 8-bit 4x2", good8, true},
        {"width 0", HeaderOnly(0, 4, 24), false},
        {"height 0", HeaderOnly(4, 0, 24), false},
        {"zero by zero", HeaderOnly(0, 0, 24), false},
        {"negative width", HeaderOnly(-4, 4, 24), false},
        {"2^31-1 a side, 54 bytes", HeaderOnly(0x7FFFFFFF, 0x7FFFFFFF, 24), false},
        {"16384 x 16384 8-bit, no pixels", HeaderOnly(16384, 16384, 8), false},
        {"a million by one, 24-bit", HeaderOnly(1000000, 1, 24), false},
        {"height -2^31", HeaderOnly(4, std::int32_t(0x80000000u), 24), false},
        {"0 bits a pixel", HeaderOnly(4, 4, 0), false},
        {"65535 bits a pixel", HeaderOnly(4, 4, 0xFFFF), false},
        {"info header size 2^32-1", With32(good24, 14, 0xFFFFFFFFu), false},
        // Top-down files use the pixel-data offset, which here lies.
        {"top-down, pixel offset past the end", With32(With32(good24, 22, std::uint32_t(-4)), 10, 0xFFFFFFF0u), false},
        {"8-bit claiming 2^32-1 colours", With32(good8, 46, 0xFFFFFFFFu), false},
        {"compressed", With32(good24, 30, 1), false},
    };
}

TEST_F(ProgramTest, DamagedBitmapsMakeNoTextureAndSayNothing) {
    ASSERT_NE(View.Looks.TexId[2], 0u) << "the default picture of body 2 did not load";
    int n = 0;
    for (const BitmapCase& c : BitmapCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = Scratch("picture " + std::to_string(n++) + ".bmp");
        ft::WriteFile(path, c.bytes);
        script.records.clear();
        script.paths.push_back(path);
        Press(Ui.Windows.hViewDlg, kViewImage1);
        EXPECT_EQ(View.Looks.TexFile[1], path);
        EXPECT_EQ(View.Looks.TexId[1] != 0, c.loads);
        // The other body is made afresh from its unchanged file.
        EXPECT_NE(View.Looks.TexId[2], 0u);
        ASSERT_EQ(script.records.size(), 1u)
            << "only the dialog; the first box said: " << (script.records.size() > 1 ? script.records[1].text : "");
        EXPECT_EQ(script.records[0].kind, ModalRecord::OpenDialog);
    }
}

TEST_F(ProgramTest, PicturesThatAreNoFilesNeverHang) {
    std::filesystem::create_directory(Scratch("a folder.bmp"));
    const std::string fifo = Scratch("a pipe.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string gone = Scratch("gone.bmp");
    const struct {
        const char* name;
        std::string path;
        bool missing;  // the texture's box says the file is not found
    } cases[] = {
        {"a folder", Scratch("a folder.bmp"), false},
        {"a pipe nobody writes to", fifo, false},
        {"an endless device", "/dev/zero", false},
        {"a file gone after the choice", gone, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.records.clear();
        script.paths.push_back(c.path);
        Press(Ui.Windows.hViewDlg, kViewImage1);
        EXPECT_EQ(View.Looks.TexId[1], 0u);
        EXPECT_NE(View.Looks.TexId[2], 0u);
        std::vector<std::string> expected;
        if (c.missing) expected.push_back("File not found - Unable to find texture " + c.path);
        EXPECT_EQ(script.BoxTexts(), expected);
    }
}

// ---------------------------------------------------------------- projects

constexpr const char* kDensityBox = "Density cannot be 0 (zero) ; changed to : 1 kg/m3";

// What a load leaves: dt, viewer distance, the initial copy and the current
// bodies (X..RO per body).
struct Loaded {
    long double dt = 0;
    double viewer = 0;
    long double initial[3][8] = {};
    long double current[3][8] = {};
};

Loaded Take() {
    Loaded l;
    SimulationAccess access;
    l.dt = access->dt;
    l.viewer = View.Camera.ViewerDistance;
    for (int b = 1; b <= 2; ++b) {
        const long double init[8] = {access->X0[b],  access->Y0[b],  access->Z0[b], access->VX0[b],
                                     access->VY0[b], access->VZ0[b], access->M0[b], access->RO0[b]};
        const long double cur[8] = {access->X[b],  access->Y[b],  access->Z[b], access->VX[b],
                                    access->VY[b], access->VZ[b], access->M[b], access->RO[b]};
        std::memcpy(l.initial[b], init, sizeof init);
        std::memcpy(l.current[b], cur, sizeof cur);
    }
    return l;
}

// A state no load gives, so that "nothing changed" can be seen.
void PutSentinel() {
    SimulationAccess access;
    access->dt = 77;
    View.Camera.ViewerDistance = 88;
    for (int b = 1; b <= 2; ++b) {
        for (auto* v : {&access->X0, &access->Y0, &access->Z0, &access->VX0, &access->VY0, &access->VZ0, &access->M0,
                        &access->RO0})
            (*v)[b] = 99 + b;
        for (auto* v :
             {&access->X, &access->Y, &access->Z, &access->VX, &access->VY, &access->VZ, &access->M, &access->RO})
            (*v)[b] = 55 + b;
    }
}

// The loaded state a file's values give: the initial copy as read, the
// current bodies the same with a density of 0 made 1.
Loaded FromValues(const ProjectValues& v) {
    Loaded l;
    l.dt = v.dt;
    l.viewer = v.ViewerDistance;
    for (int b = 1; b <= 2; ++b) {
        const ProjectBody& p = v.Body[std::size_t(b)];
        const long double vals[8] = {p.X, p.Y, p.Z, p.VX, p.VY, p.VZ, p.M, p.RO};
        for (int k = 0; k < 8; ++k) l.initial[b][k] = l.current[b][k] = vals[k];
        if (l.current[b][7] == 0) l.current[b][7] = 1;
    }
    return l;
}

bool Same(long double a, long double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void ExpectLoaded(const Loaded& got, const Loaded& want) {
    EXPECT_TRUE(Same(got.dt, want.dt)) << "dt " << double(got.dt) << " want " << double(want.dt);
    EXPECT_TRUE(Same(got.viewer, want.viewer)) << "viewer " << got.viewer << " want " << want.viewer;
    for (int b = 1; b <= 2; ++b)
        for (int k = 0; k < 8; ++k) {
            EXPECT_TRUE(Same(got.initial[b][k], want.initial[b][k]))
                << "body " << b << " initial field " << k << ": " << double(got.initial[b][k]) << " want "
                << double(want.initial[b][k]);
            EXPECT_TRUE(Same(got.current[b][k], want.current[b][k]))
                << "body " << b << " current field " << k << ": " << double(got.current[b][k]) << " want "
                << double(want.current[b][k]);
        }
}

const char* const kKeys[21] = {"PROJECT NAME", "dt",         "VIEWER POS", "OBJECT ",    "X POS",      "Y POS",
                               "Z POS",        "X VELOCITY", "Y VELOCITY", "Z VELOCITY", "MASS",       "DENSITY",
                               "OBJECT ",      "X POS",      "Y POS",      "Z POS",      "X VELOCITY", "Y VELOCITY",
                               "Z VELOCITY",   "MASS",       "DENSITY"};

// The 21 lines of a project whose values are easy to tell apart: dt 2,
// viewer 3, body 1 holds 1..8 and body 2 11..18.
std::vector<std::string> ProjectLines() {
    const char* values[21] = {"\"\"", "2", "3",  "1",  "1",  "2",  "3",  "4",  "5",  "6", "7",
                              "8",    "2", "11", "12", "13", "14", "15", "16", "17", "18"};
    std::vector<std::string> lines;
    for (int i = 0; i < 21; ++i) lines.push_back("\"" + std::string(kKeys[i]) + "\"," + values[i]);
    return lines;
}

ProjectValues ProjectLinesValues() {
    ProjectValues v;
    v.dt = 2;
    v.ViewerDistance = 3;
    v.Body[1] = {1, 2, 3, 4, 5, 6, 7, 8};
    v.Body[2] = {11, 12, 13, 14, 15, 16, 17, 18};
    return v;
}

std::string Joined(std::vector<std::string> lines, std::size_t from, std::size_t to) {
    return ft::Lines(std::vector<std::string>(lines.begin() + long(from), lines.begin() + long(to)));
}

std::string JunkBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = char(rng() & 0xFF);
    return s;
}

struct ProjectCase {
    const char* name;
    std::string bytes;
    ProjectValues values;  // what the file holds by the reading rules
    int densityBoxes;      // -1: no project at all, refused with its box
    std::string damage;    // the first line of the warning box after the load; "" for none
};

constexpr int kNotAProject = -1;
constexpr const char* kNotAProjectBox = "This is not a project file";

std::vector<ProjectCase> ProjectCases() {
    const std::vector<std::string> lines = ProjectLines();
    const std::string whole = ft::Lines(lines);
    const ProjectValues full = ProjectLinesValues();

    ProjectValues bodyOne = full;
    bodyOne.Body[2] = {};
    ProjectValues settingsOnly = bodyOne;
    settingsOnly.Body[1] = {};
    ProjectValues keyCut = settingsOnly;  // the data ends inside body 1's first key

    std::vector<std::string> nulName = lines;
    nulName[0] = std::string("\"PROJECT NAME\",\"a\0b\"", 20);
    std::vector<std::string> nulNumber = lines;
    nulNumber[1] = std::string(
        "\"dt\",2\0"
        "99",
        9);
    std::vector<std::string> ctrlZKey = lines;
    ctrlZKey[4] = "\"X P\x1AOS\",1";

    std::string tenMegabytes;
    for (std::string line = "more text that no record asks for\r\n"; tenMegabytes.size() < (10u << 20);)
        tenMegabytes += line;

    // Body 2's lines end in LF alone, the rest in CR LF: body 2 shifts.
    std::string mixed = Joined(lines, 0, 12);
    for (std::size_t i = 12; i < lines.size(); ++i) mixed += lines[i] + "\n";
    // Traced in the reader's own tests; here the box is the point.
    const ProjectValues mixedValues = ReadProjectBytes(mixed);
    std::vector<std::string> cut = lines, infinite = lines;
    cut[4] = "\"X POS\",1" + std::string(300, '0');
    ProjectValues cutValues = full;
    cutValues.Body[1].X = 1e254L;
    infinite[10] = "\"MASS\",inf";
    ProjectValues infiniteValues = full;
    infiniteValues.Body[1].M = 0;

    const std::string ends = "the data ends before record ";
    return {
        {"the whole file", whole, full, 0, ""},
        {"one body block only", Joined(lines, 0, 12), bodyOne, 1,
         ends + "13 (\"OBJECT \"): records 13 to 21 read as 0"},
        {"the settings only", Joined(lines, 0, 3), settingsOnly, 2,
         ends + "4 (\"OBJECT \"): records 4 to 21 read as 0"},
        {"an empty file", "", ProjectValues{}, kNotAProject, ""},
        {"the last line without its line end", whole.substr(0, whole.size() - 2), full, 0, ""},
        {"a NUL inside the project name", ft::Lines(nulName), full, kNotAProject, ""},
        {"a NUL right after a number", ft::Lines(nulNumber), full, kNotAProject, ""},
        {"a NUL after a Ctrl-Z", whole + "\x1A" + std::string(3, '\0'), full, 0, ""},
        {"Ctrl-Z after body 1", Joined(lines, 0, 12) + "\x1A" + Joined(lines, 12, 21), bodyOne, 1,
         ends + "13 (\"OBJECT \"): records 13 to 21 read as 0"},
        {"Ctrl-Z inside a key", ft::Lines(ctrlZKey), keyCut, 2, "record 5 holds \"X P\" where \"X POS\" belongs"},
        {"10 MB of text after the records", whole + tenMegabytes, full, 0, ""},
        {"10 MB of commas", std::string(10u << 20, ','), ProjectValues{}, kNotAProject, ""},
        {"10 MB of commas and one key", std::string(10u << 20, ',') + "dt", ProjectValues{}, 2,
         "record 1 holds \"\" where \"PROJECT NAME\" belongs"},
        {"body 2 with LF line ends among CR LF ones", mixed, mixedValues, 1,
         "record 14 holds \"11\"Y POS\"\" where \"X POS\" belongs"},
        {"a number of 301 characters", ft::Lines(cut), cutValues, 0,
         "record 5 (\"X POS\") holds a number of 301 characters; only the first 255 are read"},
        {"inf for a mass", ft::Lines(infinite), infiniteValues, 0,
         "record 11 (\"MASS\") holds \"inf\", which is not a number; read as 0"},
    };
}

// Loads the file through the DATA panel's Load: it loads by the reading
// rules, with its density boxes and then one warning box when the reader
// found it damaged (its first finding given), or it is refused as no
// project and nothing changes.
void ExpectLoadedOrRefused(const std::string& path, const ProjectValues& values, int densityBoxes,
                           const std::string& damage, ft::Script& script) {
    PutSentinel();
    const Loaded before = Take();
    const std::string nameBefore = Panels.Project.ProjectFileName, titleBefore = GetWindowText(Ui.Windows.hDataDlg);
    script.records.clear();
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    if (densityBoxes == kNotAProject) {
        EXPECT_EQ(Panels.Project.ProjectFileName, nameBefore);
        EXPECT_EQ(GetWindowText(Ui.Windows.hDataDlg), titleBefore);
        ExpectLoaded(Take(), before);
        ASSERT_EQ(script.records.size(), 2u);
        EXPECT_EQ(script.records[1].text, kNotAProjectBox);
        EXPECT_EQ(script.records[1].caption, "ZORVANT");
        EXPECT_EQ(script.records[1].flags, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EXPECT_EQ(Panels.Project.ProjectFileName, path);
    EXPECT_EQ(GetWindowText(Ui.Windows.hDataDlg), "DATA dialog - " + path);
    ExpectLoaded(Take(), FromValues(values));
    std::vector<std::string> boxes = script.BoxTexts();
    if (!damage.empty()) {
        ASSERT_FALSE(boxes.empty());
        const std::string head = path + "\n" + damage + "\n";
        EXPECT_EQ(boxes.back().substr(0, head.size()), head);
        EXPECT_EQ(script.records.back().caption, "ZORVANT");
        EXPECT_EQ(script.records.back().flags, MB_OK | MB_ICONEXCLAMATION);
        const std::string tail =
            "\n\nThe file may be damaged: it was read as the program reads it, so check its values.";
        EXPECT_EQ(boxes.back().substr(boxes.back().size() - std::min(boxes.back().size(), tail.size())), tail);
        boxes.pop_back();
    }
    EXPECT_EQ(boxes, std::vector<std::string>(std::size_t(densityBoxes), kDensityBox));
}

TEST_F(ProgramTest, DamagedProjectsLoadByTheReadingRulesWithTheirBoxes) {
    int n = 0;
    for (const ProjectCase& c : ProjectCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = Scratch("project " + std::to_string(n++) + ".txt");
        ft::WriteFile(path, c.bytes);
        ExpectLoadedOrRefused(path, c.values, c.densityBoxes, c.damage, script);
    }
}

TEST_F(ProgramTest, BinaryJunkLoadsAsTheReaderReadsItAndNeverStops) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::string bytes = JunkBytes(std::size_t(1) << (10 + seed), seed);
        // Some records among the junk, so fields of every kind are met.
        if (seed % 2 == 0) bytes.insert(bytes.size() / 3, ft::Lines(ProjectLines()));
        const std::string path = Scratch("junk " + std::to_string(seed) + ".txt");
        ft::WriteFile(path, bytes);
        std::vector<std::string> damage;
        const ProjectValues values = ReadProjectBytes(bytes, &damage);
        int zeros = 0;
        for (int b = 1; b <= 2; ++b) zeros += values.Body[std::size_t(b)].RO == 0;
        ExpectLoadedOrRefused(path, values, IsProjectData(bytes) ? zeros : kNotAProject,
                              damage.empty() ? "" : damage[0], script);
    }
    // Junk of text (figures, signs and line ends, no letter, so no key) is
    // no project either.
    std::string text = JunkBytes(4096, 9);
    for (char& c : text) c = "\r\n0123456789 ,.+-\"&%?!#$()*/:;<=>@"[static_cast<unsigned char>(c) % 34];
    ASSERT_FALSE(IsProjectData(text));
    const std::string path = Scratch("junk text.txt");
    ft::WriteFile(path, text);
    ExpectLoadedOrRefused(path, ProjectValues{}, kNotAProject, "", script);
}

// A FIFO no program writes to is waited for a few seconds and refused with
// the reason; a device of endless zeros is no project; a pipe whose writer
// sends late, in pieces, loads whole.
TEST_F(ProgramTest, ProjectsThatAreNoFilesNeverHangAndPipesAreReadWhole) {
    const std::string silent = Scratch("a pipe.txt"), late = Scratch("a late pipe.txt");
    ASSERT_EQ(mkfifo(silent.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(late.c_str(), 0600), 0);
    const std::string project = ft::Lines(ProjectLines());
    std::thread writer([&] {
        const int fd = ::open(late.c_str(), O_WRONLY);
        for (std::size_t half : {std::size_t(0), project.size() / 2}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const std::size_t end = half == 0 ? project.size() / 2 : project.size();
            (void)!::write(fd, project.data() + half, end - half);
        }
        ::close(fd);
    });
    const struct {
        std::string path;
        std::string box;  // "" when it loads
    } cases[] = {
        {silent, "The project could not be read: " + silent + "\n" + kNoDataCame},
        {"/dev/zero", kNotAProjectBox},
        {late, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PutSentinel();
        const Loaded before = Take();
        script.records.clear();
        script.paths.push_back(c.path);
        Press(Ui.Windows.hDataDlg, kDataLoad);
        const std::vector<std::string> boxes = script.BoxTexts();
        if (c.box.empty()) {
            EXPECT_EQ(Panels.Project.ProjectFileName, c.path);
            ExpectLoaded(Take(), FromValues(ProjectLinesValues()));
            EXPECT_EQ(boxes, std::vector<std::string>{});
            continue;
        }
        // Refused, changing nothing.
        EXPECT_EQ(Panels.Project.ProjectFileName, "");
        ExpectLoaded(Take(), before);
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    }
    writer.join();
}

}  // namespace
