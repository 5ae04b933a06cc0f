// Test support for the DATA panel and the project's Load and Save: the
// shared support (tests/program) under this folder's names, a scratch
// folder whose name has blanks and non-ASCII letters, and the keyboard map
// for real typing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/support.h"

namespace dp {

using prog::Lines;
using prog::Press;
using prog::Pump;
using prog::PumpUntil;
using prog::ReadFile;
using prog::Script;
using prog::TextOf;
using prog::Type;
using prog::WaitForWindowTitled;
using prog::WaitSettled;
using prog::WriteFile;
using prog::XDo;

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

// Binds each key name (an X keysym name such as "eacute") to a keycode of
// the display's that has no key yet. Without that, xdotool binds a letter
// beyond the map to a spare keycode just for its press and unbinds it right
// after, and the program, reading the map when the change reaches it, can
// find the keycode unbound again and lose the letter. True when all found
// a place.
bool PutKeysOnSpareKeycodes(const std::vector<std::string>& keyNames);

}  // namespace dp
