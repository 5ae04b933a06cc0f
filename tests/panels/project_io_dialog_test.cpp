// Save and Load through the real file dialogs and boxes, typed into with
// real X input: a path with blanks and non-ASCII letters goes through the
// dialog, the file operations and the panel's title unchanged, and the
// save dialog adds the default extension.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "panels/data_panel.h"
#include "panels/panel_state.h"
#include "platform/testing.h"
#include "simulation/simulation.h"
#include "tests/panels/data_support.h"
#include "ui/window_state.h"

namespace {

using dp::RealInputTest;

void Type(int id, const std::string& text) { dp::Type(Ui.Windows.hDataDlg, id, text); }

// Letters beyond ASCII the test types, by their key names.
const struct {
    const char* utf8;
    const char* key;
} kLetters[] = {{"é", "eacute"}, {"ω", "Greek_omega"}};

// Types text with the real keyboard: ASCII runs as typed, the other letters
// by their key names.
bool TypeText(const std::string& text) {
    std::string run;
    const auto flush = [&] {
        const bool ok = run.empty() || dp::XDo("type --delay 25 '" + run + "'");
        run.clear();
        return ok;
    };
    for (std::size_t i = 0; i < text.size();) {
        bool matched = false;
        for (const auto& l : kLetters) {
            const std::string u = l.utf8;
            if (text.compare(i, u.size(), u) == 0) {
                if (!flush() || !dp::XDo(std::string("key ") + l.key)) return false;
                i += u.size();
                matched = true;
                break;
            }
        }
        if (!matched) run += text[i++];
    }
    return flush();
}

// Types a path into the file dialog of this title and confirms it.
bool AnswerDialog(const std::string& title, const std::string& path) {
    if (!dp::WaitForWindowTitled(title)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return dp::XDo("key --clearmodifiers ctrl+a BackSpace") && TypeText(path) && dp::XDo("key Return");
}

// A dialog still up after its answer (a path typed wrong makes the dialog
// say so and stay) is closed, so the test fails instead of hanging. True
// when it had to be closed.
bool CloseIfStillShown(const std::string& title) {
    bool closed = false;
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        if (!dp::XDo("search --onlyvisible --name '^" + title + "$'")) break;
        dp::XDo("key Escape");
        closed = true;
    }
    return closed;
}

// Answers a modal from another thread while this one sits in it. A modal
// cannot be ended from outside, so when the program's call has still not
// come back 30 s after the answer was given (a dialog or box that nobody
// saw), the test program ends, naming what it waited for, instead of
// hanging until the test runner's time-out.
class Answerer {
public:
    Answerer(const char* what, std::function<void()> answer)
        : thread_([this, what, answer = std::move(answer)] {
              answer();
              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
              while (!back_ && std::chrono::steady_clock::now() < until)
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (!back_) {
                  std::fprintf(stderr, "FAIL: waited 30 s after answering %s for the program's call to return\n", what);
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          }) {}
    ~Answerer() { Back(); }
    // The call the modal ran in has returned.
    void Back() {
        back_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> back_{false};
    std::thread thread_;
};

TEST_F(RealInputTest, RealDialogsSaveAndLoadAPathWithBlanksAndNonAsciiLetters) {
    ASSERT_TRUE(dp::PutKeysOnSpareKeycodes({kLetters[0].key, kLetters[1].key}));
    SetModalResponder(nullptr);
    Type(kDataDt, "3600");
    Type(kDataBody1 + 6, "1.989e30");
    Type(kDataBody1 + 7, "1408");
    Type(kDataBody2 + 0, "1.496e11");
    Type(kDataBody2 + 7, "5510");
    ASSERT_TRUE(dp::WaitSettled(Ui.Windows.hDataDlg));

    // Typed without an extension: the dialog adds "TXT".
    const std::string typed = Scratch("Soleil et Terre é ω");
    const std::string saved = typed + ".TXT";
    bool answered = false;
    Answerer save("the save dialog", [&] {
        answered = AnswerDialog("Save Project", typed);
        // "PROJECT SAVED OK" comes once the file is there.
        for (int i = 0; i < 100 && !std::filesystem::exists(saved); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (CloseIfStillShown("Save Project"))
            answered = false;  // cancelled: no box
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        answered = answered && dp::XDo("key Return");
    });
    dp::Press(Ui.Windows.hDataDlg, kDataSave);
    save.Back();
    ASSERT_TRUE(answered);
    EXPECT_EQ(Panels.Project.ProjectFileName, saved);
    EXPECT_EQ(GetWindowText(Ui.Windows.hDataDlg), "ZORVANT DATA - " + saved);
    const std::string bytes = dp::ReadFile(saved);
    EXPECT_NE(bytes.find("\"X POS\",149600000000\r\n"), std::string::npos) << bytes;

    for (int id : {int(kDataDt), kDataBody2 + 0}) Type(id, "5");
    Answerer load("the open dialog", [&] {
        answered = AnswerDialog("Open Project", saved);
        if (CloseIfStillShown("Open Project")) {
            // The cancel's "Nothing changed !" waits for its OK.
            answered = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            dp::XDo("key Return");
        }
    });
    dp::Press(Ui.Windows.hDataDlg, kDataLoad);
    load.Back();
    ASSERT_TRUE(answered);
    EXPECT_EQ(Panels.Project.ProjectFileName, saved);
    EXPECT_EQ(GetWindowText(Ui.Windows.hDataDlg), "DATA dialog - " + saved);
    EXPECT_EQ(dp::TextOf(Ui.Windows.hDataDlg, kDataDt), "3.600e3");
    EXPECT_EQ(dp::TextOf(Ui.Windows.hDataDlg, kDataBody2 + 0), "1.496000e11");
    EXPECT_EQ(SimulationAccess()->X0[2], 149600000000.0L);
}

}  // namespace
