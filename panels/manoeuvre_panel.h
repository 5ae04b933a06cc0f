// The MANOEUVRE panel: a burn typed in the orbit's own frame (prograde,
// normal, radial, m/s) with its moment (now, the next periapsis or
// apoapsis, the next ascending or descending node, a time), previewed while
// it is typed (the orbit after it as a ghost in the view, from the point of
// the burn, and its elements and |dv| in the panel), scheduled by APPLY on
// the run (simulation/run_burns.h); the burns still to come, each with its
// REMOVE; a Hohmann transfer to a radius (dv1, dv2 and the transfer time
// shown before it is scheduled) and a circularisation at the next apsis.
// A tool panel (kToolPanels): the bar's small MANOEUVRE button and the
// view menu's "Show MANOEUVRE dialog" show it. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "simulation/manoeuvre.h"

enum ManoeuvreId : int {
    kManPrograde = 601,  // fields
    kManNormal = 602,
    kManRadial = 603,
    kManTime = 604,
    kManRadius = 605,
    kManNow = 611,  // the moments, in BurnMoment's order
    kManPeriapsis = 612,
    kManApoapsis = 613,
    kManAscending = 614,
    kManDescending = 615,
    kManAtTime = 616,
    kManBody1 = 617,  // the body that burns
    kManBody2 = 618,
    kManApply = 621,  // buttons
    kManHohmann = 622,
    kManCircApo = 623,
    kManCircPeri = 624,
    kManRemove = 631,  // REMOVE of the listed rows: kManRemove + row
    kManWhen = 641,    // labels: the moment chosen, the preview, the transfer plan, the rows
    kManPreview = 642,
    kManPlan = 643,
    kManRow = 651,  // + row
};

inline constexpr int kManoeuvrePanelWidth = 430, kManoeuvrePanelHeight = 360;
// Rows of the list of burns to come (more are counted in the last).
inline constexpr int kManoeuvreRows = 4;
// Where it opens: under the accuracy study's place, left of the DATA panel.
inline constexpr int kManoeuvreHostX = -446, kManoeuvreHostY = 535;

// The panel's record.
struct ManoeuvrePanelRecord {
    HWND Window = nullptr;
    int Shown = 0;  // SW_HIDE
    BurnMoment When = BurnMoment::Now;
    int Body = 2;                       // the body that burns (its frame: its orbit about the other)
    std::string Seen;                   // the inputs and state the preview was made from
    std::vector<std::uint64_t> Listed;  // the Ids of the rows shown
    bool GhostShown = false;            // the view draws the preview's ghost
};
ManoeuvrePanelRecord& ManoeuvrePanelState();
// Start values; the window, once made, is kept.
void ResetManoeuvrePanelState();

void BuildManoeuvrePanel();
std::int32_t ManoeuvrePanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The bar's button and the view menu's command.
void ToggleManoeuvrePanel();

// The preview's text for a burn from the state s (masses m1, m2): the
// orbit after it (a, e, i, periapsis, apoapsis, period, or unbound and its
// excess speed), |dv| and when it comes; or why there is none.
std::string ManoeuvrePreviewText(const SimLocals& s, long double m1, long double m2, const BurnSpec& b);
