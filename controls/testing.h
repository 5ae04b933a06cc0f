// What the controls offer their tests, and only them. The program never
// calls these.
#pragma once

#include "controls/skinned_button.h"
#include "platform/platform.h"

// The record of a button (tests look at the state through it); 0 for other windows.
const SkinnedButton* SkinnedButtonRecord(HWND hwnd);

// Tests: the next button's record cannot be allocated (its creation fails).
void FailNextButtonRecordForTest();
