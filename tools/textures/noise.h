// Noise for the texture generator. Everything is a function of a point in 3D
// and a seed, with no state and no library random numbers, so the same
// program gives the same bytes on every run. The textures sample these
// functions on the unit sphere, which makes them seamless in longitude and
// free of the pinching that 2D noise shows at the poles.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tex {

struct V3 {
    double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 Mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Normalize(V3 a) {
    const double l = Length(a);
    return l > 0 ? a * (1.0 / l) : V3{0, 0, 1};
}

inline double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
inline double Smoothstep(double e0, double e1, double v) {
    const double t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// splitmix64's finaliser: a strong 64-bit mix.
inline std::uint64_t Mix64(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return h;
}
inline std::uint64_t HashCell(std::int64_t x, std::int64_t y, std::int64_t z, std::uint64_t seed) {
    std::uint64_t h = Mix64(seed * 0x9E3779B97F4A7C15ull + std::uint64_t(x));
    h = Mix64(h + std::uint64_t(y));
    return Mix64(h + std::uint64_t(z));
}
// A number in [0, 1) from bits k of a hash (each k gives an independent value).
inline double Unit(std::uint64_t h, unsigned k) { return double(Mix64(h + k) >> 11) * 0x1.0p-53; }

// Gradient noise (Perlin's construction on a hashed lattice), about [-1, 1].
inline double Gradient(V3 p, std::uint64_t seed) {
    const double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const std::int64_t ix = std::int64_t(fx), iy = std::int64_t(fy), iz = std::int64_t(fz);
    const double dx = p.x - fx, dy = p.y - fy, dz = p.z - fz;
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    auto corner = [&](int cx, int cy, int cz) {
        const std::uint64_t h = HashCell(ix + cx, iy + cy, iz + cz, seed);
        const double x = dx - cx, y = dy - cy, z = dz - cz;
        switch (h & 15) {  // the twelve edge directions of a cube, four doubled
        case 0:
        case 12: return x + y;
        case 1:
        case 13: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x + z;
        case 5: return -x + z;
        case 6: return x - z;
        case 7: return -x - z;
        case 8: return y + z;
        case 9:
        case 14: return -y + z;
        case 10: return y - z;
        default: return -y - z;
        }
    };
    const double u = fade(dx), v = fade(dy), w = fade(dz);
    const double x00 = Mix(corner(0, 0, 0), corner(1, 0, 0), u);
    const double x10 = Mix(corner(0, 1, 0), corner(1, 1, 0), u);
    const double x01 = Mix(corner(0, 0, 1), corner(1, 0, 1), u);
    const double x11 = Mix(corner(0, 1, 1), corner(1, 1, 1), u);
    return Mix(Mix(x00, x10, v), Mix(x01, x11, v), w);
}

// Fractal sum of octaves, normalised to about [-1, 1]. Each octave is turned
// a little so that lattice directions do not line up from octave to octave.
inline double Fbm(V3 p, std::uint64_t seed, int octaves, double lacunarity = 2.0, double gain = 0.5) {
    double sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * Gradient(p, seed + std::uint64_t(i) * 1013);
        norm += amp;
        amp *= gain;
        p = V3{p.y * 0.8 + p.z * 0.6, p.z * 0.8 - p.y * 0.6, p.x} * lacunarity + V3{5.2, 1.3, 7.7};
    }
    return sum / norm;
}

// Ridged fractal: sharp crests along the zero lines of the noise, [0, 1].
inline double Ridged(V3 p, std::uint64_t seed, int octaves, double lacunarity = 2.0, double gain = 0.5) {
    double sum = 0, amp = 1, norm = 0, weight = 1;
    for (int i = 0; i < octaves; ++i) {
        double r = 1 - std::fabs(Gradient(p, seed + std::uint64_t(i) * 7919) * 1.4);
        r = std::max(r, 0.0);
        r *= r * weight;
        weight = Clamp01(r * 1.5);
        sum += amp * r;
        norm += amp;
        amp *= gain;
        p = V3{p.z, p.x * 0.8 + p.y * 0.6, p.y * 0.8 - p.x * 0.6} * lacunarity + V3{3.1, 9.4, 2.6};
    }
    return sum / norm;
}

// Cellular noise: one jittered feature point per unit cell.
struct Cells {
    double f1 = 1e9, f2 = 1e9;  // distances to the nearest and second nearest point
    std::uint64_t id1 = 0;      // hash of the nearest point's cell
    V3 nearest{0, 0, 0};
};
inline V3 FeaturePoint(std::int64_t x, std::int64_t y, std::int64_t z, std::uint64_t h, double jitter) {
    return {double(x) + 0.5 + jitter * (Unit(h, 1) - 0.5), double(y) + 0.5 + jitter * (Unit(h, 2) - 0.5),
            double(z) + 0.5 + jitter * (Unit(h, 3) - 0.5)};
}
inline Cells Cellular(V3 p, std::uint64_t seed, double jitter = 0.9) {
    const std::int64_t ix = std::int64_t(std::floor(p.x)), iy = std::int64_t(std::floor(p.y)),
                       iz = std::int64_t(std::floor(p.z));
    Cells c;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::uint64_t h = HashCell(ix + dx, iy + dy, iz + dz, seed);
                const V3 f = FeaturePoint(ix + dx, iy + dy, iz + dz, h, jitter);
                const double d = Length(f - p);
                if (d < c.f1) {
                    c.f2 = c.f1;
                    c.f1 = d;
                    c.id1 = h;
                    c.nearest = f;
                } else if (d < c.f2) {
                    c.f2 = d;
                }
            }
    return c;
}

// Rotates p about the unit axis by angle (Rodrigues).
inline V3 Rotate(V3 p, V3 axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return p * c + Cross(axis, p) * s + axis * (Dot(axis, p) * (1 - c));
}

// Unit vector for a latitude and longitude in radians (z is the pole axis).
inline V3 OnSphere(double lat, double lon) {
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

}  // namespace tex
