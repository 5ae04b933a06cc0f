// Records what BuildScene compiles, in place of the GL calls, and reads the
// record back as line blocks (segments with their colours) and spheres.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "view/scene_calls.h"

namespace scenetest {

// Stands in for the GL calls of a scene build, so that a test can check what was drawn without a
// context. SetSceneCalls installs kRecorder, whose functions append one Event per call to the
// shared log behind Events(). Blocks, Spheres and Markers then replay that log from the start,
// each tracking just the state it needs, such as colour, translation or texture. The log keeps
// growing across builds, so clear it before each BuildScene whose result is to be read alone.
struct Event {
    enum Op {
        PushMatrix,
        PopMatrix,
        NewList,
        EndList,
        PolygonMode,
        Begin,
        End,
        Color,
        Vertex,
        ColorMaterial,
        Enable,
        Disable,
        BindTexture,
        Translate,
        NewQuadric,
        DrawStyle,
        QuadricTexture,
        Normals,
        Sphere,
        DeleteQuadric,
        PointSize,
        BlendFunc,
        DepthRange
    } op;
    unsigned a = 0, b = 0;      // enums, names, counts
    // Unused places stay 0. A point size or sphere radius sits in v[0], a depth range in v[0]
    // (near) and v[1] (far).
    std::array<double, 4> v{};  // colour, vertex, translation, radius
    bool single = false;        // vertex given in single precision
    const void* quadric = nullptr;
};

// A block that ends after an odd number of vertices leaves its last segment with `to` at (0, 0,
// 0).
struct Segment {
    std::array<double, 3> from, to;
    std::array<double, 4> colour;  // the colour current at the first vertex
    bool single;
};
struct Block {
    unsigned mode;
    std::vector<Segment> segments;
};
struct SphereDraw {
    unsigned texture;
    std::array<double, 3> at;  // accumulated translation
    double radius;
    int slices, stacks;
};

// One log for the whole program, made at the first call. A recorded call may reallocate it, so
// don't hold an element reference or iterator across BuildScene.
inline std::vector<Event>& Events() {
    static std::vector<Event> events;
    return events;
}

namespace detail {
// Only the addresses of these bytes matter: each serves as a distinct quadric handle and is never
// read through here.
inline char quadricStore[8];
inline int quadricsMade = 0;
inline void Add(Event e) { Events().push_back(e); }
inline void PushMatrix() { Add({Event::PushMatrix}); }
inline void PopMatrix() { Add({Event::PopMatrix}); }
inline void NewList(GLuint l, GLenum m) { Add({Event::NewList, l, m}); }
inline void EndList() { Add({Event::EndList}); }
inline void PolygonMode(GLenum f, GLenum m) { Add({Event::PolygonMode, f, m}); }
inline void Begin(GLenum m) { Add({Event::Begin, m}); }
inline void End() { Add({Event::End}); }
// The component count goes in `a`, so a test can tell this from Color4f with alpha 1, which
// records the same four values.
inline void Color3f(GLfloat r, GLfloat g, GLfloat b) { Add({Event::Color, 3, 0, {r, g, b, 1.0}}); }
inline void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Add({Event::Color, 4, 0, {r, g, b, a}}); }
inline void Vertex3f(GLfloat x, GLfloat y, GLfloat z) {
    Event e{Event::Vertex, 0, 0, {x, y, z, 0}};
    e.single = true;
    Add(e);
}
inline void Vertex3d(GLdouble x, GLdouble y, GLdouble z) { Add({Event::Vertex, 0, 0, {x, y, z, 0}}); }
inline void ColorMaterial(GLenum f, GLenum m) { Add({Event::ColorMaterial, f, m}); }
inline void Enable(GLenum c) { Add({Event::Enable, c}); }
inline void Disable(GLenum c) { Add({Event::Disable, c}); }
inline void BindTexture(GLenum t, GLuint n) { Add({Event::BindTexture, t, n}); }
inline void Translated(GLdouble x, GLdouble y, GLdouble z) { Add({Event::Translate, 0, 0, {x, y, z, 0}}); }
inline GLUquadric* NewQuadric() {
    // The counter is never reset, so handles repeat after eight: the ninth quadric gets the
    // address of the first. Events match to a quadric by handle only while the log holds at most
    // eight of them.
    auto* q = reinterpret_cast<GLUquadric*>(&quadricStore[quadricsMade++ % 8]);
    Event e{Event::NewQuadric};
    e.quadric = q;
    Add(e);
    return q;
}
inline void WithQuadric(Event::Op op, GLUquadric* q, unsigned a) {
    Event e{op, a};
    e.quadric = q;
    Add(e);
}
inline void DrawStyle(GLUquadric* q, GLenum s) { WithQuadric(Event::DrawStyle, q, s); }
inline void QuadricTexture(GLUquadric* q, GLboolean t) { WithQuadric(Event::QuadricTexture, q, t); }
inline void Normals(GLUquadric* q, GLenum n) { WithQuadric(Event::Normals, q, n); }
inline void Sphere(GLUquadric* q, GLdouble r, GLint slices, GLint stacks) {
    Event e{Event::Sphere, unsigned(slices), unsigned(stacks), {r, 0, 0, 0}};
    e.quadric = q;
    Add(e);
}
inline void DeleteQuadric(GLUquadric* q) { WithQuadric(Event::DeleteQuadric, q, 0); }
inline void PointSize(GLfloat s) { Add({Event::PointSize, 0, 0, {s, 0, 0, 0}}); }
inline void BlendFunc(GLenum s, GLenum d) { Add({Event::BlendFunc, s, d}); }
inline void DepthRange(GLclampd n, GLclampd f) { Add({Event::DepthRange, 0, 0, {n, f, 0, 0}}); }
}  // namespace detail

// The entries are matched to SceneCalls by position. Neighbours such as Enable and Disable share a
// signature, so swapping them would still compile and record the wrong op.
inline const SceneCalls kRecorder = {
    detail::PushMatrix, detail::PopMatrix,     detail::NewList,   detail::EndList,        detail::PolygonMode,
    detail::Begin,      detail::End,           detail::Color3f,   detail::Color4f,        detail::Vertex3f,
    detail::Vertex3d,   detail::ColorMaterial, detail::Enable,    detail::Disable,        detail::BindTexture,
    detail::Translated, detail::NewQuadric,    detail::DrawStyle, detail::QuadricTexture, detail::Normals,
    detail::Sphere,     detail::DeleteQuadric, detail::PointSize, detail::BlendFunc,      detail::DepthRange,
};

// The line blocks in the order they were compiled.
inline std::vector<Block> Blocks() {
    std::vector<Block> blocks;
    std::array<double, 4> colour{1, 1, 1, 1};
    bool open = false;
    std::vector<Event> pending;
    for (const Event& e : Events()) {
        switch (e.op) {
        case Event::Color: colour = e.v; break;
        case Event::Begin:
            blocks.push_back({e.a, {}});
            open = true;
            pending.clear();
            break;
        case Event::Vertex:
            // Vertices outside Begin and End belong to no block and are skipped.
            if (open) {
                pending.push_back(e);
                pending.back().v[3] = 0;
                if (pending.size() == 1) {
                    // Vertices pair up as GL_LINES does, whatever the block's mode: A, B, C, D
                    // give A-B and C-D. The colour is taken now, so a change before the second
                    // vertex doesn't show in this segment.
                    blocks.back().segments.push_back({{e.v[0], e.v[1], e.v[2]}, {}, colour, e.single});
                } else {
                    blocks.back().segments.back().to = {e.v[0], e.v[1], e.v[2]};
                    pending.clear();
                }
            }
            break;
        case Event::End: open = false; break;
        default: break;
        }
    }
    return blocks;
}

// Push and pop of the matrix are not replayed, so every translation in the log adds up. With
// spheres at (10, 20, 30) and then (-1, -2, -3), the second translation must be (-11, -22, -33).
inline std::vector<SphereDraw> Spheres() {
    std::vector<SphereDraw> spheres;
    std::array<double, 3> at{0, 0, 0};
    unsigned texture = 0;
    for (const Event& e : Events()) {
        if (e.op == Event::Translate) {
            for (int i = 0; i < 3; ++i) at[i] += e.v[i];
        } else if (e.op == Event::BindTexture) {
            // The binding holds until the next one, so a sphere drawn without its own bind reports
            // the previous texture.
            texture = e.b;
        } else if (e.op == Event::Sphere) {
            spheres.push_back({texture, at, e.v[0], int(e.a), int(e.b)});
        }
    }
    return spheres;
}

// The points (body markers) compiled: where, in what colour and size.
struct MarkerDraw {
    std::array<double, 3> at;  // accumulated translation plus the vertex
    std::array<double, 4> colour;
    double size;
};
inline std::vector<MarkerDraw> Markers() {
    std::vector<MarkerDraw> markers;
    std::array<double, 3> at{0, 0, 0};
    // White and size 1 are GL's own initial values, reported if the scene sets neither before a
    // point.
    std::array<double, 4> colour{1, 1, 1, 1};
    double size = 1;
    bool points = false;
    for (const Event& e : Events()) {
        if (e.op == Event::Translate) {
            for (int i = 0; i < 3; ++i) at[i] += e.v[i];
        } else if (e.op == Event::Color) {
            colour = e.v;
        } else if (e.op == Event::PointSize) {
            size = e.v[0];
        } else if (e.op == Event::Begin) {
            // Line blocks clear the flag, which keeps their vertices out of the markers.
            points = e.a == unsigned(GL_POINTS);
        } else if (e.op == Event::End) {
            points = false;
        } else if (e.op == Event::Vertex && points) {
            markers.push_back({{at[0] + e.v[0], at[1] + e.v[1], at[2] + e.v[2]}, colour, size});
        }
    }
    return markers;
}

// Pass the last result plus one as `from` to find the next match. The not-found value is larger
// than any real index, so test for it before comparing positions.
inline std::size_t IndexOf(Event::Op op, std::size_t from = 0) {
    for (std::size_t i = from; i < Events().size(); ++i)
        if (Events()[i].op == op) return i;
    return std::size_t(-1);
}

}  // namespace scenetest
