#include "view/ghost.h"

#include <GL/gl.h>

#include "view/gl.h"

namespace {

std::array<double, 3> Place(const simvec::Vec& v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}

// How much nearer a ghost's marker is drawn than its place, as a share of
// the depth range (as the bodies' markers are, a little less, so a body's
// own marker at the same place stays in front).
constexpr double kGhostDepthLead = 5e-6;

}  // namespace

GhostConic PlaceGhost(std::span<const simvec::Vec> relative, const BodyPair& bodies) {
    GhostConic g;
    g.Points.reserve(relative.size());
    // Summed in extended precision, then rounded once to what is drawn.
    for (const simvec::Vec& r : relative) g.Points.push_back(Place(bodies.R1 + r));
    g.HasMarkers = true;
    g.Body1 = Place(bodies.R1);
    g.Body2 = Place(bodies.R2);
    return g;
}

GhostConic GhostOfState(const SimLocals& s, long double m1, long double m2, long double reach) {
    const ExactOrbit o = PrepareExactOrbit(s, m1, m2);
    if (!o.Usable) return {};
    const std::vector<simvec::Vec> conic = ConicPoints(o, kGhostConicPoints, reach);
    return PlaceGhost(conic, BodiesOf(s));
}

std::array<float, 3> GhostColour(std::int16_t theme, std::int16_t highContrast) {
    if (highContrast != 0)
        return theme == 0 ? std::array<float, 3>{0.45f, 0.75f, 0.85f} : std::array<float, 3>{0.15f, 0.3f, 0.45f};
    return theme == 0 ? std::array<float, 3>{0.3f, 0.45f, 0.55f} : std::array<float, 3>{0.55f, 0.65f, 0.75f};
}

void EmitGhost(const SceneCalls& gl, const GhostConic& g, bool lit) {
    if (g.Points.empty() && !g.HasMarkers) return;
    const std::array<float, 3> c = GhostColour(View.Settings.Theme, View.Settings.HighContrast);
    if (lit) gl.Disable(GL_LIGHTING);
    if (g.Points.size() >= 2) {
        gl.Begin(GL_LINE_STRIP);
        gl.Color4f(c[0], c[1], c[2], 1.0f);
        for (const std::array<double, 3>& p : g.Points) gl.Vertex3d(p[0], p[1], p[2]);
        gl.End();
    }
    if (g.HasMarkers) {
        gl.Enable(GL_POINT_SMOOTH);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.PointSize(static_cast<GLfloat>(kGhostMarkerPixels * View.GL.ViewPixelRatio));
        gl.DepthRange(0, 1 - kGhostDepthLead);
        gl.Begin(GL_POINTS);
        gl.Color4f(c[0], c[1], c[2], 1.0f);
        gl.Vertex3d(g.Body1[0], g.Body1[1], g.Body1[2]);
        gl.Vertex3d(g.Body2[0], g.Body2[1], g.Body2[2]);
        gl.End();
        gl.DepthRange(0, 1);
        gl.PointSize(1.0f);
        gl.BlendFunc(GL_SRC_COLOR, GL_ONE);  // as InitGL leaves it
        gl.Disable(GL_BLEND);
        gl.Disable(GL_POINT_SMOOTH);
    }
    if (lit) gl.Enable(GL_LIGHTING);
}

ExactOrbitRecord& ExactOrbitState() {
    // The one record: made on first use, never destroyed.
    static ExactOrbitRecord* record = new ExactOrbitRecord;
    return *record;
}

void ResetExactOrbitState() { ExactOrbitState() = ExactOrbitRecord{}; }

PreviewGhostRecord& PreviewGhostState() {
    static PreviewGhostRecord* record = new PreviewGhostRecord;
    return *record;
}

void ResetPreviewGhostState() { PreviewGhostState() = PreviewGhostRecord{}; }

void EmitGhosts(const SceneCalls& gl, bool lit) {
    const ExactOrbitRecord& r = ExactOrbitState();
    if (r.ShowExactOrbit != 0) EmitGhost(gl, r.Ghost, lit);
    const PreviewGhostRecord& p = PreviewGhostState();
    if (p.Shown) EmitGhost(gl, p.Ghost, lit);
}
