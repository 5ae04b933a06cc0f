// Four of the tool panels (DATA, IMPULSE, TIME, VIEW; ORBIT and TIMELINE
// have their own headers): the builders that put their controls on the
// panel windows made at start-up, their callbacks, and the operations the
// control bar and the frame tick call on them.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

// Builders: the panel's controls on hDataDlg, hImpulseDlg, hTimeDlg and
// hViewDlg, background picture first. Called once, before the first showing.
void BuildDataPanel();
void BuildImpulsePanel();
void BuildTimePanel();
void BuildViewPanel();

// Callbacks (non-zero: handled).
std::int32_t DataPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
std::int32_t ImpulsePanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
std::int32_t TimePanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
std::int32_t ViewPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// DATA panel: the bodies' current values into its sixteen fields.
void ShowDataBodies();
// DATA panel: the time step and the viewer distance into their fields.
void ShowDataSettings();
// DATA panel: the velocity of body 1 or 2 into its three velocity fields, as
// the program writes them (so they stand for the exact values).
void ShowDataVelocity(int body);
// START, after ApplyDataSettings: a time step of 0 becomes 1 in the state
// and in its field, with a box that says so (as a density of 0 does).
void TakeNonZeroTimeStep();
// DATA panel: marks every field whose text is not a number; when there is
// one, a box names each after the first line refusal, and the result is
// false: the command that would read them then changes nothing.
bool CheckDataFields(const std::string& refusal);
// DATA panel: its time-step and viewer-distance fields into the state. A
// field still showing what the program wrote into it gives the value it was
// written from, to the last bit; a field the user changed gives its reading.
void ApplyDataSettings();
// DATA panel: its sixteen body fields into the bodies' current values, by
// the same rule.
void ApplyDataPanel();

// TIME panel: the name of a unit (TimeUnit 0..4: "us", "s", "h", "d", "y"),
// as its button shows it; "" for any other value.
const char* TimeUnitName(int unit);
// TIME panel: the elapsed time in the chosen unit into its display, in the
// largest of its fonts in which the whole text fits.
void UpdateTimeDisplay();
// A clock (s) as the time display writes it in the chosen unit ("12.500 s");
// "" for a unit that has no text.
std::string TimeDisplayText(long double elapsed);
