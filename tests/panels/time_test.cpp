// The TIME panel on the running program: the units, the display's masks and
// suffixes, the clock reset (also during a run) and the panel's controls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "panels/panel_state.h"
#include "panels/panels.h"
#include "panels/tool_panels.h"
#include "simulation/simulation.h"
#include "tests/panels/tool_panel_support.h"
#include "ui/window_state.h"

namespace {

using pt::PanelsTest;

long double Elapsed() {
    SimulationAccess access;
    return access->ElapsedTime;
}

void SetElapsed(long double t) {
    SimulationAccess access;
    access->ElapsedTime = t;
}

std::string Display() { return pt::TextOf(Ui.Windows.hTimeDlg, kTimeDisplay); }

TEST_F(PanelsTest, TimeUnitButtonsSetUnitAndScaleAndShowTheClockInIt) {
    const struct {
        int button;
        int unit;
        double scale;
        const char* shown;
    } cases[] = {
        // Reversed, so every press changes the unit.
        {kTimeYears, 4, static_cast<double>(1.0L / 31536000), "0.001 y"},
        {kTimeDays, 3, static_cast<double>(1.0L / 86400), "0.286 d"},
        {kTimeHours, 2, static_cast<double>(1.0L / 3600), "6.860 h"},
        {kTimeSeconds, 1, 1.0, "2.470e4 s"},
        {kTimeMicroseconds, 0, 1e6, "2.470e10 us"},
    };
    ASSERT_EQ(Display(), "0");
    SetElapsed(24696.5678L);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        pt::Press(Ui.Windows.hTimeDlg, c.button);
        EXPECT_EQ(Panels.Time.TimeUnit, c.unit);
        EXPECT_EQ(Panels.Time.TimeScale, c.scale);
        EXPECT_EQ(Elapsed(), 24696.5678L);
        // At once, stopped too: no frame tick is needed.
        EXPECT_EQ(Display(), c.shown);
    }
}

TEST_F(PanelsTest, TimeDisplayMasksAndSuffixes) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const struct {
        long double elapsed;
        int button;
        const char* shown;
    } cases[] = {
        {12.5L, kTimeSeconds, "12.500 s"},
        {999, kTimeSeconds, "999.000 s"},
        {3600, kTimeSeconds, "3.600e3 s"},  // not below 1000: scientific
        {3600, kTimeHours, "1.000 h"},
        {1000, kTimeSeconds, "1.000e3 s"},
        {0.001L, kTimeMicroseconds, "1.000e3 us"},  // a shown 1000 in another unit
        {999.9996L, kTimeSeconds, "1000.000 s"},    // below 1000 before rounding
        {1.5L, kTimeMicroseconds, "1.500e6 us"},
        {129600, kTimeDays, "1.500 d"},
        {31536000, kTimeYears, "1.000 y"},
        {1e20L, kTimeYears, "3.171e12 y"},
        {0, kTimeSeconds, "0.000 s"},
        // Below 0 the mask goes by the size too, so the sign and unit fit.
        {-5000, kTimeSeconds, "-5.000e3 s"},
        {-15592372.428L, kTimeSeconds, "-1.559e7 s"},
        {-999.5L, kTimeSeconds, "-999.500 s"},
        {-1000, kTimeSeconds, "-1.000e3 s"},
        {-7200, kTimeHours, "-2.000 h"},
        {-0.0004L, kTimeSeconds, "-0.000 s"},
        {-inf, kTimeSeconds, "-1.000e999 s"},
        {nan, kTimeSeconds, "0.000e0 s"},
        {inf, kTimeSeconds, "1.000e999 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        SetElapsed(c.elapsed);
        pt::Press(Ui.Windows.hTimeDlg, c.button);
        UpdateTimeDisplay();
        EXPECT_EQ(Display(), c.shown);
        // The value shown is kept, rounded to a double.
        const double shown = static_cast<double>(Panels.Time.TimeScale * c.elapsed);
        if (std::isnan(shown))
            EXPECT_TRUE(std::isnan(Panels.Time.ShownTime));
        else
            EXPECT_EQ(Panels.Time.ShownTime, shown);
    }
}

TEST_F(PanelsTest, TimeDisplayKeepsItsTextForAnUnknownUnit) {
    SetElapsed(12.5L);
    pt::Press(Ui.Windows.hTimeDlg, kTimeSeconds);
    UpdateTimeDisplay();
    ASSERT_EQ(Display(), "12.500 s");
    for (int unit : {5, 255}) {
        Panels.Time.TimeUnit = static_cast<std::uint8_t>(unit);
        SetElapsed(99);
        UpdateTimeDisplay();
        EXPECT_EQ(Display(), "12.500 s") << unit;
    }
}

TEST_F(PanelsTest, TimeResetSetsTheClockToZeroAndShowsIt) {
    for (int button : {kTimeSeconds, kTimeYears}) {
        SCOPED_TRACE(button);
        pt::Press(Ui.Windows.hTimeDlg, button);
        SetElapsed(-5e9L);
        UpdateTimeDisplay();
        ASSERT_NE(Display(), "0.000 s");
        pt::Press(Ui.Windows.hTimeDlg, kTimeReset);
        EXPECT_EQ(Elapsed(), 0);
        EXPECT_EQ(Display(), button == kTimeSeconds ? "0.000 s" : "0.000 y");
    }
}

// The widest texts the display can be asked to show, whole: each is drawn in
// a font in which it fits the label, the usual ones in the display's own.
TEST_F(PanelsTest, TimeDisplayFitsEveryTextItCanShow) {
    const double most = std::numeric_limits<double>::max();
    const long double inf = std::numeric_limits<long double>::infinity();
    const struct {
        long double elapsed;
        int button;
        const char* shown;
        bool ownFont;  // short: in the display's own font
    } cases[] = {
        {12.5L, kTimeSeconds, "12.500 s", true},
        {-15592372.428L, kTimeSeconds, "-1.559e7 s", true},
        {3.15e15L, kTimeYears, "9.989e7 y", true},
        {-1e-300L, kTimeYears, "-0.000 y", true},
        {-999.9996L, kTimeSeconds, "-1000.000 s", false},
        {-0.0009999996L, kTimeMicroseconds, "-1000.000 us", false},
        {-most, kTimeMicroseconds, "-1.000e999 us", false},  // the scaled value is no longer finite
        {-most, kTimeSeconds, "-1.798e308 s", false},
        {-inf, kTimeDays, "-1.000e999 d", false},
        {1e300L, kTimeMicroseconds, "1.000e306 us", false},
    };
    HWND label = GetDlgItem(Ui.Windows.hTimeDlg, kTimeDisplay);
    RECT client;
    ASSERT_TRUE(GetClientRect(label, &client));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        SetElapsed(c.elapsed);
        pt::Press(Ui.Windows.hTimeDlg, c.button);
        EXPECT_EQ(Display(), c.shown);
        HFONT font = reinterpret_cast<HFONT>(SendMessage(label, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        EXPECT_LT(GetTextWidth(font, c.shown), client.right) << "drawn " << GetFontPixelHeight(font) << " px high";
        if (c.ownFont) {
            EXPECT_EQ(font, Panels.Time.hTimeFont) << GetFontPixelHeight(font) << " px";
        }
        // Never below the smallest size that still reads well.
        EXPECT_GE(GetFontPixelHeight(font), GetFontPixelHeight(Panels.Time.hTimeFont) / 2);
    }
    // A short text again gets the display's own font back.
    SetElapsed(1);
    pt::Press(Ui.Windows.hTimeDlg, kTimeSeconds);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(label, WM_GETFONT, 0, 0)), Panels.Time.hTimeFont);
}

TEST_F(PanelsTest, TimeResetDuringARunIsNeverLost) {
    {
        SimulationAccess access;
        access->M[1] = access->M[2] = 1;
        access->X[1] = 0;
        access->X[2] = 1e12;
        access->dt = 1;
    }
    ASSERT_EQ(pt::StartRun(), "");
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // A clock far past anything the steps of a test can add, so a reset
        // overwritten by the step in flight shows however busy the machine.
        constexpr long double kFar = 1e15L;
        SetElapsed(kFar);
        ASSERT_TRUE(pt::PumpUntil([] { return Elapsed() > kFar; }));
        pt::Press(Ui.Windows.hTimeDlg, kTimeReset);
        EXPECT_LT(Elapsed(), kFar / 2);
    }
    ASSERT_TRUE(pt::StopRun());
    // The thread's last write-back keeps the reset too.
    EXPECT_LT(SimulationAccess()->ElapsedTime, 1e15L / 2);
}

TEST_F(PanelsTest, TimePanelControlsAndTooltips) {
    const std::vector<prog::PlacedControl> controls = {
        {kTimeDisplay, "0", 175, 8, 100, 20, "Elapsed TIME"},
        {kTimeMicroseconds, "us", 11, 30, 30, 20, "Show time in microSECONDS"},
        {kTimeSeconds, "s", 41, 30, 30, 20, "Show time in SECONDS"},
        {kTimeHours, "h", 71, 30, 30, 20, "Show time in HOURS"},
        {kTimeDays, "d", 101, 30, 30, 20, "Show time in DAYS"},
        {kTimeYears, "y", 131, 30, 30, 20, "Show time in YEARS"},
        {kTimeReset, "TIME=0", 175, 30, 100, 20, "Reset TIME to 0"},
        {kPanelExit, "EXIT", 283, 10, 31, 31, "Hide TIME Dialog"},
    };
    ShowWindow(Ui.Windows.hTimeDlg, SW_SHOW);
    ASSERT_TRUE(pt::PumpUntil([] { return IsWindowVisible(Ui.Windows.hTimeDlg); }));
    prog::ExpectControls(Ui.Windows.hTimeDlg, controls);
    RECT client;
    GetClientRect(Ui.Windows.hTimeDlg, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 65);

    pt::Press(Ui.Windows.hTimeDlg, kPanelExit);
    EXPECT_FALSE(IsWindowVisible(Ui.Windows.hTimeDlg));
    EXPECT_EQ(SendMessage(Ui.Windows.hTimeDlg, WM_CLOSE, 0, 0), 1);
    EXPECT_TRUE(IsWindow(Ui.Windows.hTimeDlg));
}

}  // namespace
