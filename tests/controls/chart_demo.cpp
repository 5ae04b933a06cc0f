// Two strip charts on the panel background, in the dark and the light
// theme's colours, fed with a real run: an ellipse of eccentricity 0.3 about
// the Sun in 2000 steps a turn, its relative energy drift and r over one and
// a half turns.
//   chart_demo              shows the panel until it is closed
//   chart_demo OUT.png      (on a display with ImageMagick) screenshots it
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls/strip_chart.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "simulation/orbit.h"
#include "simulation/step.h"
#include "ui/skin.h"

namespace {

// Integrates the same orbit once for each of two charts, which differ only in colours and
// position, so the themes can be compared on equal curves. main builds the panel and fills both
// charts through Feed before it shows the panel. After that it either dispatches messages until
// DemoProc posts the quit message, or pumps for a while and has a shell command cut the panel's
// frame out of the screen.
constexpr int kChartW = 420, kChartH = 180, kMargin = 10;

std::int32_t DemoProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return 0;
}

void Pump(int ms) {
    for (int i = 0; i < ms; ++i) {
        MSG m;
        while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
        Sleep(1);
    }
}

// The run starts at the far end of the ellipse, r = a(1 + e) = 1.3a, where the velocity is square
// to the line between the bodies, so positions are set along X and velocities along Y.
void Feed(HWND chart) {
    const long double m1 = 1.989e30L, m2 = 5.972e24L, a = 1.496e11L, e = 0.3L;
    const long double mu = kGravity * (m1 + m2), r = a * (1 + e);
    const long double v = sqrtl(mu * (2 / r - 1 / a));
    SimLocals s;
    // Distances and speeds are shared out in inverse proportion to the masses, with opposite
    // signs, so the centre of mass rests at the origin.
    s.X1 = -r * m2 / (m1 + m2);
    s.X2 = r * m1 / (m1 + m2);
    s.VY1 = -v * m2 / (m1 + m2);
    s.VY2 = v * m1 / (m1 + m2);
    const ForceCoefficients k = ComputeForceCoefficients(m1, m2);
    s.K1 = k.K1;
    s.K2 = k.K2;
    // One period by Kepler's third law, cut into 2000 steps.
    s.dt = 2 * 3.14159265358979L * sqrtl(a * a * a / mu) / 2000;
    const OrbitFigures start = MeasureOrbit(s, m1, m2);
    for (int step = 0; step <= 3000; ++step) {
        // Measured before the step is taken, so the first sample is the starting state; every
        // tenth of steps 0 to 3000 gives 301 samples.
        if (step % 10 == 0) {
            const OrbitFigures f = MeasureOrbit(s, m1, m2);
            StripChartAdd(chart, double(s.ElapsedTime), double(RelativeEnergyError(f.Sums.Energy, start.Sums.Energy)),
                          double(f.Separation));
        }
        SimulationStep(s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    InitPlatform(argc, argv);
    if (!RegisterBuiltInImages()) std::fprintf(stderr, "chart_demo: no built-in images\n");
    const int width = kChartW + 2 * kMargin, height = 2 * kChartH + 3 * kMargin;
    HWND panel = CreatePanel(nullptr, "STRIPCHART looks", 100, 100, width, height, WS_CAPTION | WS_SYSMENU, 0, false);
    CreateImageControl(panel, 600, "IMG_BACK", 0, 0, width, height, true);
    HFONT font = CreateUiFont("MS Sans Serif", 8);
    for (int theme = 0; theme < 2; ++theme) {
        HWND chart =
            CreateStripChart(panel, 300 + theme, kMargin, kMargin + theme * (kChartH + kMargin), kChartW, kChartH);
        SendMessage(chart, WM_SETFONT, WPARAM(font), 0);
        StripChartSetCaptions(chart, "dE/E0", "r (m)", "t (s)");
        StripChartSetColours(chart, ChartColoursForTheme(theme == 0 ? 0 : -1));
        Feed(chart);
    }
    ShowPanel(panel, DemoProc);

    if (argc < 2) {
        MSG m;
        while (GetMessage(&m)) DispatchMessage(&m);
        return 0;
    }
    // Messages must be handled for a while first, or the screenshot could catch an unpainted
    // panel.
    Pump(500);
    RECT frame;
    GetWindowRect(panel, &frame);
    const std::string command = "import -window root -crop " + std::to_string(frame.right - frame.left) + "x" +
                                std::to_string(frame.bottom - frame.top) + "+" + std::to_string(frame.left) + "+" +
                                std::to_string(frame.top) + " +repage " + argv[1];
    std::printf("%s\n", command.c_str());
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
