// The pace of runs as the user chooses it: as fast as possible (the default)
// or a number of simulated seconds per real second. The ORBIT panel and the
// view's context menu offer the same choices and both set them here
// (panels/orbit_panel.h, ChoosePace). A pace
// never changes the steps a run makes, only how fast they come.
// User-interface thread only.
#pragma once

#include <array>

struct PaceChoice {
    double SimulatedSecondsPerSecond;  // 0: as fast as possible
    const char* Label;                 // as the panel and the menu show it
};

inline constexpr int kPaceChoiceCount = 7;
extern const std::array<PaceChoice, kPaceChoiceCount> kPaceChoices;

// Makes choice `index` the pace of the run in progress and of later runs
// (Ui.Choices.PaceIndex); the ORBIT panel shows it (ChoosePace). An index
// outside the table changes nothing.
void SetPace(int index);
