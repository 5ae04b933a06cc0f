// The CSV text of a run's samples: the header by the masses, every number
// read back as the double it was, whatever the process locale.
#include "simulation/trajectory_csv.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

double Parse(const std::string& field) {
    double v = 0;
    auto r = std::from_chars(field.data(), field.data() + field.size(), v);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == field.data() + field.size()) << "not a number: '" << field << "'";
    return v;
}

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

SimLocals Awkward() {
    // Digits a double keeps but a short form would lose, both signs, a
    // subnormal, a huge value and zeros of both signs.
    SimLocals s;
    s.X1 = 0.1L;
    s.Y1 = -1.4959787069999999e11L;
    s.Z1 = 5e-324L;
    s.VX1 = -0.0L;
    s.VY1 = 1.7976931348623157e308L;
    s.VZ1 = 29784.123456789012L;
    s.X2 = 1.0L / 3;
    s.Y2 = 2.0L / 3;
    s.Z2 = -7e-300L;
    s.VX2 = 123456789012345678.0L;
    s.VY2 = 0;
    s.VZ2 = -1;
    s.ElapsedTime = 3.15576e7L + 0.125L;
    return s;
}

TEST(TrajectoryCsv, HeaderNamesTheEnergyByTheMasses) {
    const std::string common = "step,time,x1,y1,z1,vx1,vy1,vz1,x2,y2,z2,vx2,vy2,vz2,";
    EXPECT_EQ(TrajectoryCsvHeader(EnergyKind::Total), common + "energy,energy_rel_error,px,py,pz,lz\n");
    EXPECT_EQ(TrajectoryCsvHeader(EnergyKind::None), common + "energy,energy_rel_error,px,py,pz,lz\n");
    EXPECT_EQ(TrajectoryCsvHeader(EnergyKind::TestParticle), common + "specific_energy,energy_rel_error,px,py,pz,lz\n");
    const RunSample none[1] = {};
    EXPECT_EQ(RunSamplesCsv(EnergyKind::TestParticle, std::span<const RunSample>(none, 0)),
              common + "specific_energy,energy_rel_error,px,py,pz,lz,r,v\n");
}

// Both forms under the process locale now set: every value back to the bit.
void CheckRoundTrip() {
    const SimLocals s = Awkward();
    const long double m1 = 3e24L, m2 = 7e22L;
    const OrbitFigures f = MeasureOrbit(s, m1, m2);
    const long double drift = -1.25e-7L;

    std::string row;
    AppendTrajectoryCsvRow(row, 9007199254740993LL, s, f.Sums, drift);
    ASSERT_EQ(row.back(), '\n');
    row.pop_back();
    const std::vector<std::string> fields = Split(row, ',');
    ASSERT_EQ(fields.size(), 20u) << row;
    EXPECT_EQ(fields[0], "9007199254740993");  // a step count beyond a double's integers stays whole
    const long double want[19] = {s.ElapsedTime, s.X1,      s.Y1,      s.Z1,      s.VX1,    s.VY1, s.VZ1,
                                  s.X2,          s.Y2,      s.Z2,      s.VX2,     s.VY2,    s.VZ2, f.Sums.Energy,
                                  drift,         f.Sums.Px, f.Sums.Py, f.Sums.Pz, f.Sums.Lz};
    for (int i = 0; i < 19; ++i)
        EXPECT_TRUE(SameDouble(Parse(fields[1 + i]), static_cast<double>(want[i])))
            << "column " << 1 + i << ": '" << fields[1 + i] << "'";

    // The window's samples: the same columns in the same text, then r and v.
    const RunSample samples[2] = {MakeRunSample(0, s, f, 0), MakeRunSample(9007199254740993LL, s, f, drift)};
    const std::string csv = RunSamplesCsv(EnergyKind::Total, samples);
    const std::vector<std::string> lines = Split(csv, '\n');
    ASSERT_EQ(lines.size(), 4u) << csv;  // header, two rows, nothing after the last line end
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[2].substr(0, row.size() + 1), row + ",");
    const std::vector<std::string> tail = Split(lines[2].substr(row.size() + 1), ',');
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_TRUE(SameDouble(Parse(tail[0]), static_cast<double>(f.Separation))) << tail[0];
    EXPECT_TRUE(SameDouble(Parse(tail[1]), static_cast<double>(f.RelativeSpeed))) << tail[1];
    EXPECT_EQ(Split(lines[1], ',')[15], "0");
}

TEST(TrajectoryCsv, NumbersReadBackToTheBit) { CheckRoundTrip(); }

TEST(TrajectoryCsv, NumbersKeepThePointUnderACommaLocale) {
    const char* got = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if ((got = std::setlocale(LC_ALL, name))) break;
    ASSERT_NE(got, nullptr) << "no German locale installed; tools/install-deps.sh installs locales-all";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");  // the C library really uses the comma now
    CheckRoundTrip();
    std::setlocale(LC_ALL, "C");
}

TEST(TrajectoryCsv, NotANumberAndInfinityAreWordsTheReaderKnows) {
    // Both masses 0: the energy columns are nan; a flung body is inf.
    SimLocals s = Awkward();
    s.X2 = std::numeric_limits<long double>::infinity();
    const OrbitFigures f = MeasureOrbit(s, 0, 0);
    const RunSample one[1] = {MakeRunSample(1, s, f, std::numeric_limits<long double>::quiet_NaN())};
    const std::vector<std::string> fields = Split(Split(RunSamplesCsv(EnergyKind::None, one), '\n')[1], ',');
    ASSERT_EQ(fields.size(), 22u);
    EXPECT_EQ(fields[8], "inf");
    EXPECT_EQ(fields[14], "nan");
    EXPECT_EQ(fields[15], "nan");
    EXPECT_EQ(fields[20], "inf");
    EXPECT_TRUE(std::isinf(Parse(fields[8])));
    EXPECT_TRUE(std::isnan(Parse(fields[14])));
}

}  // namespace
