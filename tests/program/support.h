// Test support shared by the test programs that start the real program
// in-process on a display: the layer started once per process, every box
// and dialog answered from a script, pumping, presses of the panels' real
// buttons, xdotool, files and scratch folders, and the start-up and ending
// around each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "controls/skinned_button.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace prog {

// The layer's instance, started before the first test (main.cpp).
extern HINSTANCE g_instance;

// Records every box, dialog and menu. Boxes are answered from boxAnswers
// (IDOK once it is empty), dialogs from paths ("" cancels; an empty queue
// cancels too), menus from menuAnswers (an empty queue dismisses them).
class Script : public ModalResponder {
public:
    int AnswerBox(const ModalRecord& record) override;
    bool AnswerDialog(const ModalRecord& record, std::string& path) override;
    int AnswerMenu(const ModalRecord& record) override;
    std::vector<ModalRecord> records;
    std::deque<int> boxAnswers;
    std::deque<std::string> paths;
    std::deque<int> menuAnswers;
    // Runs inside AnswerBox, before the box is recorded.
    std::function<void(const ModalRecord&)> onBox;
    // The texts of the boxes recorded so far, in order.
    std::vector<std::string> BoxTexts() const;
};

// Dispatches what comes for the given time (a quit message stays pending).
void Pump(int milliseconds);
// Pumps until the condition holds or the time is up; returns the condition.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000);
// Pumps until the window is shown and its rectangle has stopped changing
// (the window manager has framed and placed it).
bool WaitSettled(HWND topLevel);

// Presses a skinned button of a panel the way its keyboard does (Enter),
// so the click reaches the panel as the button's own command.
void Press(HWND panel, int id);
// Gives a panel's field a text, as typed.
void Type(HWND panel, int id, const std::string& text);
std::string TextOf(HWND panel, int id);

// A control as its panel makes it: id, text, place and size in the panel's
// client area, and its tooltip (nullptr: not looked at).
struct PlacedControl {
    int id;
    const char* text;
    int x, y, w, h;
    const char* tip;
};
// Each of the controls is on the panel with its text, place, size and tooltip.
void ExpectControls(HWND panel, const std::vector<PlacedControl>& controls);

// The looks all of the program's text buttons share (their colours, corner
// and no image), and all of its icon buttons (three looks of a 32 x 32
// icon in the middle, rounder corners). The face colour is each button's own.
void ExpectTextButtonLook(const SkinnedButton& button);
void ExpectIconButtonLook(const SkinnedButton& button);

// Real X input through xdotool (the arguments after "xdotool"); true when
// it succeeded. The events are taken by the next pumping. Nothing is pumped
// while it runs (it may run beside a modal dialog, on another thread); a
// request that waits for the window manager (--sync) fails the test after
// zt::kXdotoolMs instead of hanging.
bool XDo(const std::string& arguments);
// Moves the X pointer to screen point (x, y) and waits, without pumping,
// until the server has it there (xdotool's own --sync never returns when the
// pointer is already at the place). False when it did not get there.
bool MovePointer(int x, int y);
// Runs `loop` (RunMessageLoop, or RunProgram for the whole end) until the
// quit message ends it. When none has come after `milliseconds`, one is
// posted so that the loop ends, the test fails saying it waited for
// `waitingFor`, and the result is -1.
int RunLoopWithin(const std::function<int()>& loop, const std::string& waitingFor, int milliseconds = 20000);
// Waits (without pumping: for another thread) until a window of this exact
// title is on screen; true when one came within the time.
bool WaitForWindowTitled(const std::string& title, int milliseconds = 10000);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// A project file's lines joined with CR LF, the last one included.
std::string Lines(const std::vector<std::string>& lines);
// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder);
// A new folder in the temporary folder whose name starts with stem (blanks
// and letters beyond ASCII welcome); "" when it could not be made.
std::string MakeScratchFolder(const std::string& stem);
// Removes the folder and all in it, whatever a test left read-only.
void RemoveScratchFolder(const std::string& folder);

// Forgets what lasts between runs of the program (the user's settings), so
// that with StartUp, whose first step gives every record its start values
// (GiveStartValues), a test starts as a fresh process would, whatever ran
// before it.
void ResetProcessState();
// ResetProcessState, every modal answered from script, and the real
// start-up.
bool StartProgram(ModalResponder& script);
// Stops a run the way STOP does: the stop request, then messages pumped
// until the thread has ended. True when it ended.
bool StopRun();
// Stops a run, ends the program if it still has windows and takes the quit
// message and whatever else is queued, so the next test in this process
// starts from nothing; the modals are no longer scripted.
void EndProgramAndDrain();

// Sets an RLIMIT_FSIZE for its scope; a write past it fails with "File too
// large" instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace prog
