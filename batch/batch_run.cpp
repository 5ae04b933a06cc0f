/*
 * Turns a loaded project into a checked start, integrates it, and renders the resulting report as
 * text. StartFromProject builds the start; Integrate hands it to a RunLoop, whose Run alternates
 * between a tight stretch of steps and the work due at the step where that stretch ends. The next
 * due steps are kept as counters, and StretchEnd picks the nearest, so the step loop itself tests
 * for no events. State, reference figures and report are shared members: NewStart must set the
 * references before a check can compare with them. FinalState, ExactStateText and Summary then
 * read the finished report without changing it.
 */
#include "batch/batch_run.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "batch/summary.h"
#include "batch/texts.h"
#include "project/numbers.h"
#include "simulation/burn_watch.h"
#include "simulation/exact_reference.h"
#include "simulation/run_start.h"

namespace {

constexpr std::string_view kBodyMask = kSevenDigitMask;
constexpr std::string_view kShortMask = kFourDigitMask;
// Four full stretches of kStretchSteps, 4 * 4096 = 16384. A failed CSV is also noticed at this
// interval.
constexpr long long kPollSteps = 16384;  // steps between progress calls
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

long double Length(long double x, long double y, long double z) { return sqrtl(x * x + y * y + z * z); }

// Stands in for a null Stop pointer, so that the loop can load a flag without testing the pointer
// each time.
const std::atomic<int> kNeverStop{0};
// The burn watch's control word: the stop flag is tested between stretches.
const std::atomic<std::uint32_t> kNoControl{0};

constexpr long long kStretchSteps = 4096;  // the stop flag is tested at least this often

// The hot loop: count steps and nothing else, like the bare loop. It steps a
// copy whose address is never taken, so the compiler keeps one copy of every
// value; the caller's state gets the result. Returns the steps done, fewer
// than count when a step could not be computed.
[[gnu::noinline]] long long StepStretch(SimLocals& state, long long count) {
    SimLocals s = state;
    long long n = 0;
    // A step that fails is not counted: when the 6th of 10 calls returns false, n is 5, and the
    // caller recognises the failure by 5 != 10.
    for (; n < count; ++n)
        if (!SimulationStep(s)) [[unlikely]]
            break;
    state = s;
    return n;
}

// The next step numbers at which something happens; past the end they never come.
long long After(long long step, long long by) {
    // Saturates instead of overflowing: with 3 left below the maximum and by = 5, the result is
    // the maximum. step must not be negative, or the subtraction itself would overflow.
    return std::numeric_limits<long long>::max() - step < by ? std::numeric_limits<long long>::max() : step + by;
}

// One run: the stretches of steps between the steps at which something
// happens (a row, a check of the figures, a progress call, a keyframe, a
// burn), and what happens there.
class RunLoop {
public:
    // Takes a copy of the start's bodies to step, but keeps references to start and settings, so
    // both must outlive the loop.
    RunLoop(const BatchStart& start, const RunSettings& settings, CsvOutput* csv)
        : start_(start), settings_(settings), csv_(csv), s_(start.Locals) {}
    RunReport Run();

private:
    bool Begin();
    void NewStart(long long step);
    bool ApplyDue(long long step);
    long long StretchEnd(long long step, long long steps) const;
    bool AfterStretch(long long step);
    Invariants Check(long long step, long double& relative);
    void Row(long long step);
    ExactColumns ExactNow() const;
    TimelineState Recorded() const { return {s_, start_.M1, start_.M2, start_.RO1, start_.RO2}; }

    const BatchStart& start_;
    const RunSettings& settings_;
    CsvOutput* csv_;
    RunReport r_;
    SimLocals s_;
    Invariants reference_;  // the start's figures, or those just after the last burn
    BurnWatch burns_;       // the burns not yet come, by their index in settings_.Burns
    ExactReference exact_;  // from the start, or from just after the last burn
    long long every_ = 1, checkEvery_ = 1;
    // A lastRow_ of -1 means that no row has been made since the last new start; step numbers
    // begin at 0, so it matches none of them.
    long long nextRow_ = 0, nextCheck_ = 0, nextPoll_ = kPollSteps, lastRow_ = -1;
};

// Measures s_ against reference_ and folds the result into the report's largest values. The caller
// gets the figures and the signed relative error back for its row; the report keeps the absolute
// value.
Invariants RunLoop::Check(long long step, long double& relative) {
    const Invariants inv = MeasureInvariants(s_, start_.M1, start_.M2, r_.Kind);
    relative = RelativeEnergyError(inv.Energy, reference_.Energy);
    // NaN is handled apart because std::max compares with <, which is false for NaN, and would
    // keep the old number as if nothing had happened. Once stored, NaN stays: the second branch is
    // then skipped.
    if (std::isnan(relative))
        r_.LargestEnergyError = kNaN;
    else if (!std::isnan(r_.LargestEnergyError))
        r_.LargestEnergyError = std::max(r_.LargestEnergyError, fabsl(relative));
    const long double drift = Length(inv.Px - reference_.Px, inv.Py - reference_.Py, inv.Pz - reference_.Pz);
    // The negated <= is true for a NaN drift as well as for a larger one, where a plain > would
    // miss the NaN.
    if (!std::isnan(r_.LargestMomentumDrift) && !(drift <= r_.LargestMomentumDrift))
        r_.LargestMomentumDrift = drift;  // a NaN, once seen, stays
    if (r_.Period) r_.Period->Observe(s_, step);
    ++r_.Checks;
    return inv;
}

// Evaluates the exact motion at the clock of s_, not at a step number. On a fault all seven
// columns, the six coordinates and the position error, are NaN, so the row keeps its shape.
ExactColumns RunLoop::ExactNow() const {
    const ExactState e = ExactAtClock(exact_, s_.ElapsedTime);
    if (e.Fault != ExactFault::None) return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    const BodyPair& b = e.Bodies;
    return {b.R1.x, b.R1.y, b.R1.z, b.R2.x, b.R2.y, b.R2.z, PositionError(s_, e)};
}

// Makes at most one row for a step, so callers may ask again where a burn, a regular row and the
// end of the run coincide. The check is made even without a CSV, which keeps the report's figures
// the same with or without one; Rows counts only what was handed to the CSV.
void RunLoop::Row(long long step) {
    if (lastRow_ == step) return;
    long double relative = 0;
    const Invariants inv = Check(step, relative);
    if (csv_) {
        if (settings_.ExactOrbit) {
            const ExactColumns exact = ExactNow();
            csv_->Row(step, s_, inv, relative, &exact);
        } else {
            csv_->Row(step, s_, inv, relative);
        }
        ++r_.Rows;
    }
    lastRow_ = step;
}

// The start, or the state just after a burn: what the figures and the exact
// motion are measured from, and its row.
void RunLoop::NewStart(long long step) {
    // Must come before Row, whose check compares with it. At step 0 the burns at now have already
    // changed s_, so the reported start figures include them.
    reference_ = MeasureInvariants(s_, start_.M1, start_.M2, r_.Kind);
    if (step == 0) r_.Start = reference_;
    r_.Kepler = KeplerFromState(s_, start_.M1, start_.M2);
    // Replaces the meter, which drops the turns counted before a burn; they belonged to another
    // orbit.
    r_.Period.emplace(s_, start_.M1, start_.M2);
    checkEvery_ = r_.Period->Active() ? r_.Period->CheckStride() : every_;
    // Checks are counted from this step while rows stay on multiples of Every. With Every = 100,
    // no active meter and a burn at step 250, the rows come at 250, 300 and 400, and a check
    // without a row at 350.
    nextCheck_ = After(step, checkEvery_);
    if (settings_.ExactOrbit) {
        exact_ = ExactReferenceFrom(s_, start_.M1, start_.M2, std::uint64_t(step));
        if (!exact_.Orbit.Usable) r_.ExactWhy = exact_.Orbit.Why;
    }
    lastRow_ = -1;
    Row(step);
}

// Applies the burns due after `step` in their order (at step 0 those at
// now), each an event of the timeline; false when one could not be applied.
bool RunLoop::ApplyDue(long long step) {
    bool applied = false;
    // Each burn that comes is reported, refused ones with their reason, but only applied ones
    // become timeline events. Recorded() is taken inside the callback, so that several burns on
    // one step each record the state at their own turn.
    const bool all = burns_.ApplyDue(s_, [&](const WaitingBurn& b, const AppliedBurn& a) {
        r_.Burns.push_back({std::size_t(b.Id), step, s_.ElapsedTime, a.Applied, a.DeltaV, a.Why});
        if (!a.Applied) return;
        if (settings_.Timeline) settings_.Timeline->Change(std::uint64_t(step), Recorded(), TimelineEventKind::Burn);
        applied = true;
    });
    // Several burns on one step make one new start and one row. After a refusal the old reference
    // stays in force, since the run ends here.
    if (applied && all) NewStart(step);
    return all;
}

// Prepares the run up to and including the row for step 0. The energy kind and every_ are set
// first because NewStart uses both; false means that a burn at now was refused.
bool RunLoop::Begin() {
    r_.Kind = EnergyKindFor(start_.M1, start_.M2);
    r_.LargestEnergyError = r_.Kind == EnergyKind::None ? kNaN : 0;
    // Adds the sizes of the two momenta rather than taking the size of their sum, which can
    // cancel. Masses 2 and 3 with opposite speeds 3 and 2 have a total of 0 but a scale of 12. It
    // is taken before the burns at now.
    r_.MomentumScale = start_.M1 * Length(s_.VX1, s_.VY1, s_.VZ1) + start_.M2 * Length(s_.VX2, s_.VY2, s_.VZ2);
    // At least 1, because an interval of 0 would put the next row on the current step and the loop
    // would make no headway.
    every_ = std::max(1LL, settings_.Every);
    nextRow_ = every_;
    r_.ExactOrbit = settings_.ExactOrbit;
    // The timeline begins with the state before the burns at now, so that those burns follow it as
    // events.
    if (settings_.Timeline) settings_.Timeline->Begin(Recorded());
    for (std::size_t i = 0; i < settings_.Burns.size(); ++i) burns_.Add(i, settings_.Burns[i]);
    burns_.Arm(s_);
    const bool applied = ApplyDue(0);
    if (lastRow_ != 0) NewStart(0);  // no burn at now, or one refused
    return applied;
}

// Returns the step at which the next stretch must end, the nearest of everything due. At step
// 15000, with a row due at 20000, a check at 17000, progress at 16384 and the stretch limit at
// 19096, it is 16384.
long long RunLoop::StretchEnd(long long step, long long steps) const {
    long long until = std::min({steps, nextRow_, nextCheck_, nextPoll_, After(step, kStretchSteps)});
    if (settings_.Timeline) {
        const std::uint64_t key = settings_.Timeline->StepsToNextKeyframe(std::uint64_t(step));
        // The unsigned distance is capped before the cast, since a huge value could turn negative
        // as a signed number.
        until = std::min(until, After(step, key > std::uint64_t(kStretchSteps) ? kStretchSteps : (long long)key));
    }
    return until;
}

// Rows, checks and progress at `step`; false when the CSV failed.
bool RunLoop::AfterStretch(long long step) {
    // A row includes a check, so when both fall on one step the else avoids measuring and counting
    // it twice. nextCheck_ is still moved on below.
    if (step == nextRow_) {
        Row(step);
        nextRow_ = After(step, every_);
    } else if (step == nextCheck_) {
        long double relative;
        Check(step, relative);
    }
    if (step == nextCheck_) nextCheck_ = After(step, checkEvery_);
    if (step == nextPoll_) {
        nextPoll_ = After(step, kPollSteps);
        if (settings_.Progress) settings_.Progress(step);
        if (csv_ && csv_->Failed()) {
            r_.End = RunEnd::OutputFailed;
            return false;
        }
    }
    return true;
}

RunReport RunLoop::Run() {
    // Comes before Begin, which already measures the start and may apply burns.
    PrepareFloatingPoint();
    const std::atomic<int>& stop = settings_.Stop ? *settings_.Stop : kNeverStop;
    const long long steps = std::max(0LL, settings_.Steps);
    long long step = 0;
    // A refusal at step 0 keeps the loop from starting, but the closing part still fills in the
    // final state and the figures.
    if (!Begin()) r_.End = RunEnd::BurnRefused;
    // Started after Begin, so the preparation and the row for step 0 are not in Seconds; rows and
    // checks made inside the loop are.
    const auto began = std::chrono::steady_clock::now();
    while (step < steps && r_.End == RunEnd::Complete) {
        const long long until = StretchEnd(step, steps);
        long long made = 0;
        bool failed = false, reached = false;
        // The bare loop is used whenever no burn is waiting, so a run returns to it once its last
        // burn has come. Otherwise the watch steps, and may stop before `until` at the step where
        // a burn is due.
        if (burns_.Empty()) {
            made = StepStretch(s_, until - step);
            failed = made != until - step;
        } else {
            const WatchedSteps w = burns_.Step(s_, std::uint64_t(until - step), kNoControl);
            made = (long long)w.Steps;
            failed = w.End == StepsEnd::Unusable;
            reached = w.Reached;
        }
        step += made;
        // Told before a failure is handled, so the timeline also receives the steps made before
        // it, and before ApplyDue, so it sees the state ahead of a burn on this step.
        if (settings_.Timeline) settings_.Timeline->Reached(std::uint64_t(step), s_);
        if (failed) [[unlikely]] {
            r_.End = ClassifySeparation(MeasureSeparation(s_)) == SeparationFault::Coincident ? RunEnd::Coincident
                                                                                              : RunEnd::NotFinite;
            break;
        }
        // Burns come before AfterStretch, so a regular row on the same step shows the state after
        // the burn; NewStart has then written it already and Row skips the repeat.
        if (reached && !ApplyDue(step)) {
            r_.End = RunEnd::BurnRefused;
            break;
        }
        // Tested between stretches of steps, so the step loop stays the bare one.
        if (stop.load(std::memory_order_relaxed) != 0) [[unlikely]] {
            r_.End = RunEnd::Stopped;
            break;
        }
        if (!AfterStretch(step)) break;
    }
    r_.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    r_.StepsDone = step;
    // Gives the final state its row and check however the loop ended. Steps = 250 with Every = 100
    // gives rows at 0, 100, 200 and 250; with 200 steps the last regular row serves.
    if (lastRow_ != step) Row(step);
    // Asked again after the last row, since a write may have failed after the last poll. It
    // replaces whatever end was set before.
    if (csv_ && csv_->Failed()) r_.End = RunEnd::OutputFailed;
    if (settings_.ExactOrbit) r_.PositionError = ExactNow().PositionError;
    r_.Final = s_;
    // A member is not moved from implicitly on return, hence std::move. It leaves r_ emptied, so a
    // RunLoop serves for one run.
    return std::move(r_);
}

// Pads on the right and does not cut: text already at the width or beyond comes back whole and
// shifts what follows it.
std::string Padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

std::string BodyTable(const SimLocals& s, long double m1, long double m2, long double ro1, long double ro2) {
    const char* heads[] = {"X (m)", "Y (m)", "Z (m)", "VX (m/s)", "VY (m/s)", "VZ (m/s)", "M (kg)", "RO (kg/m3)"};
    std::string o = "body";
    // Each column is two blanks and 13 characters, after a first column of four: "body" here, the
    // digit and three blanks in the rows below. The three must change together to stay aligned.
    for (const char* h : heads) o += "  " + Padded(h, 13);
    while (!o.empty() && o.back() == ' ') o.pop_back();
    o += "\n";
    const long double rows[2][8] = {{s.X1, s.Y1, s.Z1, s.VX1, s.VY1, s.VZ1, m1, ro1},
                                    {s.X2, s.Y2, s.Z2, s.VX2, s.VY2, s.VZ2, m2, ro2}};
    for (int b = 0; b < 2; ++b) {
        std::string line = b == 0 ? "1   " : "2   ";
        for (long double v : rows[b]) line += "  " + Padded(Text(v, kBodyMask), 13);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        o += line + "\n";
    }
    return o;
}

// The steps done come from the report and the steps asked for from the caller, so an early end
// shows as, for instance, "120 of 500".
std::string FinalState(const std::string& project, const BatchStart& start, const RunReport& r, long long asked) {
    const SimLocals& s = r.Final;
    std::string o;
    o += "project       " + project + "\n";
    o += "dt            " + Text(start.Locals.dt, kShortMask) + " s\n";
    o += "steps         " + Whole(r.StepsDone) + " of " + Whole(asked) + "\n";
    o += "elapsed time  " + Text(s.ElapsedTime, kBodyMask) + " s\n\n";
    return o + BodyTable(s, start.M1, start.M2, start.RO1, start.RO2);
}

// The final state to the last bit: 21 significant digits and %La.
std::string ExactStateText(const BatchStart& start, const SimLocals& s) {
    std::string o = "\nexact (21 significant digits, and the 80-bit value as %La)\n";
    const std::pair<const char*, long double> rows[] = {{"time", s.ElapsedTime},
                                                        {"x1", s.X1},
                                                        {"y1", s.Y1},
                                                        {"z1", s.Z1},
                                                        {"vx1", s.VX1},
                                                        {"vy1", s.VY1},
                                                        {"vz1", s.VZ1},
                                                        {"x2", s.X2},
                                                        {"y2", s.Y2},
                                                        {"z2", s.Z2},
                                                        {"vx2", s.VX2},
                                                        {"vy2", s.VY2},
                                                        {"vz2", s.VZ2},
                                                        {"dt", start.Locals.dt},
                                                        {"m1", start.M1},
                                                        {"m2", start.M2}};
    // The hexadecimal form starts after 2 + 6 + 28 = 36 characters. 21 digits are enough to
    // restore a 64-bit significand exactly.
    for (const auto& [name, v] : rows)
        o += "  " + Padded(name, 6) + Padded(TwentyOneDigits(v), 28) + HexLongDouble(v) + "\n";
    return o;
}

std::string Summary(const RunReport& r) {
    std::string o = "\nsummary\n";
    o += "  steps done        " + Whole(r.StepsDone) + "\n";
    // A run too short for the clock has 0 seconds; the rate is then shown as "-" instead of
    // dividing by 0.
    const double rate = r.Seconds > 0 ? double(r.StepsDone) / r.Seconds : 0;
    o += "  steps per second  " + (r.Seconds > 0 ? Text(rate, kShortMask) : std::string("-")) + "\n";

    o += "  energy error      ";
    // The order matters: without masses the largest error is NaN as well, so testing for NaN first
    // would blame the run for a figure that had no meaning from the start.
    if (r.Kind == EnergyKind::None)
        o += "not meaningful: both masses are 0\n";
    else if (!(r.Start.Energy != 0) || !std::isfinite(r.Start.Energy))
        o += "not meaningful: the energy at the start is 0 or not finite\n";
    else if (std::isnan(r.LargestEnergyError))
        o += "not measured: the energy became infinite or not a number during the run\n";
    else {
        o += "largest relative " + Text(r.LargestEnergyError, kShortMask) + " over " + Whole(r.Checks) +
             " checks (start ";
        o += Text(r.Start.Energy, kShortMask) +
             (r.Kind == EnergyKind::TestParticle ? " J/kg, test particle)\n" : " J)\n");
    }

    if (std::isnan(r.LargestMomentumDrift)) {
        o += "  momentum drift    not measured: the momentum became infinite or not a number\n";
    } else {
        o += "  momentum drift    largest " + Text(r.LargestMomentumDrift, kShortMask) + " kg m/s";
        // The relative part is left out when the scale is 0, as with both bodies at rest.
        if (r.MomentumScale > 0) o += ", relative " + Text(r.LargestMomentumDrift / r.MomentumScale, kShortMask);
        o += "\n";
    }

    o += "  period            ";
    const std::string kepler = r.Kepler.Bound ? "Kepler " + Text(r.Kepler.Period, kBodyMask) + " s" : "";
    // Period is empty in a report that no run loop filled, so it is tested before each use; the
    // later branches rely on this one having caught that case.
    if (!r.Period || !r.Period->Active()) {
        o += "none: " + (r.Period ? r.Period->Why() : std::string("not measured"));
        if (!kepler.empty()) o += "; " + kepler;
        o += "\n";
    } else if (r.Period->Unreliable()) {
        // Tested before the number of turns, because a direction that jumped too far makes that
        // count unusable.
        o += "not measured: the direction between the bodies turned too far between two checks (dt too coarse "
             "for this orbit); " +
             kepler + "\n";
    } else if (r.Period->Turns() == 0) {
        o += "no full turn in the run; " + kepler + "\n";
    } else {
        // The difference keeps its sign: 101 s measured against 100 s from Kepler gives 0.01, and
        // a shorter measured period gives a negative value.
        const long double measured = r.Period->MeanPeriod();
        o += "measured " + Text(measured, kBodyMask) + " s (mean of " + Whole(r.Period->Turns()) +
             (r.Period->Turns() == 1 ? " turn" : " turns") + "), " + kepler + ", relative difference " +
             Text((measured - r.Kepler.Period) / r.Kepler.Period, kShortMask) + "\n";
    }
    if (r.ExactOrbit) {
        o += "  position error    ";
        const std::string since = r.Burns.empty() ? "the start" : "the last burn";
        if (!r.ExactWhy.empty())
            o += "none: " + r.ExactWhy + "\n";
        else if (!std::isfinite(r.PositionError))
            o += "none: the exact motion has no state at the end\n";
        else
            o += Text(r.PositionError, kShortMask) + " m at the end, from the exact two-body motion since " + since +
                 "\n";
    }
    return o;
}

BatchStart StartFromProject(const ProjectValues& project, std::optional<long double> dt,
                            std::span<const StartOverride> overrides) {
    // As START takes a loaded project: the fields stand for the values read,
    // whatever digits they show.
    RunStartValues v;
    SimLocals& s = v.Bodies;
    const ProjectBody& p1 = project.Body[1];
    const ProjectBody& p2 = project.Body[2];
    // The twelve values go in by position, so their order must match the first members of
    // SimLocals. dt and the clock are set separately below.
    s = {p1.X, p1.Y, p1.Z, p1.VX, p1.VY, p1.VZ, p2.X, p2.Y, p2.Z, p2.VX, p2.VY, p2.VZ};
    v.M1 = p1.M;
    v.RO1 = p1.RO;
    v.M2 = p2.M;
    v.RO2 = p2.RO;
    s.dt = dt ? *dt : project.dt;
    s.ElapsedTime = 0;
    // Applied in order, so the last override of a field wins. The sweep relies on this by
    // appending its point after the values set for all runs.
    for (const StartOverride& o : overrides) {
        // Indexed by the number of the StartField, so the order here must follow that enum: 0 is
        // dt, 7 is M1, 9 is X2. A mismatch would compile and write to the wrong value.
        long double* const target[kStartFields] = {&s.dt, &s.X1, &s.Y1, &s.Z1,  &s.VX1, &s.VY1, &s.VZ1, &v.M1, &v.RO1,
                                                   &s.X2, &s.Y2, &s.Z2, &s.VX2, &s.VY2, &s.VZ2, &v.M2,  &v.RO2};
        *target[static_cast<int>(o.Field)] = o.Value;
    }

    // Runs after the overrides, so that a dt or density of 0 given by one is mended like the
    // project's own. The values copied below are the mended ones.
    const PreparedRun run = PrepareRun(v);
    BatchStart b;
    b.Locals = run.Values.Bodies;
    b.M1 = run.Values.M1;
    b.M2 = run.Values.M2;
    b.RO1 = run.Values.RO1;
    b.RO2 = run.Values.RO2;
    for (int body = 1; body <= 2; ++body)
        if (run.DensityMended[body]) b.Warnings.push_back("body " + std::to_string(body) + ": " + kDensityMessage);
    // The values are filled in even when the start is refused, so callers must look at Error
    // before running it.
    b.Error = StartRefusalMessage(run.Refusal);
    return b;
}

RunReport Integrate(const BatchStart& start, const RunSettings& settings, CsvOutput* csv) {
    return RunLoop(start, settings, csv).Run();
}
