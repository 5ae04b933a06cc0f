// Test support for the DATA panel and the project's Load and Save: the real
// program started in-process on the virtual display, every box and dialog
// answered from a script, a scratch folder whose name has blanks and
// non-ASCII letters, and presses of the panels' real buttons.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dp {

extern HINSTANCE g_instance;

// Records every box and dialog. Boxes are answered from boxAnswers (IDOK
// once it is empty), dialogs from paths ("" cancels; an empty queue
// cancels too).
class Script : public ModalResponder {
public:
    int AnswerBox(const ModalRecord& record) override;
    bool AnswerDialog(const ModalRecord& record, std::string& path) override;
    std::vector<ModalRecord> records;
    std::deque<int> boxAnswers;
    std::deque<std::string> paths;
    // Runs inside AnswerBox, before the box is recorded.
    std::function<void(const ModalRecord&)> onBox;
    // The texts of the boxes recorded so far, in order.
    std::vector<std::string> BoxTexts() const;
};

// Dispatches what comes for the given time (a quit message stays pending).
void Pump(int milliseconds);
// Pumps until the condition holds or the time is up; returns the condition.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000);

// A press of a skinned button by its keyboard (its own click).
void Press(HWND panel, int id);
// Gives a panel's field a text, as typed.
void Type(HWND panel, int id, const std::string& text);
std::string TextOf(HWND panel, int id);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A project file's lines joined with CR LF, the last one included.
std::string Lines(const std::vector<std::string>& lines);

// The real start-up with every modal scripted and a fresh scratch folder;
// the program is ended and its loop drained after each test.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A path in the scratch folder.
    std::string Scratch(const std::string& name) const { return folder + "/" + name; }
    Script script;
    std::string folder;
};

// Tests with the real dialogs and boxes, driven by real X input; they run
// alone, so no other window is in the way.
class RealInputTest : public DataTest {};

// Pumps until the window is shown and its rectangle has stopped changing
// (the window manager has framed and placed it).
bool WaitSettled(HWND topLevel);
// Binds each key name (an X keysym name such as "eacute") to a keycode of
// the display's that has no key yet. Without that, xdotool binds a letter
// beyond the map to a spare keycode just for its press and unbinds it right
// after, and the program, reading the map when the change reaches it, can
// find the keycode unbound again and lose the letter. True when all found
// a place.
bool PutKeysOnSpareKeycodes(const std::vector<std::string>& keyNames);
// Runs xdotool with the arguments; true when it succeeded.
bool XDo(const std::string& arguments);
// Waits (without pumping: for another thread) until a window of this exact
// title is on screen; true when one came within the time.
bool WaitForWindowTitled(const std::string& title, int milliseconds = 10000);

}  // namespace dp
