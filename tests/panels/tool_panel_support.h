// Test support for the IMPULSE, TIME and VIEW panels: the shared support
// (tests/program) under this folder's names, clicks and typing with the
// real pointer and keyboard, and the runs the simulation tests need.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/program/support.h"

namespace pt {

// Boxes are answered OK, dialogs from paths.
using Modals = prog::Script;
using prog::Press;
using prog::Pump;
using prog::PumpUntil;
using prog::StopRun;
using prog::TextOf;
using prog::Type;
using prog::WaitSettled;
using prog::XDo;

// The real pointer clicks the middle of a control.
bool ClickOn(HWND control);
// The real keyboard replaces a field's text (the field is clicked first).
bool TypeInto(HWND field, const std::string& text);

// Starts a run from the record as it stands; "" or the reason it cannot.
std::string StartRun();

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
