#include "tools/examples/example_projects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "project/numbers.h"
#include "simulation/step.h"

namespace {

struct Vec {
    long double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(long double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
long double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
long double Norm(Vec a) { return sqrtl(Dot(a, a)); }

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kAU = 1.495979e11L;  // m, to the 7 digits a file keeps
constexpr long double kDay = 86400;
constexpr long double kYear = 365.25L * kDay;

// What the file keeps of a value: the writer's own rounding (render with the
// record's mask, read back). Zero comes back without a sign.
long double Keep(long double v, std::string_view mask) {
    const long double kept = ReadNumber(RenderMasked(v, mask));
    return kept == 0 ? 0 : kept;
}
long double Keep7(long double v) { return Keep(v, "0.000000e-##"); }
long double Keep4(long double v) { return Keep(v, "0.000e-##"); }
long double Keep2(long double v) { return Keep(v, "0.0E-##"); }
Vec Keep7(Vec v) { return {Keep7(v.x), Keep7(v.y), Keep7(v.z)}; }

// Every orbit lies in one plane, tilted 30 degrees out of the x-y plane about
// the y axis, so that the camera's starting place (level, on the +x axis)
// sees it open and not edge-on. Y is across the picture; the plane's second
// direction runs away from the camera and up, and the motion is
// anticlockwise seen from the camera and from above.
constexpr long double kTilt = 30 * kPi / 180;
const Vec kAcross = {0, 1, 0};
const Vec kAwayAndUp = {-cosl(kTilt), 0, sinl(kTilt)};
const Vec kNormal = Cross(kAcross, kAwayAndUp);

// Directions within the plane: periapsis (P) and the motion there (Q), the
// periapsis turned by `turn` radians from +y.
struct Apsides {
    Vec P, Q;
};
Apsides TurnedBy(long double turn) {
    return {cosl(turn) * kAcross + sinl(turn) * kAwayAndUp, cosl(turn) * kAwayAndUp - sinl(turn) * kAcross};
}

// One example being built: its bodies kept as the file keeps them, with the
// barycentre at the origin and at rest.
class Pair {
public:
    Pair(long double m1, long double ro1, long double m2, long double ro2) {
        b1().M = Keep4(m1);
        b1().RO = Keep4(ro1);
        b2().M = Keep4(m2);
        b2().RO = Keep4(ro2);
        mu_ = kGravity * (b1().M + b2().M);
    }

    long double Mu() const { return mu_; }
    long double M1() const { return v_.Body[1].M; }
    long double M2() const { return v_.Body[2].M; }

    // Body 2 at `rel` from body 1, the barycentre at `centre` (a point the
    // file keeps exactly). Returns the separation as kept, which the velocity
    // must be computed from.
    Vec Place(Vec rel, Vec centre = {}) {
        const long double total = M1() + M2();
        const Vec p2 = Keep7(centre + (M1() / total) * rel);
        const Vec p1 = Keep7(centre + (-M2() / total) * rel);
        b1().X = p1.x, b1().Y = p1.y, b1().Z = p1.z;
        b2().X = p2.x, b2().Y = p2.y, b2().Z = p2.z;
        return p2 - p1;
    }

    // Body 2 moving at `rel` relative to body 1; body 1 takes the opposite of
    // body 2's momentum as kept, so that the barycentre stays at rest.
    void Launch(Vec rel) {
        const long double total = M1() + M2();
        const Vec v2 = Keep7((M1() / total) * rel);
        const Vec v1 = Keep7((-M2() / M1()) * v2);
        b1().VX = v1.x, b1().VY = v1.y, b1().VZ = v1.z;
        b2().VX = v2.x, b2().VY = v2.y, b2().VZ = v2.z;
    }

    ProjectValues& Values() { return v_; }

private:
    ProjectBody& b1() { return v_.Body[1]; }
    ProjectBody& b2() { return v_.Body[2]; }

    ProjectValues v_;
    long double mu_ = 0;
};

// The camera the examples are framed for: the program's 15-degree vertical
// field of view on a 1024 x 500 picture, the eye at distance D on the +x
// axis, level, looking at the origin with z up. Across the picture is +y.
// Returns how far out a point lands (1 = the picture's edge); large when it
// lies behind the eye.
double FrameReach(double D, Vec p) {
    const long double depth = D - p.x;
    if (depth <= 0) return 1e9;
    const long double halfUp = tanl(7.5L * kPi / 180);
    const long double halfAcross = halfUp * 1024 / 500;
    return double(fmaxl(fabsl(p.y / depth / halfAcross), fabsl(p.z / depth / halfUp)));
}

// The viewer distance, to the two digits the file keeps (rounded up), at
// which the farthest of the points lands at `fill` of the way to the edge.
double FrameDistance(const std::vector<Vec>& points, double fill) {
    auto reach = [&](double D) {
        double r = 0;
        for (const Vec& p : points) r = std::fmax(r, FrameReach(D, p));
        return r;
    };
    double lo = 1, hi = 1;
    while (reach(hi) > fill) hi *= 2;
    while (reach(lo) < fill && lo > 1e-3) lo /= 2;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (reach(mid) > fill ? lo : hi) = mid;
    }
    const long double unit = powl(10, floorl(log10l(hi)) - 1);
    return double(Keep2(ceill(hi / unit) * unit));
}

// The two bodies' paths over one whole orbit of the relative motion, for
// framing; the barycentre stays at `centre`.
std::vector<Vec> OrbitPaths(Pair& pair, Apsides dir, long double a, long double e, Vec centre) {
    std::vector<Vec> points;
    const long double total = pair.M1() + pair.M2();
    const long double b = a * sqrtl(1 - e * e);
    for (int i = 0; i < 720; ++i) {
        const long double E = 2 * kPi * i / 720;
        const Vec rel = (a * (cosl(E) - e)) * dir.P + (b * sinl(E)) * dir.Q;
        points.push_back(centre + (pair.M1() / total) * rel);
        points.push_back(centre + (-pair.M2() / total) * rel);
    }
    return points;
}

// Body 2 at an apsis of the orbit of semi-major axis a and eccentricity e
// (circular: e = 0), at its periapsis (P) or apoapsis (-P), with the speed of
// vis-viva for the separation as kept. The barycentre stays at `centre`.
void StartAtApsis(Pair& pair, Apsides dir, long double a, long double e, bool atPeriapsis, Vec centre) {
    const long double r = atPeriapsis ? a * (1 - e) : a * (1 + e);
    const Vec sep = pair.Place((atPeriapsis ? r : -r) * dir.P, centre);
    const long double kept = Norm(sep);
    const long double speed = sqrtl(pair.Mu() * (2 / kept - 1 / a));
    const Vec along = Cross(kNormal, sep);
    pair.Launch((speed / Norm(along)) * along);
}

// The orbit the kept values describe: it sets the time step and the README's
// figures.
struct Elements {
    long double mu, energy, a, e, period;
};
Elements ElementsOf(const ProjectValues& v) {
    const ProjectBody& b1 = v.Body[1];
    const ProjectBody& b2 = v.Body[2];
    const Vec r = {b2.X - b1.X, b2.Y - b1.Y, b2.Z - b1.Z};
    const Vec w = {b2.VX - b1.VX, b2.VY - b1.VY, b2.VZ - b1.VZ};
    Elements el;
    el.mu = kGravity * (b1.M + b2.M);
    el.energy = Dot(w, w) / 2 - el.mu / Norm(r);
    el.a = -el.mu / (2 * el.energy);
    const Vec ev = (1 / el.mu) * Cross(w, Cross(r, w)) - (1 / Norm(r)) * r;
    el.e = Norm(ev);
    el.period = el.a > 0 ? 2 * kPi * sqrtl(el.a * el.a * el.a / el.mu) : 0;
    return el;
}

// Time from the start to the periapsis on a hyperbola, by Kepler's equation.
long double TimeToPeriapsis(const ProjectValues& v, const Elements& el) {
    const ProjectBody& b1 = v.Body[1];
    const ProjectBody& b2 = v.Body[2];
    const long double r = Norm({b2.X - b1.X, b2.Y - b1.Y, b2.Z - b1.Z});
    const long double a = -el.a;
    const long double F = acoshl((1 + r / a) / el.e);
    return sqrtl(a * a * a / el.mu) * (el.e * sinhl(F) - F);
}

// How long the whole motion takes in simulated time: one period, or the
// fly-by's passage from its start until it is as far out again.
long double MotionTime(const ProjectValues& v, bool bound) {
    const Elements el = ElementsOf(v);
    return bound ? el.period : 2 * TimeToPeriapsis(v, el);
}

// The time step follows from the start values as the file keeps them: the
// program steps as fast as it can, so the step decides how long an orbit
// lasts on screen (see kExampleStepsPerOrbit).
ExampleProject Finish(std::string file, std::string summary, Pair& pair, const std::vector<Vec>& framed,
                      bool bound = true) {
    ExampleProject ex;
    ex.FileName = std::move(file);
    ex.Summary = std::move(summary);
    ex.Bound = bound;
    ex.Values = pair.Values();
    ex.Values.dt = Keep4(MotionTime(ex.Values, bound) / kExampleStepsPerOrbit);
    ex.Values.ViewerDistance = FrameDistance(framed, 0.85);
    return ex;
}

ExampleProject Circular(std::string file, std::string summary, long double m1, long double ro1, long double m2,
                        long double ro2, long double separation) {
    Pair pair(m1, ro1, m2, ro2);
    const Apsides dir = TurnedBy(0);
    StartAtApsis(pair, dir, separation, 0, true, {});
    return Finish(std::move(file), std::move(summary), pair, OrbitPaths(pair, dir, separation, 0, {}));
}

// With `centred`, the ellipse's centre is at the origin and the barycentre,
// a focus, lies a * e from it (as the file keeps it): a long ellipse then
// fills the picture instead of one side of it.
ExampleProject Elliptic(std::string file, std::string summary, long double m1, long double ro1, long double m2,
                        long double ro2, long double a, long double e, bool atPeriapsis, bool centred) {
    Pair pair(m1, ro1, m2, ro2);
    const Apsides dir = TurnedBy(0);
    const Vec centre = centred ? Keep7((a * e) * dir.P) : Vec{};
    StartAtApsis(pair, dir, a, e, atPeriapsis, centre);
    return Finish(std::move(file), std::move(summary), pair, OrbitPaths(pair, dir, a, e, centre));
}

// Body 2 coming in from far away at `excess` m/s, passing body 1 at
// `periapsis` metres; it starts at `start` metres on its way in and is framed
// from there until it is as far out again. The periapsis points away from the
// camera and up, so the path crosses the picture.
ExampleProject Flyby(std::string file, std::string summary, long double m1, long double ro1, long double m2,
                     long double ro2, long double excess, long double periapsis, long double start) {
    Pair pair(m1, ro1, m2, ro2);
    const Apsides dir = TurnedBy(kPi / 2);
    const long double a = pair.Mu() / (excess * excess);  // semi-major axis, as a length
    const long double e = 1 + periapsis / a;
    const long double p = a * (e * e - 1);                // semi-latus rectum
    const long double nu0 = -acosl((p / start - 1) / e);  // on the way in
    const Vec sep = pair.Place(start * (cosl(nu0) * dir.P + sinl(nu0) * dir.Q));
    // The true anomaly of the separation as kept, same branch.
    const long double nu = -acosl((p / Norm(sep) - 1) / e);
    pair.Launch(sqrtl(pair.Mu() / p) * ((-sinl(nu)) * dir.P + (e + cosl(nu)) * dir.Q));

    std::vector<Vec> framed;
    const long double total = pair.M1() + pair.M2();
    for (int i = 0; i <= 720; ++i) {
        const long double anomaly = nu0 - 2 * nu0 * i / 720;
        const Vec rel = (p / (1 + e * cosl(anomaly))) * (cosl(anomaly) * dir.P + sinl(anomaly) * dir.Q);
        framed.push_back((pair.M1() / total) * rel);
        framed.push_back((-pair.M2() / total) * rel);
    }
    return Finish(std::move(file), std::move(summary), pair, framed, false);
}

std::string Figure(const char* format, long double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, double(value));
    return text;
}

std::string Duration(long double seconds) {
    if (seconds >= 2 * kYear) return Figure("%.3g years", seconds / kYear);
    if (seconds >= 2 * kDay) return Figure("%.4g days", seconds / kDay);
    if (seconds >= 7200) return Figure("%.4g hours", seconds / 3600);
    return Figure("%.4g s", seconds);
}

// A number of steps and the wall-clock time they take at the typical speed.
std::string Steps(long double steps) {
    return Figure("%.1f~million~steps", steps / 1e6) + " (about " + Figure("%.0f~s", steps / kTypicalStepsPerSecond) +
           ")";
}

// Reflows text to lines of at most `width` characters after `indent`. A "~"
// is a blank that never breaks the line ("30~km/s").
std::string Wrap(const std::string& text, const std::string& indent, std::size_t width) {
    std::string out, line;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        std::string word = text.substr(i, j - i);
        std::replace(word.begin(), word.end(), '~', ' ');
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        i = j + 1;
    }
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

}  // namespace

std::vector<ExampleProject> MakeExampleProjects() {
    // Masses (kg) and mean densities (kg/m^3).
    constexpr long double kSun = 1.989e30L, kSunDensity = 1408;
    constexpr long double kEarth = 5.972e24L, kEarthDensity = 5514;
    constexpr long double kMoon = 7.342e22L, kMoonDensity = 3344;

    std::vector<ExampleProject> all;
    all.push_back(
        Circular("Sun-Earth.txt",
                 "The Earth on a circular orbit around the Sun, one astronomical unit apart. The Sun takes the "
                 "opposite of the Earth's momentum, so the barycentre stays at the origin: the Sun circles it too, "
                 "450~km out, well inside its own sphere.",
                 kSun, kSunDensity, kEarth, kEarthDensity, kAU));
    all.push_back(
        Elliptic("Earth-Moon.txt",
                 "The Moon around the Earth on its real ellipse (semi-major axis 384~400~km, eccentricity 0.0549), "
                 "starting at perigee. The barycentre stays at rest at the origin, about 4~700~km from the "
                 "Earth's centre, so the Earth wobbles around it once a month.",
                 kEarth, kEarthDensity, kMoon, kMoonDensity, 3.844e8L, 0.0549L, true, false));
    all.push_back(
        Circular("Binary-Star.txt",
                 "Two stars of one solar mass each on a circular orbit 10~million~km apart, each circling the "
                 "barycentre at the origin at half that distance.",
                 kSun, kSunDensity, kSun, kSunDensity, 1e10L));
    all.push_back(
        Elliptic("Comet.txt",
                 "A comet of 2.2e14~kg around the Sun on an ellipse of eccentricity 0.9 (perihelion 0.6~au, "
                 "aphelion 11.4~au), starting at aphelion: it falls slowly, whips round the Sun and climbs back. "
                 "The ellipse is centred on the origin, so the Sun, at rest, sits 5.4~au to the right of it as the "
                 "starting camera sees it.",
                 kSun, kSunDensity, 2.2e14L, 600, 0.6L * kAU / (1 - 0.9L), 0.9L, false, true));
    all.push_back(Flyby("Flyby.txt",
                        "An interstellar visitor of 4e10~kg on a hyperbolic path past the Sun: 30~km/s when far away, "
                        "closest approach 0.25~au. It starts 2~au out on its way in and leaves for good.",
                        kSun, kSunDensity, 4e10L, 2000, 3e4L, 0.25L * kAU, 2 * kAU));
    all.push_back(Circular("Satellite.txt",
                           "A satellite of mass 0 on a circular orbit 26~560~km from the Earth's centre (a navigation "
                           "satellite's 12-hour orbit). A body of mass 0 is a test particle: the Earth pulls it and it "
                           "does not pull back, so the Earth stays at rest at the origin.",
                           kEarth, kEarthDensity, 0, 2700, 2.656e7L));
    return all;
}

std::string MakeExampleReadme(const std::vector<ExampleProject>& examples) {
    std::string out =
        "Example projects\n"
        "================\n"
        "\n"
        "Open one with \"Load\" in the DATA panel and press START. Every value is in\n"
        "SI units. Each orbit lies in a plane tilted 30 degrees from the x-y plane\n"
        "about the y axis, so the camera's starting place (level, on the +x axis)\n"
        "sees it open; the viewer distance frames it in a 1024 x 500 view. The\n"
        "barycentre of each pair is at rest, at the origin unless told otherwise.\n"
        "The start velocities follow from the stated orbit with the masses and\n"
        "positions as the file keeps them.\n"
        "\n"
        "The program steps as fast as the processor allows, so the time step sets\n"
        "the pace. Each file's step makes one orbit (the fly-by: its passage) some\n"
        "165 million steps, about 15 seconds on a typical machine of 11 million\n"
        "steps a second; a faster processor runs it faster. The trail then marks\n"
        "some 15 points an orbit at 1 frame a second and a smooth curve at 20. A\n"
        "larger time step in the DATA panel runs faster and less accurately.\n"
        "\n"
        "The examples tests carry each one through 100 orbits (the fly-by: its\n"
        "passage) at a test step far coarser than the file's (for most of them\n"
        "thousands of times) and check that it stays on its orbit: the\n"
        "integrator's energy error shrinks with the step, so the file's own step\n"
        "keeps it at least as well. At the file's step they check the first\n"
        "million steps against the exact orbit.\n";
    for (const ExampleProject& ex : examples) {
        const Elements el = ElementsOf(ex.Values);
        out += "\n" + ex.FileName + "\n";
        out += Wrap(ex.Summary, "  ", 74);
        std::string figures = "Time step " + Figure("%.4g", ex.Values.dt) + " s; ";
        if (ex.Bound) {
            figures += "period " + Duration(el.period) + ", " + Steps(el.period / ex.Values.dt) + " an orbit; ";
        } else {
            const long double passage = 2 * TimeToPeriapsis(ex.Values, el);
            figures += "in and out again in " + Duration(passage) + ", " + Steps(passage / ex.Values.dt) + "; ";
        }
        figures += "viewer distance " + Figure("%.1e", ex.Values.ViewerDistance) + " m.";
        out += Wrap(figures, "  ", 74);
    }
    return out;
}
