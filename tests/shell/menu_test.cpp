// The view's context menu in the running program: the right button's click
// and drag, the menu's items, Always show bodies, Save picture... (the PNG
// is the view as the screen shows it) and Export samples... (the CSV reads
// back as the samples), with Save's boxes for every way a save can end.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "controls/strip_chart.h"
#include "panels/data_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panel_state.h"
#include "panels/run_samples.h"
#include "platform/testing.h"
#include "shell/control_bar.h"
#include "shell/render_window.h"
#include "shell/view_menu.h"
#include "simulation/simulation.h"
#include "tests/shell/support.h"
#include "ui/pace.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

using st::ProgramTest;

// Packs a client point as mouse messages carry it: x in the low 16 bits, y in the high 16. At(300,
// 200) is 300 + 200 * 65536.
LPARAM At(int x, int y) { return MAKELPARAM(unsigned(x), unsigned(y)); }

// The program started with the Sun and the Earth in view (markers, axes and
// origin lines), the view's own values as a new start has them.
class MenuTest : public ProgramTest {
protected:
    // Brings the program to one known picture before each test: settings first, then the start,
    // then the two bodies, the camera and one drawn frame. A fatal failure in here makes
    // GoogleTest skip the test's body, so the tests may count on a running program and a scratch
    // folder.
    void SetUp() override {
        ProgramTest::SetUp();
        // Set before Start, so that the program comes up with the markers on. The tests read the
        // setting as on for any nonzero value, so -1 is on and 0 is off.
        View.Settings.AlwaysShowBodies = -1;
        // The tests share one process, and a folder remembered from an earlier test's save would
        // be proposed again. ThePictureDialogProposesTheProjectTheTimeAndTheLastFolder needs its
        // first dialog to fall back to the user's own folder.
        ResetViewMenuFolders();
        ASSERT_TRUE(Start());
        // The name has a space and a character outside ASCII, so each path built on it takes both
        // through the save code and into the message boxes.
        scratch = prog::MakeScratchFolder("view menu ☉");
        ASSERT_FALSE(scratch.empty());
        {
            // Bodies are counted from 1: the Sun is 1 and the Earth is 2. The block ends the
            // access before the scene and camera calls below.
            SimulationAccess access;
            access->X[1] = access->Y[1] = access->Z[1] = 0;
            access->M[1] = 1.989e30L;
            access->RO[1] = 1408;
            access->X[2] = 1.496e11L;
            access->Y[2] = 0;
            access->Z[2] = 2e10L;
            access->VY[2] = 29780;
            access->M[2] = 5.972e24L;
            access->RO[2] = 5514;
            access->ElapsedTime = 0;
            // The radii come after the masses and densities they depend on. A sphere of 1.989e30
            // kg at 1408 kg/m³ has a radius of about 6.96e8 m, one of 5.972e24 kg at 5514 kg/m³
            // about 6.37e6 m: both tiny seen from 8e11 m.
            ComputeRadius(1);
            ComputeRadius(2);
        }
        // The camera's fields are plain values until UpdateCamera below takes them up, so they
        // have to be set before it and before the frame is drawn.
        View.Camera.ViewerDistance = 8e11;
        View.Camera.CamAzimuth = 30;
        View.Camera.CamElevation = -20;
        ResetTrails();
        InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
        BuildScene();
        UpdateCamera();
        RenderFrame();
        // Drops what the start itself may have recorded, so that a test's counts of menus, dialogs
        // and boxes begin at zero.
        boxes.records.clear();
    }
    void TearDown() override {
        prog::RemoveScratchFolder(scratch);
        ProgramTest::TearDown();
    }
    // A right click at a client point of the view.
    void RightClick(int x, int y) {
        // SendMessage returns only after the window has handled the message, so when this function
        // ends the menu has been opened, answered from boxes.menuAnswers and recorded. With no
        // move between press and release it counts as a click. The release carries no MK_RBUTTON,
        // since key flags give the state after the event.
        SendMessage(Ui.Windows.hGLWnd, WM_RBUTTONDOWN, MK_RBUTTON, At(x, y));
        SendMessage(Ui.Windows.hGLWnd, WM_RBUTTONUP, 0, At(x, y));
    }
    // Returns copies in the order they were recorded, so a result stays valid after boxes.records
    // is cleared.
    std::vector<ModalRecord> Of(ModalRecord::Kind kind) const {
        std::vector<ModalRecord> r;
        for (const ModalRecord& m : boxes.records)
            if (m.kind == kind) r.push_back(m);
        return r;
    }
    std::string scratch;
};

// The part of the view that shows, in client coordinates.
RECT ShownPartOfView() {
    RECT r{};
    // SIMPLEREGION means that what shows is one rectangle. If another window covered a corner, the
    // clip box would still span the covered part, and comparing pixels there would compare the
    // other window's; the check reports that case.
    EXPECT_EQ(GetClipBox(View.GL.hDC, &r), SIMPLEREGION);
    return r;
}

// What the X server shows of the view, in its pixels.
QImage ScreenOfView() {
    const RECT r = ShownPartOfView();
    // The grab below is from the root window, which is window 0, so the corner must be in screen
    // coordinates. The format without alpha leaves only colours to compare.
    POINT corner{r.left, r.top};
    ClientToScreen(Ui.Windows.hGLWnd, &corner);
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, corner.x, corner.y, r.right - r.left, r.bottom - r.top)
        .toImage()
        .convertToFormat(QImage::Format_RGB888);
}

// Pixels in which two images differ (all of them when the sizes differ).
long Differing(const QImage& a, const QImage& b) {
    // One more than the area is more than a comparison of equal sizes could give, and it stays
    // above zero when the first image is empty: 0 x 0 against 10 x 10 gives 1, not a false match.
    if (a.size() != b.size()) return long(a.width()) * a.height() + 1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Counts the distinct colours on every second pixel of every second row, a quarter of the image.
// The result is a lower bound, since a line one pixel wide may fall between the samples. The
// search is linear, which suits a picture of few colours.
int Colours(const QImage& image) {
    std::vector<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        }
    return int(seen.size());
}

TEST_F(MenuTest, ARightClickOpensTheMenuWhereThePointerIs) {
    RightClick(200, 150);
    const std::vector<ModalRecord> menus = Of(ModalRecord::Menu);
    ASSERT_EQ(menus.size(), 1u);
    // The menu is recorded in screen coordinates while the click was sent in client ones, so the
    // expected point is converted first.
    POINT expected{200, 150};
    ClientToScreen(Ui.Windows.hGLWnd, &expected);
    EXPECT_EQ(menus[0].at.x, expected.x);
    EXPECT_EQ(menus[0].at.y, expected.y);
}

// The menu's entries, each as its text and what it is: "Pace >", "-" for a
// separator, "[x]" after a checked item, " (grey)" after a greyed one.
std::vector<std::string> Described(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries) {
        // Separators are dealt with first, as they have no text to describe. The marks then come
        // in a fixed order, popup, check, grey, and the expected lists below must follow it: a
        // checked and greyed item reads "Name [x] (grey)".
        if (e.flags & MF_SEPARATOR) {
            out.push_back("-");
            continue;
        }
        std::string t = e.text + (e.flags & MF_POPUP ? " >" : "");
        if (e.flags & MF_CHECKED) t += " [x]";
        if (e.flags & MF_GRAYED) t += " (grey)";
        out.push_back(t);
    }
    return out;
}

TEST_F(MenuTest, TheMenuShowsTheStateOfWhatItChanges) {
    // Just started: ORBIT hidden, the first pace, no run yet, markers on.
    RightClick(10, 10);
    std::vector<ModalRecord> menus = Of(ModalRecord::Menu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(Described(menus[0].menu),
              (std::vector<std::string>{"Show ORBIT dialog", "Pace >", "-", "Save picture...",
                                        "Export samples... (grey)", "Accuracy study...", "-", "Show TIMELINE dialog",
                                        "Save run... (grey)", "Open run...", "Show MANOEUVRE dialog", "-",
                                        "Always show bodies [x]", "Show exact orbit", "High contrast"}));
    std::vector<std::string> paces;
    // Only the first pace may carry the check, so the whole list is compared and not just its
    // first entry.
    for (int i = 0; i < kPaceChoiceCount; ++i)
        paces.push_back(std::string(kPaceChoices[std::size_t(i)].Label) + (i == 0 ? " [x]" : ""));
    EXPECT_EQ(Described(menus[0].menu[1].submenu), paces);
    // The paces' command ids run on from kViewMenuPace in the order of kPaceChoices, so an id less
    // kViewMenuPace is the index of the pace. Other tests here choose paces by that sum.
    EXPECT_EQ(menus[0].menu[1].submenu[3].id, UINT(kViewMenuPace + 3));

    // ORBIT shown, another pace, markers off, the exact orbit shown.
    boxes.records.clear();
    // Each right click takes one answer, and a menu is recorded as it was before its own answer
    // took effect. The four changes are therefore seen together only in the fifth menu, menus[4],
    // which the last answer, 0, closes without a choice.
    boxes.menuAnswers = {kViewMenuShowOrbit, kViewMenuPace + 4, kViewMenuAlwaysShowBodies, kViewMenuShowExactOrbit, 0};
    for (int i = 0; i < 5; ++i) RightClick(10, 10);
    menus = Of(ModalRecord::Menu);
    ASSERT_EQ(menus.size(), 5u);
    EXPECT_EQ(Described(menus[4].menu),
              (std::vector<std::string>{"Show ORBIT dialog [x]", "Pace >", "-", "Save picture...",
                                        "Export samples... (grey)", "Accuracy study...", "-", "Show TIMELINE dialog",
                                        "Save run... (grey)", "Open run...", "Show MANOEUVRE dialog", "-",
                                        "Always show bodies", "Show exact orbit [x]", "High contrast"}));
    EXPECT_EQ(Described(menus[4].menu[1].submenu)[4], std::string(kPaceChoices[4].Label) + " [x]");
}

TEST_F(MenuTest, ShowOrbitDialogShowsAndHidesThePanelAsTheBarsButtonDoes) {
    boxes.menuAnswers = {kViewMenuShowOrbit};
    RightClick(10, 10);
    // The flag has to be right as soon as the click returns, while the window's showing may take
    // some turns of the message loop, hence the wait on the next line.
    EXPECT_EQ(Ui.Bar.OrbitDlgShown, SW_SHOW);
    EXPECT_TRUE(st::PumpUntil([] { return IsWindowVisible(Ui.Windows.hOrbitDlg); }));
    boxes.menuAnswers = {kViewMenuShowOrbit};
    RightClick(10, 10);
    EXPECT_EQ(Ui.Bar.OrbitDlgShown, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(Ui.Windows.hOrbitDlg));
    // And the bar's button shows it again from there.
    prog::Press(Ui.Windows.hMainBar, kBarOrbit);
    EXPECT_EQ(Ui.Bar.OrbitDlgShown, SW_SHOW);
}

TEST_F(MenuTest, APaceChosenInTheMenuIsThePaceOfThePanelToo) {
    // Each index differs from the one before, so each choice has to change something. Index 0
    // comes after 1 to show that the first pace can be chosen again and is not taken for a menu
    // closed without a choice.
    for (int i : {5, 1, 0}) {
        SCOPED_TRACE(i);
        boxes.menuAnswers = {kViewMenuPace + i};
        RightClick(10, 10);
        EXPECT_EQ(Ui.Choices.PaceIndex, i);
        EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitPace)), kPaceChoices[std::size_t(i)].Label);
    }
}

TEST_F(MenuTest, TheRightButtonTurnsTheViewAsTheMiddleOneDoesAndOnlyAClickOpensTheMenu) {
    const struct {
        const char* name;
        // The keys at the press and during the moves are separate because Ctrl joins only after
        // the press in one case, and that too must stop both the turn and the menu.
        WPARAM downKeys, moveKeys;
        int dx, dy;  // from the press, in three equal moves
        bool turns, menu;
    } cases[] = {
        {"a drag", MK_RBUTTON, MK_RBUTTON, 60, 30, true, false},
        {"a drag up and left", MK_RBUTTON, MK_RBUTTON, -45, -30, true, false},
        {"a wobble of 3 pixels is a click", MK_RBUTTON, MK_RBUTTON, 3, -3, false, true},
        {"no move at all", MK_RBUTTON, MK_RBUTTON, 0, 0, false, true},
        {"a drag with Shift", MK_RBUTTON | MK_SHIFT, MK_RBUTTON | MK_SHIFT, 60, 30, false, false},
        {"a drag with Ctrl", MK_RBUTTON, MK_RBUTTON | MK_CONTROL, 60, 30, false, false},
        {"a drag with the left button too", MK_RBUTTON | MK_LBUTTON, MK_RBUTTON | MK_LBUTTON, 60, 30, false, false},
        {"a click with the middle button held", MK_RBUTTON | MK_MBUTTON, MK_RBUTTON | MK_MBUTTON, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.records.clear();
        // The camera is not reset between cases, so each case measures from where the last one
        // left it.
        const double azimuth = View.Camera.CamAzimuth, elevation = View.Camera.CamElevation;
        SendMessage(Ui.Windows.hGLWnd, WM_RBUTTONDOWN, c.downKeys, At(300, 200));
        // The offsets divide by 3 without a remainder, so the moves are equal: 60 gives 20, 40 and
        // 60, and -45 gives -15, -30 and -45. The wobble goes 1, 2, 3 and never gets past the
        // click's tolerance.
        for (int i = 1; i <= 3; ++i)
            SendMessage(Ui.Windows.hGLWnd, WM_MOUSEMOVE, c.moveKeys, At(300 + c.dx * i / 3, 200 + c.dy * i / 3));
        // The released button is taken out of the flags and the others stay, so the last case's
        // release still says that the middle button is down.
        SendMessage(Ui.Windows.hGLWnd, WM_RBUTTONUP, c.moveKeys & ~MK_RBUTTON, At(300 + c.dx, 200 + c.dy));
        if (c.turns) {
            // The first move past the wobble starts the turn, as a middle
            // drag's first move does; each later one turns by a tenth of a
            // degree a pixel, pointer up lowering the eye.
            const int fromX = 300 + c.dx / 3, fromY = 200 + c.dy / 3;
            // For the first case fromX is 320 and the end 360, so the azimuth changes by -40 / 10
            // = -4 degrees, from 30 to 26. fromY is 210 and the end 230, so the elevation changes
            // by -2, from -20 to -22. The comparison allows for rounding because the turn is
            // summed over two moves.
            EXPECT_DOUBLE_EQ(View.Camera.CamAzimuth, azimuth + (fromX - (300 + c.dx)) / 10.0);
            EXPECT_DOUBLE_EQ(View.Camera.CamElevation, elevation + (fromY - (200 + c.dy)) / 10.0);
        } else {
            // Exact equality here: a gesture that does not turn the view must leave the camera's
            // values untouched, not merely close.
            EXPECT_EQ(View.Camera.CamAzimuth, azimuth);
            EXPECT_EQ(View.Camera.CamElevation, elevation);
        }
        EXPECT_EQ(Of(ModalRecord::Menu).size(), c.menu ? 1u : 0u);
    }
}

// The view on the screen once two looks in a row agree.
QImage SettledScreenOfView() {
    QImage last = ScreenOfView(), now;
    // Each look is compared with the one just before it, not with the first. The wait's result is
    // not used: if the view is still changing after 5 seconds, the latest look is returned.
    st::PumpUntil(
        [&] {
            now = ScreenOfView();
            const bool same = Differing(now, last) == 0;
            last = now;
            return same;
        },
        5000);
    return now;
}

TEST_F(MenuTest, AlwaysShowBodiesFollowsItsCheckAndRedrawsTheView) {
    // At 8e11 m both bodies are below 4 pixels: markers, or tiny spheres.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A frame still on its way to the screen would count as a change below even if the menu
        // had done nothing, so the view must settle first.
        const QImage before = SettledScreenOfView();
        const bool on = View.Settings.AlwaysShowBodies != 0;
        boxes.records.clear();
        boxes.menuAnswers = {kViewMenuAlwaysShowBodies};
        RightClick(100, 100);
        const std::vector<ModalRecord> menus = Of(ModalRecord::Menu);
        ASSERT_EQ(menus.size(), 1u);
        // The item is third from the end, before "Show exact orbit" and "High contrast": index 12
        // of the 15 entries. An entry added after it means changing the 3.
        const MenuEntry& item = menus[0].menu[menus[0].menu.size() - 3];
        EXPECT_EQ(item.text, "Always show bodies");
        // The menu was recorded before its answer was carried out, so its check shows the old
        // state, while the setting on the next line already has the new one.
        EXPECT_EQ((item.flags & MF_CHECKED) != 0, on);
        EXPECT_EQ(View.Settings.AlwaysShowBodies != 0, !on);
        // Redrawn at once.
        EXPECT_TRUE(st::PumpUntil([&] { return Differing(ScreenOfView(), before) > 0; }, 5000))
            << "the view did not change";
    }
}

TEST_F(MenuTest, TheSavedPictureIsTheViewPixelForPixel) {
    const std::string path = scratch + "/the view.png";
    boxes.menuAnswers = {kViewMenuSavePicture};
    boxes.paths = {path};
    RightClick(100, 100);

    const std::vector<ModalRecord> dialogs = Of(ModalRecord::SaveDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].caption, "Save Picture");
    // No project is loaded and the clock stands at 0, so the proposed name is the default stem
    // with "0s".
    EXPECT_EQ(dialogs[0].request.fileName, "zorvant-0s.png");
    EXPECT_EQ(dialogs[0].request.filterPattern, "*.png");
    EXPECT_EQ(dialogs[0].request.defaultExtension, "png");
    EXPECT_EQ(dialogs[0].request.owner, Ui.Windows.hRenderHost);
    EXPECT_EQ(boxes.BoxTexts(), std::vector<std::string>{"PICTURE SAVED OK"});

    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(path), "PNG"));
    // The host's client area cuts the view: what shows of it is saved.
    const RECT shown = ShownPartOfView();
    EXPECT_EQ(saved.width(), shown.right - shown.left);
    EXPECT_EQ(saved.height(), shown.bottom - shown.top);
    RECT view, host;
    GetClientRect(Ui.Windows.hGLWnd, &view);
    GetClientRect(Ui.Windows.hRenderHost, &host);
    POINT v{0, 0}, h{0, 0};
    ClientToScreen(Ui.Windows.hGLWnd, &v);
    ClientToScreen(Ui.Windows.hRenderHost, &h);
    // The expected size is worked out a second way, without the clip box: the overlap of the
    // view's and the host's client areas in screen coordinates. A view 1000 wide starting at the
    // left edge of a host 800 wide would give a picture 800 wide.
    const int right = std::min(v.x + view.right, h.x + host.right),
              bottom = std::min(v.y + view.bottom, h.y + host.bottom);
    EXPECT_EQ(saved.width(), right - std::max(v.x, h.x));
    EXPECT_EQ(saved.height(), bottom - std::max(v.y, h.y));
    saved = saved.convertToFormat(QImage::Format_RGB888);
    // A blank picture would match a blank screen, so the comparison below means something only if
    // there are several colours.
    EXPECT_GE(Colours(saved), 4) << "the picture shows too little to compare";
    // The frame buffer, swapped, is on the screen: the screen shows what
    // was saved.
    QImage screen;
    // The X server may show the swapped frame a little later, so the comparison is repeated until
    // it agrees or 5 seconds have passed.
    EXPECT_TRUE(st::PumpUntil(
        [&] {
            screen = ScreenOfView();
            return Differing(saved, screen) == 0;
        },
        5000))
        << Differing(saved, screen) << " pixels differ from the screen";
}

TEST_F(MenuTest, ThePictureDialogProposesTheProjectTheTimeAndTheLastFolder) {
    Panels.Project.ProjectFileName = "/somewhere/Projects/Sun-Earth.txt";
    {
        SimulationAccess access;
        // The fraction shows that the name rounds to the nearest second: 31557599.7 becomes
        // 31557600, where cutting it off would give 31557599.
        access->ElapsedTime = 31557599.7L;
    }
    const std::string pictures = GetUserFolder(UserFolder::Pictures);
    // Without a Pictures folder the dialog is expected to start in the home folder, so the test
    // also holds for an account that has none.
    const std::string first = pictures.empty() ? GetUserFolder(UserFolder::Home) : pictures;
    // One path for each dialog, in order. The empty one cancels the second dialog, which has by
    // then recorded the folder it proposed.
    boxes.paths = {scratch + "/one.png", ""};
    SavePicture();
    SavePicture();
    const std::vector<ModalRecord> dialogs = Of(ModalRecord::SaveDialog);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].request.fileName, "Sun-Earth-31557600s.png");
    EXPECT_EQ(dialogs[0].request.initialFolder, first);
    EXPECT_EQ(dialogs[1].request.initialFolder, scratch + "/");
    // The second was cancelled: no box for it.
    EXPECT_EQ(boxes.BoxTexts(), std::vector<std::string>{"PICTURE SAVED OK"});
    // The project's name is global and outlives the test; left set, it would change the file names
    // that other tests expect.
    Panels.Project.ProjectFileName.clear();
}

using prog::FileSizeLimit;

TEST_F(MenuTest, SavesThatCannotBeDoneSayWhyAndLeaveWhatWasThere) {
    // One file is there to be overwritten. The other is a plain file that a path below uses as if
    // it were a folder.
    prog::WriteFile(scratch + "/old.png", "old picture");
    prog::WriteFile(scratch + "/plain", "a file");
    const struct {
        const char* name;
        std::string path;
        int answer;  // to the overwrite question
        bool diskFull;
        std::vector<std::string> boxes;
    } cases[] = {
        {"no such folder",
         scratch + "/missing/a.png",
         IDOK,
         false,
         {"The picture could not be saved: " + scratch + "/missing/a.png\nNo such file or directory"}},
        {"a file in the way of the folder",
         scratch + "/plain/a.png",
         IDOK,
         false,
         {"The picture could not be saved: " + scratch + "/plain/a.png\nNot a directory"}},
        {"the disk fills part-way over an old file",
         scratch + "/old.png",
         IDOK,
         true,
         {"FILE EXIST - DO YOU WANT TO OVERWRITE ?",
          "The picture could not be saved: " + scratch + "/old.png\nFile too large"}},
        {"an old file kept by Cancel",
         scratch + "/old.png",
         IDCANCEL,
         false,
         {"FILE EXIST - DO YOU WANT TO OVERWRITE ?", "NOTHING SAVED"}},
        {"an empty name", "", IDOK, false, {}},
    };
    // The listing is compared after each case, so a save that fails part-way must leave neither a
    // piece of the picture nor a temporary file.
    const std::vector<std::string> before = prog::Names(scratch);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.records.clear();
        boxes.paths = {c.path};
        boxes.boxAnswers = {c.answer};
        int result;
        if (c.diskFull) {
            // The limit lasts only as long as this block, so the checks below and the later save
            // run without it. It makes the write fail after it has begun, which is when the old
            // file is most at risk.
            FileSizeLimit limit(1000);  // the picture is larger
            result = SavePicture();
        } else {
            result = SavePicture();
        }
        // An empty name cancels the scripted dialog.
        EXPECT_EQ(result, c.path.empty() ? 0 : 1);
        EXPECT_EQ(boxes.BoxTexts(), c.boxes);
        const std::vector<ModalRecord> b = Of(ModalRecord::Box);
        // The last box is the outcome, as an overwrite question may come before it. "NOTHING
        // SAVED" follows the user's own choice and is not checked as an error.
        if (!b.empty() && b.back().text != "NOTHING SAVED") {
            EXPECT_EQ(b.back().caption, "Error");
            EXPECT_EQ(b.back().flags, UINT(MB_OK | MB_ICONHAND));
        }
        EXPECT_EQ(prog::ReadFile(scratch + "/old.png"), "old picture");
        EXPECT_EQ(prog::Names(scratch), before);
    }
    // Answered OK, with room, the same file is replaced by the picture.
    boxes.records.clear();
    boxes.paths = {scratch + "/old.png"};
    boxes.boxAnswers = {IDOK};
    SavePicture();
    EXPECT_EQ(boxes.BoxTexts(),
              (std::vector<std::string>{"FILE EXIST - DO YOU WANT TO OVERWRITE ?", "PICTURE SAVED OK"}));
    // A PNG file starts with the byte 0x89 and then the letters PNG, so the check begins at the
    // second byte.
    EXPECT_EQ(prog::ReadFile(scratch + "/old.png").substr(1, 3), "PNG");
}

TEST_F(MenuTest, WithoutAViewToReadNoDialogComesAndABoxSaysSo) {
    // The context is put back right after the call and before the fatal check below, so a failure
    // cannot leave the tear-down and later tests without it.
    const HGLRC context = View.GL.hRC;
    View.GL.hRC = nullptr;  // as after a failed context set-up
    boxes.paths = {scratch + "/x.png"};
    EXPECT_EQ(SavePicture(), 1);
    View.GL.hRC = context;
    EXPECT_TRUE(Of(ModalRecord::SaveDialog).empty());
    ASSERT_EQ(boxes.BoxTexts(), std::vector<std::string>{"The view could not be read: no picture was saved."});
    EXPECT_EQ(boxes.records.back().caption, "Error");
    EXPECT_TRUE(prog::Names(scratch).empty());
}

// The CSV's rows as numbers (the step column too).
std::vector<std::vector<double>> Rows(const std::string& csv, std::string& header) {
    // The first line goes to header and each later line becomes a row of numbers. A cell counts as
    // a number only if strtod stops at its end, so "12abc" is reported. Rows are not made equal in
    // length; callers check the number of columns.
    std::istringstream in(csv);
    std::getline(in, header);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<double> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) {
            char* end = nullptr;
            row.push_back(std::strtod(cell.c_str(), &end));
            EXPECT_EQ(*end, '\0') << "not a number: " << cell;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(MenuTest, ExportedSamplesReadBackAsTheSamples) {
    SimLocals start;
    start.X2 = 1.496e11L;
    start.Z2 = 2e10L;
    start.VY2 = 29780.123456789L;
    start.VX1 = -0.0894L;
    start.ElapsedTime = 0;
    // The second state is made by hand, with the Earth moved and the speeds unchanged, so its
    // energy differs from the first and the error column has something to hold.
    SimLocals later = start;
    later.X2 = 1.2e11L;
    later.ElapsedTime = 3600;
    const long double m1 = 1.989e30L, m2 = 5.972e24L;
    const OrbitFigures f0 = MeasureOrbit(start, m1, m2), f1 = MeasureOrbit(later, m1, m2);
    // The error is relative to the first sample's energy, so the first sample gets 0 by
    // definition.
    const std::vector<RunSample> samples = {
        MakeRunSample(0, start, f0, 0),
        MakeRunSample(1, later, f1, RelativeEnergyError(f1.Sums.Energy, f0.Sums.Energy))};
    const std::string path = scratch + "/samples.csv";
    boxes.paths = {path};
    EXPECT_EQ(ExportSamples(EnergyKind::Total, samples), 1);
    const std::vector<ModalRecord> dialogs = Of(ModalRecord::SaveDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].caption, "Export Samples");
    EXPECT_EQ(dialogs[0].request.fileName, "zorvant-0s.csv");
    EXPECT_EQ(dialogs[0].request.filterPattern, "*.csv");
    EXPECT_EQ(boxes.BoxTexts(), std::vector<std::string>{"SAMPLES SAVED OK"});

    std::string header;
    const auto rows = Rows(prog::ReadFile(path), header);
    EXPECT_EQ(header, "step,time,x1,y1,z1,vx1,vy1,vz1,x2,y2,z2,vx2,vy2,vz2,energy,energy_rel_error,px,py,pz,lz,r,v");
    ASSERT_EQ(rows.size(), 2u);
    // The first 14 columns in order: step, time, then position and velocity of body 1 and of body
    // 2. The comparison is exact, so the file must carry enough digits to give each double back,
    // which in general takes 17. The long decimal in VY2 tests that.
    const std::vector<double> first = {
        0, 0, 0, 0, 0, -0.0894, 0, 0, 1.496e11, 0, 2e10, 0, static_cast<double>(start.VY2), 0};
    ASSERT_EQ(rows[0].size(), 22u);
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(rows[0][i], first[i]) << "column " << i;
    EXPECT_EQ(rows[0][14], static_cast<double>(f0.Sums.Energy));
    EXPECT_EQ(rows[0][15], 0);
    // Column 20 is r, the distance between the bodies: with one at the origin and the other at
    // (1.496e11, 0, 2e10) it is about 1.509e11 m.
    EXPECT_EQ(rows[0][20], static_cast<double>(f0.Separation));
    EXPECT_EQ(rows[1][1], 3600);
    EXPECT_EQ(rows[1][8], 1.2e11);
}

}  // namespace

namespace {

// START, at least `ticks` frame ticks of the run at 20 a second, STOP.
void RunForTicks(int ticks) {
    while (Ui.Choices.FpsIndex != 5) prog::Press(Ui.Windows.hMainBar, kBarFps);
    prog::Press(Ui.Windows.hMainBar, kBarStart);
    ASSERT_TRUE(SimulationRunning()) << "START did not start a run";
    // The log also holds the start state, hence one sample more than the ticks: 3 ticks need 4
    // samples. A fatal check returns only from this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(st::PumpUntil([&] { return RunSamples().Samples.size() >= std::size_t(ticks) + 1; }))
        << "waited for " << ticks << " frame ticks";
    prog::Press(Ui.Windows.hMainBar, kBarStop);
    ASSERT_FALSE(SimulationRunning());
}

}  // namespace

TEST_F(MenuTest, ExportedSamplesOfARunStartWithItsStartStateAndEndWithItsStop) {
    const std::string project = std::string(ZV_PROJECTS_DIR) + "/Sun-Earth.txt";
    boxes.paths = {project};
    prog::Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, project);
    std::vector<double> start;
    {
        SimulationAccess access;
        // Taken before START, in the order of the CSV's columns from time onwards. A row has the
        // step in front, so start[i] is compared with column i + 1.
        start = {double(access->ElapsedTime), double(access->X[1]),  double(access->Y[1]),  double(access->Z[1]),
                 double(access->VX[1]),       double(access->VY[1]), double(access->VZ[1]), double(access->X[2]),
                 double(access->Y[2]),        double(access->Z[2]),  double(access->VX[2]), double(access->VY[2]),
                 double(access->VZ[2])};
    }
    ASSERT_NO_FATAL_FAILURE(RunForTicks(3));
    // The run has stopped, so two separate reads see the same state. Each temporary access ends
    // before the next begins.
    const long double stopX2 = SimulationAccess()->X[2], stopTime = SimulationAccess()->ElapsedTime;
    const RunSampleLog log = RunSamples();

    const std::string path = scratch + "/run.csv";
    // The Load above left its own records, which would otherwise be counted among the export's
    // dialogs and boxes.
    boxes.records.clear();
    boxes.menuAnswers = {kViewMenuExportSamples};
    boxes.paths = {path};
    RightClick(10, 10);
    const std::vector<ModalRecord> dialogs = Of(ModalRecord::SaveDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].request.fileName, "Sun-Earth-" + std::to_string(std::llround(double(stopTime))) + "s.csv");
    EXPECT_EQ(boxes.BoxTexts(), std::vector<std::string>{"SAMPLES SAVED OK"});

    std::string header;
    const auto rows = Rows(prog::ReadFile(path), header);
    EXPECT_EQ(header, "step,time,x1,y1,z1,vx1,vy1,vz1,x2,y2,z2,vx2,vy2,vz2,energy,energy_rel_error,px,py,pz,lz,r,v");
    ASSERT_EQ(rows.size(), log.Samples.size());
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows.front()[0], 0);
    for (std::size_t i = 0; i < start.size(); ++i) EXPECT_EQ(rows.front()[i + 1], start[i]) << "column " << i + 1;
    EXPECT_EQ(rows.front()[15], 0) << "the drift at the start";
    // The last row must be the state at STOP itself, even when STOP comes between two frame ticks,
    // so step, time and position are all compared with the stopped simulation.
    EXPECT_EQ(rows.back()[0], double(RunStepCount()));
    EXPECT_EQ(rows.back()[1], double(stopTime));
    EXPECT_EQ(rows.back()[8], double(stopX2));
}

namespace {

// Builds the menu without opening it, so nothing is recorded and no scripted answer is used up.
// The entry is found by its id, so its text and place in the menu do not matter.
std::string ExportEntry() {
    HMENU menu = BuildViewMenu();
    const std::vector<MenuEntry> entries = GetMenuEntries(menu);
    DestroyMenu(menu);
    for (const MenuEntry& e : entries)
        if (e.id == UINT(kViewMenuExportSamples)) return e.flags & MF_GRAYED ? "grey" : "enabled";
    return "missing";
}

// After a Load or a Reset outside a run, nothing of the run before is left
// to export under the new bodies, and the ORBIT panel's chart is empty; a
// cancelled Load, or UPDATE PROJECT DATA, changes neither. The next run has
// a log and chart of its own, which after a Load starts at time 0.
TEST_F(MenuTest, AfterALoadOrAResetTheLastRunsSamplesAreGone) {
    const std::string sunEarth = std::string(ZV_PROJECTS_DIR) + "/Sun-Earth.txt";
    const std::string earthMoon = std::string(ZV_PROJECTS_DIR) + "/Earth-Moon.txt";
    const struct {
        const char* what;
        int button;
        std::string path;  // for Load; "" cancels its dialog
        bool forgets;
    } cases[] = {
        {"Load", kDataLoad, earthMoon, true},
        {"Reset", kDataReset, "", true},
        {"a cancelled Load", kDataLoad, "", false},
        {"UPDATE PROJECT DATA", kDataUpdate, "", false},
    };
    HWND chart = GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitChart);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the same Load and a run of its own, so there are samples to lose
        // and nothing depends on the case before.
        boxes.paths = {sunEarth};
        prog::Press(Ui.Windows.hDataDlg, kDataLoad);
        ASSERT_EQ(Panels.Project.ProjectFileName, sunEarth);
        ASSERT_NO_FATAL_FAILURE(RunForTicks(3));
        ASSERT_EQ(ExportEntry(), "enabled");
        ASSERT_GE(StripChartSamples(chart).size(), 4u);

        boxes.paths = {c.path};
        prog::Press(Ui.Windows.hDataDlg, c.button);
        EXPECT_EQ(ExportEntry(), c.forgets ? "grey" : "enabled");
        EXPECT_EQ(RunSamples().Samples.empty(), c.forgets);
        EXPECT_EQ(StripChartSamples(chart).empty(), c.forgets);
        // The condition leaves out the cancelled Load, which uses the same button but keeps the
        // old project. After the real one the proposed name has the new project and a clock at 0.
        if (c.button == kDataLoad && c.forgets) {
            EXPECT_EQ(PictureFileName(), "Earth-Moon-0s.png");
        }

        ASSERT_NO_FATAL_FAILURE(RunForTicks(3));
        EXPECT_EQ(ExportEntry(), "enabled");
        const RunSampleLog log = RunSamples();
        ASSERT_FALSE(log.Samples.empty());
        // The step count starts again in all four cases, including those that kept the old samples
        // until now, which shows that the new run replaced the log and did not add to it.
        EXPECT_EQ(log.Samples.front().Step, 0);
        if (c.button == kDataLoad && c.forgets) {
            EXPECT_EQ(log.Samples.front().Time, 0) << "the loaded project's clock starts at 0";
            EXPECT_EQ(StripChartSamples(chart).front().time, 0);
        }
    }
}

}  // namespace
