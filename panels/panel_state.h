// The panels' own values, a record per panel: what the DATA panel last
// wrote into its fields, the project file and what its last load found,
// the IMPULSE panel's impacting object, the TIME display's unit, scale and
// shown time, and the ORBIT panel's chart font, warning and the run's samples. One record holds
// them (Panels); each member starts at its start value, and ResetPanelState
// gives them all back. User-interface thread only.
//
// A new panel's values are one more record in PanelState; a new value of a
// panel is one more member of its record, with its start value beside it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "panels/run_samples.h"
#include "platform/platform.h"

struct DataPanelState {
    // What the program last wrote into a field, and the value it came from:
    // while the field's text is that text, the field holds that value.
    struct Written {
        std::string text;
        long double value = 0;
    };
    std::map<int, Written> WrittenFields;  // by control id
};

// The project behind the DATA panel's Load and Save.
struct ProjectState {
    // Full path of the current project file; "" at start-up and after a load
    // that read nothing.
    std::string ProjectFileName;
    // What the last load found damaged, told once the panel shows the load.
    std::vector<std::string> LoadDamage;
};

struct ImpulsePanelState {
    // The impacting object as the last press read it (m/s, m/s, m/s, kg).
    double ImpulseVX = 0, ImpulseVY = 0, ImpulseVZ = 0, ImpulseMass = 0;
};

struct TimePanelState {
    std::uint8_t TimeUnit = 1;  // time display unit: 0 us, 1 s, 2 h, 3 d, 4 y
    double TimeScale = 1.0;     // seconds -> display unit
    double ShownTime = 0;       // value last written to the time display
    static constexpr double SecondsPerYear = 24.0 * 3600.0 * 365.0;
    HFONT hTimeFont = nullptr;  // the display's font (14 points), made at start-up
    // The display's smaller fonts, made when a text first needs one.
    std::array<HFONT, 6> SmallerFonts{};
};

struct OrbitPanelState {
    HFONT ChartFont = nullptr;
    std::string WarningShown;  // what the warning line shows; "" while it is hidden
    RunSampleRecord Samples;   // the run as the panel and the export of samples see it
};

struct PanelState {
    DataPanelState Data;
    ProjectState Project;
    ImpulsePanelState Impulse;
    TimePanelState Time;
    OrbitPanelState Orbit;
};

// The panels' one record.
extern PanelState Panels;

// Every member of Panels back to its start value.
void ResetPanelState();
