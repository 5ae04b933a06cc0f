// zorvant-batch's --burn SPEC: a burn in the orbit's own frame with its
// moment, as text (simulation/manoeuvre.h does the rest).
//   SPEC = at=now|periapsis|apoapsis|ascending|descending|SECONDS
//          [,prograde=V][,normal=V][,radial=V][,body=1|2]
// in any order; at= is required, a component left out is 0, the body is 2.
#pragma once

#include <string>
#include <string_view>

#include "simulation/manoeuvre.h"

// "" and *out set, or why the --burn text is refused, naming its piece:
// "--burn: at= needs now, periapsis, ... (got 'soon')".
std::string ParseBurnSpec(std::string_view text, BurnSpec* out);

// The moment as --burn writes it: "now", "apoapsis", "ascending",
// "15000000" (a time, to the bit) ...
std::string BurnMomentText(const BurnSpec& b);
