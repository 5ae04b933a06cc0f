// Everything the view keeps between calls, by what it is about: the camera,
// what the view shows, the GL set-up, the trails and the bodies' looks. One
// record holds them (View); each member starts at its start value, and
// ResetViewState gives them all back. User-interface thread only.
//
// A new piece of the view's state is a member of one of these records (or
// one more record in ViewState), with its start value written beside it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "simulation/state.h"
#include "view/trail_buffer.h"

struct SceneCalls;

// The orbiting camera.
struct ViewCamera {
    double ViewerDistance = 0;                     // eye to look-at point, m; also the axes' length
    std::int32_t LookTo = 0;                       // 0 origin, 1 body 1, 2 body 2
    double LookAtX = 0, LookAtY = 0, LookAtZ = 0;  // the point looked at, m
    double EyeX = 0, EyeY = 0, EyeZ = 0;           // the eye, from UpdateCamera, m
    double CamAzimuth = 0;                         // degrees around z from +x towards +y
    double CamElevation = 0;                       // degrees, -89..89; positive puts the eye below
    double DragLastX = 0, DragLastY = 0;           // last pointer position while orbiting
    std::int32_t DragRestart = 0;                  // 1: the next orbit move starts a drag
};

// What the view shows. Flags: 0 shown, any other value hidden (toggled by
// bitwise NOT).
struct ViewSettings {
    std::int16_t HideAxes = 0, HideLines = 0, HideTrails = 0, HideSpheres = 0;
    std::int32_t TrailPoints = 100;  // trail length in segments
    double SphereScale = 1.0;        // drawn radius = SphereScale * Radius
    // 0: each body only as its sphere. Any other value: a body whose sphere
    // would be drawn less than kBodyMarkerPixels across is drawn as a round
    // marker that size, in its texture's mean colour, at its place; so bodies
    // far smaller than the view's scale can still be found. Shown only while
    // spheres are shown.
    std::int16_t AlwaysShowBodies = -1;
    std::int16_t Theme = 0;  // 0 dark view; any other value (-1) light view
    // 0 the themes' own colours; any other value (-1) their high-contrast
    // forms: a white light view, and lines and trails that keep 3:1 or more
    // against the view's background to their ends.
    std::int16_t HighContrast = 0;
};

// The OpenGL set-up of the render window (view/gl.h).
struct GLSetUp {
    HDC hDC = nullptr;          // the render window's own context; 0 after release
    HGLRC hRC = nullptr;        // the OpenGL rendering context; 0 after release
    HWND Window = nullptr;      // the window the context was made for (ViewWindow)
    double FieldOfView = 15;    // vertical field of view, degrees; always 15
    double Aspect = 0;          // width / height of the last InitGL
    double NearPlane = 0;       // ViewerDistance / 1000 at the last InitGL, m
    double FarPlane = 0;        // ViewerDistance * 1000 at the last InitGL, m
    int ViewportHeight = 0;     // device pixels, from the last InitGL
    double ViewPixelRatio = 1;  // device pixels per layout pixel at the last InitGL
    // The size (layout pixels) the last InitGL set the view up for.
    int SetUpWidth = 0, SetUpHeight = 0;
};

// The bodies' trails: per body three coordinates, newest sample first.
struct ViewTrails {
    TrailBuffer TrailX1, TrailY1, TrailZ1;  // body 1
    TrailBuffer TrailX2, TrailY2, TrailZ2;  // body 2
    // The older samples were dropped at a tick with the trails hidden.
    bool Cut = false;
};

// How each body is drawn, per body 1..BodyCount (element 0 unused): its
// picture (texture slot) and its sphere's radius.
struct BodyLooks {
    static constexpr std::size_t kSlots = SimulationState::BodyCount + 1;
    std::vector<std::string> TexFile = std::vector<std::string>(kSlots);  // bitmap path
    std::vector<unsigned> TexId = std::vector<unsigned>(kSlots, 0u);      // GL texture name
    std::vector<double> Radius = std::vector<double>(kSlots, 0.0);        // drawn radius, m (ComputeRadius)
    // The mean colour of each live texture, by name (TextureMeanColour).
    std::vector<std::pair<unsigned, std::array<float, 3>>> MeanColours;
};

struct ViewState {
    ViewCamera Camera;
    ViewSettings Settings;
    GLSetUp GL;
    ViewTrails Trails;
    BodyLooks Looks;
    // Run by ZoomCamera before its redraw; the DATA panel sets it to refresh
    // its time-step and viewer-distance fields. May stay 0.
    void (*AfterZoomHook)() = nullptr;
    // The table BuildScene calls (view/scene_calls.h); nullptr: the real GL.
    const SceneCalls* Calls = nullptr;
};

// The view's one record.
extern ViewState View;

// Every member of View back to its start value.
void ResetViewState();
