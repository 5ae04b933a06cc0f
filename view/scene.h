// The scene: the bodies' trails, display list 1 (axes, trails, origin lines,
// textured spheres), the orbiting camera and the drawing of a frame.
// Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "view/view_state.h"

// What it draws and from where is the view's record (view/view_state.h).

// Markers (View.Settings.AlwaysShowBodies) are this many layout pixels across.
inline constexpr double kBodyMarkerPixels = 4;

// Width across, in device pixels, of a sphere of the radius whose centre is
// distance from the eye, under the projection and viewport of the last
// InitGL. Infinite when the eye is inside it.
double SpherePixelDiameter(double radius, double distance);

// Largest trail the buffers are made for; a larger TrailPoints draws at most
// this many segments. Two full trails cost a frame tick about 30 ms on Mesa's
// software renderer, which still fits 20 ticks a second.
inline constexpr std::int32_t kMaxTrailPoints = 10000;

// A typed number as a trail length: rounded to the nearest integer (halves
// to the even one), clamped to the int range first so no value overflows,
// and to kMaxTrailPoints. Not-a-number gives 0.
std::int32_t TrailPointsFromNumber(long double value);

// The drawn radius of a body's sphere from its mass and density in the
// simulation record (SphereRadius, simulation/state.h) into
// View.Looks.Radius(body). A body outside the arrays is ignored.
void ComputeRadius(int body);

// Makes the six buffers afresh with TrailPoints + 1 slots (at least slot 0,
// at most kMaxTrailPoints + 1) and puts each body's position into slot 0.
void ResetTrails();
// Both bodies' places at one moment, as the trails keep them.
struct TrailSample {
    double X1 = 0, Y1 = 0, Z1 = 0, X2 = 0, Y2 = 0, Z2 = 0;
};
// The trails made afresh (as ResetTrails makes them) from samples, oldest
// first, the last one the heads: a trail as it was at an earlier moment. Of
// more samples than the trails hold, the newest; with the trails hidden, the
// heads alone. Nothing is read from the record; no samples: nothing changes.
void RebuildTrails(std::span<const TrailSample> oldestFirst);
// One sample per body into the trails. While HideTrails is set, slot 0
// follows the bodies instead (the spheres, lines and camera use it) and the
// older samples are dropped, so trails shown again start from there.
void RecordTrails();
// The look-at point follows LookTo: the origin or a body's trail head.
void UpdateLookAt();
// Outside a run, after the bodies changed (STOP, an impulse): each body whose
// place in the record is not its trail head gets that place as a new sample
// (with the trails hidden, the head moves there), then the look-at point
// follows LookTo; so the next BuildScene draws the bodies where the record
// has them, not where the last frame tick saw them.
void FollowRecordedBodies();
// Compiles display list 1 from the settings and the trails. Whether a body is
// a marker is decided from the camera at that moment; markers are points, so
// they keep their size and face while the camera turns until the next compile.
void BuildScene();
// The eye from the look-at point, the two angles and ViewerDistance.
void UpdateCamera();
// Clears, looks from the eye, runs display list 1 and swaps.
void RenderFrame();
// The redraw: BuildScene, UpdateCamera, RenderFrame.
void RedrawView();

// A picture of the view: rows from the top, 3 bytes (red, green, blue) a
// pixel, of the part of the view that shows (GetClipBox), in device pixels.
struct FramePixels {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
};
// Draws the frame as RenderFrame does (no recompile), reads it before the
// swap and then shows it: the picture is exactly what the screen shows.
// False, with out empty, when there is no view or context to draw with or
// the read fails.
bool RenderFrameAndRead(FramePixels& out);

// Middle button pressed: the next orbit move starts a new drag.
void BeginOrbit();
// A pointer move; turns the camera only when keys is exactly MK_MBUTTON.
void OrbitCamera(std::int32_t keys, std::int32_t x, std::int32_t y);
// Turns the camera by the angles (degrees), the elevation kept within
// -89..89, as a drag of ten pixels a degree does (no redraw).
void TurnCamera(double azimuthDegrees, double elevationDegrees);
// One wheel step: nearer (delta > 0) or farther (delta < 0) by 1.2, then
// AfterZoomHook, then the redraw.
void ZoomCamera(std::int32_t delta);
