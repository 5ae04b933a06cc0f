// Start-up on the virtual display: where every window lands, what the bar
// holds, the first initialisation's texture reports, and the early ends.
#include <gtest/gtest.h>

#include <string>

#include "controls/skinned_button.h"
#include "controls/testing.h"
#include "panels/panel_state.h"
#include "panels/panels.h"
#include "platform/testing.h"
#include "shell/control_bar.h"
#include "shell/render_window.h"
#include "shell/startup.h"
#include "simulation/simulation.h"
#include "simulation/state.h"
#include "tests/shell/support.h"
#include "ui/message_loop.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

using st::ProgramTest;

// Starts the whole program on the virtual display and compares what it built with positions,
// sizes, texts and start values written out in the tests. Windows are measured in screen
// coordinates, and the origin of the host's or the bar's client area is used to turn those into
// the relative places the tables give. Most tests go through the fixture's Start(). The two about
// early ends call StartUp themselves, after arranging for a step to fail, and look at the message
// boxes the fixture recorded.
POINT ClientOrigin(HWND hwnd) {
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    return p;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

TEST_F(ProgramTest, HostAndBarSitWhereTheWorkAreaPutsThem) {
    ASSERT_TRUE(Start());
    // The virtual display has no task bar: the work area is the screen.
    ASSERT_EQ(Ui.Layout.WorkAreaWidth, 1920);
    // The positions below are worked out for this screen, so another size stops the test here.
    ASSERT_EQ(Ui.Layout.WorkAreaHeight, 1080);

    RECT host;
    ASSERT_TRUE(GetWindowRect(Ui.Windows.hRenderHost, &host));
    // 1920 / 2 - 512 = 448, which centres the 1024 wide client size on the work area.
    EXPECT_EQ(host.left, 448);
    EXPECT_EQ(host.top, 100);
    RECT client;
    GetClientRect(Ui.Windows.hRenderHost, &client);
    EXPECT_EQ(Width(client), 1024);
    EXPECT_EQ(Height(client), 500);
    // RenderWidth and RenderHeight are the outer size.
    EXPECT_EQ(Ui.Layout.RenderWidth, Width(host));
    EXPECT_EQ(Ui.Layout.RenderHeight, Height(host));
    // The frame makes the outer width larger than the client's 1024. The check would fail if the
    // client size had been stored.
    EXPECT_GT(Ui.Layout.RenderWidth, 1024);

    const POINT origin = ClientOrigin(Ui.Windows.hRenderHost);
    RECT bar;
    ASSERT_TRUE(GetWindowRect(Ui.Windows.hMainBar, &bar));
    // The bar's top lies 100 above the host's client area, not above its outer frame.
    EXPECT_EQ(bar.top, origin.y - 100);
    // Centred on the host's outer width but counted from the client area's left edge; 320 is half
    // the bar's width.
    EXPECT_EQ(bar.left, origin.x + RoundHalfEven(Width(host) / 2.0 - 320));
    GetClientRect(Ui.Windows.hMainBar, &client);
    EXPECT_EQ(Width(client), 640);
    EXPECT_EQ(Height(client), 64);

    EXPECT_EQ(GetWindowText(Ui.Windows.hRenderHost), "ZORVANT");
    EXPECT_EQ(GetWindowText(Ui.Windows.hMainBar), "ZORVANT MAIN dialog");
    // The host is a top-level window without an owner. For the bar, GetParent gives the owner, as
    // it does for any owned popup window.
    EXPECT_EQ(GetParent(Ui.Windows.hRenderHost), nullptr);
    EXPECT_EQ(GetParent(Ui.Windows.hMainBar), Ui.Windows.hRenderHost);
}

TEST_F(ProgramTest, PanelsAreOwnedPlacedAndOnlyDataIsShown) {
    ASSERT_TRUE(Start());
    const POINT origin = ClientOrigin(Ui.Windows.hRenderHost);
    struct Expect {
        HWND hwnd;
        const char* caption;
        int x, y, width, height;
        bool shown;
        int record;
    };
    // Built after Start(), because the handles and the shown records are copied into the table at
    // this point.
    const Expect cases[] = {
        {Ui.Windows.hDataDlg, "DATA dialog", -4, 510, 1024, 100, true, Ui.Bar.DataDlgShown},
        {Ui.Windows.hImpulseDlg, "IMPULSE dialog", 266, 250, 480, 65, false, Ui.Bar.ImpulseDlgShown},
        {Ui.Windows.hTimeDlg, "TIME dialog", 346, 0, 320, 65, false, Ui.Bar.TimeDlgShown},
        {Ui.Windows.hViewDlg, "VIEW dialog", 186, 400, 640, 65, false, Ui.Bar.ViewDlgShown},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.caption);
        ASSERT_TRUE(IsWindow(c.hwnd));
        EXPECT_EQ(GetWindowText(c.hwnd), c.caption);
        EXPECT_EQ(GetParent(c.hwnd), Ui.Windows.hRenderHost);
        RECT client;
        GetClientRect(c.hwnd, &client);
        EXPECT_EQ(Width(client), c.width);
        EXPECT_EQ(Height(client), c.height);
        EXPECT_EQ(IsWindowVisible(c.hwnd), c.shown);
        // The record must agree with what is on the screen, since the frame tick goes by the
        // record to choose which panels to refresh.
        EXPECT_EQ(c.record, c.shown ? SW_SHOW : SW_HIDE);
        // Each has its background picture over the client area.
        HWND back = GetDlgItem(c.hwnd, kBackgroundId);
        ASSERT_TRUE(IsWindow(back));
        RECT br;
        GetWindowRect(back, &br);
        EXPECT_EQ(Width(br), c.width);
        EXPECT_EQ(Height(br), c.height);
        // The picture's position is compared only for the panel on the screen; for the hidden ones
        // its size is enough.
        if (c.shown) {
            const POINT pc = ClientOrigin(c.hwnd);
            EXPECT_EQ(br.left, pc.x);
            EXPECT_EQ(br.top, pc.y);
        }
    }
    // The shown one is placed relative to the host's client area.
    RECT data;
    GetWindowRect(Ui.Windows.hDataDlg, &data);
    // The data panel begins 4 to the left of the host's client area, so a negative offset must be
    // kept.
    EXPECT_EQ(data.left, origin.x - 4);
    EXPECT_EQ(data.top, origin.y + 510);
}

TEST_F(ProgramTest, HiddenPanelsOpenWhereTheirPlaceInTheHostSays) {
    ASSERT_TRUE(Start());
    const POINT origin = ClientOrigin(Ui.Windows.hRenderHost);
    struct Expect {
        HWND hwnd;
        int x, y;
    };
    // These are the same places as in the table of the test above, checked now that the panels are
    // really on the screen.
    for (const Expect& c : {Expect{Ui.Windows.hImpulseDlg, 266, 250}, Expect{Ui.Windows.hTimeDlg, 346, 0},
                            Expect{Ui.Windows.hViewDlg, 186, 400}}) {
        ShowWindow(c.hwnd, SW_SHOW);
        // The window manager takes part in placing a window that has just been shown, so the
        // position is read only after it has settled.
        ASSERT_TRUE(st::WaitSettled(c.hwnd));
        RECT r;
        GetWindowRect(c.hwnd, &r);
        EXPECT_EQ(r.left, origin.x + c.x) << GetWindowText(c.hwnd);
        EXPECT_EQ(r.top, origin.y + c.y) << GetWindowText(c.hwnd);
    }
}

TEST_F(ProgramTest, RenderWindowFillsTheHostWithItsContextCurrent) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(IsWindow(Ui.Windows.hGLWnd));
    EXPECT_EQ(GetWindowText(Ui.Windows.hGLWnd), "OpenGl");
    EXPECT_EQ(GetParent(Ui.Windows.hGLWnd), Ui.Windows.hRenderHost);
    EXPECT_TRUE(IsWindowVisible(Ui.Windows.hGLWnd));
    EXPECT_TRUE(IsWindowClassRegistered(kRenderWindowClass));
    RECT r;
    GetWindowRect(Ui.Windows.hGLWnd, &r);
    const POINT origin = ClientOrigin(Ui.Windows.hRenderHost);
    // The view starts at the client area's corner but has the host's outer size, so it reaches
    // past the client area by the room the frame takes.
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    EXPECT_EQ(Width(r), Ui.Layout.RenderWidth);
    EXPECT_EQ(Height(r), Ui.Layout.RenderHeight);
    // Both the device context and the rendering context must exist once start-up has returned.
    EXPECT_NE(View.GL.hDC, nullptr);
    EXPECT_NE(View.GL.hRC, nullptr);
    // The first InitGL ran with the outer size.
    EXPECT_DOUBLE_EQ(View.GL.Aspect, double(Ui.Layout.RenderWidth) / Ui.Layout.RenderHeight);
}

TEST_F(ProgramTest, StartValuesAreGiven) {
    // Values a previous run could have left behind.
    Ui.Choices.FpsIndex = 4;
    // These values all differ from the ones expected below, so a start that leaves a field alone
    // is noticed. The state is global and outlives a single start within the process.
    View.Settings.TrailPoints = 7;
    View.Settings.SphereScale = 3;
    View.Settings.Theme = -1;
    View.Camera.LookTo = 2;
    Panels.Time.TimeUnit = 3;
    Panels.Time.TimeScale = 9;
    // And some that start empty or 0.
    View.Camera.ViewerDistance = 5;
    View.Camera.CamElevation = 40;
    View.Settings.HideAxes = -1;
    Panels.Project.ProjectFileName = "/tmp/earlier.TXT";
    Panels.Impulse.ImpulseMass = 8;
    Ui.Layout.FullScreen = -1;
    ASSERT_TRUE(Start());
    EXPECT_EQ(View.Camera.ViewerDistance, 0);
    EXPECT_EQ(View.Camera.CamElevation, 0);
    EXPECT_EQ(View.Settings.HideAxes, 0);
    EXPECT_EQ(Panels.Project.ProjectFileName, "");
    EXPECT_EQ(Panels.Impulse.ImpulseMass, 0);
    EXPECT_EQ(Ui.Layout.FullScreen, 0);
    // 365 days of 86400 seconds, with no leap day.
    EXPECT_EQ(TimePanelState::SecondsPerYear, 31536000.0);
    EXPECT_EQ(Ui.Choices.FpsIndex, 1);
    EXPECT_EQ(View.Settings.TrailPoints, 100);
    EXPECT_EQ(View.Settings.SphereScale, 1.0);
    EXPECT_EQ(View.Settings.Theme, 0);
    EXPECT_EQ(View.Camera.LookTo, 0);
    EXPECT_EQ(Panels.Time.TimeUnit, 1);
    EXPECT_EQ(Panels.Time.TimeScale, 1.0);
    // The stop flag is already raised and the thread handle is 0: start-up does not set a run
    // going.
    EXPECT_TRUE(Sim.StopFlag.StopRequested());
    EXPECT_EQ(Sim.BodyCount, 2);
    EXPECT_EQ(Sim.Pi, 3.141592653589793);
    // The bodies are counted from 1, so two bodies need three elements.
    ASSERT_EQ(SimulationAccess()->X.size(), 3u);
    EXPECT_EQ(Sim.hSimThread.load(), 0u);
    ASSERT_NE(Panels.Time.hTimeFont, nullptr);
    // The expected height is worked out from the display's own resolution; at 96 dpi it is 18.
    EXPECT_EQ(GetFontPixelHeight(Panels.Time.hTimeFont), UiFontHeight(GetScreenDpiY(), 14));
}

TEST_F(ProgramTest, BarControlsAreBuiltAsTheTableSays) {
    ASSERT_TRUE(Start());
    // The bar as it is laid out, written out here rather than read from the
    // builder's table, so that a wrong number there shows.
    enum Kind { Background, Label, Text, Icon, SmallIcon };
    // The two face colours that several buttons share; the first four icon buttons have tints of
    // their own.
    const COLORREF black = RGB(0, 0, 0), grey = RGB(200, 200, 200);
    const struct {
        int id;
        const char* text;
        int x, y, w, h;
        Kind kind;
        COLORREF face;  // icon buttons
    } controls[] = {
        {600, "", 0, 0, 640, 65, Background, 0},
        {105, "PROCESS", 6, 10, 32, 32, Icon, RGB(200, 220, 200)},
        {110, "STOP", 40, 10, 32, 32, Icon, RGB(220, 200, 200)},
        {115, "Load", 90, 10, 32, 32, Icon, RGB(220, 220, 200)},
        {120, "IMPULSE", 124, 10, 32, 32, Icon, RGB(220, 220, 200)},
        {125, "0", 158, 10, 32, 32, Icon, black},
        {130, "0", 192, 10, 32, 32, Icon, black},
        {150, "THEME", 506, 10, 31, 31, Icon, grey},
        {155, "EXIT", 540, 10, 31, 31, Icon, grey},
        {199, "EXIT", 600, 10, 31, 31, Icon, grey},
        {210, "LOOK TO (0,0,0)", 250, 8, 118, 15, Label, 0},
        {135, "(0,0,0)", 250, 30, 38, 20, Text, 0},
        {145, "OBJ 1", 290, 30, 38, 20, Text, 0},
        {140, "OBJ 2", 330, 30, 38, 20, Text, 0},
        {200, "1 FPS", 400, 8, 80, 15, Label, 0},
        {160, "CHANGE FPS", 400, 30, 80, 20, Text, 0},
        {165, "ORBIT", 226, 15, 22, 22, SmallIcon, black},
    };
    // Child windows are measured on the screen, so the bar's client origin is taken off to get the
    // places in the table.
    const POINT origin = ClientOrigin(Ui.Windows.hMainBar);
    for (const auto& c : controls) {
        SCOPED_TRACE("control " + std::to_string(c.id) + " \"" + c.text + "\"");
        // Controls are looked up by id because texts are not unique: 155 and 199 both say EXIT,
        // and 125 and 130 both say 0.
        HWND h = GetDlgItem(Ui.Windows.hMainBar, c.id);
        ASSERT_TRUE(IsWindow(h));
        RECT r;
        GetWindowRect(h, &r);
        EXPECT_EQ(r.left - origin.x, c.x);
        EXPECT_EQ(r.top - origin.y, c.y);
        EXPECT_EQ(Width(r), c.w);
        EXPECT_EQ(Height(r), c.h);
        EXPECT_TRUE(IsWindowVisible(h));
        // The record exists only for skinned buttons, so null is the right answer for the
        // background and the labels.
        const SkinnedButton* b = SkinnedButtonRecord(h);
        if (c.kind == Background || c.kind == Label) {
            EXPECT_EQ(b, nullptr);
            // The background falls under the same branch, but its text is not compared.
            if (c.kind == Label) {
                EXPECT_EQ(GetWindowText(h), c.text);
            }
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(GetWindowText(h), c.text);
        if (c.kind == Text) {
            EXPECT_EQ(b->face, black);
            prog::ExpectTextButtonLook(*b);
        } else if (c.kind == SmallIcon) {
            // The three looks of its own small icon, drawn at its size.
            for (int look : {ImgNormal, ImgHot, ImgDisabled}) EXPECT_NE(b->images[look], nullptr) << look;
            // The small icon is drawn at 22 x 22, the size of its control, and not at the 32 x 32
            // of the other icons.
            EXPECT_EQ(b->iconWidth, c.w);
            EXPECT_EQ(b->iconHeight, c.h);
            EXPECT_EQ(b->iconCode, -5);
            EXPECT_EQ(b->face, c.face);
        } else {
            // All three looks loaded, drawn at 32 x 32 (so the size came
            // after the images), centred.
            prog::ExpectIconButtonLook(*b);
            EXPECT_EQ(b->face, c.face);
        }
    }
}

TEST_F(ProgramTest, LabelsAreYellowOnBlack) {
    ASSERT_TRUE(Start());
    for (int id : {kBarLookLabel, kBarFpsLabel}) {
        HWND label = GetDlgItem(Ui.Windows.hMainBar, id);
        ASSERT_TRUE(IsWindow(label));
        // A corner of the label is background, away from the centred text.
        EXPECT_EQ(ReadWindowPixel(label, 1, 1), RGB(0, 0, 0)) << id;
    }
    // Somewhere in the text the yellow shows.
    HWND label = GetDlgItem(Ui.Windows.hMainBar, kBarFpsLabel);
    bool yellow = false;
    // The label is 80 x 15. Both loops stop at the first yellow pixel, so the test does not depend
    // on where the letters fall.
    for (int x = 0; x < 80 && !yellow; ++x)
        for (int y = 0; y < 15 && !yellow; ++y) {
            const COLORREF c = ReadWindowPixel(label, x, y);
            // The limits leave room for blended letter edges: strong red and green with little
            // blue counts as yellow.
            yellow = GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 60;
        }
    EXPECT_TRUE(yellow);
}

TEST_F(ProgramTest, TooltipsOfTheBarCarryTheirTexts) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(IsWindow(Ui.Windows.hTooltip));
    // The tooltip window belongs to the panel that attached the first tip, so the bar must have
    // done so before any other panel.
    EXPECT_EQ(GetParent(Ui.Windows.hTooltip), Ui.Windows.hMainBar);
    // The tips are listed apart from the captions because they differ: the button captioned
    // PROCESS says START, and the second EXIT-captioned button's tip is END PROGRAM while 155 says
    // FULL SCREEN.
    const std::pair<int, const char*> tips[] = {
        {105, "START"},
        {110, "STOP/PAUSE"},
        {115, "Show DATA dialog"},
        {120, "Show IMPULSE dialog"},
        {125, "Show TIME dialog"},
        {130, "Show VIEW dialog"},
        {160, "Change FPS (frames per second)"},
        {150, "THEME CHANGE"},
        {155, "FULL SCREEN"},
        {199, "END PROGRAM"},
        {135, "Look to (0,0,0)"},
        {140, "Look to OBJECT 2"},
        {145, "Look to OBJECT 1"},
        {165, "Show ORBIT dialog"},
    };
    for (const auto& [id, text] : tips)
        EXPECT_EQ(TooltipToolText(Ui.Windows.hTooltip, GetDlgItem(Ui.Windows.hMainBar, id)), text) << id;
}

TEST_F(ProgramTest, MissingDefaultTexturesAreReportedAtBothShowingsOfTheBar) {
    // The test program's folder holds no def_1.bmp or def_2.bmp.
    ASSERT_TRUE(Start());
    ASSERT_EQ(Ui.AppPath, GetModuleFolder());
    ASSERT_FALSE(Ui.AppPath.empty());
    EXPECT_EQ(Ui.AppPath.back(), '/');
    // The file name is joined straight to the folder, which the check above has shown to end in a
    // slash. Index 1 goes with the first texture file and index 2 with the second.
    EXPECT_EQ(View.Looks.TexFile[1], Ui.AppPath + "def_1.bmp");
    EXPECT_EQ(View.Looks.TexFile[2], Ui.AppPath + "def_2.bmp");
    std::vector<std::string> texts;
    // Every recorded box is checked, so an extra message of any other sort would also fail the
    // test.
    for (const ModalRecord& r : boxes.records) {
        EXPECT_EQ(r.kind, ModalRecord::Box);
        EXPECT_EQ(r.caption, "");
        texts.push_back(r.text);
    }
    const std::string one = "File not found - Unable to find texture " + Ui.AppPath + "def_1.bmp";
    const std::string two = "File not found - Unable to find texture " + Ui.AppPath + "def_2.bmp";
    // Each showing of the bar reports both files in order, so the pair appears twice and not as
    // two equal reports in a row.
    EXPECT_EQ(texts, (std::vector<std::string>{one, two, one, two}));
    // A texture that could not be loaded leaves its id at 0, and start-up still succeeds.
    EXPECT_EQ(View.Looks.TexId[1], 0u);
    EXPECT_EQ(View.Looks.TexId[2], 0u);
}

TEST_F(ProgramTest, TakenClassNameEndsAtOnceWithNoWindow) {
    // The test takes the class name first, so the program's own registration of it must fail.
    ASSERT_TRUE(RegisterWindowClass(kRenderWindowClass, DefWindowProc, 0, st::g_instance));
    EXPECT_FALSE(StartUp(st::g_instance));
    // Exactly one box: start-up stops at the failed registration and does not go on to report
    // missing textures.
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].text, "Failed To Register The Window Class.");
    EXPECT_EQ(boxes.records[0].caption, "Error");
    EXPECT_EQ(boxes.records[0].flags, MB_OK);
    // The failure comes before any window is made, so there is nothing to close again.
    EXPECT_EQ(Ui.Windows.hRenderHost, nullptr);
    EXPECT_EQ(Ui.Windows.hMainBar, nullptr);
    // Given back because a class name stays registered in the process and would make the next
    // start fail as well.
    UnregisterWindowClass(kRenderWindowClass, st::g_instance);
}

TEST_F(ProgramTest, FailedContextEndsThroughTheLoopWithCodeOne) {
    ForceGLFailureForTest(3);
    // StartUp still returns true here, unlike with the taken class name. The failure is reported
    // in a box and the program ends when the loop runs.
    ASSERT_TRUE(StartUp(st::g_instance));
    // The box is searched for among all the records, so the test does not depend on how many
    // others were shown before it.
    bool reported = false;
    for (const ModalRecord& r : boxes.records)
        reported = reported || (r.text == "Can't Create A GL Rendering Context." && r.caption == "Error");
    EXPECT_TRUE(reported);
    // The loop must end by itself with 1, with no message posted by the test.
    EXPECT_EQ(st::RunLoopWithin(RunMessageLoop, "the quit message after the failed context"), 1);
}

}  // namespace
