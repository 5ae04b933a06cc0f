// The start-up's placement and font rules as plain functions (no display).
#include <gtest/gtest.h>

#include "shell/startup.h"
#include "ui/skin.h"

namespace {

// Checks the start-up's placement and font arithmetic through tables of inputs and expected
// results, with no window created. The host and bar positions come from halving a width, so odd
// widths end in .5 and the tables pin which way those go. RoundHalfEven is tested by itself as
// well, while the font height is cut off rather than rounded.
TEST(PlacementRules, HostXIsCentredOnTheWorkAreaRoundingHalvesToEven) {
    const struct {
        int workAreaWidth, x;
    } cases[] = {
        {1920, 448}, {1365, 170},              // 682.5 - 512 = 170.5 -> 170
        {1367, 172},                           // 683.5 - 512 = 171.5 -> 172
        {1366, 171}, {1024, 0},    {1023, 0},  // -0.5 -> 0
        {1021, -2},                            // -1.5 -> -2
        {800, -112}, {3840, 1408},
    };
    for (const auto& c : cases) EXPECT_EQ(HostScreenX(c.workAreaWidth), c.x) << c.workAreaWidth;
}

// The position is half the host's width less 320, half of the 640 wide bar: 1032 / 2 - 320 = 196.
// A host narrower than the bar gives a negative position, which is kept.
TEST(PlacementRules, BarXIsCentredOnTheHostsOuterWidth) {
    const struct {
        int renderWidth, x;
    } cases[] = {
        {1032, 196}, {1024, 192}, {1031, 196},  // 515.5 - 320 = 195.5 -> 196
        {1033, 196},                            // 516.5 - 320 = 196.5 -> 196
        {1035, 198},                            // 197.5 -> 198
        {640, 0},    {0, -320},
    };
    for (const auto& c : cases) EXPECT_EQ(BarHostX(c.renderWidth), c.x) << c.renderWidth;
}

// The right edge on the screen is hostClientX + tableX + width, and it must stay 10 short of the
// work area. On 1366 it would be 175 + 846 + 460 = 1481, so x becomes 1366 - 10 - 460 - 175 = 721.
// On a 400 wide area that sum gives -170, which is held at -100, the screen's left edge.
TEST(PlacementRules, APanelKeepsItsPlaceUnlessThatReachesPastTheWorkArea) {
    const struct {
        const char* name;
        int tableX, width, hostClientX, workAreaWidth, x;
    } cases[] = {
        {"ORBIT on 1920", 846, 460, 452, 1920, 846},
        {"DATA on 1920", -4, 1024, 452, 1920, -4},
        {"ORBIT on 1366: its right edge less the frame's room at 1366", 846, 460, 175, 1366, 721},
        {"ORBIT exactly fitting", 846, 460, 452, 1768, 846},
        {"ORBIT one pixel too wide", 846, 460, 452, 1767, 845},
        {"DATA on 1366 fits", -4, 1024, 175, 1366, -4},
        {"wider than the screen: at its left edge", 846, 460, 100, 400, -100},
    };
    for (const auto& c : cases) EXPECT_EQ(PanelHostX(c.tableX, c.width, c.hostClientX, c.workAreaWidth), c.x) << c.name;
}

// Only exact halves go to the even neighbour; 2.4999 and 2.5001 go to the nearest whole number as
// usual.
TEST(PlacementRules, RoundHalfEven) {
    const struct {
        double value;
        int rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {-7.0, -7}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

// 96 * 14 / 72 is 18.67 and gives 18, where rounding would give 19.
TEST(FontRules, HeightIsDotsTimesPointsOverSeventyTwoTruncated) {
    const struct {
        int dpi, points, height;
    } cases[] = {
        {96, 14, 18},  {120, 14, 23},                // 23.33
        {96, 10, 13},                                // 13.33
        {144, 14, 28}, {72, 14, 14},  {97, 10, 13},  // 13.47
        {110, 8, 12},                                // 12.22
        {96, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiFontHeight(c.dpi, c.points), c.height) << c.dpi << " dpi, " << c.points << " pt";
}

}  // namespace
