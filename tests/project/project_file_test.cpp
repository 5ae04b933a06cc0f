// The project file: the writer's bytes, the lenient reader, and the two file
// operations with their failures.
#include "project/project_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "project/numbers.h"

namespace fs = std::filesystem;

namespace {

// Lines joined with CR LF after each, the last included.
std::string Crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Fields left unset keep the defaults of ProjectValues, which the byte-for-byte test below expects
// to be written as 0. Bodies are addressed from 1 to kBodies throughout these tests, so index 0 is
// not a body here.
ProjectValues StartupValues() {
    ProjectValues v;
    v.dt = 1;
    v.ViewerDistance = 1;
    v.Body[1].RO = 1;
    v.Body[2].RO = 1;
    return v;
}

// The values reach different spellings of the writer: 4.5e11 comes out in plain digits, the masses
// with an exponent such as 1.989E+30, and the small negative VZ as -.00000035 without a zero
// before the point. kSunAndEarthLines holds the matching text, so a change here needs the same
// change there.
ProjectValues SunAndEarth() {
    ProjectValues v;
    v.dt = 3600;
    v.ViewerDistance = 4.5e11;
    v.Body[1].M = 1.989e30L;
    v.Body[1].RO = 1408;
    v.Body[2].X = 1.496e11L;
    v.Body[2].VY = 29780;
    v.Body[2].VZ = -0.00000035L;
    v.Body[2].M = 5.972e24L;
    v.Body[2].RO = 5510;
    return v;
}

// Every value of a project as text, for comparisons whose failure shows what
// differs.
std::string Describe(const ProjectValues& v) {
    // Bodies are set apart by a bar and their number, with the values in record order from X to
    // RO, so the "got" and "want" lines of a failure can be compared column by column.
    std::string s = "dt=" + FormatNumber(v.dt) + " VD=" + FormatNumber(v.ViewerDistance);
    for (int b = 1; b <= ProjectValues::kBodies; ++b) {
        const ProjectBody& p = v.Body[std::size_t(b)];
        s += " | " + std::to_string(b) + ":";
        for (long double x : {p.X, p.Y, p.Z, p.VX, p.VY, p.VZ, p.M, p.RO}) s += " " + FormatNumber(x);
    }
    return s;
}

// The comparison is exact, with no tolerance, so expected values must have gone through the same
// rounding as loaded ones; Rounded does that. Zero and minus zero count as equal, while a NaN in
// either project makes the result false.
bool Equal(const ProjectValues& a, const ProjectValues& b) {
    if (a.dt != b.dt || a.ViewerDistance != b.ViewerDistance) return false;
    for (int i = 1; i <= ProjectValues::kBodies; ++i) {
        const ProjectBody &p = a.Body[std::size_t(i)], &q = b.Body[std::size_t(i)];
        if (p.X != q.X || p.Y != q.Y || p.Z != q.Z || p.VX != q.VX || p.VY != q.VY || p.VZ != q.VZ || p.M != q.M ||
            p.RO != q.RO)
            return false;
    }
    return true;
}

// A macro rather than a function, so a failure names the line of the test, and a caller can append
// its own text with <<. The message is built only on failure, and then the arguments are evaluated
// again: a reader call passed as "got" runs once more.
#define EXPECT_VALUES(got, want) \
    EXPECT_TRUE(Equal(got, want)) << "got  " << Describe(got) << "\nwant " << Describe(want)

// The 21 records in file order: three of the header, then nine for each body, the "OBJECT " line
// and its eight values. The key "OBJECT " ends in a blank inside its quotes, and the project name
// is written empty.
TEST(ProjectWriter, StartupProjectByteForByte) {
    EXPECT_EQ(WriteProjectBytes(StartupValues()),
              Crlf({"\"PROJECT NAME\",\"\"", "\"dt\",1",         "\"VIEWER POS\",1", "\"OBJECT \",1",
                    "\"X POS\",0",           "\"Y POS\",0",      "\"Z POS\",0",      "\"X VELOCITY\",0",
                    "\"Y VELOCITY\",0",      "\"Z VELOCITY\",0", "\"MASS\",0",       "\"DENSITY\",1",
                    "\"OBJECT \",2",         "\"X POS\",0",      "\"Y POS\",0",      "\"Z POS\",0",
                    "\"X VELOCITY\",0",      "\"Y VELOCITY\",0", "\"Z VELOCITY\",0", "\"MASS\",0",
                    "\"DENSITY\",1"}));
}

// Shared by the writer test and the file tests, which compare what lands on disk with Crlf of
// these lines. It must stay the exact text of SunAndEarth().
const std::vector<std::string> kSunAndEarthLines = {"\"PROJECT NAME\",\"\"",
                                                    "\"dt\",3600",
                                                    "\"VIEWER POS\",450000000000",
                                                    "\"OBJECT \",1",
                                                    "\"X POS\",0",
                                                    "\"Y POS\",0",
                                                    "\"Z POS\",0",
                                                    "\"X VELOCITY\",0",
                                                    "\"Y VELOCITY\",0",
                                                    "\"Z VELOCITY\",0",
                                                    "\"MASS\",1.989E+30",
                                                    "\"DENSITY\",1408",
                                                    "\"OBJECT \",2",
                                                    "\"X POS\",149600000000",
                                                    "\"Y POS\",0",
                                                    "\"Z POS\",0",
                                                    "\"X VELOCITY\",0",
                                                    "\"Y VELOCITY\",29780",
                                                    "\"Z VELOCITY\",-.00000035",
                                                    "\"MASS\",5.972E+24",
                                                    "\"DENSITY\",5510"};

TEST(ProjectWriter, TwoBodyProjectByteForByte) { EXPECT_EQ(WriteProjectBytes(SunAndEarth()), Crlf(kSunAndEarthLines)); }

// The number of digits kept depends on the record: 0.0123456 at four digits becomes .01235,
// 4.56e11 at two becomes 460000000000, and 123456789000 at seven becomes 123456800000. Rounding
// may also lengthen the whole part, as 9.9996 turns into 10.
TEST(ProjectWriter, KeepsTheRecordsSignificantDigits) {
    ProjectValues v;
    v.dt = 0.0123456L;              // 4 digits
    v.ViewerDistance = 4.56e11;     // 2 digits
    v.Body[1].X = 123456789000.0L;  // 7 digits
    v.Body[1].VX = -0.25L;
    v.Body[1].M = 9.9996L;   // carries to 10
    v.Body[2].RO = 1.2345L;  // tie, to even
    std::string text = WriteProjectBytes(v);
    // Searching for the key, the number and the CR LF together makes surplus digits fail too. "X
    // POS" and the other body keys occur twice in the text, but the other body's value is 0, so a
    // match can only come from the body set above.
    for (const char* line : {"\"dt\",.01235\r\n", "\"VIEWER POS\",460000000000\r\n", "\"X POS\",123456800000\r\n",
                             "\"X VELOCITY\",-.25\r\n", "\"MASS\",10\r\n", "\"DENSITY\",1.234\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "missing " << line << " in\n" << text;
}

// The project as the DATA panel shows it, read back: every body value at
// seven significant digits (masses and densities too, where the file keeps
// four), dt and the viewer distance at four (the file keeps two of that).
// What a value becomes after saving and loading: rounded through its mask.
ProjectValues Rounded(const ProjectValues& v) {
    // Walks the writer's own record table, turns each value into text with that record's mask and
    // reads the text back. The expectation thus follows the masks whatever they are; the digits
    // themselves are pinned by the byte tests above.
    ProjectValues r;
    for (const ProjectRecord& rec : ProjectRecords()) {
        auto round = [&](long double x) { return ReadNumber(RenderMasked(x, rec.Mask)); };
        // Taken before the switch, so for the dt and viewer records as well: their BodyIndex must
        // be a valid index into Body even though nothing is stored through it.
        auto& b = r.Body[std::size_t(rec.BodyIndex)];
        const auto& s = v.Body[std::size_t(rec.BodyIndex)];
        switch (rec.Field) {
        case ProjectField::Dt: r.dt = round(v.dt); break;
        // Rounding is done in long double and narrowed to double last. Equal compares exactly, so
        // a different order could differ in the final bit.
        case ProjectField::ViewerDistance: r.ViewerDistance = double(round(v.ViewerDistance)); break;
        case ProjectField::X: b.X = round(s.X); break;
        case ProjectField::Y: b.Y = round(s.Y); break;
        case ProjectField::Z: b.Z = round(s.Z); break;
        case ProjectField::VX: b.VX = round(s.VX); break;
        case ProjectField::VY: b.VY = round(s.VY); break;
        case ProjectField::VZ: b.VZ = round(s.VZ); break;
        case ProjectField::M: b.M = round(s.M); break;
        case ProjectField::RO: b.RO = round(s.RO); break;
        // Records that carry no value of ProjectValues, such as the project name and the "OBJECT "
        // lines, have nothing to round.
        default: break;
        }
    }
    return r;
}

// Loading must give the rounded values, and saving those again must give the same bytes, so
// rounding a second time may change nothing. Without that, a project would drift a little with
// every save.
TEST(ProjectFile, SaveThenLoadRestoresEveryValueToItsPrecision) {
    std::vector<ProjectValues> projects = {StartupValues(), SunAndEarth()};
    ProjectValues odd;
    odd.dt = 1.0L / 3;
    odd.ViewerDistance = 123456.789;
    long double x = 1.1L;
    for (int b = 1; b <= 2; ++b) {
        for (long double* p : {&odd.Body[b].X, &odd.Body[b].Y, &odd.Body[b].Z, &odd.Body[b].VX, &odd.Body[b].VY,
                               &odd.Body[b].VZ, &odd.Body[b].M, &odd.Body[b].RO}) {
            // The sign flips and the magnitude grows about 1234 times at each step, from about
            // -1358 in body 1's X to about 3e49 in body 2's RO. Neighbouring fields therefore
            // differ in sign and size, and a swap between them shows.
            x = -x * 1234.5678987654321L;
            *p = x;
        }
    }
    // Set after the loop, since it would overwrite them. They take the round trip through very
    // small magnitudes, which the growing series does not reach.
    odd.Body[1].Z = 1e-300L;
    odd.Body[2].M = 1e-20L;
    projects.push_back(odd);
    for (const ProjectValues& v : projects) {
        std::string bytes = WriteProjectBytes(v);
        ProjectValues back = ReadProjectBytes(bytes);
        EXPECT_VALUES(back, Rounded(v));
        // Saving what was loaded writes the same file.
        EXPECT_EQ(WriteProjectBytes(back), bytes);
    }
}

// A project whose every number is distinct, so that a shifted field shows.
std::vector<std::string> NumberedLines() {
    std::vector<std::string> l = {"\"PROJECT NAME\",\"\"", "\"dt\",1", "\"VIEWER POS\",2"};
    const char* keys[] = {"X POS", "Y POS", "Z POS", "X VELOCITY", "Y VELOCITY", "Z VELOCITY", "MASS", "DENSITY"};
    int n = 3;
    for (int b = 1; b <= 2; ++b) {
        l.push_back("\"OBJECT \"," + std::to_string(b));
        for (const char* k : keys) l.push_back("\"" + std::string(k) + "\"," + std::to_string(n++));
    }
    return l;
}

// The values NumberedLines() spells out, assigned in the same order as its keys. The two must
// change together, because most reader cases start from this pair.
ProjectValues Numbered() {
    ProjectValues v;
    v.dt = 1;
    v.ViewerDistance = 2;
    long double n = 3;
    for (int b = 1; b <= 2; ++b)
        for (long double* p : {&v.Body[b].X, &v.Body[b].Y, &v.Body[b].Z, &v.Body[b].VX, &v.Body[b].VY, &v.Body[b].VZ,
                               &v.Body[b].M, &v.Body[b].RO})
            *p = n++;
    return v;
}

// The field stream shifted by one after body 1's "X POS" record: the extra
// field takes X's place, "X POS" itself reads as 0 (it stops at its blank),
// and each later number lands one slot further on.
ProjectValues ShiftedAfterBody1Key() {
    // The numbers themselves stay those of Numbered(); only their places change. Body 1's Y
    // therefore gets 3, which was written for X, and its RO gets 9, written for M.
    ProjectValues v = Numbered();
    ProjectBody& a = v.Body[1];
    ProjectBody& b = v.Body[2];
    a = {0, 3, 4, 5, 6, 7, 8, 9};
    // Body 1's density, 10, falls into the place of body 2's "OBJECT " number and is not kept. X
    // then takes the 2 of the "OBJECT " line itself, 11 to 17 follow, and 18 finds no record left
    // to go to.
    b = {2, 11, 12, 13, 14, 15, 16, 17};
    return v;
}

std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string s;
    for (const auto& l : lines) s += l + end;
    return s;
}

// Each case pairs the bytes with the whole project expected from them, so a change that fixes one
// field but moves another still fails.
TEST(ProjectReader, LenientAboutSpacingAndLineBreaks) {
    const std::vector<std::string> base = NumberedLines();
    // Works on a copy of the base lines, so the cases do not affect one another whatever their
    // order.
    auto edit = [&](auto change) {
        std::vector<std::string> l = base;
        change(l);
        return l;
    };
    auto replace = [&](std::size_t line, std::string text) {
        return Crlf(edit([&](std::vector<std::string>& l) { l[line] = std::move(text); }));
    };
    // Record numbers (0-based lines): 1 dt, 2 viewer, 3 OBJECT 1, 4 X POS of body 1, ...
    std::string split;
    // The last comma of a line parts key and number. Putting a CR LF in its place must change
    // nothing, since a comma and a line end close a field alike.
    for (const auto& l : base) {
        std::size_t c = l.rfind(',');
        split += l.substr(0, c) + "\r\n" + l.substr(c + 1) + "\r\n";
    }
    // The LF here stands between a closing quote and its comma. As the file also holds CRs, an LF
    // alone is no line end and counts as a blank in that place.
    std::string spaced;
    for (const auto& l : base) {
        std::size_t c = l.rfind(',');
        spaced += "   " + l.substr(0, c) + " \t\n \t" + ",  " + l.substr(c + 1) + "\r\n";
    }
    ProjectValues bothBodies = Numbered();
    ProjectValues oneBody = Numbered();
    oneBody.Body[2] = {};
    // Four spellings of an exponent share this expectation: 1.5e11, 1.5D11 and 15E10 all give
    // 1.5e11, and 2.5d-3 gives 0.0025.
    ProjectValues exp = Numbered();
    exp.Body[1].X = 1.5e11L;
    exp.Body[1].Y = 1.5e11L;
    exp.Body[1].Z = 2.5e-3L;
    exp.Body[1].VX = 1.5e11L;
    ProjectValues quarter = Numbered();
    quarter.Body[1].X = -0.25L;
    ProjectValues quoted = Numbered();
    quoted.Body[1].X = 0;
    // The Ctrl-Z case keeps 11 lines, which end with body 1's "MASS". Its density and the whole of
    // body 2 then stay at 0, although their lines still follow in the file.
    ProjectValues tillMass = Numbered();
    tillMass.Body[1].RO = 0;
    tillMass.Body[2] = {};
    ProjectValues longNumber = Numbered();
    // The number is a 1 and 300 zeros, 301 characters. The first 255 are the 1 and 254 zeros,
    // hence 1e254 instead of 1e300.
    longNumber.dt = 1e254L;
    ProjectValues tabbed = Numbered();
    tabbed.dt = 3600;

    // Each with what the reader says of it: the first warning and how many
    // there are (a shifted file has one for each record out of place).
    struct Case {
        // Cases that leave out the last two members expect silence. A count of 13 marks a file
        // shifted to its end: twelve findings spelled out and a closing line that counts the rest.
        const char* name;
        std::string bytes;
        ProjectValues want;
        std::string firstWarning = "";
        std::size_t warnings = 0;
    } cases[] = {
        {"as written", Crlf(base), bothBodies},
        {"records split at the comma", split, bothBodies},
        {"blanks before fields, blanks tabs LFs after keys", spaced, bothBodies},
        {"CR alone ends lines", Join(base, "\r"), bothBodies},
        {"project name with commas and line ends", replace(0, "\"PROJECT NAME\",\"My, project\r\nover lines\""),
         bothBodies},
        {"an empty line shifts later fields", Crlf(edit([](auto& l) { l.insert(l.begin() + 4, ""); })),
         ShiftedAfterBody1Key(), "record 5 holds \"\" where \"X POS\" belongs", 13},
        {"a thousands separator shifts later fields", replace(4, "\"X POS\",1,5"),
         [] {
             // Only Y differs in kind from the empty-line case: X is read in its right place, and
             // the shift begins one record later. From Z on the two cases agree, with 4 in Z.
             ProjectValues v = ShiftedAfterBody1Key();
             v.Body[1].X = 1;  // the "1" before the comma
             v.Body[1].Y = 0;  // the "5" took a key's place; "Y POS" stops at its blank
             return v;
         }(),
         "record 6 holds \"5\" where \"Y POS\" belongs", 13},
        {"three body blocks", Crlf(edit([](auto& l) {
             // A ninth value or a third body has no record to go to. The 99s would show in the
             // result if the reader went on past record 21, and the surplus gives no warning.
             l.push_back("\"OBJECT \",3");
             for (int i = 0; i < 8; ++i) l.push_back("\"MASS\",99");
         })),
         bothBodies},
        {"one body block", Crlf(edit([](auto& l) { l.resize(12); })), oneBody,
         "the data ends before record 13 (\"OBJECT \"): records 13 to 21 read as 0", 1},
        {"lower-case and D exponents", Crlf(edit([](auto& l) {
             l[4] = "\"X POS\",1.5e11";
             l[5] = "\"Y POS\",1.5D11";
             l[6] = "\"Z POS\",2.5d-3";
             l[7] = "\"X VELOCITY\",15E10";
         })),
         exp},
        {"minus point without zero", replace(4, "\"X POS\",-.25"), quarter},
        {"a quoted number is 0", replace(4, "\"X POS\",\"3\""), quoted,
         "record 5 (\"X POS\") holds \"\"3\"\", which is not a number; read as 0", 1},
        {"Ctrl-Z ends the data",
         Crlf(edit([](auto& l) { l.resize(11); })) + "\x1a" +
             Crlf(base).substr(Crlf(edit([](auto& l) { l.resize(11); })).size()),
         tillMass, "the data ends before record 12 (\"DENSITY\"): records 12 to 21 read as 0", 1},
        {"Ctrl-Z inside a number", replace(1, std::string("\"dt\",1\x1a") + "99"),
         [] {
             // The digit before the Ctrl-Z still counts, so dt is 1 and not 199. All later records
             // are missing, so even the viewer distance keeps its default.
             ProjectValues v;
             v.dt = 1;
             return v;
         }(),
         "the data ends before record 3 (\"VIEWER POS\"): records 3 to 21 read as 0", 1},
        {"NUL bytes in keys and after numbers", Crlf(edit([](auto& l) {
             // The lengths 9 and 11 are needed because a string made from a plain literal would
             // end at its first NUL. A key that does not match is reported, but its number is
             // still stored by position: X gets 3.
             l[4] = std::string("\"X\0POS\",3", 9);
             l[5] = std::string("\"Y POS\",4\0\0", 11);
         })),
         bothBodies, "record 5 holds \"X?POS\" where \"X POS\" belongs", 2},
        {"reading past the end", Crlf(edit([](auto& l) { l.resize(6); })),
         [] {
             // Six lines are kept, so the last number read is body 1's Y. One warning covers the
             // whole missing range instead of one for each record.
             ProjectValues v;
             v.dt = 1;
             v.ViewerDistance = 2;
             v.Body[1].X = 3;
             v.Body[1].Y = 4;
             return v;
         }(),
         "the data ends before record 7 (\"Z POS\"): records 7 to 21 read as 0", 1},
        {"nothing at all", "", ProjectValues{},
         "the data ends before record 1 (\"PROJECT NAME\"): records 1 to 21 read as 0", 1},
        {"only the first 255 characters of a number count", replace(1, "\"dt\",1" + std::string(300, '0')), longNumber,
         "record 2 (\"dt\") holds a number of 301 characters; only the first 255 are read", 1},
        {"tabs and LFs inside a number are dropped", replace(1, "\"dt\",3\t6\n00"), tabbed},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, so the count belongs to that case alone. The first text is
        // compared only when there is one; a case that expects a warning and gets none already
        // fails on the count.
        std::vector<std::string> warnings;
        EXPECT_VALUES(ReadProjectBytes(c.bytes, &warnings), c.want) << "case: " << c.name;
        EXPECT_EQ(warnings.size(), c.warnings) << "case: " << c.name << "\n" << (warnings.empty() ? "" : warnings[0]);
        if (!warnings.empty()) {
            EXPECT_EQ(warnings[0], c.firstWarning) << "case: " << c.name;
        }
    }
}

// What the reader says of numbers it cannot take as written, of keys out of
// place, and of files it reads exactly as the writer wrote them: nothing.
TEST(ProjectReader, WarningsNameEachRecordNotAsWritten) {
    // Unlike the test above, this one compares the complete list of warnings, so their order and
    // exact wording matter.
    const std::vector<std::string> base = NumberedLines();
    auto with = [&](std::size_t line, std::string text) {
        std::vector<std::string> l = base;
        l[line] = std::move(text);
        return Crlf(l);
    };
    // Twenty records remain. Records 7 to 20 each hold the key that belongs one place later, and
    // record 21 is missing: 14 + 1 = 15 findings. Twelve are written out, and the last line
    // reports the other 3.
    std::vector<std::string> lost = base;
    lost.erase(lost.begin() + 6);  // body 1's "Z POS"
    // Keys are matched without regard to case, so this file must give no warning. The cast keeps
    // the argument of tolower in the range it accepts where char is signed.
    std::vector<std::string> lowered = base;
    for (std::string& l : lowered)
        for (char& ch : l) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // The bad numbers fall into two groups: what is no number, or is too small to hold, reads as
    // 0, while a number too large keeps its sign and is read as the largest magnitude. Text after
    // a valid start is reported, and the start still counts.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> warnings;
    } cases[] = {
        {"inf", with(4, "\"X POS\",inf"), {"record 5 (\"X POS\") holds \"inf\", which is not a number; read as 0"}},
        {"nan", with(10, "\"MASS\",nan"), {"record 11 (\"MASS\") holds \"nan\", which is not a number; read as 0"}},
        {"no number", with(1, "\"dt\","), {"record 2 (\"dt\") holds no number; read as 0"}},
        {"an exponent too large",
         with(10, "\"MASS\",1e5000"),
         {"record 11 (\"MASS\") holds \"1e5000\", beyond the largest magnitude; read as 1.70141183460469E+38"}},
        {"a negative one too large",
         with(4, "\"X POS\",-2E9999"),
         {"record 5 (\"X POS\") holds \"-2E9999\", beyond the largest magnitude; read as -1.70141183460469E+38"}},
        {"an exponent too small",
         with(5, "\"Y POS\",1e-4940"),
         {"record 6 (\"Y POS\") holds \"1e-4940\", too small to hold; read as 0"}},
        {"text after the number",
         with(4, "\"X POS\",1.5e11m"),
         {"record 5 (\"X POS\") holds \"1.5e11m\"; only \"1.5e11\" is read"}},
        {"a record lost",
         Crlf(lost),
         {"record 7 holds \"X VELOCITY\" where \"Z POS\" belongs",
          "record 8 holds \"Y VELOCITY\" where \"X VELOCITY\" belongs",
          "record 9 holds \"Z VELOCITY\" where \"Y VELOCITY\" belongs",
          "record 10 holds \"MASS\" where \"Z VELOCITY\" belongs", "record 11 holds \"DENSITY\" where \"MASS\" belongs",
          "record 12 holds \"OBJECT \" where \"DENSITY\" belongs",
          "record 13 holds \"X POS\" where \"OBJECT \" belongs", "record 14 holds \"Y POS\" where \"X POS\" belongs",
          "record 15 holds \"Z POS\" where \"Y POS\" belongs", "record 16 holds \"X VELOCITY\" where \"Z POS\" belongs",
          "record 17 holds \"Y VELOCITY\" where \"X VELOCITY\" belongs",
          "record 18 holds \"Z VELOCITY\" where \"Y VELOCITY\" belongs", "and 3 more findings"}},
        {"a key too long to show",
         with(4, "\"" + std::string(60, 'K') + "\",3"),
         {"record 5 holds \"" + std::string(40, 'K') + "...\" where \"X POS\" belongs"}},
        {"keys in lower case", Crlf(lowered), {}},
        {"keys without their blank, with blanks around", with(3, "  \"OBJECT\"  ,1"), {}},
        {"lines ending in LF alone", Join(base, "\n"), {}},
        {"a based number", with(4, "\"X POS\",&H1F"), {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> warnings;
        ReadProjectBytes(c.bytes, &warnings);
        EXPECT_EQ(warnings, c.warnings) << "case: " << c.name;
    }
}

// Whatever values it is given, the writer's file reads back without a word.
TEST(ProjectReader, EveryFileTheWriterWritesReadsWithoutAWarning) {
    // The ends of the range and the values that are not ordinary numbers: both zeros, magnitudes
    // near the smallest and largest a long double holds, the infinities and NaN. Random draws
    // would hardly ever hit these.
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double special[] = {0,
                                   -0.0L,
                                   1,
                                   -1,
                                   0.5L,
                                   1e-4940L,
                                   -1e-4940L,
                                   1e4931L,
                                   -1e4931L,
                                   inf,
                                   -inf,
                                   std::numeric_limits<long double>::quiet_NaN(),
                                   1.7e308L,
                                   1e-300L,
                                   std::numeric_limits<long double>::max(),
                                   std::numeric_limits<long double>::min()};
    // The fixed seed gives the same projects on each run of a build, so a failure can be repeated.
    std::mt19937_64 rng(22);
    for (int round = 0; round < 400; ++round) {
        ProjectValues v;
        // About one draw in three comes from the special list, so with 18 values in a project
        // nearly every round mixes special and ordinary ones.
        auto pick = [&]() -> long double {
            if (rng() % 3 == 0) return special[rng() % std::size(special)];
            // Any sign and any magnitude of the long double range.
            const long double m = static_cast<long double>(rng()) / 18446744073709551616.0L;
            // m is a 64-bit draw divided by 2 to the 64, so it lies between 0 and 1. With an
            // exponent from -16000 to 15999 the result stays below the long double limit near 2 to
            // the 16384, and infinity comes only from the list.
            return (rng() % 2 ? -1 : 1) * std::ldexp(m, int(rng() % 32000) - 16000);
        };
        v.dt = pick();
        v.ViewerDistance = double(pick());
        for (int b = 1; b <= 2; ++b)
            for (long double* p : {&v.Body[b].X, &v.Body[b].Y, &v.Body[b].Z, &v.Body[b].VX, &v.Body[b].VY,
                                   &v.Body[b].VZ, &v.Body[b].M, &v.Body[b].RO})
                *p = pick();
        const std::string bytes = WriteProjectBytes(v);
        std::vector<std::string> warnings;
        ReadProjectBytes(bytes, &warnings);
        // Stops at the first project that draws a warning and prints its bytes, which are all that
        // is needed to study the case. The values read back are not compared here; the save and
        // load test does that.
        ASSERT_EQ(warnings, std::vector<std::string>{}) << bytes;
    }
}

TEST(ProjectReader, AnLFAloneRunsANumberIntoTheNextKey) {
    // In a file that holds a CR (here only the first line ends in CR LF) an
    // LF alone ends no number field before the next blank, so each number
    // swallows the start of the next key ("1\"VIEWER") and reads as its
    // leading number; the keys' second halves become keys of their own.
    // Traced by hand: body 1's key swallows "OBJECT 1", so X takes 4, the
    // tail ",2 of body 2's key is a quoted key and MASS reads the bare "X".
    ProjectValues want;
    want.dt = 1;
    want.ViewerDistance = 2;
    // VZ gets 10 because the field of 8 runs over the LF and "MASS" to the next comma. The 9 with
    // "DENSITY" behind it is then taken as a key, and 10 is the number after it.
    want.Body[1] = {4, 5, 6, 7, 8, 10, 0, 11};
    // VX gets 18 in the same way: 16 runs through "MASS", and 17 with "DENSITY" becomes the key.
    // The data ends there, so the remaining four values are 0.
    want.Body[2] = {14, 15, 16, 18, 0, 0, 0, 0};
    const std::vector<std::string> lines = NumberedLines();
    // The one CR of the first line is enough to put the whole file under the CR rules.
    const std::string mixed = lines[0] + "\r\n" + Join({lines.begin() + 1, lines.end()}, "\n");
    EXPECT_VALUES(ReadProjectBytes(mixed), want);
    // A file of unbroken keys keeps its alignment even so.
    std::string compact = "\"N\",\"\"\r\n\"dt\",5\n\"V\",6\n";
    // The field of dt is 5 with the LF and "V" behind it, up to the comma, and reads as 5. The 6
    // is then taken as the viewer's key, and no number is left for its value.
    ProjectValues c = ReadProjectBytes(compact);
    EXPECT_EQ(c.dt, 5);
    EXPECT_EQ(c.ViewerDistance, 0) << "the LF did not end dt's field, so the next key is its tail";
}

TEST(ProjectReader, AFileWithoutAnyCRHasEachLFAsItsLineEnd) {
    // Each case's bytes with every LF made CR LF, which is how they read.
    const std::vector<std::string> base = NumberedLines();
    std::string split;  // records split at their comma
    for (const auto& l : base) {
        std::size_t c = l.rfind(',');
        split += l.substr(0, c) + "\n" + l.substr(c + 1) + "\n";
    }
    struct Case {
        const char* name;
        std::string lf;
    } cases[] = {
        {"as written", Join(base, "\n")},
        {"the last line without its line end", Join(base, "\n").substr(0, Join(base, "\n").size() - 1)},
        {"records split at the comma", split},
        {"an empty line shifts later fields", Join(base, "\n").insert(Join(base, "\n").find("\"X POS\""), "\n")},
        {"blanks and tabs around the fields", "  \"N\" \t, \"\"\t\n \"dt\",\t5 \n\"V\" ,6\n"},
        {"an LF inside a quoted key", "\"PROJECT\nNAME\",\"\"\n\"dt\",7\n"},
        {"Ctrl-Z ends the data, and what follows holds a CR", Join(base, "\n") + "\x1a\r\n"},
    };
    for (const Case& c : cases) {
        std::string crlf;
        // Only the data before a Ctrl-Z is converted. In the last case the CR comes after it and
        // must not switch the reader to the CR rules; without a Ctrl-Z, find gives npos and substr
        // takes the whole text.
        for (char ch : c.lf.substr(0, c.lf.find('\x1a'))) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_VALUES(ReadProjectBytes(c.lf), ReadProjectBytes(crlf)) << "case: " << c.name;
    }
    // The loop only shows that two readings agree, and both could be wrong alike. This ties the LF
    // form to known values.
    EXPECT_VALUES(ReadProjectBytes(Join(base, "\n")), Numbered());
    // Index 4 is the case with blanks and tabs around its fields, so a case added before it must
    // move this index too.
    const ProjectValues spaced = ReadProjectBytes(cases[4].lf);
    EXPECT_EQ(spaced.dt, 5);
    EXPECT_EQ(spaced.ViewerDistance, 6);
    // A single CR anywhere keeps the CR rules for the whole file: the LFs
    // then end nothing and the fields run together.
    EXPECT_FALSE(Equal(ReadProjectBytes(Join(base, "\n") + "\r"), Numbered()));
}

TEST(ProjectReader, OnlyDataWithAKeyAndWithoutNULIsAProject) {
    const std::string project = Crlf(NumberedLines());
    // The length keeps the NULs in the string. The Ctrl-Z in the signature ends the data before
    // the first of them, so what refuses the picture is the lack of a key.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\x7f');
    struct Case {
        const char* name;
        std::string bytes;
        bool project;
    } cases[] = {
        {"a project", project, true},
        {"a project with LF line ends", Join(NumberedLines(), "\n"), true},
        {"the first line alone", "\"PROJECT NAME\",\"\"\r\n", true},
        {"keys in another case", "\"Mass\",5\n", true},
        {"the key dt inside a word", "width 12\n", true},
        {"a damaged project: numbers only after one key", "\"dt\",1\r\n2\r\n3\r\n", true},
        {"an empty file", "", false},
        {"a letter", "Dear Ann,\nthe orbit is round.\n", false},
        {"a PNG picture", png, false},
        {"a project with a NUL in it", project.substr(0, 20) + std::string(1, '\0') + project.substr(20), false},
        {"a project after a Ctrl-Z", "\x1a" + project, false},
        {"a NUL after a Ctrl-Z is not read", project + "\x1a" + std::string(8, '\0'), true},
        {"blanks and line ends only", " \r\n\r\n\t", false},
        {"the key split by a line end", "\"X\r\nPOS\",4\r\n", false},
    };
    // The check is a loose one: a key counts in either case and even within a word, as "dt" in
    // "width", but not when a line end splits it. A NUL refuses the data only if it stands before
    // a Ctrl-Z.
    for (const Case& c : cases) EXPECT_EQ(IsProjectData(c.bytes), c.project) << "case: " << c.name;
}

// A private folder for one test, removed afterwards.
class ProjectFiles : public ::testing::Test {
protected:
    // mkdtemp writes the folder's real name over the X's, so it needs the string's own buffer. If
    // it fails, the fatal assertion keeps the test body from running.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zv-project-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        // A test may stop while the folder is write-protected, and its entries could then not be
        // removed. The owner's rights are given back first, and errors go to ec instead of being
        // thrown.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // A file that cannot be opened reads as an empty string, so the comparisons with non-empty
    // contents also prove that the file is there.
    static std::string Slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Put(const std::string& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary);
        out << bytes;
    }
    // Hidden names are listed too, so a temporary file left by a save shows up in the comparisons.
    // Subfolders appear only by their own name.
    std::set<std::string> Names(const fs::path& d) const {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(d)) s.insert(e.path().filename().string());
        return s;
    }
    std::set<std::string> Names() const { return Names(dir_); }

    fs::path dir_;
};

TEST_F(ProjectFiles, SaveAndLoadWithSpacesAndNonAsciiInTheName) {
    const std::string path = Path("Sonne und Erde – Übung ☉.TXT");
    ASSERT_EQ(SaveProjectFile(path, SunAndEarth()), "");
    EXPECT_EQ(Slurp(path), Crlf(kSunAndEarthLines));
    EXPECT_EQ(Names(), std::set<std::string>{"Sonne und Erde – Übung ☉.TXT"});
    ProjectValues back;
    ASSERT_EQ(LoadProjectFile(path, back), "");
    // The file keeps fewer digits than the values in memory, so the loaded project is compared
    // with the rounded one.
    EXPECT_VALUES(back, Rounded(SunAndEarth()));
    EXPECT_TRUE(PathExists(path));
}

TEST_F(ProjectFiles, SaveReplacesAnExistingFileAndKeepsItsMode) {
    const std::string path = Path("objects.TXT");
    // Longer than the project that replaces it, so a save that overwrote the start without cutting
    // the file would leave x's at the end.
    Put(path, std::string(5000, 'x'));
    // The mode is set outright, so the umask plays no part, and 0640 differs from the 0644 a new
    // file commonly gets.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(SaveProjectFile(path, StartupValues()), "");
    EXPECT_EQ(Slurp(path), WriteProjectBytes(StartupValues()));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), std::set<std::string>{"objects.TXT"});
}

TEST_F(ProjectFiles, SaveThroughASymbolicLinkWritesTheFileItPointsAt) {
    fs::create_directory(dir_ / "real");
    Put(Path("real/p.TXT"), "old");
    fs::create_symlink(dir_ / "real/p.TXT", dir_ / "link.TXT");
    ASSERT_EQ(SaveProjectFile(Path("link.TXT"), SunAndEarth()), "");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.TXT"));
    EXPECT_EQ(Slurp(Path("real/p.TXT")), Crlf(kSunAndEarthLines));
    // The replacement has to happen beside the real file; a temporary file forgotten there would
    // show in this list.
    EXPECT_EQ(Names(dir_ / "real"), std::set<std::string>{"p.TXT"});
}

// The folder is compared with its first state after every case, so a case that left something
// behind is named by its own path.
TEST_F(ProjectFiles, FailedSavesReportTheReasonAndLeaveNoTrace) {
    Put(Path("plain"), "not a folder");
    fs::create_directory(dir_ / "folder");
    const std::set<std::string> before = Names();
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {Path("missing/objects.TXT"), "No such file or directory"},
        {Path("plain/objects.TXT"), "Not a directory"},
        {Path("folder"), "Is a directory"},
        {Path("folder") + "/", "Is a directory"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveProjectFile(c.path, StartupValues()), c.reason) << "path " << c.path;
        EXPECT_EQ(Names(), before) << "path " << c.path;
        EXPECT_TRUE(fs::is_empty(dir_ / "folder")) << "path " << c.path;
    }
    EXPECT_EQ(Slurp(Path("plain")), "not a folder");
}

TEST_F(ProjectFiles, AWriteThatFailsHalfWayKeepsTheOldFile) {
    // A file-size limit fails the write part-way, for root as well.
    const std::string path = Path("objects.TXT");
    const std::string old = Crlf(kSunAndEarthLines);
    Put(path, old);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write past the
    // limit fails with an error instead, which the writer can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because an ordinary process may raise it again up to the
    // hard one. The startup project is longer than 100 bytes, so its write cannot finish.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only stored here and checked after the limit and the handler are back. An
    // assertion that returned in between would leave the rest of the test program under the small
    // limit.
    std::string reason = SaveProjectFile(path, StartupValues());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(Slurp(path), old);
    EXPECT_EQ(Names(), std::set<std::string>{"objects.TXT"});
}

TEST_F(ProjectFiles, NoPermissionKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere; the file-size test covers a failing write for root";
    const std::string path = Path("objects.TXT");
    Put(path, "old");
    // The folder is still writable, so a new file could be renamed over this one. The save must be
    // refused all the same, because the user may not write the file itself.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(SaveProjectFile(path, StartupValues()), "Permission denied");
    EXPECT_EQ(Slurp(path), "old");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Now the reverse: the file may be written but nothing can be created beside it. The save is
    // refused here too, and the old contents stay.
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    EXPECT_EQ(SaveProjectFile(path, StartupValues()), "Permission denied");
    EXPECT_EQ(Slurp(path), "old");
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    EXPECT_EQ(Names(), std::set<std::string>{"objects.TXT"});
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    ProjectValues v = SunAndEarth();
    EXPECT_EQ(LoadProjectFile(path, v), "Permission denied");
    // The project passed in must come back untouched when loading fails; it was filled with values
    // other than the defaults so that a reset would show.
    EXPECT_VALUES(v, SunAndEarth());
}

TEST_F(ProjectFiles, AFileThatCannotBeReadChangesNothing) {
    fs::create_directory(dir_ / "folder");
    Put(Path("plain"), "x");
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {Path("missing.TXT"), "No such file or directory"},
        {Path("folder"), "Is a directory"},
        {Path("plain/objects.TXT"), "Not a directory"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        // Filled anew for each case, so a change made by one failed load cannot hide in the next.
        ProjectValues v = SunAndEarth();
        EXPECT_EQ(LoadProjectFile(c.path, v), c.reason) << "path " << c.path;
        EXPECT_VALUES(v, SunAndEarth()) << "path " << c.path;
    }
    // An empty file, a picture or a letter is read but holds no project: it
    // does not load as zeros either.
    Put(Path("empty.TXT"), "");
    Put(Path("picture.TXT"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    Put(Path("letter.TXT"), "Dear Ann,\nthe orbit is round.\n");
    for (const char* name : {"empty.TXT", "picture.TXT", "letter.TXT"}) {
        ProjectValues v = SunAndEarth();
        // These files can be read, so the reason is the loader's own text and not one from the
        // system.
        EXPECT_EQ(LoadProjectFile(Path(name), v), kNotAProjectFile) << name;
        EXPECT_VALUES(v, SunAndEarth()) << name;
    }
    // LF line ends read as CR LF ones do.
    std::string lf = Crlf(kSunAndEarthLines);
    // Takes out one CR at a time until none is left; a single one remaining would put the whole
    // file under the CR rules.
    for (std::size_t at; (at = lf.find('\r')) != std::string::npos;) lf.erase(at, 1);
    Put(Path("lf.TXT"), lf);
    ProjectValues v;
    ASSERT_EQ(LoadProjectFile(Path("lf.TXT"), v), "");
    EXPECT_VALUES(v, Rounded(SunAndEarth()));
}

TEST_F(ProjectFiles, LargeJunkFilesAreReadOnlyUpToTheLimit) {
    // 10 MB without a comma or line end, but with a key in its middle: one
    // long first field, then zeros.
    const std::string junk = Path("junk.TXT");
    // Two runs of 5,242,880 x's with the key between them. The key makes it count as a project,
    // but no number follows, so the load succeeds and replaces the old values with the defaults.
    Put(junk, std::string(5u << 20, 'x') + "dt" + std::string(5u << 20, 'x'));
    ProjectValues v = SunAndEarth();
    EXPECT_EQ(LoadProjectFile(junk, v), "");
    EXPECT_VALUES(v, ProjectValues{});
    // Past the limit nothing is read, even a good project: what is read
    // holds no key, so it is no project and nothing changes.
    const std::string big = Path("big.TXT");
    // The x's fill the limit exactly, so the comma and the project start at the first byte that is
    // not read.
    Put(big, std::string(kMaxProjectFileBytes, 'x') + "," + Crlf(NumberedLines()));
    // The load before has set the values to their defaults, so they are filled again; otherwise an
    // unwanted reset would not show.
    v = SunAndEarth();
    EXPECT_EQ(LoadProjectFile(big, v), kNotAProjectFile);
    EXPECT_VALUES(v, SunAndEarth());
    // Just inside the limit it is read (the first field is the long one).
    const std::string good = Crlf(NumberedLines());
    // The long run of x's takes the place of the first key, and the rest of the project follows
    // from its first comma. That rest is under 300 bytes, so it fits into the 1000 left below the
    // limit.
    Put(big, std::string(kMaxProjectFileBytes - 1000, 'x') + good.substr(good.find(',')));
    EXPECT_EQ(LoadProjectFile(big, v), "");
    EXPECT_VALUES(v, Numbered());
}

TEST_F(ProjectFiles, PathExistsForFilesFoldersAndLinks) {
    Put(Path("file"), "");
    fs::create_directory(dir_ / "folder");
    // The link's target is not there, yet the path counts as existing: the name in the folder is
    // what is asked about, not what it leads to.
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {Path("file"), true},
        {Path("folder"), true},
        {Path("folder") + "/", true},
        {Path("dangling"), true},
        {Path("missing"), false},
        {Path("file/x"), false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathExists(c.path), c.exists) << "path " << c.path;
}

}  // namespace
