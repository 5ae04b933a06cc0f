// Ghost orbits: a conic of body 2 about body 1 drawn faint into the scene,
// with a marker where each body would be on it. The exact orbit of the run
// is one ("Show exact orbit": from the state the run started from, or from
// the state after its last change); any state's conic can be drawn the same
// way (GhostOfState, for a preview). Also the record of what the program
// shows of the exact orbit: the reference the run is measured against, its
// figures now and its ghost. User-interface thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "simulation/exact_reference.h"
#include "view/scene_calls.h"

// What a ghost draws, in world coordinates (m).
struct GhostConic {
    std::vector<std::array<double, 3>> Points;  // the conic, one line through them in order
    bool HasMarkers = false;                    // the places below are drawn
    std::array<double, 3> Body1{}, Body2{};     // where each body would be
};

// Points of a conic drawn: enough that a circle filling the view looks round.
inline constexpr int kGhostConicPoints = 256;

// The conic `relative` (points of body 2 about body 1, ConicPoints) placed
// about the body-1 place of `bodies`, with markers at both places.
GhostConic PlaceGhost(std::span<const simvec::Vec> relative, const BodyPair& bodies);
// The conic a state is on (masses m1, m2), drawn about body 1 of that state
// with markers where the bodies are; out to `reach` from body 1 when
// unbound. Empty (no points, no markers) when the state has no conic.
GhostConic GhostOfState(const SimLocals& s, long double m1, long double m2, long double reach);

// The ghost's colour (red, green, blue): faint against the view's
// background in the themes, 3:1 or more against it in high contrast.
std::array<float, 3> GhostColour(std::int16_t theme, std::int16_t highContrast);
// Layout pixels across a ghost's marker.
inline constexpr double kGhostMarkerPixels = 9;

// Emits the ghost into the list being compiled: a line strip through its
// points, unlit, and a round dot at each marker, drawn a little nearer than
// its place so a trail ending there does not cover it. `lit`: lighting is
// on and is put back on after.
void EmitGhost(const SceneCalls& gl, const GhostConic& g, bool lit);

// What the program shows of the exact orbit, in one record.
struct ExactOrbitRecord {
    // "Show exact orbit": 0 hidden (the start), any other value (-1) shown;
    // toggled by bitwise NOT.
    std::int16_t ShowExactOrbit = 0;

    bool HasReference = false;
    ExactReference Reference;                // the motion the bodies are measured against
    std::vector<simvec::Vec> RelativeConic;  // its conic, once per reference (ConicPoints)
    std::size_t MarksSeen = 0;               // of the run's timeline, followed
    long double MeasuredClock = 0;           // the clock of the last measurement, s
    ExactFigures Figures;                    // the last measurement
    GhostConic Ghost;                        // what the view draws while shown
};
ExactOrbitRecord& ExactOrbitState();
// Start values (start-up, and a fresh start in tests).
void ResetExactOrbitState();

// A preview's ghost: the orbit a planned burn would give (the MANOEUVRE
// panel's), drawn as the exact orbit's is while Shown.
struct PreviewGhostRecord {
    bool Shown = false;
    GhostConic Ghost;
};
PreviewGhostRecord& PreviewGhostState();
void ResetPreviewGhostState();

// Run by BuildScene: the ghosts shown (the exact orbit's while
// ShowExactOrbit is set, a preview's while shown), after the trails.
void EmitGhosts(const SceneCalls& gl, bool lit);
