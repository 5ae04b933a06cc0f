// The scene: the bodies' trails, display list 1 (axes, trails, origin lines,
// textured spheres), the orbiting camera and the drawing of a frame.
// Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

extern double ViewerDistance;  // eye to look-at point, m; also the axes' length
extern std::int32_t LookTo;    // 0 origin, 1 body 1, 2 body 2
extern double LookAtX, LookAtY, LookAtZ;  // the point looked at, m
extern double EyeX, EyeY, EyeZ;           // the eye, from UpdateCamera, m
extern double CamAzimuth;    // degrees around z from +x towards +y
extern double CamElevation;  // degrees, -89..89; positive puts the eye below
extern double DragLastX, DragLastY;  // last pointer position while orbiting
extern std::int32_t DragRestart;     // 1: the next orbit move starts a drag

// View flags: 0 shown, any other value hidden (toggled by bitwise NOT).
extern std::int16_t HideAxes, HideLines, HideTrails, HideSpheres;
extern std::int32_t TrailPoints;  // trail length in segments (100)
extern double SphereScale;        // drawn radius = SphereScale * Radius (1.0)

// 0: each body only as its sphere. Any other value (the default, -1): a body
// whose sphere would be drawn less than kBodyMarkerPixels across is drawn as
// a round marker that size, in its texture's mean colour, at its place; so
// bodies far smaller than the view's scale can still be found. Toggled by
// bitwise NOT; shown only while spheres are shown.
extern std::int16_t AlwaysShowBodies;
inline constexpr double kBodyMarkerPixels = 4;  // layout pixels across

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

// One coordinate's history: slot 0 the newest sample, slots 0..Capacity().
// A ring with a moving head, so a new sample costs no shifting.
class TrailBuffer {
public:
    // Slots 0..capacity, all 0.
    void Reset(std::int32_t capacity);
    // The sample at slot; 0 for a slot the buffer does not have.
    double At(std::int64_t slot) const {
        if (slot < 0 || slot >= size_) return 0.0;
        std::int64_t i = head_ + slot;
        if (i >= size_) i -= size_;
        return data_[static_cast<std::size_t>(i)];
    }
    // Highest slot; -1 before the first Reset.
    std::int64_t Capacity() const { return size_ - 1; }
    // New sample into slot 0; the oldest drops out. No effect before Reset.
    void Insert(double value);
    // Overwrites slot 0. No effect before Reset.
    void SetNewest(double value) {
        if (size_ > 0) data_[static_cast<std::size_t>(head_)] = value;
    }
    // Empties every slot (the capacity stays) and puts value into slot 0.
    // No effect before Reset.
    void Restart(double value);

private:
    std::vector<double> data_;
    std::int64_t size_ = 0;
    std::int64_t head_ = 0;  // index of slot 0
};

extern TrailBuffer TrailX1, TrailY1, TrailZ1;  // body 1
extern TrailBuffer TrailX2, TrailY2, TrailZ2;  // body 2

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

// Run by ZoomCamera before its redraw; the DATA panel sets it to refresh its
// time-step and viewer-distance fields. May stay 0.
extern void (*AfterZoomHook)();
