// Save and Load of the DATA panel on the running program: the dialogs as
// asked for, the boxes in their order, the file's bytes, the fields and the
// state after a load, and every way a save or a load changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "panels/data_panel.h"
#include "panels/panel_state.h"
#include "platform/testing.h"
#include "simulation/simulation.h"
#include "tests/panels/data_support.h"
#include "ui/window_state.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

using dp::DataTest;
using dp::Press;
using dp::TextOf;

// Presses the DATA panel's Save and Load buttons and checks the dialogs, the boxes and what is
// left behind. A test first queues the paths the file dialogs are to return in script.paths and,
// where a box offers a choice, its answer in script.boxAnswers; with no path left, a dialog counts
// as cancelled. Press then runs the operation, and script.records holds its dialogs and boxes in
// the order they came. The helpers compare one record at a time, and the rest is read from the
// panel's fields and title, Panels.Project, the simulation and the view. Tests with several
// operations clear the records in between, so that positions count from the latest one.
constexpr const char* kDensityBox = "Density cannot be 0 (zero) ; changed to : 1 kg/m3";

void Type(int id, const std::string& text) { dp::Type(Ui.Windows.hDataDlg, id, text); }
std::string Field(int id) { return TextOf(Ui.Windows.hDataDlg, id); }
std::string Title() { return GetWindowText(Ui.Windows.hDataDlg); }

// What Save writes right after start-up, when the fields still show their
// start texts.
const std::string kStartUpFile = dp::Lines({
    "\"PROJECT NAME\",\"\"", "\"dt\",1",         "\"VIEWER POS\",1", "\"OBJECT \",1",
    "\"X POS\",0",           "\"Y POS\",0",      "\"Z POS\",0",      "\"X VELOCITY\",0",
    "\"Y VELOCITY\",0",      "\"Z VELOCITY\",0", "\"MASS\",0",       "\"DENSITY\",1",
    "\"OBJECT \",2",         "\"X POS\",0",      "\"Y POS\",0",      "\"Z POS\",0",
    "\"X VELOCITY\",0",      "\"Y VELOCITY\",0", "\"Z VELOCITY\",0", "\"MASS\",0",
    "\"DENSITY\",1",
});

// The Sun and the Earth.
const std::string kSunEarth = dp::Lines({
    "\"PROJECT NAME\",\"\"",
    "\"dt\",3600",
    "\"VIEWER POS\",450000000000",
    "\"OBJECT \",1",
    "\"X POS\",0",
    "\"Y POS\",0",
    "\"Z POS\",0",
    "\"X VELOCITY\",0",
    "\"Y VELOCITY\",0",
    "\"Z VELOCITY\",0",
    "\"MASS\",1.989E+30",
    "\"DENSITY\",1408",
    "\"OBJECT \",2",
    "\"X POS\",149600000000",
    "\"Y POS\",0",
    "\"Z POS\",0",
    "\"X VELOCITY\",0",
    "\"Y VELOCITY\",29780",
    "\"Z VELOCITY\",-.00000035",
    "\"MASS\",5.972E+24",
    "\"DENSITY\",5510",
});

// The folder a dialog opens in: the examples', until a project was loaded
// or saved somewhere.
void ExpectSaveDialog(const ModalRecord& r, const std::string& proposed, std::string folder = "") {
    // An empty folder stands for the examples' folder. The save checks here all rely on that
    // default, even after a project was loaded from the scratch folder: the proposed name then
    // carries the full path itself.
    if (folder.empty()) folder = Ui.AppPath + "Projects/";
    EXPECT_EQ(r.kind, ModalRecord::SaveDialog);
    EXPECT_EQ(r.caption, "Save Project");
    EXPECT_EQ(r.request.owner, Ui.Windows.hDataDlg);
    EXPECT_EQ(r.request.title, "Save Project");
    EXPECT_EQ(r.request.fileName, proposed);
    EXPECT_EQ(r.request.initialFolder, folder);
    EXPECT_EQ(r.request.filterText, "TXT(*.TXT)");
    EXPECT_EQ(r.request.filterPattern, "*.TXT");
    EXPECT_EQ(r.request.defaultExtension, "TXT");
    EXPECT_EQ(r.flags, 0x80000u);
}

void ExpectOpenDialog(const ModalRecord& r, std::string folder = "") {
    if (folder.empty()) folder = Ui.AppPath + "Projects/";
    EXPECT_EQ(r.kind, ModalRecord::OpenDialog);
    EXPECT_EQ(r.caption, "Open Project");
    EXPECT_EQ(r.request.owner, Ui.Windows.hDataDlg);
    // Unlike the save dialog, this one must propose no name, even while a project is loaded.
    EXPECT_EQ(r.request.fileName, "");
    EXPECT_EQ(r.request.initialFolder, folder);
    EXPECT_EQ(r.request.filterText, "TXT(*.txt)");
    EXPECT_EQ(r.request.filterPattern, "*.txt");
    EXPECT_EQ(r.request.defaultExtension, "TXT");
    EXPECT_EQ(r.flags, 0x201004u);
}

void ExpectBox(const ModalRecord& r, const std::string& text, const std::string& caption, UINT flags) {
    EXPECT_EQ(r.kind, ModalRecord::Box);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.caption, caption);
    EXPECT_EQ(r.flags, flags);
}

// The start texts read as density 0 for both bodies, so two identical density boxes come before
// the dialog, and the file gets density 1 twice. That makes four records: box, box, dialog,
// confirmation.
TEST_F(DataTest, SaveRightAfterStartUpWritesTheStartTexts) {
    ASSERT_FALSE(Ui.AppPath.empty());
    const std::string path = Scratch("first project.TXT");
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataSave);

    ASSERT_EQ(script.records.size(), 4u);
    ExpectBox(script.records[0], kDensityBox, "Zorvant", MB_OK | MB_ICONHAND);
    ExpectBox(script.records[1], kDensityBox, "Zorvant", MB_OK | MB_ICONHAND);
    ExpectSaveDialog(script.records[2], "objects.TXT");
    ExpectBox(script.records[3], "PROJECT SAVED OK", "ZORVANT", MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(dp::ReadFile(path), kStartUpFile);
    EXPECT_EQ(Title(), "ZORVANT DATA - " + path);
    EXPECT_EQ(Panels.Project.ProjectFileName, path);
    // The next save proposes the file just saved.
    script.records.clear();
    // The only queued path is used up, so this save ends as cancelled. A cancelled save adds no
    // box after its dialog, so the dialog is the last record whether or not density boxes came
    // before it.
    Press(Ui.Windows.hDataDlg, kDataSave);
    ASSERT_GE(script.records.size(), 1u);
    ExpectSaveDialog(script.records.back(), path);
}

TEST_F(DataTest, OverwriteQuestionDecidesWhetherTheOldFileStays) {
    const struct {
        const char* name;
        int answer;
        bool replaced;
        const char* lastBox;
        UINT lastFlags;
    } cases[] = {
        {"Cancel", IDCANCEL, false, "NOTHING SAVED", MB_OK | MB_ICONEXCLAMATION},
        {"OK", IDOK, true, "PROJECT SAVED OK", MB_OK | MB_ICONINFORMATION},
    };
    // A density of 1 in both bodies keeps the density boxes away, so the dialog is record 0. The
    // written file still equals kStartUpFile, because that has density 1 as well.
    Type(kDataBody1 + 7, "1");
    Type(kDataBody2 + 7, "1");
    // The order of the cases matters: the declined overwrite must run first, as it expects the
    // start-up title "DATA dialog", which the successful save of the other case replaces.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Scratch(std::string("old ") + c.name + ".TXT");
        const std::string old = "an older project\r\n";
        dp::WriteFile(path, old);
        script.records.clear();
        script.paths.push_back(path);
        script.boxAnswers = {c.answer};
        // Taken before the button is pressed, because a successful save replaces ProjectFileName
        // with the new path. An empty name means the dialog falls back to "objects.TXT".
        const std::string proposed =
            Panels.Project.ProjectFileName.empty() ? "objects.TXT" : Panels.Project.ProjectFileName;
        Press(Ui.Windows.hDataDlg, kDataSave);
        ASSERT_EQ(script.records.size(), 3u);
        ExpectSaveDialog(script.records[0], proposed);
        ExpectBox(script.records[1], "FILE EXIST - DO YOU WANT TO OVERWRITE ?", "Critical Warning", 0x2101);
        ExpectBox(script.records[2], c.lastBox, "ZORVANT", c.lastFlags);
        EXPECT_EQ(dp::ReadFile(path), c.replaced ? kStartUpFile : old);
        // The title and the next proposal name the file once it is written;
        // a declined overwrite leaves both as they were.
        if (c.replaced) {
            EXPECT_EQ(Title(), "ZORVANT DATA - " + path);
            EXPECT_EQ(Panels.Project.ProjectFileName, path);
        } else {
            EXPECT_EQ(Title(), "DATA dialog");
            EXPECT_EQ(Panels.Project.ProjectFileName, proposed);
        }
    }
}

// Even a cancelled save leaves the default name in ProjectFileName, so the name alone does not
// show that a file was written.
TEST_F(DataTest, CancelledSaveDialogChangesNothingAndSaysNothing) {
    Type(kDataBody1 + 7, "1");
    Type(kDataBody2 + 7, "1");
    Press(Ui.Windows.hDataDlg, kDataSave);  // the script has no path: cancelled
    ASSERT_EQ(script.records.size(), 1u);
    ExpectSaveDialog(script.records[0], "objects.TXT");
    EXPECT_EQ(Title(), "DATA dialog");
    EXPECT_EQ(Panels.Project.ProjectFileName, "objects.TXT");
    // The proposed name must not be used as a target when the dialog returns no path.
    EXPECT_FALSE(std::filesystem::exists(Ui.AppPath + "Projects/objects.TXT"));
}

TEST_F(DataTest, SaveThatCannotWriteSaysWhyAndLeavesEverythingAsItWas) {
    const std::string missing = Scratch("no such folder") + "/project.TXT";
    // A folder carrying the name of the target passes for an existing file, so the overwrite
    // question is asked before the write fails. A path inside a missing folder goes straight to
    // the error.
    const std::string folderAsTarget = Scratch("a folder.TXT");
    std::filesystem::create_directory(folderAsTarget);
    const struct {
        const char* name;
        std::string path;
        bool asksToOverwrite;
        const char* reason;
    } cases[] = {
        {"missing folder", missing, false, "No such file or directory"},
        {"a folder of that name", folderAsTarget, true, "Is a directory"},
    };
    // A project loaded before: a failed save names neither the title nor
    // the next proposal after the file it could not write.
    const std::string loaded = Scratch("loaded.txt");
    dp::WriteFile(loaded, kSunEarth);
    script.paths.push_back(loaded);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Title(), "DATA dialog - " + loaded);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.records.clear();
        script.paths.push_back(c.path);
        Press(Ui.Windows.hDataDlg, kDataSave);
        // Dialog and error make two records, and the overwrite question makes three. No density
        // box adds to them, since the loaded project has densities 1408 and 5510.
        ASSERT_EQ(script.records.size(), c.asksToOverwrite ? 3u : 2u);
        ExpectSaveDialog(script.records[0], loaded);
        const ModalRecord& error = script.records.back();
        ExpectBox(error, "The project could not be saved: " + c.path + "\n" + c.reason, "Error", MB_OK | MB_ICONHAND);
        for (const std::string& text : script.BoxTexts()) EXPECT_NE(text, "PROJECT SAVED OK");
        EXPECT_EQ(Title(), "DATA dialog - " + loaded);
        EXPECT_EQ(Panels.Project.ProjectFileName, loaded);
    }
    // A save must not create missing folders on the way to its target.
    EXPECT_FALSE(std::filesystem::exists(Scratch("no such folder")));
    EXPECT_TRUE(std::filesystem::is_directory(folderAsTarget));
    EXPECT_TRUE(std::filesystem::is_empty(folderAsTarget));
    // No temporary file is left behind in the scratch folder.
    int entries = 0;
    // Counts whatever is in the scratch folder besides the target folder and the loaded project,
    // so a partly written file under another name would show up here.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        entries += e.path() != folderAsTarget && e.path() != loaded;
    EXPECT_EQ(entries, 0);
}

TEST_F(DataTest, LoadFillsTheStateTheFieldsAndTheView) {
    const std::string path = Scratch("Sun and Earth é.txt");
    dp::WriteFile(path, kSunEarth);
    // The look-at point and the clock start away from 0, so that the zeros checked after the load
    // can only come from the load.
    View.Camera.LookAtX = View.Camera.LookAtY = View.Camera.LookAtZ = 3;
    SimulationAccess()->ElapsedTime = 42;
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataLoad);

    ASSERT_EQ(script.records.size(), 1u);  // the dialog; no box for a good file
    ExpectOpenDialog(script.records[0]);
    EXPECT_EQ(Panels.Project.ProjectFileName, path);
    EXPECT_EQ(Title(), "DATA dialog - " + path);

    const struct {
        int id;
        const char* shown;
    } fields[] = {
        {kDataDt, "3.600e3"},
        {kDataViewer, "4.500e11"},
        {kDataBody1 + 0, "0.000000e0"},
        {kDataBody1 + 6, "1.989000e30"},
        {kDataBody1 + 7, "1.408000e3"},
        {kDataBody2 + 0, "1.496000e11"},
        {kDataBody2 + 4, "2.978000e4"},
        {kDataBody2 + 5, "-3.500000e-7"},
        {kDataBody2 + 6, "5.972000e24"},
        {kDataBody2 + 7, "5.510000e3"},
    };
    // The time step and the viewer distance show three decimals, the body fields six: 3600 appears
    // as 3.600e3 and 149600000000 as 1.496000e11.
    for (const auto& f : fields) EXPECT_EQ(Field(f.id), f.shown) << f.id;

    EXPECT_EQ(SimulationAccess()->dt, 3600);
    EXPECT_EQ(View.Camera.ViewerDistance, 4.5e11);
    {
        SimulationAccess sim;
        // A load sets both the start values (X0, M0, RO0), which Reset goes back to, and the
        // running ones (X, M, RO). Filling only one set would make a later Reset jump to another
        // project's values.
        EXPECT_EQ(sim->X0[2], 149600000000.0L);
        EXPECT_EQ(sim->X[2], 149600000000.0L);
        EXPECT_EQ(sim->VY[2], 29780);
        EXPECT_EQ(sim->M0[1], sim->M[1]);
        EXPECT_EQ(sim->RO0[2], 5510);
    }
    EXPECT_NEAR(View.Looks.Radius[1], 6.96e8, 1e6);  // the Sun's radius from its mass and density
    // Both radii fit a sphere, the cube root of 3M / (4 pi density). For body 2 that is 3 *
    // 5.972e24 / (4 pi * 5510) = 2.5875e20, whose cube root is about 6.372e6, within the 1e4
    // allowed.
    EXPECT_NEAR(View.Looks.Radius[2], 6.37e6, 1e4);
    EXPECT_EQ(SimulationAccess()->ElapsedTime, 0);  // a project is a start: its clock starts at 0
    EXPECT_EQ(View.Camera.LookAtX, 0);
    EXPECT_EQ(View.Camera.LookAtY, 0);
    EXPECT_EQ(View.Camera.LookAtZ, 0);
    // The trail starts again at the loaded position: slot 0 holds it and slot 1 is 0.
    EXPECT_EQ(View.Trails.TrailX2.At(0), 149600000000.0);
    EXPECT_EQ(View.Trails.TrailX2.At(1), 0);
}

TEST_F(DataTest, CancelledLoadChangesOnlyTheTitleAndForgetsTheProject) {
    // A project loaded before, then edited fields.
    const std::string path = Scratch("earlier.txt");
    dp::WriteFile(path, kSunEarth);
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, path);
    // These edits differ from what the file holds, so a cancelled load that still reread the
    // project or restarted the clock would be noticed below.
    Type(kDataBody1 + 0, "42");
    SimulationAccess()->X[1] = 7;
    View.Camera.LookAtX = 9;
    SimulationAccess()->ElapsedTime = 42;

    script.records.clear();
    Press(Ui.Windows.hDataDlg, kDataLoad);  // no path: cancelled
    ASSERT_EQ(script.records.size(), 2u);
    // It opens where the last project came from.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    ExpectOpenDialog(script.records[0], folder);
    ExpectBox(script.records[1], "Nothing changed !", "ZORVANT", MB_OK);
    // The title keeps its separator with nothing after it, matching the emptied ProjectFileName. A
    // load that fails to read, in contrast, keeps both.
    EXPECT_EQ(Title(), "DATA dialog - ");
    EXPECT_EQ(Panels.Project.ProjectFileName, "");
    EXPECT_EQ(Field(kDataBody1 + 0), "42");
    EXPECT_EQ(Field(kDataDt), "3.600e3");
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->X[1], 7);
        EXPECT_EQ(sim->X0[2], 149600000000.0L);
    }
    EXPECT_EQ(View.Camera.LookAtX, 9);
    EXPECT_EQ(SimulationAccess()->ElapsedTime, 42);  // no project read, no new start
    // The next save proposes the default name again, where projects are
    // saved (nothing saved yet: the examples' folder).
    script.records.clear();
    Press(Ui.Windows.hDataDlg, kDataSave);
    ASSERT_FALSE(script.records.empty());
    ExpectSaveDialog(script.records.back(), "objects.TXT");
}

// The file stops after 12 records: name, time step, viewer distance, the first object line and its
// eight values. A full project has 21, so the second object line and its eight values, records 13
// to 21, read as 0.
TEST_F(DataTest, LoadOfOneBodyBlockZeroesBodyTwoWithItsDensityBox) {
    const std::string path = Scratch("one body.txt");
    dp::WriteFile(path, dp::Lines({"\"PROJECT NAME\",\"\"", "\"dt\",10", "\"VIEWER POS\",1000", "\"OBJECT \",1",
                                   "\"X POS\",5", "\"Y POS\",6", "\"Z POS\",7", "\"X VELOCITY\",1", "\"Y VELOCITY\",2",
                                   "\"Z VELOCITY\",3", "\"MASS\",100", "\"DENSITY\",2"}));
    {
        SimulationAccess sim;
        // Nonzero leftovers in body 2 show that the missing records really overwrite it with 0
        // instead of leaving it alone.
        sim->X[2] = sim->M[2] = 55;
    }
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(script.records.size(), 3u);
    // Only body 2 causes a density box, as body 1 has density 2. The correction reaches the
    // running density RO and the field, while the start density RO0 stays 0.
    ExpectBox(script.records[1], kDensityBox, "Zorvant", MB_OK | MB_ICONHAND);
    // Then one box: the data ends early, the file may be damaged.
    ExpectBox(script.records[2],
              path +
                  "\nthe data ends before record 13 (\"OBJECT \"): records 13 to 21 read as 0\n\nThe file may "
                  "be damaged: it was read as the program reads it, so check its values.",
              "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->X[1], 5);
        EXPECT_EQ(sim->RO[1], 2);
        EXPECT_EQ(sim->X[2], 0);
        EXPECT_EQ(sim->M[2], 0);
        EXPECT_EQ(sim->RO[2], 1);
    }
    EXPECT_EQ(SimulationAccess()->RO0[2], 0);  // a later Reset brings the 0 back
    EXPECT_EQ(Field(kDataBody1 + 2), "7.000000e0");
    EXPECT_EQ(Field(kDataBody2 + 0), "0.000000e0");
    EXPECT_EQ(Field(kDataBody2 + 7), "1.000000e0");

    script.records.clear();
    Press(Ui.Windows.hDataDlg, kDataReset);
    EXPECT_EQ(script.BoxTexts(), std::vector<std::string>{kDensityBox});
    EXPECT_EQ(SimulationAccess()->RO[2], 1);
    // Reset copies the start density 0 again and so raises the box a second time. The running
    // density becomes 1, but the field now shows the 0, unlike after the load, when it showed 1.
    EXPECT_EQ(Field(kDataBody2 + 7), "0.000000e0");
}

TEST_F(DataTest, LoadThatCannotReadSaysWhyAndChangesNothing) {
    const std::string folderAsFile = Scratch("a folder.txt");
    std::filesystem::create_directory(folderAsFile);
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"a folder", folderAsFile, "Is a directory"},
        {"gone since it was chosen", Scratch("gone.txt"), "No such file or directory"},
    };
    // The project loaded before keeps its name and title: the next save
    // proposes it.
    const std::string earlier = Scratch("earlier.txt");
    dp::WriteFile(earlier, kSunEarth);
    script.paths.push_back(earlier);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, earlier);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for both cases, with a different number in each place, so that a failed load
        // copying one value over another, or writing zeros, is caught.
        Type(kDataBody1 + 0, "42");
        {
            SimulationAccess sim;
            sim->X[1] = 7;
            sim->X0[1] = 8;
            sim->dt = 9;
        }
        View.Camera.ViewerDistance = 10;
        SimulationAccess()->ElapsedTime = 11;
        script.records.clear();
        script.paths.push_back(c.path);
        Press(Ui.Windows.hDataDlg, kDataLoad);
        ASSERT_EQ(script.records.size(), 2u);
        ExpectBox(script.records[1], "The project could not be read: " + c.path + "\n" + c.reason, "Error",
                  MB_OK | MB_ICONHAND);
        // Not loaded as zeros: state, fields and view stay.
        {
            SimulationAccess sim;
            EXPECT_EQ(sim->X[1], 7);
            EXPECT_EQ(sim->X0[1], 8);
            EXPECT_EQ(sim->dt, 9);
        }
        EXPECT_EQ(View.Camera.ViewerDistance, 10);
        EXPECT_EQ(SimulationAccess()->ElapsedTime, 11);
        EXPECT_EQ(Field(kDataBody1 + 0), "42");
        EXPECT_EQ(Panels.Project.ProjectFileName, earlier);
        EXPECT_EQ(Title(), "DATA dialog - " + earlier);
    }
    script.records.clear();
    Press(Ui.Windows.hDataDlg, kDataSave);
    ASSERT_FALSE(script.records.empty());
    // The fields still hold the earlier project's nonzero densities, so no density box comes first
    // and the dialog is record 0.
    ExpectSaveDialog(script.records[0], earlier);
}

TEST_F(DataTest, SavedProjectLoadsBackAtTheFileFormsPrecision) {
    const struct {
        int id;
        const char* typed;
        const char* shownAfterLoad;
    } fields[] = {
        {kDataDt, "0.0123456", "1.235e-2"},
        {kDataViewer, "4.56e11", "4.600e11"},
        {kDataBody1 + 0, "123456789000", "1.234568e11"},
        {kDataBody1 + 4, "-0.25", "-2.500000e-1"},
        {kDataBody1 + 6, "5.97219e24", "5.972000e24"},
        {kDataBody1 + 7, "5514.5", "5.514000e3"},
        {kDataBody2 + 2, "1.23456789e-11", "1.234568e-11"},
        {kDataBody2 + 3, "&H1F", "3.100000e1"},
        {kDataBody2 + 6, "0", "0.000000e0"},
        {kDataBody2 + 7, "1e3", "1.000000e3"},
    };
    for (const auto& f : fields) Type(f.id, f.typed);
    const std::string path = Scratch("round trip ü.TXT");
    // The first path answers the save dialog and the second the open dialog.
    script.paths = {path, path};
    Press(Ui.Windows.hDataDlg, kDataSave);
    ASSERT_EQ(script.BoxTexts(), std::vector<std::string>{"PROJECT SAVED OK"});
    // Overwrites the fields with 77, which none of the expected texts shows, so the values checked
    // later must have come from the file.
    for (const auto& f : fields) Type(f.id, "77");

    script.records.clear();
    Press(Ui.Windows.hDataDlg, kDataLoad);
    EXPECT_TRUE(script.BoxTexts().empty());
    EXPECT_EQ(Title(), "DATA dialog - " + path);
    for (const auto& f : fields) EXPECT_EQ(Field(f.id), f.shownAfterLoad) << f.typed;
    EXPECT_EQ(SimulationAccess()->X0[1], 123456800000.0L);
    EXPECT_EQ(View.Camera.ViewerDistance, 460000000000.0);
}

}  // namespace
