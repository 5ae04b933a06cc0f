// Text boxes that must hold a number: what is wrong with a text, the red mark
// and tip on such a box, and the one box that refuses a command naming every
// such field. User-interface thread only.
#pragma once

#include <span>
#include <string>

#include "platform/platform.h"

// A field a command reads, by its id on the panel and its name for people
// ("OBJECT 2 m (kg)"); with notNegative, a number below 0 is refused too
// (a scale).
struct NumberField {
    int id;
    std::string name;
    bool notNegative = false;
};

// "" when the text begins with a number and nothing after it looks like
// part of the same number; otherwise what is wrong with it, quoting it:
//   "abc" is not a number
//   "5,97e24" is not a number (it would be read as 5: a comma ends a number)
std::string NumberTextProblem(const std::string& text);
// The same for the field's rule; for a notNegative field also
//   "-5" is below 0 (it must be 0 or more)
std::string FieldTextProblem(const NumberField& field, const std::string& text);

// Marks the field (red, with the tip "not a number", and how it would be
// read in the comma case; "below 0: it must be 0 or more" for a negative
// number where the field takes none) when its text has a problem and clears
// the mark when it has none. True when it has none.
bool CheckNumberField(HWND panel, const NumberField& field);
// The same for a field that takes any number.
bool CheckNumberField(HWND panel, int id);

// Clears the field's mark, if it has one (its text was just written by the
// program, so it is a number).
void ClearNumberMark(HWND panel, int id);

// Checks every field. When one or more have a problem, shows one box
// (caption "ZORVANT") with the first line refusal and a line for each such
// field, "name: problem", and returns false; the caller then changes nothing.
bool RequireNumbers(HWND panel, std::span<const NumberField> fields, const std::string& refusal);
