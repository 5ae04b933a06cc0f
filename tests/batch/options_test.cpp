// The command line: the forms options take, and how a duration and the
// default sampling become step counts.
#include "batch/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "project/numbers.h"

namespace {

// The by-value vector lets a test write the command line as a braced list. Its views point at
// string literals, which live as long as the program does.
ParsedOptions Parse(std::vector<std::string_view> args) { return ParseBatchOptions(args); }

TEST(Options, AcceptedForms) {
    // One row holds a command line and the options expected from it. The value -1 can stand for
    // "not given" because no row passes it as a real step count, time or sampling interval. The
    // time step may be negative, as in the row with -60, so its absence is shown by a null pointer
    // instead.
    struct Case {
        std::vector<std::string_view> args;
        std::string project;
        long long steps;   // -1: not given
        long double time;  // -1: not given
        const char* dt;    // nullptr: not given; else the text, read as typed
        long long every;   // -1: not given
        const char* csv;   // nullptr: not given
    };
    // The rows mix "--name value" with "--name=value" and put the project before or after the
    // options. 9223372036854775807 is the largest long long, so reading it must not overflow on
    // the last digit. In "--dt -60" the second word is the option's value although it starts with
    // a dash.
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
        // The quotes keep an argument with a space in it, such as '--csv=out dir/a.csv', readable
        // as one argument in a failure message.
        for (auto a : c.args) shown += "'" + std::string(a) + "' ";
        SCOPED_TRACE(shown);
        const ParsedOptions p = Parse(c.args);
        // An ASSERT leaves the whole test, so after an unexpected error no later row runs and no
        // option of the failed parse is compared.
        ASSERT_EQ(p.Error, "");
        EXPECT_EQ(p.Options.Project, c.project);
        // A missing option becomes the same -1 the row uses, so one comparison checks both
        // directions: a given value must match, and an option that was not given must have stayed
        // empty.
        EXPECT_EQ(p.Options.Steps.value_or(-1), c.steps);
        EXPECT_EQ(double(p.Options.Time.value_or(-1)), double(c.time));
        if (c.dt) {
            ASSERT_TRUE(p.Options.Dt.has_value());
            // Read as the time-step field reads a typed value, to the bit.
            const long double want = ReadNumber(c.dt);
            // A long double in the x87 extended format keeps its value in 10 bytes. The rest of
            // its storage is padding with no defined content, so comparing sizeof bytes could fail
            // for equal values.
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
    // "x" is no step count, yet no error is expected, because -h comes later on the line. A bad
    // value therefore must not be reported before the rest of the line has been looked at.
    EXPECT_EQ(Parse({"p.txt", "--steps", "x", "-h"}).Error, "");
    EXPECT_TRUE(Parse({"-V"}).Options.Version);
    // An unknown option is an error even beside --help.
    EXPECT_EQ(Parse({"--help", "--frobnicate"}).Error, "unknown option '--frobnicate' (see --help)");
    // The message names the option without its "=3", and the outcome is the same whether --help
    // stands before or after the unknown option.
    EXPECT_EQ(Parse({"--frobnicate=3", "--help"}).Error, "unknown option '--frobnicate' (see --help)");
}

// The count is the size of time / dt rounded up, with room for the rounding error of the division.
// For 3601 s at 3600 s the quotient is just above 1, which gives 2 steps.
TEST(Options, StepsForADuration) {
    struct Case {
        long double time, dt;
        long long steps;
    };
    // The rows limit that room from both sides. With dt read from "0.1" a quotient a hair off
    // 36000 must not become 36001, while 2.0000001 has a real excess of 1e-7 and must become 3.
    const Case cases[] = {
        {0, 3600, 0},
        {1, 3600, 1},  // part of a step is a whole step
        {3600, 3600, 1},
        {3601, 3600, 2},
        {7200, 3600, 2},
        {7200, -3600, 2},                  // backwards: a duration all the same
        {3600, ReadNumber("0.1"), 36000},  // 0.1 is not exact; the quotient still is 36000
        {1, ReadNumber("0.1"), 10},
        {31536000, 3600, 8760},
        {31557600, 3600, 8766},
        {1.5L, 1, 2},
        {2.0000001L, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(double(c.time)) + " s at dt " + std::to_string(double(c.dt)));
        const auto n = StepsForDuration(c.time, c.dt);
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(*n, c.steps);
    }
    // The quotient is about 1e600, far beyond a long long, so the result is empty instead of a
    // wrapped or clamped count. A dt of 0 has no answer either.
    EXPECT_FALSE(StepsForDuration(1e300L, 1e-300L).has_value());
    EXPECT_FALSE(StepsForDuration(1, 0).has_value());
}

TEST(Options, DefaultSamplingGivesAboutAThousandRows) {
    for (long long steps :
         {0LL, 1LL, 999LL, 1000LL, 1499LL, 1500LL, 2600LL, 12345LL, 876600LL, 1000000007LL, 9223372036854775807LL}) {
        SCOPED_TRACE(steps);
        const long long every = DefaultEvery(steps);
        // This has to be an ASSERT, since an interval of 0 would divide by zero in the row count
        // below.
        ASSERT_GE(every, 1);
        // Counts a row for step 0, one for each multiple of the interval, and one for the last
        // step if it is not a multiple. With 2600 steps and an interval of 3 that is 866 + 1 + 1 =
        // 868.
        const long long rows = steps / every + 1 + (steps % every != 0);
        if (steps < 1500) {
            EXPECT_EQ(every, 1);
        } else {
            EXPECT_GE(rows, 667);
            EXPECT_LE(rows, 1501);
        }
        // The narrow band holds only for long runs, where rounding the interval to a whole number
        // matters little. With 12345 steps an interval of 12 gives 1028 + 1 + 1 = 1030 rows,
        // already outside it.
        if (steps >= 100000) {
            EXPECT_NEAR(double(rows), 1000.0, 6.0);
        }
    }
}

}  // namespace

namespace {

TEST(Options, StudiesBurnsAndArchivesAreRead) {
    {
        // A study runs from the smallest |dt| to the largest, whichever way it is given.
        const ParsedOptions p = Parse({"p.txt", "--time", "1e7", "--study", "dt=log:3600:900:3"});
        ASSERT_EQ(p.Error, "");
        ASSERT_TRUE(p.Options.Study.has_value());
        // The command line gave 3600 first and 900 second, so the ends come back swapped.
        EXPECT_EQ(double(p.Options.Study->From), 900.0);
        EXPECT_EQ(double(p.Options.Study->To), 3600.0);
        EXPECT_TRUE(p.Options.Study->Geometric);
        EXPECT_EQ(p.Options.Study->Count, 3);
    }
    {
        const ParsedOptions p =
            Parse({"p.txt", "--steps", "5", "--burn", "at=apoapsis,radial=-2.5,body=1", "--burn",
                   "prograde=0x1.8p+1,at=1e6", "--burn=at=now", "--hohmann", "2.279e11", "--exact-orbit"});
        ASSERT_EQ(p.Error, "");
        // Three burns come from three --burn options: unlike --steps, a repeated --burn adds to
        // the list, in the order given. In "--burn=at=now" only the first "=" separates the option
        // from its value.
        ASSERT_EQ(p.Options.Burns.size(), 3u);
        const BurnSpec& a = p.Options.Burns[0];
        EXPECT_EQ(a.At, BurnMoment::Apoapsis);
        EXPECT_EQ(a.Body, 1);
        EXPECT_EQ(double(a.Dv.Radial), -2.5);
        EXPECT_EQ(double(a.Dv.Prograde), 0.0);
        EXPECT_EQ(double(a.Dv.Normal), 0.0);
        EXPECT_EQ(p.Options.Burns[1].At, BurnMoment::AtTime);
        EXPECT_EQ(double(p.Options.Burns[1].Time), 1e6);
        // The hexadecimal form 0x1.8p+1 is 1.5 times 2, which is exactly 3.
        EXPECT_EQ(double(p.Options.Burns[1].Dv.Prograde), 3.0);
        // This burn names no body, and body 2 is the default.
        EXPECT_EQ(p.Options.Burns[1].Body, 2);
        EXPECT_EQ(p.Options.Burns[2].At, BurnMoment::Now);
        EXPECT_EQ(double(p.Options.Hohmann.value_or(0)), 2.279e11);
        EXPECT_TRUE(p.Options.ExactOrbit);
    }
    {
        // No project file is given and none is asked for, since the run is read from the archive.
        // The negative time is taken as the value of --at-time.
        const ParsedOptions p = Parse({"--from-archive", "run.zva", "--at-time", "-3.5e6", "--exact", "-q"});
        ASSERT_EQ(p.Error, "");
        EXPECT_EQ(p.Options.FromArchive.value_or(""), "run.zva");
        EXPECT_EQ(double(p.Options.AtTime.value_or(0)), -3.5e6);
        const ParsedOptions k = Parse({"p.txt", "--steps", "5", "--archive", "a.zva", "--keyframe-every", "64"});
        ASSERT_EQ(k.Error, "");
        EXPECT_EQ(k.Options.Archive.value_or(""), "a.zva");
        EXPECT_EQ(k.Options.KeyframeEvery.value_or(0), 64);
    }
}

TEST(Options, StudiesArchivesAndBurnsRefuseWhatTheyCannotGoWith) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;
    };
    // The rows cover malformed values, options that exclude each other and options that need
    // another one. A log: study cannot start at, end at or cross 0, because steps of equal ratio
    // never reach it.
    const Case cases[] = {
        {{"p.txt", "--time", "1", "--study", "X2=1:2:3"}, "--study varies dt only (got 'X2=1:2:3')"},
        {{"p.txt", "--time", "1", "--study", "dt=1:2:1"},
         "--study dt: COUNT must be at least 2, an order needs two time steps (got 'dt=1:2:1')"},
        {{"p.txt", "--time", "1", "--study", "dt=log:-1:2:3"},
         "--study dt: log: needs FROM and TO of the same sign, neither 0"},
        {{"p.txt", "--time", "1", "--study", "dt=1:2"}, "--study dt needs FROM:TO:COUNT (got '1:2')"},
        {{"p.txt", "--time", "1", "--study", "dt=1:2:3", "--vary", "M1=1:2:2"},
         "--study and --vary cannot be given together"},
        {{"p.txt", "--time", "1", "--study", "dt=1:2:3", "--shard", "1/2"},
         "--study needs all of its runs for the order: not with --shard"},
        {{"p.txt", "--time", "1", "--study", "dt=1:2:3", "--dt", "5"}, "--dt (or --set dt) and --study both give dt"},
        {{"p.txt", "--time", "1", "--study", "dt=1:2:3", "--csv", "a.csv"},
         "--csv needs {i} in its name for a study, one file a run (got 'a.csv')"},
        {{"p.txt", "--steps", "1", "--archive", "a.zva", "--vary", "M1=1:2:2"},
         "--archive keeps the timeline of one run: not with --vary"},
        {{"p.txt", "--steps", "1", "--archive", "a.zva", "--study", "dt=1:2:2"},
         "--archive keeps the timeline of one run: not with --study"},
        {{"p.txt", "--steps", "1", "--archive", "a.zva", "--shard", "1/2"},
         "--archive keeps the timeline of one run: not with --shard"},
        {{"p.txt", "--steps", "1", "--keyframe-every", "10"}, "--keyframe-every needs --archive FILE"},
        {{"p.txt", "--steps", "1", "--archive", "a.zva", "--keyframe-every", "0"},
         "--keyframe-every must be at least 1 (got '0')"},
        {{"p.txt", "--steps", "1", "--at-step", "3"}, "--at-step needs --from-archive FILE"},
        {{"p.txt", "--steps", "1", "--at-time", "3"}, "--at-time needs --from-archive FILE"},
        {{"--from-archive", "a.zva"}, "--from-archive needs --at-step N or --at-time SECONDS"},
        {{"--from-archive", "a.zva", "--at-step", "1", "--at-time", "2"}, "give --at-step or --at-time, not both"},
        {{"--from-archive", "a.zva", "--at-step", "1", "p.txt"},
         "--from-archive reads the run from the archive: give no project file (got 'p.txt')"},
        {{"--from-archive", "a.zva", "--at-step", "1", "--csv", "x.csv"},
         "--from-archive takes --at-step or --at-time and --exact, not --csv"},
        {{"--from-archive", "a.zva", "--at-step", "-1"}, "--at-step must not be negative (got '-1')"},
        {{"--from-archive", "a.zva", "--at-time", "soon"}, "--at-time needs a clock time in seconds (got 'soon')"},
        {{"--from-archive", "", "--at-step", "1"}, "--from-archive needs a file name"},
        {{"p.txt", "--steps", "1", "--exact-orbit=yes"}, "--exact-orbit takes no value"},
        {{"p.txt", "--steps", "1", "--hohmann", "-5"}, "--hohmann needs a radius above 0 m (got '-5')"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (auto a : c.args) shown += "'" + std::string(a) + "' ";
        SCOPED_TRACE(shown);
        // The whole text is compared, so a reworded message has to be changed here too.
        EXPECT_EQ(Parse(c.args).Error, c.error);
    }
}

}  // namespace
