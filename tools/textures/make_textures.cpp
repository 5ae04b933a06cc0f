// Writes the textures shipped beside the program:
//   <dir>/def_1.bmp, <dir>/def_2.bmp and <dir>/texture/*.bmp
// Every picture is painted from noise sampled on the unit sphere (see
// noise.h), laid out 2:1 in longitude and latitude with the bottom row at
// the south pole, as a GLU quadric sphere maps it. The files are the plainest
// kind of Windows bitmap (24 bits, 40-byte header, bottom-up, rows of a
// multiple of four bytes), so every reader of them takes them as they are.
// Nothing but this source and the maths library decides the output (no
// clock, no library random numbers, threads only split the rows), so two
// runs give equal bytes.
//
//   make_textures <output-folder> [part-of-a-name]
// With a name part, only the pictures whose files contain it are painted.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "noise.h"

namespace {

using namespace tex;

constexpr int kWidth = 1024;  // powers of two suit every OpenGL version
constexpr int kHeight = 512;
constexpr double kPi = std::numbers::pi;

struct Colour {
    double r, g, b;
};
Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator*(Colour a, double s) { return {a.r * s, a.g * s, a.b * s}; }
Colour Mix(Colour a, Colour b, double t) { return a + (b + a * -1.0) * t; }
using tex::Mix;

// A colour ramp: stops in increasing order of position.
struct Stop {
    double at;
    Colour c;
};
template <std::size_t N>
Colour Ramp(const Stop (&stops)[N], double v) {
    if (v <= stops[0].at) return stops[0].c;
    for (std::size_t i = 1; i < N; ++i)
        if (v < stops[i].at)
            return Mix(stops[i - 1].c, stops[i].c, (v - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
    return stops[N - 1].c;
}

// One pixel's point on the sphere with its local frame.
struct Sample {
    V3 p;        // unit vector
    double lat;  // radians, -pi/2 at the bottom row
    double lon;  // radians, 0 .. 2 pi
    V3 east, north;
    double step;  // angular size of one pixel row, radians
};

V3 Vec(double x, double y, double z) { return {x, y, z}; }
V3 Warp(V3 p, std::uint64_t seed, int octaves) {
    return {Fbm(p, seed, octaves), Fbm(p + Vec(31.7, 4.1, 9.3), seed + 1, octaves),
            Fbm(p + Vec(-8.6, 17.2, 2.9), seed + 2, octaves)};
}

// Shading of a height field, 1 on flat ground: lit from the north-west, plus
// a little of the field's curvature (rims bright, hollows dark), which needs
// no direction. Any fixed light direction on a sphere has to turn somewhere;
// here it turns at the poles, so near them only the curvature is left.
template <class Height>
double Relief(const Sample& s, Height height, double strength) {
    const double eps = s.step;
    const double h0 = height(s.p);
    const double he = height(Normalize(s.p + s.east * eps)), hw = height(Normalize(s.p - s.east * eps));
    const double hn = height(Normalize(s.p + s.north * eps)), hs = height(Normalize(s.p - s.north * eps));
    const double gx = (he - hw) / (2 * eps), gy = (hn - hs) / (2 * eps);
    const V3 n = Normalize(Vec(-gx * strength, -gy * strength, 1));
    const V3 light = Normalize(Vec(-0.6, 0.6, 0.9));
    const double directional = std::max(0.0, Dot(n, light)) / light.z;
    const double curvature = 1 - 0.5 * strength * (he + hw + hn + hs - 4 * h0) / eps;
    const double fade = Smoothstep(0.0, 0.2, kPi / 2 - std::fabs(s.lat));
    return std::clamp(Mix(curvature, 0.8 * directional + 0.2 * curvature, fade), 0.35, 1.6);
}

// Craters of several sizes: one possible crater per noise cell and layer,
// bowls with raised rims and a skirt of ejecta; fresh ones keep a bright
// halo. The first layers are big and rare, the later ones small and many.
// Returns the height (a fraction of the radius) and adds the halo to `bright`.
struct CraterLayers {
    std::uint64_t seed;
    double baseFrequency;
    int layers;
    double density;    // chance that a cell of the first layer holds a crater
    double growth;     // added to that chance per layer
    double depth;      // depth of a bowl over its radius
    double freshness;  // share of craters with a bright halo
};
double Craters(V3 p, const CraterLayers& cl, double smallScale, double* bright) {
    double height = 0;
    double f = cl.baseFrequency;
    for (int layer = 0; layer < cl.layers; ++layer, f *= 2) {
        const double density = std::min(0.95, cl.density + cl.growth * layer);
        const double scale = layer < 2 ? 1.0 : smallScale;
        if (scale <= 0) continue;
        const V3 q = p * f;
        const std::int64_t ix = std::int64_t(std::floor(q.x)), iy = std::int64_t(std::floor(q.y)),
                           iz = std::int64_t(std::floor(q.z));
        const std::uint64_t seed = cl.seed + std::uint64_t(layer) * 101;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::uint64_t h = HashCell(ix + dx, iy + dy, iz + dz, seed);
                    if (Unit(h, 5) > density) continue;
                    const V3 c = FeaturePoint(ix + dx, iy + dy, iz + dz, h, 0.8);
                    const double radius = 0.10 + 0.30 * Unit(h, 6) * Unit(h, 6);
                    const double r = Length(q - c) / radius;
                    if (r > 2.8) continue;
                    const double bowl = r < 1 ? std::max(r * r - 1, -0.7) : 0;  // flat floor when wide
                    const double rim = 0.22 * std::exp(-(r - 1) * (r - 1) / 0.04);
                    const double ejecta = r > 1 ? 0.06 * std::exp(-(r - 1) * 2.0) : 0;
                    height += (bowl + rim + ejecta) * cl.depth * radius / f * scale;
                    if (bright && Unit(h, 7) < cl.freshness)
                        *bright += scale * 0.25 * std::exp(-(r - 0.8) * (r - 0.8) / 0.8);
                }
    }
    return height;
}

// ---- the pictures ---------------------------------------------------------

// A warm, sun-like star: granules with dark lanes over large, slow cells,
// groups of sunspots in two belts with brighter faculae around them.
Colour WarmStar(const Sample& s) {
    const V3 p = s.p;
    const double alat = std::fabs(s.lat);
    const V3 w = Warp(p * 16, 100, 2) * 0.35;
    const Cells g1 = Cellular(p * 46 + w, 101);
    const double granule = Smoothstep(0.0, 0.32, g1.f2 - g1.f1) * (0.75 + 0.5 * Unit(g1.id1, 4));
    const Cells g2 = Cellular(p * 105 + w * 2, 102);
    const double fine = Smoothstep(0.0, 0.3, g2.f2 - g2.f1);
    const double large = Fbm(p * 2.5, 103, 5);
    double light = 0.72 + 0.14 * granule + 0.05 * fine + 0.10 * large;

    const double belt = Smoothstep(0.12, 0.22, alat) * (1 - Smoothstep(0.50, 0.62, alat));
    const Cells group = Cellular(p * 7, 104, 0.7);
    const double active = Unit(group.id1, 5) < 0.45 ? Smoothstep(0.5, 0.1, group.f1) : 0;
    const double field = active * belt * (0.5 + 0.7 * Fbm(p * 12 + w, 105, 4));
    const double penumbra = Smoothstep(0.22, 0.26, field);
    const double umbra = Smoothstep(0.36, 0.40, field);
    const double faculae = Smoothstep(0.06, 0.28, field) * (1 - penumbra);
    const double filaments = 0.8 + 0.4 * (0.5 + 0.5 * Fbm(Mul(p, Vec(150, 150, 150)), 106, 2));
    light = light * (1 - 0.36 * penumbra * filaments) * (1 - 0.5 * umbra) + 0.10 * faculae;

    static const Stop ramp[] = {{0.0, {0.20, 0.03, 0.0}},  {0.35, {0.62, 0.16, 0.01}}, {0.60, {0.93, 0.45, 0.08}},
                                {0.76, {1.0, 0.66, 0.22}}, {0.90, {1.0, 0.84, 0.48}},  {1.05, {1.0, 0.96, 0.80}}};
    return Ramp(ramp, light);
}

// A blue-white hot star: granules with dark lanes, slow large-scale
// brightness and a faint network of brighter streaks; no spots.
Colour BlueStar(const Sample& s) {
    const V3 p = s.p;
    const V3 w = Warp(p * 16, 110, 2) * 0.35;
    const Cells g1 = Cellular(p * 40 + w, 111);
    const double granule = Smoothstep(0.0, 0.32, g1.f2 - g1.f1) * (0.75 + 0.5 * Unit(g1.id1, 4));
    const Cells g2 = Cellular(p * 120 + w * 2, 112);
    const double fine = Smoothstep(0.0, 0.3, g2.f2 - g2.f1);
    const double streaks = Ridged(p * 2.5 + w * 0.5, 113, 4);
    const double large = Fbm(p * 2.5, 114, 5);
    const double light = 0.80 + 0.09 * granule + 0.02 * fine + 0.07 * large + 0.07 * Smoothstep(0.55, 0.9, streaks);
    static const Stop ramp[] = {{0.0, {0.05, 0.10, 0.45}},
                                {0.55, {0.22, 0.40, 0.92}},
                                {0.72, {0.45, 0.64, 1.0}},
                                {0.86, {0.74, 0.85, 1.0}},
                                {1.0, {0.97, 0.98, 1.0}}};
    return Ramp(ramp, light);
}

// An Earth-like planet: oceans with shelves, continents with mountains and
// climate-dependent land, ice caps and weather.
Colour EarthLike(const Sample& s) {
    const V3 p = s.p;
    const double alat = std::fabs(s.lat);
    const V3 warp = Warp(p * 1.8, 200, 4) * 0.45;
    const double continent = Fbm(p * 1.5 + warp, 203, 8) + 0.10 * Fbm(p * 6 + warp, 204, 4);
    const double sea = 0.07;
    const double e = continent - sea;
    auto mountains = [&](V3 q) { return Ridged(q * 3.5 + warp, 205, 6); };

    Colour surface;
    if (e < 0) {
        const double d = -e;
        static const Stop ocean[] = {{0.0, {0.10, 0.35, 0.47}},
                                     {0.03, {0.04, 0.18, 0.37}},
                                     {0.12, {0.02, 0.10, 0.28}},
                                     {0.35, {0.01, 0.06, 0.19}}};
        surface = Ramp(ocean, d) * (0.96 + 0.08 * Fbm(p * 8, 214, 3));
    } else {
        const double inland = Smoothstep(0.0, 0.12, e);
        const double height = 0.6 * e + 0.35 * mountains(p) * inland;
        const double temperature = std::cos(s.lat) * 1.05 - 1.1 * height + 0.08 * Fbm(p * 3, 206, 3);
        double moisture = 0.5 + 0.55 * Fbm(p * 2.3 + warp, 207, 5);
        moisture -= 0.38 * std::exp(-std::pow((alat - 0.42) / 0.16, 2));  // subtropical dry belts
        moisture += 0.22 * std::exp(-std::pow(s.lat / 0.2, 2));           // wet tropics
        moisture += 0.10 * (1 - inland);                                  // coasts

        const Colour taiga{0.12, 0.21, 0.12}, forest{0.16, 0.31, 0.11}, jungle{0.08, 0.25, 0.07};
        const Colour tundra{0.46, 0.44, 0.36}, steppe{0.60, 0.55, 0.36}, sand{0.84, 0.71, 0.49};
        const Colour green =
            Mix(Mix(taiga, forest, Smoothstep(0.35, 0.6, temperature)), jungle, Smoothstep(0.82, 0.95, temperature));
        const Colour dry =
            Mix(tundra, Mix(steppe, sand, Smoothstep(0.7, 0.9, temperature)), Smoothstep(0.35, 0.6, temperature));
        surface = Mix(green, dry, Smoothstep(0.48, 0.28, moisture));
        surface = Mix(surface, Colour{0.45, 0.41, 0.37}, Smoothstep(0.24, 0.40, height));       // rock
        surface = Mix(surface, Colour{0.93, 0.94, 0.96}, Smoothstep(0.30, 0.18, temperature));  // snow
        surface = surface * (0.92 + 0.16 * Fbm(p * 24, 208, 3));
        surface = surface * std::min(1.2, Relief(
                                              s, [&](V3 q) { return 0.02 * mountains(q) * inland; }, 5.0));
    }
    // Polar ice over land and sea, its edge broken into floes.
    const double iceEdge = (s.lat < 0 ? 1.27 : 1.35) + 0.20 * Fbm(p * 2.2 + warp, 209, 6);
    const double floes = 0.06 * Fbm(p * 30, 215, 4);
    const double crevasses = Ridged(p * 10 + warp, 216, 4);
    const Colour ice = Mix(Colour{0.92, 0.94, 0.97}, Colour{0.70, 0.80, 0.90}, 0.5 * Smoothstep(0.5, 0.9, crevasses)) *
                       (0.90 + 0.12 * Fbm(p * 16, 210, 4));
    surface = Mix(surface, ice, Smoothstep(iceEdge - 0.03, iceEdge + 0.03, alat + floes));

    // Weather: a belt of tropical clouds, clear subtropics, storm tracks in
    // the middle latitudes, with two cyclones.
    V3 c = p;
    const V3 cyclones[] = {OnSphere(0.78, 1.2), OnSphere(-0.85, 4.1)};
    for (const V3& centre : cyclones) {
        const double d = Length(p - centre);
        c = Rotate(c, centre, 3.5 * std::exp(-d * d / 0.02) * (centre.z > 0 ? 1 : -1));
    }
    const V3 cloudWarp = Warp(c * 2.5, 211, 4) * 0.5;
    double cloud = Fbm(Mul(c, Vec(3, 3, 5)) + cloudWarp, 212, 7);
    const double bias = 0.10 * std::exp(-std::pow(s.lat / 0.14, 2)) -
                        0.14 * std::exp(-std::pow((alat - 0.45) / 0.12, 2)) +
                        0.08 * std::exp(-std::pow((alat - 1.0) / 0.2, 2));
    cloud += bias;
    const double cover = Smoothstep(0.06, 0.40, cloud) * (0.75 + 0.25 * Fbm(c * 14, 213, 3));
    surface = Mix(surface, Colour{0.97, 0.97, 0.98}, Clamp01(cover) * 0.9);
    return Mix(surface, Colour{0.45, 0.60, 0.85}, 0.05);  // a breath of air
}

// A grey, cratered moon with darker, smoother plains on one face.
Colour Moon(const Sample& s) {
    const V3 p = s.p;
    const CraterLayers cl{300, 3.0, 6, 0.25, 0.12, 0.45, 0.10};
    const V3 warp = Warp(p * 2, 302, 3) * 0.4;
    const double plains = Smoothstep(-0.04, 0.16, Fbm(p * 1.4 + warp, 303, 6) + 0.2 * Dot(p, Vec(1, 0, 0)));
    const double small = 1 - 0.7 * plains;  // the plains are younger: fewer small craters
    auto height = [&](V3 q) { return Craters(q, cl, small, nullptr) + 0.002 * Fbm(q * 12, 301, 5); };
    double fresh = 0;
    Craters(p, cl, small, &fresh);
    double albedo = Mix(0.60, 0.33, plains) * (0.88 + 0.24 * (0.5 + 0.5 * Fbm(p * 6 + warp, 304, 6)));
    albedo += fresh * 0.35;
    const double shade = Relief(s, height, 1.6);
    return Colour{1.0, 0.975, 0.94} * (albedo * shade);
}

// A rust-red desert planet: bright dust and dark rock, craters, a canyon
// system near the equator and small polar caps.
Colour Desert(const Sample& s) {
    const V3 p = s.p;
    const double alat = std::fabs(s.lat);
    const CraterLayers cl{400, 4.0, 4, 0.18, 0.12, 0.35, 0.0};
    const V3 warp = Warp(p * 2.2, 401, 4) * 0.4;
    auto canyon = [&](V3 q) {
        const double band = std::exp(-std::pow((q.z + 0.1) / 0.22, 2)) * Smoothstep(-0.2, 0.4, q.x);
        return -0.015 * Smoothstep(0.70, 0.95, Ridged(Mul(q, Vec(2.5, 2.5, 5)) + warp, 402, 4)) * band;
    };
    auto height = [&](V3 q) { return Craters(q, cl, 1.0, nullptr) + canyon(q) + 0.004 * Fbm(q * 4 + warp, 403, 6); };
    const double dark = Smoothstep(0.0, 0.25, Fbm(p * 2.0 + warp, 404, 6));
    Colour ground = Mix(Colour{0.78, 0.44, 0.24}, Colour{0.45, 0.25, 0.15}, dark * 0.85);
    ground = Mix(ground, Colour{0.88, 0.60, 0.38}, 0.3 * Smoothstep(0.2, 0.6, Fbm(p * 7, 405, 4)));  // dust
    ground = ground * (0.93 + 0.14 * Fbm(p * 30, 406, 3));
    ground = ground * (1 + 25 * canyon(p));  // canyon floors are darker
    ground = ground * Relief(s, height, 1.5);
    const double capEdge = (s.lat > 0 ? 1.39 : 1.44) + 0.08 * Fbm(p * 5 + warp, 407, 6);
    const double cap = Smoothstep(capEdge - 0.03, capEdge + 0.03, alat + 0.03 * Fbm(p * 30, 409, 3));
    const double frost = 0.86 + 0.16 * (0.5 + 0.5 * Fbm(p * 14 + warp, 408, 4));
    return Mix(ground, Colour{0.96, 0.93, 0.89} * frost, cap);
}

// A banded gas giant: zones and belts sheared by turbulence, a great oval
// storm, a string of white ovals and greyer poles.
Colour GasGiant(const Sample& s) {
    struct Storm {
        double lat, lon;
        double along, across;  // half-axes, radians
        double spin;
        Colour colour;
        double strength;
    };
    static const Storm storms[] = {
        {-0.38, 2.0, 0.22, 0.11, 1.1, {0.76, 0.33, 0.17}, 0.92},
        {-0.62, 0.5, 0.07, 0.05, 1.2, {0.97, 0.95, 0.90}, 1.0},
        {-0.62, 1.35, 0.065, 0.045, 1.2, {0.97, 0.95, 0.90}, 1.0},
        {-0.62, 3.3, 0.075, 0.05, 1.2, {0.97, 0.95, 0.90}, 1.0},
        {-0.62, 4.6, 0.065, 0.045, 1.2, {0.97, 0.95, 0.90}, 1.0},
        {0.50, 5.4, 0.09, 0.05, -1.2, {0.58, 0.38, 0.26}, 0.75},
    };
    V3 p = s.p;
    double inStorm[std::size(storms)];
    for (std::size_t i = 0; i < std::size(storms); ++i) {
        const Storm& st = storms[i];
        const V3 centre = OnSphere(st.lat, st.lon);
        const V3 east = Vec(-std::sin(st.lon), std::cos(st.lon), 0);
        const V3 north = Cross(centre, east);
        // Coordinates in the storm's own tangent plane; the far side is out.
        const double u = Dot(s.p, east) / st.along, v = Dot(s.p, north) / st.across;
        const double r2 = Dot(s.p, centre) > 0.5 ? u * u + v * v : 1e9;
        inStorm[i] = r2;
        p = Rotate(p, centre, st.spin * std::exp(-r2 * 0.7));
    }
    const double lat = std::asin(std::clamp(p.z, -1.0, 1.0));
    const double shear = Fbm(Mul(p, Vec(2, 2, 11)), 500, 6);
    const double eddies = Fbm(Mul(p, Vec(8, 8, 26)) + Warp(p * 5, 501, 3) * 0.5, 502, 5);
    const double l = lat + 0.075 * shear + 0.035 * eddies;

    const double wave = std::sin(l * 19.0 + 2.0 * std::sin(l * 2.7) + 0.8 * std::sin(l * 6.3 + 1.0));
    // Bands lose contrast towards the poles.
    const double beltness =
        0.5 + (Smoothstep(-0.35, 0.45, wave) - 0.5) * (1 - 0.7 * Smoothstep(0.6, 1.15, std::fabs(lat)));
    const double hue = 0.5 + 0.5 * std::sin(l * 5.3 + 1.3) * std::cos(l * 2.1);
    const Colour zone = Mix(Colour{0.95, 0.91, 0.82}, Colour{0.91, 0.82, 0.66}, hue);
    const Colour belt = Mix(Colour{0.56, 0.38, 0.25}, Colour{0.80, 0.54, 0.33}, hue);
    Colour c = Mix(zone, belt, beltness);
    c = c * (0.9 + 0.2 * (0.5 + 0.5 * Fbm(Mul(p, Vec(5, 5, 18)), 507, 4)));
    // Turbulence is strongest on the belt edges, where the winds shear.
    const double edge = 1 - std::fabs(2 * beltness - 1);
    const double streaks = Fbm(Mul(p, Vec(12, 12, 45)), 503, 4);
    c = c * (0.93 + 0.12 * streaks + 0.12 * edge * eddies);
    c = Mix(c, Colour{0.99, 0.97, 0.93}, 0.45 * edge * Smoothstep(0.15, 0.5, eddies));
    // Dark blue-grey plumes along the equator's edges.
    const double plumes =
        std::exp(-std::pow((std::fabs(l) - 0.11) / 0.04, 2)) * Smoothstep(0.1, 0.4, Fbm(Mul(p, Vec(4, 4, 14)), 505, 4));
    c = Mix(c, Colour{0.36, 0.40, 0.48}, 0.7 * plumes);
    // Greyer, mottled poles.
    const Colour pole = Mix(Colour{0.52, 0.53, 0.56}, Colour{0.66, 0.60, 0.54}, 0.5 + 0.5 * Fbm(p * 5, 508, 4)) *
                        (0.88 + 0.25 * Fbm(p * 16 + Warp(p * 6, 504, 3) * 0.6, 506, 5));
    c = Mix(c, pole, Smoothstep(0.75, 1.25, std::fabs(lat)));
    for (std::size_t i = 0; i < std::size(storms); ++i) {
        const double r = std::sqrt(inStorm[i]);
        const double body = Smoothstep(1.0, 0.5, r) * storms[i].strength;
        const double ring = std::exp(-std::pow((r - 1.05) / 0.16, 2)) * 0.45;
        c = Mix(c, Colour{0.97, 0.93, 0.85}, ring * storms[i].strength);
        c = Mix(c, storms[i].colour * (0.92 + 0.25 * eddies), body);
    }
    return c;
}

// An icy moon: bright ice crossed by long, nearly straight reddish bands
// (dark with a light centre line), finer cracks, and patches of broken,
// darker terrain.
Colour Ice(const Sample& s) {
    const V3 p = s.p;
    const V3 warp = Warp(p * 2.5, 600, 3) * 0.3;
    const double tone = Fbm(p * 3 + warp, 601, 6);
    Colour c = Mix(Colour{0.94, 0.95, 0.97}, Colour{0.88, 0.84, 0.76}, Smoothstep(-0.1, 0.3, tone));
    c = Mix(c, Colour{0.80, 0.88, 0.97}, 0.45 * Smoothstep(0.1, 0.4, Fbm(p * 2 + warp, 602, 5)));

    const double chaos = Smoothstep(0.25, 0.40, Fbm(p * 3.5, 603, 5));
    const Cells blocks = Cellular(p * 70, 604);
    const double blockShade = 0.8 + 0.3 * Unit(blocks.id1, 4) * Smoothstep(0.0, 0.12, blocks.f2 - blocks.f1);
    c = Mix(c, Colour{0.70, 0.57, 0.46} * blockShade, chaos * 0.75);

    const Colour rust{0.58, 0.34, 0.24};
    // Long bands: arcs of great circles with a little wander.
    const double wander = 0.004 * Gradient(p * 25, 605);
    for (std::uint64_t i = 0; i < 70; ++i) {
        const std::uint64_t h = Mix64(0x1CE + i);
        const V3 n = Normalize(Vec(Unit(h, 1) - 0.5, Unit(h, 2) - 0.5, Unit(h, 3) - 0.5));
        const V3 along = Normalize(Cross(n, Normalize(Vec(Unit(h, 4) - 0.5, Unit(h, 5) - 0.5, Unit(h, 6) - 0.5))));
        const double d = std::fabs(Dot(p, n) + wander);
        const double width = s.step * (0.8 + 3.5 * Unit(h, 7) * Unit(h, 7));
        if (d > width * 1.5) continue;
        const double reach = std::cos(0.3 + 1.2 * Unit(h, 8));
        const double inArc = Smoothstep(reach, reach + 0.08, Dot(p, along));
        const double band = (1 - Smoothstep(width * 0.6, width, d)) * inArc;
        const double centre = (1 - Smoothstep(0.0, width * 0.25, d)) * inArc * (width > 2.5 * s.step ? 1 : 0);
        c = Mix(c, rust, band * (0.45 + 0.3 * Unit(h, 9)));
        c = Mix(c, Colour{0.95, 0.93, 0.90}, centre * 0.7);
    }
    // Finer cracks: zero lines of noise.
    for (const auto& [frequency, width, darkness, seed] :
         {std::tuple{5.0, 0.020, 0.30, 610ull}, std::tuple{11.0, 0.016, 0.22, 611ull}}) {
        const double n = std::fabs(Gradient(p * frequency + warp * 0.3, seed));
        c = Mix(c, rust, (1 - Smoothstep(width * 0.4, width, n)) * darkness);
    }
    const CraterLayers cl{620, 10.0, 2, 0.06, 0.05, 0.25, 0.6};
    double fresh = 0;
    const double shade = Relief(
        s, [&](V3 q) { return Craters(q, cl, 1.0, nullptr); }, 1.0);
    Craters(p, cl, 1.0, &fresh);
    return Mix(c * shade, Colour{0.97, 0.98, 1.0}, Clamp01(fresh));
}

// A lava world: black crust broken by glowing fissures, brightest in the
// active regions, with lakes of molten rock carrying floating plates.
Colour Lava(const Sample& s) {
    const V3 p = s.p;
    const V3 warp = Warp(p * 3, 700, 4) * 0.6;
    Colour crust = Mix(Colour{0.07, 0.06, 0.055}, Colour{0.20, 0.16, 0.13}, 0.5 + 0.5 * Fbm(p * 9 + warp, 701, 5));
    crust = crust * (0.85 + 0.3 * (0.5 + 0.5 * Fbm(p * 40, 702, 2)));

    const double activity = Smoothstep(-0.15, 0.35, Fbm(p * 1.8 + warp * 0.5, 709, 5));
    const Cells big = Cellular(p * 7 + warp, 703);
    const Cells small = Cellular(p * 18 + warp * 1.6, 704);
    const double e1 = (big.f2 - big.f1) * (0.7 + 0.6 * (0.5 + 0.5 * Fbm(p * 20, 710, 2)));
    const double e2 = small.f2 - small.f1;
    double heat = (1 - Smoothstep(0.0, 0.06, e1)) * (0.12 + 0.88 * activity * activity);
    heat = std::max(heat, 0.8 * (1 - Smoothstep(0.0, 0.035, e2)) * std::pow(activity, 3));
    heat = std::max(heat, 0.4 * std::exp(-e1 * 10) * activity * activity);  // glow seeping around the fissures
    heat *= 0.8 + 0.2 * (0.5 + 0.5 * Fbm(p * 12, 705, 3));

    const double lake = Smoothstep(0.22, 0.28, Fbm(p * 2.0 + warp * 0.7, 706, 6));
    const Cells plates = Cellular(p * 24 + warp, 707);
    const double plate = Smoothstep(0.06, 0.2, plates.f2 - plates.f1) * Smoothstep(0.25, 0.6, Unit(plates.id1, 4));
    const double lakeHeat = Mix(0.92, 0.25, plate) * (0.88 + 0.12 * Fbm(p * 30, 708, 2));
    heat = Mix(heat, lakeHeat, lake);

    static const Stop glow[] = {{0.0, {0.0, 0.0, 0.0}},
                                {0.25, {0.35, 0.03, 0.0}},
                                {0.55, {0.85, 0.22, 0.02}},
                                {0.80, {1.0, 0.55, 0.08}},
                                {1.0, {1.0, 0.90, 0.50}}};
    return crust * (1 - Smoothstep(0.2, 0.6, heat)) + Ramp(glow, heat);
}

// Each picture with the files it is written to (paths relative to the output
// folder). The two defaults are also in texture/, so that the image dialog
// can bring them back after another was chosen.
struct Texture {
    Colour (*paint)(const Sample&);
    std::vector<const char*> paths;
};
const Texture kTextures[] = {
    {WarmStar, {"def_1.bmp", "texture/yellow_star.bmp"}},
    {EarthLike, {"def_2.bmp", "texture/earth.bmp"}},
    {Moon, {"texture/moon.bmp"}},
    {Desert, {"texture/desert.bmp"}},
    {GasGiant, {"texture/gas_giant.bmp"}},
    {Ice, {"texture/ice.bmp"}},
    {Lava, {"texture/lava.bmp"}},
    {BlueStar, {"texture/blue_star.bmp"}},
};

// Paints the picture, rows shared out over the processor's threads. Returns
// blue, green, red bytes, bottom row first.
std::vector<std::uint8_t> Paint(Colour (*paint)(const Sample&)) {
    std::vector<Colour> picture(std::size_t(kWidth) * kHeight);
    std::atomic<int> nextRow{0};
    auto worker = [&] {
        for (int row; (row = nextRow.fetch_add(1)) < kHeight;) {
            Sample s;
            s.lat = -kPi / 2 + kPi * (row + 0.5) / kHeight;
            s.step = kPi / kHeight;
            for (int x = 0; x < kWidth; ++x) {
                s.lon = 2 * kPi * (x + 0.5) / kWidth;
                s.p = OnSphere(s.lat, s.lon);
                s.east = Vec(-std::sin(s.lon), std::cos(s.lon), 0);
                s.north = Vec(-std::sin(s.lat) * std::cos(s.lon), -std::sin(s.lat) * std::sin(s.lon), std::cos(s.lat));
                picture[std::size_t(row) * kWidth + std::size_t(x)] = paint(s);
            }
        }
    };
    unsigned threads = std::thread::hardware_concurrency();
    threads = threads == 0 ? 1 : std::min(threads, 32u);
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();

    // A sphere's pole is one point, but the rows next to it are spread round
    // a fan of triangles: any change along those rows would show as a little
    // pinwheel. So the last two degrees blend into their row's mean colour.
    const int poleRows = kHeight / 90;
    for (int k = 0; k < poleRows; ++k) {
        const double keep = Smoothstep(0.0, double(poleRows), k + 0.5);
        for (const int row : {k, kHeight - 1 - k}) {
            Colour* line = &picture[std::size_t(row) * kWidth];
            Colour mean{0, 0, 0};
            for (int x = 0; x < kWidth; ++x) mean = mean + line[x] * (1.0 / kWidth);
            for (int x = 0; x < kWidth; ++x) line[x] = Mix(mean, line[x], keep);
        }
    }

    std::vector<std::uint8_t> bgr(picture.size() * 3);
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const Colour c = picture[std::size_t(row) * kWidth + std::size_t(x)];
            // A little noise against banding in smooth gradients.
            const std::uint64_t h = HashCell(x, row, 0, 0xD17);
            const double channel[3] = {c.b, c.g, c.r};
            for (int k = 0; k < 3; ++k) {
                const double v = Clamp01(channel[k]) * 255 + Unit(h, unsigned(k)) - 0.5;
                bgr[(std::size_t(row) * kWidth + std::size_t(x)) * 3 + std::size_t(k)] =
                    std::uint8_t(std::clamp(std::lround(v), 0l, 255l));
            }
        }
    return bgr;
}

void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

bool WriteBitmap(const std::filesystem::path& path, const std::vector<std::uint8_t>& bgr) {
    static_assert(kWidth * 3 % 4 == 0, "rows must need no padding");
    std::vector<std::uint8_t> b(54 + bgr.size(), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put(b, 2, std::uint32_t(b.size()), 4);
    Put(b, 10, 54, 4);  // pixel data straight after the headers
    Put(b, 14, 40, 4);  // info header size
    Put(b, 18, kWidth, 4);
    Put(b, 22, kHeight, 4);  // positive: bottom-up
    Put(b, 26, 1, 2);        // planes
    Put(b, 28, 24, 2);       // bits per pixel
    Put(b, 34, std::uint32_t(bgr.size()), 4);
    Put(b, 38, 2835, 4);  // 72 dots per inch
    Put(b, 42, 2835, 4);
    std::copy(bgr.begin(), bgr.end(), b.begin() + 54);
    // Written beside the target and renamed, so a build stopped halfway never
    // leaves a short file that looks up to date.
    const std::filesystem::path temp = path.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <output-folder> [part-of-a-name]\n", argv[0]);
        return 2;
    }
    const std::string only = argc == 3 ? argv[2] : "";  // paint just the matching files
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out / "texture", ec);
    if (ec) {
        std::fprintf(stderr, "make_textures: cannot create %s: %s\n", (out / "texture").c_str(), ec.message().c_str());
        return 1;
    }
    for (const Texture& t : kTextures) {
        bool wanted = only.empty();
        for (const char* path : t.paths) wanted = wanted || std::string(path).find(only) != std::string::npos;
        if (!wanted) continue;
        const std::vector<std::uint8_t> bgr = Paint(t.paint);
        for (const char* path : t.paths)
            if (!WriteBitmap(out / path, bgr)) {
                std::fprintf(stderr, "make_textures: cannot write %s\n", (out / path).c_str());
                return 1;
            }
    }
    return 0;
}
