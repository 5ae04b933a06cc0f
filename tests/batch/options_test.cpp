// The command line: the forms options take, and how a duration and the
// default sampling become step counts.
#include "batch/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "project/numbers.h"

namespace {

// Takes a vector by value so that a test can pass a braced list. The views point into string
// literals, which outlive the call and the result.
ParsedOptions Parse(std::vector<std::string_view> args) { return ParseBatchOptions(args); }

TEST(Options, AcceptedForms) {
    // One row is a command line and the values expected from it. A field whose option is absent
    // holds a marker that no given value in the table uses, so one comparison covers both
    // situations.
    struct Case {
        std::vector<std::string_view> args;
        std::string project;
        long long steps;         // -1: not given
        long double time;        // -1: not given
        // Text and not a number, because a time step may be negative: -60 is a valid value in the
        // table, so -1 could not stand for "not given".
        const char* dt;          // nullptr: not given; else the text, read as typed
        long long every;         // -1: not given
        const char* csv;         // nullptr: not given
    };
    const Case cases[] = {
        {{"p.txt", "--steps", "10"}, "p.txt", 10, -1, nullptr, -1, nullptr},
        {{"--steps=10", "p.txt"}, "p.txt", 10, -1, nullptr, -1, nullptr},
        {{"p.txt", "--steps", "+7"}, "p.txt", 7, -1, nullptr, -1, nullptr},
        {{"p.txt", "--steps", "0"}, "p.txt", 0, -1, nullptr, -1, nullptr},
        {{"p.txt", "--steps", "9223372036854775807"}, "p.txt", 9223372036854775807LL, -1, nullptr, -1, nullptr},
        {{"p.txt", "--time", "3.15e7"}, "p.txt", -1, 3.15e7L, nullptr, -1, nullptr},
        {{"p.txt", "--time=0"}, "p.txt", -1, 0, nullptr, -1, nullptr},
        {{"p.txt", "--steps", "1", "--dt", "-60"}, "p.txt", 1, -1, "-60", -1, nullptr},
        {{"p.txt", "--steps", "1", "--dt=0.012345678"}, "p.txt", 1, -1, "0.012345678", -1, nullptr},
        {{"p.txt", "--steps", "1", "--dt", "1E3"}, "p.txt", 1, -1, "1E3", -1, nullptr},
        {{"p.txt", "--steps", "1", "--every", "25", "--csv", "-"}, "p.txt", 1, -1, nullptr, 25, "-"},
        {{"--csv=out dir/a.csv", "--steps", "1", "p.txt"}, "p.txt", 1, -1, nullptr, -1, "out dir/a.csv"},
        // The last of a repeated option counts; "--" lets a name start with "-".
        {{"p.txt", "--steps", "1", "--steps", "2"}, "p.txt", 2, -1, nullptr, -1, nullptr},
        {{"--steps", "3", "--", "-odd.txt"}, "-odd.txt", 3, -1, nullptr, -1, nullptr},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The quotes show where each argument ends, which matters for one with a space such as
        // '--csv=out dir/a.csv'.
        for (auto a : c.args) shown += "'" + std::string(a) + "' ";
        SCOPED_TRACE(shown);
        const ParsedOptions p = Parse(c.args);
        ASSERT_EQ(p.Error, "");
        EXPECT_EQ(p.Options.Project, c.project);
        // A given 0 stays distinct from an absent option: the row with "--steps 0" expects 0, and
        // treating zero as absent would yield -1 here.
        EXPECT_EQ(p.Options.Steps.value_or(-1), c.steps);
        EXPECT_EQ(double(p.Options.Time.value_or(-1)), double(c.time));
        if (c.dt) {
            ASSERT_TRUE(p.Options.Dt.has_value());
            // Read as the time-step field reads a typed value, to the bit.
            const long double want = ReadNumber(c.dt);
            // Compares 10 bytes because an x87 long double holds 80 bits of value; the bytes after
            // them are padding with no defined content and could differ between equal numbers.
            EXPECT_EQ(std::memcmp(&*p.Options.Dt, &want, 10), 0);
        } else {
            EXPECT_FALSE(p.Options.Dt.has_value());
        }
        EXPECT_EQ(p.Options.Every.value_or(-1), c.every);
        EXPECT_EQ(p.Options.Csv.value_or("(none)"), c.csv ? c.csv : "(none)");
        EXPECT_FALSE(p.Options.Help || p.Options.Version);
    }
}

TEST(Options, HelpAndVersionWinOverMissingParts) {
    EXPECT_TRUE(Parse({"--help"}).Options.Help);
    EXPECT_EQ(Parse({"--help"}).Error, "");
    // The value "x" is no number and would be refused by itself; the help request later on the
    // line suppresses that error.
    EXPECT_EQ(Parse({"p.txt", "--steps", "x", "-h"}).Error, "");
    EXPECT_TRUE(Parse({"-V"}).Options.Version);
    // An unknown option is an error even beside --help.
    EXPECT_EQ(Parse({"--help", "--frobnicate"}).Error, "unknown option '--frobnicate' (see --help)");
    // The order of the two does not matter, and the message names the option without its "=3".
    EXPECT_EQ(Parse({"--frobnicate=3", "--help"}).Error, "unknown option '--frobnicate' (see --help)");
}

TEST(Options, StepsForADuration) {
    struct Case {
        long double time, dt;
        long long steps;
    };
    const Case cases[] = {
        {0, 3600, 0},
        {1, 3600, 1},               // part of a step is a whole step
        {3600, 3600, 1},
        {3601, 3600, 2},
        {7200, 3600, 2},
        {7200, -3600, 2},           // backwards: a duration all the same
        {3600, ReadNumber("0.1"), 36000},  // 0.1 is not exact; the quotient still is 36000
        {1, ReadNumber("0.1"), 10},
        {31536000, 3600, 8760},
        {31557600, 3600, 8766},
        {1.5L, 1, 2},
        {2.0000001L, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(double(c.time)) + " s at dt " + std::to_string(double(c.dt)));
        // The result is optional: a count that cannot be formed is an empty value, so it is
        // asserted before it is read.
        const auto n = StepsForDuration(c.time, c.dt);
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(*n, c.steps);
    }
    // The quotient is about 1e600, which a long double can hold but a long long cannot.
    EXPECT_FALSE(StepsForDuration(1e300L, 1e-300L).has_value());
    EXPECT_FALSE(StepsForDuration(1, 0).has_value());
}

TEST(Options, DefaultSamplingGivesAboutAThousandRows) {
    // 1499 and 1500 lie on either side of the point where sampling may skip steps; the largest
    // long long shows that the calculation does not overflow on the way.
    for (long long steps : {0LL, 1LL, 999LL, 1000LL, 1499LL, 1500LL, 2600LL, 12345LL, 876600LL, 1000000007LL,
                            9223372036854775807LL}) {
        SCOPED_TRACE(steps);
        const long long every = DefaultEvery(steps);
        // Asserted rather than expected, since the next statement divides by it.
        ASSERT_GE(every, 1);
        // Counts the row at step 0, one for each multiple of the interval, and one for the last
        // step when it is no multiple. 2600 steps at an interval of 3 make 866 + 1 + 1 = 868 rows.
        const long long rows = steps / every + 1 + (steps % every != 0);
        if (steps < 1500) {
            EXPECT_EQ(every, 1);
        } else {
            EXPECT_GE(rows, 667);
            EXPECT_LE(rows, 1501);
        }
        // From here the ideal interval, steps / 1000, is at least 100. Rounding it to a whole
        // number shifts it by at most half a percent, about 5 rows in 1000, and the start row adds
        // one more.
        if (steps >= 100000) {
            EXPECT_NEAR(double(rows), 1000.0, 6.0);
        }
    }
}

}  // namespace
