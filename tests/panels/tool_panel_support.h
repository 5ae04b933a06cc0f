// Test support for the IMPULSE, TIME and VIEW panels: the real program
// started in-process on the virtual display, boxes and dialogs answered from
// a script, presses of the panels' real buttons, typing into their fields,
// and the runs the simulation tests need.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace pt {

extern HINSTANCE g_instance;

// Records every box and dialog; boxes are answered OK, dialogs from the
// queue (an empty path cancels; an empty queue cancels too).
class Modals : public ModalResponder {
public:
    int AnswerBox(const ModalRecord& record) override;
    bool AnswerDialog(const ModalRecord& record, std::string& path) override;
    std::vector<ModalRecord> records;
    std::deque<std::string> answers;
    // Runs inside AnswerBox, before the box is recorded.
    std::function<void(const ModalRecord&)> onBox;
};

// Dispatches what comes for the given time (a quit message stays pending).
void Pump(int milliseconds);
// Pumps until the condition holds or the time is up; returns the condition.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000);

// Presses a skinned button of a panel the way its keyboard does (Enter),
// so the click reaches the panel as the button's own command.
void Press(HWND panel, int id);
// Gives a panel's field a text, as typed.
void Type(HWND panel, int id, const std::string& text);
std::string TextOf(HWND panel, int id);

// Real X input through xdotool (the arguments after "xdotool"); true when
// it succeeded. The events are taken by the next pumping.
bool XDo(const std::string& arguments);
// Pumps until the window is shown and its rectangle has stopped changing
// (the window manager has framed and placed it).
bool WaitSettled(HWND topLevel);
// The real pointer clicks the middle of a control.
bool ClickOn(HWND control);
// The real keyboard replaces a field's text (the field is clicked first).
bool TypeInto(HWND field, const std::string& text);

// Starts a run from the record as it stands; "" or the reason it cannot.
std::string StartRun();
// Stops a run the way STOP does: the stop request, then messages pumped
// until the thread has ended. True when it ended.
bool StopRun();

// The real start-up with every box and dialog scripted; the program is
// ended and its loop drained after each test.
class PanelsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Modals modals;
};

// Tests with real X input; they run alone, so no other window is in the way.
class RealInputTest : public PanelsTest {};

}  // namespace pt
