/*
 * Prepares a run's starting values on a copy and words the reason when the separation rules a
 * start out. PrepareRun mends densities and dt, derives K1 and K2 from the masses, then classifies
 * the separation. Values are filled in even on a refusal, so Refusal must be checked before
 * stepping.
 */
#include "simulation/run_start.h"

namespace {

// What is wrong, said once for both programs' forms of the text.
const char* RefusalPhrase(SeparationFault refusal) {
    switch (refusal) {
    case SeparationFault::Coincident: return "the two bodies are at the same position";
    case SeparationFault::NotFinite: return "the distance between the two bodies is infinite or not a number";
    case SeparationFault::None: break;
    }
    return "";
}

}  // namespace

// Negative zero equals 0 and is mended too; NaN and negative densities pass unchanged.
bool MendZeroDensity(long double& density) {
    if (density != 0) return false;
    density = 1;
    return true;
}

long double RunTimeStep(long double dt) { return dt == 0 ? 1 : dt; }

PreparedRun PrepareRun(const RunStartValues& values) {
    PreparedRun run;
    RunStartValues& v = run.Values;
    v = values;
    run.DensityMended[1] = MendZeroDensity(v.RO1);
    run.DensityMended[2] = MendZeroDensity(v.RO2);
    v.Bodies.dt = RunTimeStep(v.Bodies.dt);
    const ForceCoefficients k = ComputeForceCoefficients(v.M1, v.M2);
    v.Bodies.K1 = k.K1;
    v.Bodies.K2 = k.K2;
    run.Refusal = ClassifySeparation(MeasureSeparation(v.Bodies));
    return run;
}

std::string StartRefusalSentence(SeparationFault refusal) {
    std::string text = RefusalPhrase(refusal);
    if (text.empty()) return text;
    // Relies on each phrase starting with a lower-case ASCII letter: 't' becomes 'T'.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text + "; a run cannot start.";
}

std::string StartRefusalMessage(SeparationFault refusal) {
    const std::string text = RefusalPhrase(refusal);
    return text.empty() ? text : text + "; the run cannot start";
}
