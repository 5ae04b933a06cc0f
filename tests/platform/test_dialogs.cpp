// Message boxes and file dialogs: the scripted responder, and the real Qt
// windows driven from a timer while they run their own loop.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <deque>
#include <functional>

#include "platform/qt/internal.h"
#include "platform/testing.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

// Exercises message boxes and file dialogs by two routes. In the first, a scripted responder takes
// the place of the window: it records the request and hands back the next queued answer. In the
// second, the real Qt window opens and blocks the calling test, so the test first arms a polling
// timer whose callback inspects the window, acts on it and lets it close. Results come back as the
// call's return value and, for file dialogs, in the request's file name. What the callbacks found
// is kept in locals of the test and checked after the call returns.
class Script : public ModalResponder {
public:
    // Boxes and dialogs share this list, in the order they were asked for.
    std::vector<ModalRecord> seen;
    // Taken from the front, one per box; once empty, boxes are answered with OK.
    std::deque<int> boxAnswers;
    // Whether the dialog is confirmed, and the path it hands back; once empty, dialogs are
    // cancelled.
    std::deque<std::pair<bool, std::string>> dialogAnswers;
    int AnswerBox(const ModalRecord& r) override {
        seen.push_back(r);
        // The queue is tested again before popping, because pop_front on an empty deque is
        // undefined.
        const int a = boxAnswers.empty() ? IDOK : boxAnswers.front();
        if (!boxAnswers.empty()) boxAnswers.pop_front();
        return a;
    }
    bool AnswerDialog(const ModalRecord& r, std::string& path) override {
        seen.push_back(r);
        if (dialogAnswers.empty()) return false;
        auto [ok, p] = dialogAnswers.front();
        dialogAnswers.pop_front();
        // The path is written even for a cancelled dialog, so a test can check that the caller
        // leaves its own file name alone in that case.
        path = p;
        return ok;
    }
};

// Runs `inspect` on the modal window once it is up (polling from a timer,
// as the modal runs Qt's own loop).
void WhenModalShows(std::function<bool(QWidget*)> inspect, int timeoutMs = 5000) {
    // On the heap because it must outlive this function, which returns before the modal opens; it
    // deletes itself after its last tick. The callback is copied into the timer, but locals it
    // captured by reference must live until the modal call returns.
    auto* timer = new QTimer;
    // Shared, so the copy held by the timer's callback keeps the clock alive after this function
    // has returned.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* m = QApplication::activeModalWidget();
        // A callback that returns false is asked again on a later tick, which lets it wait for a
        // folder to load. True ends the polling. Past the time limit the modal still open is
        // closed, so the blocked test goes on and fails on its checks instead of hanging.
        if ((m && m->isVisible() && inspect(m)) || started->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            if (started->elapsed() > timeoutMs && QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
        }
    });
    timer->start(20);
}

using DialogsTest = PlatformTest;

}  // namespace

TEST_F(DialogsTest, TheResponderAnswersBoxesAndRecordsThem) {
    Script s;
    // Used in this order: the overwrite question gets Cancel, the missing texture message gets OK.
    s.boxAnswers = {IDCANCEL, IDOK};
    SetModalResponder(&s);
    EXPECT_EQ(MessageBox(nullptr, "FILE EXIST - DO YOU WANT TO OVERWRITE ?", "Critical Warning",
                         MB_OKCANCEL | MB_DEFBUTTON2 | MB_TASKMODAL),
              IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "File not found - Unable to find texture /x y/def_1.bmp", "", MB_OK), IDOK);
    ASSERT_EQ(s.seen.size(), 2u);
    EXPECT_EQ(s.seen[0].kind, ModalRecord::Box);
    EXPECT_EQ(s.seen[0].text, "FILE EXIST - DO YOU WANT TO OVERWRITE ?");
    EXPECT_EQ(s.seen[0].caption, "Critical Warning");
    // MB_OKCANCEL 0x1, MB_DEFBUTTON2 0x100 and MB_TASKMODAL 0x2000 together. Written as a number,
    // it also holds the constants to their Windows values.
    EXPECT_EQ(s.seen[0].flags, 0x2101u);
    EXPECT_EQ(s.seen[1].caption, "");
}

TEST_F(DialogsTest, TheResponderConfirmsOrCancelsDialogs) {
    Script s;
    s.dialogAnswers = {{true, "/tmp/a b/é.TXT"}, {false, "/ignored"}};
    SetModalResponder(&s);
    FileDialogRequest save;
    save.title = "Save Project";
    save.fileName = "objects.TXT";
    save.initialFolder = "/prog/Projects/";
    save.filterText = "TXT(*.TXT)";
    save.filterPattern = "*.TXT";
    save.defaultExtension = "TXT";
    save.flags = OFN_EXPLORER;
    EXPECT_EQ(GetSaveFileName(save), 1);
    EXPECT_EQ(save.fileName, "/tmp/a b/é.TXT");
    // Copied after the save call, so it starts with the path just chosen; the title, name and
    // flags are then replaced.
    FileDialogRequest open = save;
    open.title = "Open Project";
    open.fileName = "";
    open.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
    EXPECT_EQ(GetOpenFileName(open), 0);
    EXPECT_EQ(open.fileName, "");  // unchanged
    ASSERT_EQ(s.seen.size(), 2u);
    EXPECT_EQ(s.seen[0].kind, ModalRecord::SaveDialog);
    EXPECT_EQ(s.seen[0].caption, "Save Project");
    // The record holds the name as it was proposed, although save.fileName has since been
    // overwritten with the chosen path.
    EXPECT_EQ(s.seen[0].request.fileName, "objects.TXT");
    EXPECT_EQ(s.seen[0].request.initialFolder, "/prog/Projects/");
    EXPECT_EQ(s.seen[0].request.filterPattern, "*.TXT");
    EXPECT_EQ(s.seen[0].request.defaultExtension, "TXT");
    EXPECT_EQ(s.seen[1].kind, ModalRecord::OpenDialog);
    // OFN_LONGNAMES 0x200000, OFN_FILEMUSTEXIST 0x1000 and OFN_HIDEREADONLY 0x4 together.
    EXPECT_EQ(s.seen[1].flags, 0x201004u);
}

TEST_F(DialogsTest, RealBoxesShowTheirTextButtonsIconAndDefault) {
    struct Case {
        const char* name;
        UINT flags;
        QMessageBox::Icon icon;
        bool hasCancel;
        bool cancelIsDefault;
        int key;  // pressed to answer
        int result;
    };
    // Escape depends on the buttons: with OK alone it answers OK, with a Cancel button it answers
    // Cancel. MB_DEFBUTTON2 moves the default to Cancel, so Enter on the overwrite question does
    // not overwrite.
    const std::vector<Case> cases{
        {"information, OK", MB_ICONINFORMATION, QMessageBox::Information, false, false, Qt::Key_Return, IDOK},
        {"exclamation: Escape is OK", MB_ICONEXCLAMATION, QMessageBox::Warning, false, false, Qt::Key_Escape, IDOK},
        {"stop icon", MB_ICONHAND, QMessageBox::Critical, false, false, Qt::Key_Return, IDOK},
        {"overwrite question: Enter takes Cancel", MB_OKCANCEL | MB_DEFBUTTON2 | MB_TASKMODAL, QMessageBox::NoIcon,
         true, true, Qt::Key_Return, IDCANCEL},
        {"OK and Cancel, Escape", MB_OKCANCEL, QMessageBox::NoIcon, true, false, Qt::Key_Escape, IDCANCEL},
        {"OK and Cancel, Enter", MB_OKCANCEL, QMessageBox::NoIcon, true, false, Qt::Key_Return, IDOK},
    };
    for (const Case& c : cases) {
        bool inspected = false;
        // Armed before MessageBox is called, because that call does not return until the box is
        // answered.
        WhenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return false;
            // Proves that the checks in here ran; without it a box that was never inspected could
            // pass on its return value alone.
            inspected = true;
            EXPECT_EQ(box->windowTitle(), "Zorvant") << c.name;
            EXPECT_EQ(box->text(), "PROJECT SAVED OK") << c.name;
            EXPECT_EQ(box->icon(), c.icon) << c.name;
            EXPECT_EQ(box->parentWidget(), nullptr) << c.name;
            EXPECT_EQ(box->button(QMessageBox::Cancel) != nullptr, c.hasCancel) << c.name;
            EXPECT_NE(box->button(QMessageBox::Ok), nullptr) << c.name;
            // On a box with OK alone, button(Cancel) is null, so this comes out false as long as
            // some default button is set. With no default button either, two nulls would compare
            // equal and the row would fail.
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::Cancel),
                      c.cancelIsDefault)
                << c.name;
            // sendEvent does not look for the focus itself, so the key goes to the focused child,
            // or to the box when no child has it.
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &press);
            return true;
        });
        EXPECT_EQ(MessageBox(nullptr, "PROJECT SAVED OK", "Zorvant", c.flags), c.result) << c.name;
        EXPECT_TRUE(inspected) << c.name;
    }
}

TEST_F(DialogsTest, TimersAndPostedMessagesKeepComingWhileABoxIsOpen) {
    HWND h = Keep(CreateCustomWindow(TestClass(), "ticks", 0, 0, 0, 0, 10, 10, nullptr, 0, nullptr));
    SetTimer(h, 500, 20);
    // Posted from a timer so that it falls due while the box runs its loop, not before the box is
    // opened.
    QTimer::singleShot(50, [&] { PostMessage(h, WM_USER + 3, 0, 0); });
    WhenModalShows([&](QWidget* w) {
        // The box stays open until five ticks and the posted message have arrived. If they stop
        // coming, the time limit closes it and the counts below fail.
        if (Messages(h, WM_TIMER).size() < 5 || Messages(h, WM_USER + 3).empty()) return false;
        w->close();
        return true;
    });
    MessageBox(nullptr, "modal", "ZORVANT", MB_OK);
    EXPECT_GE(Messages(h, WM_TIMER).size(), 5u);
    // Exactly one: the message must be neither lost nor delivered twice.
    EXPECT_EQ(Messages(h, WM_USER + 3).size(), 1u);
    KillTimer(h, 500);
}

namespace {

// Reads the names from the list view inside Qt's own file dialog, found by its object name. Rows
// are taken below the view's root, which is the folder being shown. The result is empty while
// there is no list or model, and may be short while the folder is still loading.
QStringList VisibleNames(QFileDialog* d) {
    QStringList names;
    auto* list = d->findChild<QListView*>("listView");
    if (!list || !list->model()) return names;
    const QModelIndex root = list->rootIndex();
    for (int r = 0; r < list->model()->rowCount(root); ++r) names << list->model()->index(r, 0, root).data().toString();
    return names;
}

}  // namespace

TEST_F(DialogsTest, TheOpenDialogFiltersWithoutCaseAndAddsTheDefaultExtension) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("Projects é ü"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Two spellings of the extension that "*.txt" must both let through, and one file it must
    // hide.
    for (const char* f : {"a.TXT", "b.txt", "c.dat"}) {
        QFile file(folder + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList shown;
    QString startedIn;
    WhenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d) return false;
        // Overwritten on each poll, so the list compared at the end is the last one read.
        shown = VisibleNames(d);
        if (shown.size() < 2) return false;  // still reading the folder
        startedIn = d->directory().absolutePath();
        EXPECT_EQ(d->windowTitle(), "Open Project");
        // Typed without an extension: with the default "TXT" added it names the existing a.TXT.
        d->findChild<QLineEdit*>("fileNameEdit")->setText("a");
        // accept is protected in QFileDialog, so it is called by name through the meta-object; the
        // direct connection runs it before the next line.
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
        return true;
    });
    FileDialogRequest r;
    r.title = "Open Project";
    r.initialFolder = (folder + "/").toStdString();
    r.filterText = "TXT(*.txt)";
    r.filterPattern = "*.txt";
    r.defaultExtension = "TXT";
    r.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
    EXPECT_EQ(GetOpenFileName(r), 1);
    // Sorted so that the check does not depend on the order in which the dialog lists files.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"a.TXT", "b.txt"}));
    EXPECT_EQ(startedIn, QDir(folder).absolutePath());
    EXPECT_EQ(r.fileName, (folder + "/a.TXT").toStdString());
}

TEST_F(DialogsTest, CancellingLeavesTheNameAndAMissingFolderFallsBack) {
    QString startedIn;
    WhenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d) return false;
        startedIn = d->directory().absolutePath();
        // Closes the dialog as its Cancel button would; the call then returns 0 and must leave
        // "keep me" in place.
        d->reject();
        return true;
    });
    FileDialogRequest r;
    r.title = "Open texture image";
    r.fileName = "keep me";
    r.initialFolder = "/no/such/folder/texture/";
    r.filterText = "BITMAP(*.bmp)";
    r.filterPattern = "*.bmp";
    r.defaultExtension = "BITMAP";
    r.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_LONGNAMES;
    EXPECT_EQ(GetOpenFileName(r), 0);
    EXPECT_EQ(r.fileName, "keep me");
    // The user's documents (else home), never the program's own folder.
    std::string expected = GetUserFolder(UserFolder::Documents);
    // GetUserFolder gives an empty string when there is no such folder. Home gets a slash added to
    // match the form of the other folders, as does the dialog's path below, which Qt reports
    // without one.
    if (expected.empty()) expected = QDir::homePath().toStdString() + "/";
    EXPECT_EQ(startedIn.toStdString() + "/", expected);
    EXPECT_NE(startedIn.toStdString() + "/", GetModuleFolder());
}

TEST_F(DialogsTest, TheDetailsShowEverySizeTypeAndDateWhole) {
    QTemporaryDir tmp;
    // The dialog opens on a folder of short texts, then the user goes on to
    // one of longer ones: the columns follow (they kept their first widths,
    // and "362 bytes" read "362...tes").
    const QString first = tmp.filePath(QStringLiteral("first"));
    const QString second = tmp.filePath(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(first));
    ASSERT_TRUE(QDir().mkpath(second));
    // One tiny file in the first folder and three in the second with much longer size texts, so
    // columns fitted to the first folder would be too narrow for the second.
    const struct {
        QString path;
        qint64 bytes;
    } files[] = {{first + "/a", 1},
                 {second + "/Sun-Earth.txt", 362},
                 {second + "/big texture.bmp", 12345678},
                 {second + "/a project with a rather long name of its own.txt", 4567}};
    for (const auto& f : files) {
        QFile file(f.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the size without writing any content, which is all the size column needs.
        ASSERT_TRUE(file.resize(f.bytes));
    }
    int rows = 0;
    bool moved = false;
    std::vector<std::string> cut;
    WhenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d) return false;
        auto* details = d->findChild<QTreeView*>("treeView");
        if (!details || !details->model()) return false;
        const QModelIndex root = details->rootIndex();
        // The callback works in two stages. Once the first folder has rows it moves the dialog to
        // the second and returns false; later ticks wait for the three files there and then
        // measure.
        if (!moved) {
            if (details->model()->rowCount(root) < 1) return false;  // still reading the folder
            d->setDirectory(second);
            moved = true;
            return false;
        }
        rows = details->model()->rowCount(details->rootIndex());
        if (rows < 3) return false;
        // Lets pending layout work run, so the widths read below are those that fit the new
        // folder.
        QApplication::processEvents();
        // Every column but the name shows its texts whole: the text and the
        // margins a cell draws around it.
        QHeaderView* header = details->header();
        // Qt's item views leave the focus margin plus one pixel on either side of a text: a margin
        // of 2 would give 2 * (2 + 1) = 6 pixels.
        const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
        for (int column = 1; column < header->count(); ++column) {
            // A hidden column has a width of 0 and would be reported as cutting all of its texts.
            if (header->isSectionHidden(column)) continue;
            for (int row = 0; row < rows; ++row) {
                const QModelIndex index = details->model()->index(row, column, details->rootIndex());
                const QString text = index.data().toString();
                const int needed = details->fontMetrics().horizontalAdvance(text) + margins;
                // Collected rather than checked on the spot, so a failure lists the cut cells
                // together with their widths.
                if (needed > header->sectionSize(column))
                    cut.push_back(text.toStdString() + ": " + std::to_string(needed) + " px in " +
                                  std::to_string(header->sectionSize(column)));
            }
        }
        d->reject();
        return true;
    });
    FileDialogRequest r;
    r.title = "Open Project";
    r.initialFolder = (first + "/").toStdString();
    EXPECT_EQ(GetOpenFileName(r), 0);
    // Shows that the measuring was reached. After a time-out the list of cut texts would be empty
    // too, and the next check would pass for nothing.
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(cut.empty()) << "cut: " << testing::PrintToString(cut);
}

TEST_F(DialogsTest, TheSaveDialogTakesANewNameAndDoesNotAskAboutOverwriting) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("dir é"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // In a scope of its own, so the file is closed before the dialog opens on its folder.
        QFile existing(folder + "/objects.TXT");
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* typed;
        const char* result;
    };
    // A name without an extension gets ".TXT". One that exists is returned as it is, with no
    // question asked here, and "plain.dat" keeps its own extension although the filter says
    // "*.TXT".
    for (const Case c :
         {Case{"new file ü", "new file ü.TXT"}, Case{"objects.TXT", "objects.TXT"}, Case{"plain.dat", "plain.dat"}}) {
        int modals = 0;
        WhenModalShows([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d) return false;
            ++modals;
            // Typing a name drops the proposed file's selection.
            d->findChild<QListView*>("listView")->selectionModel()->clear();
            // Replaces the proposed "objects.TXT", so what comes back must stem from this text.
            d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromUtf8(c.typed));
            QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
            return true;
        });
        FileDialogRequest r;
        r.title = "Save Project";
        r.fileName = "objects.TXT";
        r.initialFolder = folder.toStdString() + "/";
        r.filterText = "TXT(*.TXT)";
        r.filterPattern = "*.TXT";
        r.defaultExtension = "TXT";
        r.flags = OFN_EXPLORER;
        EXPECT_EQ(GetSaveFileName(r), 1) << c.typed;
        EXPECT_EQ(r.fileName, (folder + "/" + QString::fromUtf8(c.result)).toStdString()) << c.typed;
        EXPECT_EQ(modals, 1) << c.typed;
    }
}

TEST_F(DialogsTest, TheSaveDialogSaysWhyANameIsTooLong) {
    QTemporaryDir tmp;
    // The limit counts bytes of UTF-8, not letters: 130 letters of 2 bytes make 260 and are too
    // many, while 255 plain letters just fit. Only the part after the last slash counts, so the
    // 300 letter folder followed by "a.TXT" raises no complaint.
    const struct {
        const char* name;
        QString typed;
        const char* why;  // "" when nothing is wrong
    } cases[] = {
        {"255 bytes", QString(255, QLatin1Char('n')), ""},
        {"256 bytes", QString(256, QLatin1Char('n')), "The name is 256 bytes long; a file name may have at most 255."},
        {"130 letters of 2 bytes", QString(130, QChar(0xE9)),
         "The name is 260 bytes long; a file name may have at most 255."},
        {"a long folder and a short name", QString(300, QLatin1Char('d')) + QStringLiteral("/a.TXT"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A placeholder that shows up in the failure message when the dialog has no such label at
        // all.
        QString shown = QStringLiteral("(none)");
        bool visible = false;
        WhenModalShows([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d) return false;
            // The label is read straight after this, so the dialog must bring it up to date while
            // the text is being set, not on a later event.
            d->findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
            if (auto* why = d->findChild<QLabel*>("nameTooLong")) {
                shown = why->text();
                visible = why->isVisible();
            }
            // Cancelled for good names as well, so GetSaveFileName returns 0 in all four cases and
            // the label alone is under test.
            d->reject();
            return true;
        });
        FileDialogRequest r;
        r.title = "Save Project";
        r.fileName = "objects.TXT";
        r.initialFolder = tmp.path().toStdString() + "/";
        r.flags = OFN_EXPLORER;
        EXPECT_EQ(GetSaveFileName(r), 0);
        EXPECT_EQ(visible, *c.why != 0) << shown.toStdString();
        // The wording is compared only where a message is expected; a hidden label may hold any
        // text.
        if (*c.why) {
            EXPECT_EQ(shown.toStdString(), c.why);
        }
    }
}
