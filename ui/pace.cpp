/*
 * Holds the table of paces and applies a chosen row to the run, recording its index in Ui.
 */
#include "ui/pace.h"

#include "simulation/simulation.h"
#include "ui/window_state.h"

const std::array<PaceChoice, kPaceChoiceCount> kPaceChoices = {{
    {kAsFastAsPossible, "as fast as possible"},
    {1, "1 s a second"},
    {60, "1 minute a second"},
    {3600, "1 hour a second"},
    {86400, "1 day a second"},
    {30 * 86400, "30 days a second"},
    {365.25 * 86400, "365.25 days a second"},
}};

void SetPace(int index) {
    if (index < 0 || index >= kPaceChoiceCount) return;
    // When the pace is refused, PaceIndex keeps the last choice that was accepted.
    if (!SetRunPace(kPaceChoices[static_cast<std::size_t>(index)].SimulatedSecondsPerSecond)) return;
    Ui.Choices.PaceIndex = index;
}
