#include "view/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <GL/gl.h>
#include <GL/glu.h>

#include "simulation/simulation.h"
#include "view/ghost.h"
#include "view/gl.h"
#include "view/scene_calls.h"
#include "view/textures.h"

const SceneCalls kGLSceneCalls = {
    glPushMatrix,     glPopMatrix,  glNewList,     glEndList,           glPolygonMode,     glBegin,           glEnd,
    glColor3f,        glColor4f,    glVertex3f,    glVertex3d,          glColorMaterial,   glEnable,          glDisable,
    glBindTexture,    glTranslated, gluNewQuadric, gluQuadricDrawStyle, gluQuadricTexture, gluQuadricNormals, gluSphere,
    gluDeleteQuadric, glPointSize,  glBlendFunc,   glDepthRange,
};

namespace {

// The display list that holds the whole scene.
constexpr GLuint kSceneList = 1;

// The wheel's step: a single-precision 1.2, widened.
constexpr double kZoomStep = static_cast<double>(1.2f);

long double BodyValue(const std::vector<long double>& values, int body) {
    return body >= 0 && static_cast<std::size_t>(body) < values.size() ? values[body] : 0.0L;
}

template <typename T>
T BodySlot(const std::vector<T>& values, int body) {
    return body >= 0 && static_cast<std::size_t>(body) < values.size() ? values[body] : T{};
}

// Capacity the buffers get for a trail length: at least slot 0, which the
// spheres, the lines and the camera need even when no trail is drawn.
std::int32_t TrailCapacity(std::int32_t points) {
    if (points < 0) return 0;
    if (points > kMaxTrailPoints) return kMaxTrailPoints;
    return points;
}

// The trail's colour at fade f (0 the newest segment, 1 the oldest). In
// high contrast the fade stops where the segment still stands out 3:1 from
// the view's background: at a dim yellow on black, a light brown on white.
std::array<GLfloat, 3> TrailColour(double f) {
    auto mix = [f](double from, double to) { return static_cast<GLfloat>(from + (to - from) * f); };
    if (View.Settings.HighContrast == 0)
        return View.Settings.Theme == 0 ? std::array<GLfloat, 3>{mix(1, 0), mix(1, 0), 0.0f}
                                        : std::array<GLfloat, 3>{1.0f, 1.0f, mix(0, 1)};
    return View.Settings.Theme == 0 ? std::array<GLfloat, 3>{mix(1, 0.4), mix(1, 0.4), 0.0f}
                                    : std::array<GLfloat, 3>{mix(0.3, 0.55), mix(0.2, 0.45), 0.0f};
}

void EmitTrail(const SceneCalls& gl, const TrailBuffer& x, const TrailBuffer& y, const TrailBuffer& z) {
    gl.Begin(GL_LINES);
    const std::int64_t n = View.Settings.TrailPoints;
    if (n >= 1) {  // a length below 1 draws nothing (and would fade by 0/0)
        const std::int64_t capacity = x.Capacity();
        for (std::int64_t i = 0; i <= n; ++i) {
            if (i + 1 > capacity || x.At(i + 1) == 0.0) break;
            const double f = static_cast<double>(i) / static_cast<double>(n);
            const std::array<GLfloat, 3> c = TrailColour(f);
            gl.Color4f(c[0], c[1], c[2], 1.0f);
            gl.Vertex3f(static_cast<GLfloat>(x.At(i)), static_cast<GLfloat>(y.At(i)), static_cast<GLfloat>(z.At(i)));
            gl.Vertex3f(static_cast<GLfloat>(x.At(i + 1)), static_cast<GLfloat>(y.At(i + 1)),
                        static_cast<GLfloat>(z.At(i + 1)));
        }
    }
    gl.End();
}

void SetUpQuadric(const SceneCalls& gl, GLUquadric* q) {
    gl.QuadricDrawStyle(q, GLU_FILL);
    gl.QuadricTexture(q, GL_TRUE);
    gl.QuadricNormals(q, GLU_SMOOTH);
}

// The eye as UpdateCamera places it, from the look-at point, the angles and
// View.Camera.ViewerDistance.
std::array<double, 3> EyeFromCamera() {
    const long double a = static_cast<long double>(View.Camera.CamAzimuth) * SimulationState::Pi / 180;
    const long double e = static_cast<long double>(View.Camera.CamElevation) * SimulationState::Pi / 180;
    const long double d = View.Camera.ViewerDistance;
    double x = static_cast<double>(std::cos(a) * d);
    double y = static_cast<double>(std::sin(a) * d);
    const double z = static_cast<double>(std::sin(-e) * d);
    x = static_cast<double>(std::cos(e) * x);
    y = static_cast<double>(std::cos(e) * y);
    return {x + View.Camera.LookAtX, y + View.Camera.LookAtY, z + View.Camera.LookAtZ};
}

// True when the body's sphere would come out smaller than a marker.
bool DrawnAsMarker(const std::array<double, 3>& eye, double x, double y, double z, double radius) {
    const double distance = std::hypot(x - eye[0], y - eye[1], z - eye[2]);
    return SpherePixelDiameter(radius, distance) < kBodyMarkerPixels * View.GL.ViewPixelRatio;
}

// How much nearer a marker is drawn than its place, as a share of the depth
// range: enough that it covers the ends of its own trail and origin line,
// which meet at the same point, and far too little to show through a sphere
// in front of it (1e-5 of the range is about 1% of the viewer distance).
constexpr double kMarkerDepthLead = 1e-5;

// A round dot at the current origin: a smooth point, blended at its rim, in
// the flat colour of the body's picture. Puts back the sphere state after.
void EmitMarker(const SceneCalls& gl, unsigned texture) {
    const std::array<float, 3> colour = TextureMeanColour(texture);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_LIGHTING);
    gl.Enable(GL_POINT_SMOOTH);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.PointSize(static_cast<GLfloat>(kBodyMarkerPixels * View.GL.ViewPixelRatio));
    gl.Color3f(colour[0], colour[1], colour[2]);
    gl.DepthRange(0, 1 - kMarkerDepthLead);
    gl.Begin(GL_POINTS);
    gl.Vertex3d(0, 0, 0);
    gl.End();
    gl.DepthRange(0, 1);
    gl.PointSize(1.0f);
    gl.BlendFunc(GL_SRC_COLOR, GL_ONE);  // as InitGL leaves it
    gl.Disable(GL_BLEND);
    gl.Disable(GL_POINT_SMOOTH);
    gl.Enable(GL_LIGHTING);
    gl.Color3f(1.0f, 1.0f, 1.0f);
    gl.Enable(GL_TEXTURE_2D);
}

}  // namespace

void SetSceneCalls(const SceneCalls* calls) { View.Calls = calls; }

// ---------------------------------------------------------------- trail length

std::int32_t TrailPointsFromNumber(long double value) {
    if (std::isnan(value)) return 0;
    constexpr long double kLow = std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<long double>(kMaxTrailPoints)) return kMaxTrailPoints;
    if (value <= kLow) return std::numeric_limits<std::int32_t>::min();
    // Nearest integer, a half to the even neighbour, whatever the rounding mode.
    long double r = std::floor(value);
    const long double rest = value - r;
    if (rest > 0.5L || (rest == 0.5L && std::fmod(r, 2.0L) != 0.0L)) r += 1.0L;
    return static_cast<std::int32_t>(r);
}

// ---------------------------------------------------------------- trails

namespace {

// Both bodies' positions in one short access: a whole step, never a torn one.
std::array<double, 6> BodyPositions() {
    SimulationAccess sim;
    return {static_cast<double>(BodyValue(sim->X, 1)), static_cast<double>(BodyValue(sim->Y, 1)),
            static_cast<double>(BodyValue(sim->Z, 1)), static_cast<double>(BodyValue(sim->X, 2)),
            static_cast<double>(BodyValue(sim->Y, 2)), static_cast<double>(BodyValue(sim->Z, 2))};
}

constexpr std::array<TrailBuffer*, 6> kTrails = {&View.Trails.TrailX1, &View.Trails.TrailY1, &View.Trails.TrailZ1,
                                                 &View.Trails.TrailX2, &View.Trails.TrailY2, &View.Trails.TrailZ2};

// The positions as one sample of both trails.
void TakeSample(const std::array<double, 6>& p) {
    if (View.Settings.HideTrails != 0) {
        // The picture goes on following the run. The trail's history goes
        // (once), so trails shown again draw no chord across the hidden time.
        for (std::size_t i = 0; i < kTrails.size(); ++i) {
            if (View.Trails.Cut)
                kTrails[i]->SetNewest(p[i]);
            else
                kTrails[i]->Restart(p[i]);
        }
        View.Trails.Cut = true;
        return;
    }
    View.Trails.Cut = false;
    for (std::size_t i = 0; i < kTrails.size(); ++i) kTrails[i]->Insert(p[i]);
}

}  // namespace

void ResetTrails() {
    const std::int32_t capacity = TrailCapacity(View.Settings.TrailPoints);
    for (TrailBuffer* t : kTrails) t->Reset(capacity);
    View.Trails.Cut = false;
    const std::array<double, 6> p = BodyPositions();
    for (std::size_t i = 0; i < kTrails.size(); ++i) kTrails[i]->SetNewest(p[i]);
}

void RecordTrails() { TakeSample(BodyPositions()); }

void ComputeRadius(int body) {
    if (body < 1 || body > Sim.BodyCount || !BodyArraysHold(Sim.BodyCount)) return;
    std::vector<double>& radius = View.Looks.Radius;
    if (static_cast<std::size_t>(body) >= radius.size()) return;
    long double mass, density;
    {
        SimulationAccess sim;
        mass = sim->M[body];
        density = sim->RO[body];
    }
    radius[static_cast<std::size_t>(body)] = SphereRadius(mass, density);
}

void RebuildTrails(std::span<const TrailSample> oldestFirst) {
    if (oldestFirst.empty()) return;
    const std::int32_t capacity = TrailCapacity(View.Settings.TrailPoints);
    for (TrailBuffer* t : kTrails) t->Reset(capacity);
    View.Trails.Cut = false;
    // Slots 0..capacity: the newest capacity + 1 samples, inserted oldest first.
    const std::size_t kept = View.Settings.HideTrails != 0 ? 1 : static_cast<std::size_t>(capacity) + 1;
    for (std::size_t i = oldestFirst.size() - std::min(kept, oldestFirst.size()); i < oldestFirst.size(); ++i) {
        const TrailSample& s = oldestFirst[i];
        const std::array<double, 6> p = {s.X1, s.Y1, s.Z1, s.X2, s.Y2, s.Z2};
        for (std::size_t k = 0; k < kTrails.size(); ++k) kTrails[k]->Insert(p[k]);
    }
}

void FollowRecordedBodies() {
    const std::array<double, 6> p = BodyPositions();
    bool moved = false;
    for (std::size_t i = 0; i < kTrails.size(); ++i) moved = moved || kTrails[i]->At(0) != p[i];
    // A sample where the heads already are would only shorten the trails.
    if (moved) TakeSample(p);
    UpdateLookAt();
}

void UpdateLookAt() {
    switch (View.Camera.LookTo) {
    case 0: View.Camera.LookAtX = View.Camera.LookAtY = View.Camera.LookAtZ = 0; break;
    case 1:
        View.Camera.LookAtX = View.Trails.TrailX1.At(0);
        View.Camera.LookAtY = View.Trails.TrailY1.At(0);
        View.Camera.LookAtZ = View.Trails.TrailZ1.At(0);
        break;
    case 2:
        View.Camera.LookAtX = View.Trails.TrailX2.At(0);
        View.Camera.LookAtY = View.Trails.TrailY2.At(0);
        View.Camera.LookAtZ = View.Trails.TrailZ2.At(0);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- the scene

void BuildScene() {
    const SceneCalls& gl = View.Calls ? *View.Calls : kGLSceneCalls;
    gl.PushMatrix();
    gl.NewList(kSceneList, GL_COMPILE);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);

    // High contrast on the white view: darker lines, 5:1 and more. The
    // lines are drawn unlit there, so they keep their colours whatever the
    // light falls on them (lit, a line dims where it turns from the light).
    const bool onWhite = View.Settings.HighContrast != 0 && View.Settings.Theme != 0;
    if (View.Settings.HighContrast != 0) gl.Disable(GL_LIGHTING);
    const GLfloat axisGreen = onWhite ? 0.5f : 1.0f;
    if (View.Settings.HideAxes == 0) {
        const double d = View.Camera.ViewerDistance;
        gl.Begin(GL_LINES);
        gl.Color4f(0.0f, axisGreen, 0.0f, 0.0f);
        gl.Vertex3d(0, 0, 0);
        gl.Vertex3d(d, 0, 0);
        gl.Color4f(0.0f, axisGreen, 0.0f, 0.0f);
        gl.Vertex3d(0, 0, 0);
        gl.Vertex3d(0, d, 0);
        gl.Color4f(0.0f, axisGreen, 0.0f, 0.0f);
        gl.Vertex3d(0, 0, 0);
        gl.Vertex3d(0, 0, d);
        gl.End();
    }

    if (View.Settings.HideTrails == 0) {
        EmitTrail(gl, View.Trails.TrailX1, View.Trails.TrailY1, View.Trails.TrailZ1);
        EmitTrail(gl, View.Trails.TrailX2, View.Trails.TrailY2, View.Trails.TrailZ2);
    }
    // Ghost orbits (the exact one) beside the trails: their drift shows.
    EmitGhosts(gl, View.Settings.HighContrast == 0);

    const double x1 = View.Trails.TrailX1.At(0), y1 = View.Trails.TrailY1.At(0), z1 = View.Trails.TrailZ1.At(0);
    const double x2 = View.Trails.TrailX2.At(0), y2 = View.Trails.TrailY2.At(0), z2 = View.Trails.TrailZ2.At(0);

    if (View.Settings.HideLines == 0) {
        gl.Begin(GL_LINES);
        gl.Color4f(onWhite ? 0.8f : 1.0f, 0.0f, 0.0f, 1.0f);
        gl.Vertex3d(0, 0, 0);
        gl.Vertex3d(x1, y1, z1);
        gl.End();
        // Pure blue is too dark on black for high contrast (2.4:1): a light one.
        const bool onBlack = View.Settings.HighContrast != 0 && View.Settings.Theme == 0;
        gl.Begin(GL_LINES);
        gl.Color4f(onBlack ? 0.35f : 0.0f, onBlack ? 0.6f : 0.0f, 1.0f, 1.0f);
        gl.Vertex3d(0, 0, 0);
        gl.Vertex3d(x2, y2, z2);
        gl.End();
    }

    if (View.Settings.HighContrast != 0) gl.Enable(GL_LIGHTING);  // the spheres are lit

    GLUquadric* q1 = nullptr;
    GLUquadric* q2 = nullptr;
    if (View.Settings.HideSpheres == 0) {
        gl.Color3f(1.0f, 1.0f, 1.0f);
        gl.ColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        gl.Enable(GL_TEXTURE_2D);
        q1 = gl.NewQuadric();
        q2 = gl.NewQuadric();
        if (q1) SetUpQuadric(gl, q1);
        if (q2) SetUpQuadric(gl, q2);

        const double r1 = View.Settings.SphereScale * BodySlot(View.Looks.Radius, 1);
        const double r2 = View.Settings.SphereScale * BodySlot(View.Looks.Radius, 2);
        bool mark1 = false, mark2 = false;
        if (View.Settings.AlwaysShowBodies != 0) {
            const std::array<double, 3> eye = EyeFromCamera();
            mark1 = DrawnAsMarker(eye, x1, y1, z1, r1);
            mark2 = DrawnAsMarker(eye, x2, y2, z2, r2);
        }

        gl.BindTexture(GL_TEXTURE_2D, BodySlot(View.Looks.TexId, 1));
        gl.Translated(x1, y1, z1);
        if (mark1)
            EmitMarker(gl, BodySlot(View.Looks.TexId, 1));
        else if (q1)
            gl.Sphere(q1, r1, 32, 32);

        // Relative to the first sphere: the matrix is not reset in between.
        gl.BindTexture(GL_TEXTURE_2D, BodySlot(View.Looks.TexId, 2));
        gl.Translated(x2 - x1, y2 - y1, z2 - z1);
        if (mark2)
            EmitMarker(gl, BodySlot(View.Looks.TexId, 2));
        else if (q2)
            gl.Sphere(q2, r2, 32, 32);

        gl.Disable(GL_TEXTURE_2D);
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    }

    gl.EndList();
    // The quadrics only serve the compilation.
    if (q1) gl.DeleteQuadric(q1);
    if (q2) gl.DeleteQuadric(q2);
    gl.PopMatrix();
}

// ---------------------------------------------------------------- camera

void UpdateCamera() {
    const std::array<double, 3> eye = EyeFromCamera();
    View.Camera.EyeX = eye[0];
    View.Camera.EyeY = eye[1];
    View.Camera.EyeZ = eye[2];
}

double SpherePixelDiameter(double radius, double distance) {
    if (!(radius > 0)) return 0;
    if (!(distance > radius)) return std::numeric_limits<double>::infinity();
    // The silhouette's half-angle is asin(r / d); its tangent, over the
    // tangent of half the field of view, is its share of half the viewport.
    const double halfAngleTangent = radius / std::sqrt((distance - radius) * (distance + radius));
    const double halfField = std::tan(View.GL.FieldOfView * SimulationState::Pi / 360);
    return halfAngleTangent / halfField * View.GL.ViewportHeight;
}

namespace {

void DrawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    gluLookAt(View.Camera.EyeX, View.Camera.EyeY, View.Camera.EyeZ, View.Camera.LookAtX, View.Camera.LookAtY,
              View.Camera.LookAtZ, 0.0, 0.0, 1.0);
    glCallList(kSceneList);
    glPopMatrix();
    glFinish();
}

}  // namespace

void RenderFrame() {
    DrawFrame();
    if (View.GL.hDC) SwapBuffers(View.GL.hDC);
}

void RedrawView() {
    BuildScene();
    UpdateCamera();
    RenderFrame();
}

bool RenderFrameAndRead(FramePixels& out) {
    out = FramePixels{};
    HWND view = ViewWindow();
    RECT client, shown;
    if (View.GL.hDC == nullptr || View.GL.hRC == nullptr || !IsWindow(view) || !GetClientRect(view, &client) ||
        GetClipBox(View.GL.hDC, &shown) != SIMPLEREGION)
        return false;
    // The part that shows: the view can be larger than the host's client
    // area, which cuts it. In device pixels, rows counted from the bottom.
    const double ratio = GetDevicePixelRatio(view);
    auto device = [&](int v) { return static_cast<int>(std::lround(v * ratio)); };
    const int x = device(shown.left);
    const int width = device(shown.right) - x;
    const int y = device(client.bottom) - device(shown.bottom);
    const int height = device(shown.bottom) - device(shown.top);
    if (width <= 0 || height <= 0) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    // The frame a paint request shows, read before it is shown: after the
    // swap the back buffer's content is undefined.
    DrawFrame();
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    const bool read = glGetError() == GL_NO_ERROR;
    SwapBuffers(View.GL.hDC);
    if (!read) return false;
    out.Width = width;
    out.Height = height;
    out.Rgb.resize(bottomUp.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.data() + row * static_cast<std::size_t>(height - 1 - y), row,
                    out.Rgb.data() + row * static_cast<std::size_t>(y));
    return true;
}

void BeginOrbit() { View.Camera.DragRestart = 1; }

void OrbitCamera(std::int32_t keys, std::int32_t x, std::int32_t y) {
    if (keys == static_cast<std::int32_t>(MK_MBUTTON)) {
        double dx = View.Camera.DragLastX - x;
        double dy = View.Camera.DragLastY - y;
        if (View.Camera.DragRestart == 1) {
            dx = dy = 0;
            View.Camera.DragRestart = 0;
        }
        TurnCamera(dx / 10, dy / 10);
    }
    View.Camera.DragLastX = x;
    View.Camera.DragLastY = y;
}

void TurnCamera(double azimuthDegrees, double elevationDegrees) {
    View.Camera.CamAzimuth += azimuthDegrees;
    View.Camera.CamElevation += elevationDegrees;
    if (View.Camera.CamElevation > 89) View.Camera.CamElevation = 89;
    if (View.Camera.CamElevation < -89) View.Camera.CamElevation = -89;
}

void ZoomCamera(std::int32_t delta) {
    if (delta < 0)
        View.Camera.ViewerDistance = View.Camera.ViewerDistance * kZoomStep;
    else if (delta > 0)
        View.Camera.ViewerDistance = View.Camera.ViewerDistance / kZoomStep;
    if (View.GL.NearPlane > View.Camera.ViewerDistance || View.GL.FarPlane < View.Camera.ViewerDistance)
        InitGL(View.GL.SetUpWidth, View.GL.SetUpHeight);
    if (View.AfterZoomHook) View.AfterZoomHook();
    RedrawView();
}
