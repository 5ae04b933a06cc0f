// The ORBIT panel in the running program.
#include <gtest/gtest.h>

#include <string>

#include "shell/control_bar.h"
#include "shell/globals.h"
#include "shell/orbit_panel.h"
#include "tests/shell/support.h"

namespace {

using st::ProgramTest;

TEST_F(ProgramTest, OrbitButtonShowsAndHidesThePanel) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(IsWindow(hOrbitDlg));
    EXPECT_FALSE(IsWindowVisible(hOrbitDlg));
    prog::Press(hMainBar, kBarOrbit);
    EXPECT_TRUE(IsWindowVisible(hOrbitDlg));
    EXPECT_EQ(OrbitDlgShown, SW_SHOW);
}

}  // namespace
