// Burns waiting for their moments while a run steps: the one set of rules by
// which the window program's integration thread and zorvant-batch's runs
// apply them (simulation/manoeuvre.h holds the moments and the burn itself).
//
//   BurnWatch w;
//   w.Add(1, spec);                         // in the order they apply on one step
//   w.Arm(s);                               // from the state the next step starts from
//   if (w.AnyDue()) w.ApplyDue(s, came);    // burns at now, before the first step
//   const WatchedSteps r = w.Step(s, most, control);
//   if (r.Reached && !w.ApplyDue(s, came)) end the run;   // a burn without a frame
//
// The rules:
//  - A burn's moment is watched from the state the next step starts from
//    (MomentSign); after each step the new state's sign against that one
//    decides (MomentCrossed). So a moment the watch starts on does not
//    count (at periapsis now: the next periapsis), and a time already
//    reached comes after the next step.
//  - At now: due at Arm, applied before the next step.
//  - Burns whose moments come on one step apply in the order they were
//    added, each to the state the one before left; then every burn still
//    waiting is watched afresh from that state (Arm), so a burn never fires
//    on the turn another burn made.
//  - A burn that waits for another (After, a transfer's second burn) is not
//    watched until that one has come; then it is watched as the others,
//    from the state after the burns of that step (at now: applied with them).
//  - A burn whose frame is not defined when its moment comes (ApplyBurn
//    refuses) is not applied and leaves the watch; ApplyDue then stops and
//    says so, and the run ends there.
//
// Step is the step loop while burns wait: the states are SimulationStep's
// (so RunSteps's, bit for bit), and each step costs the bare step, one
// relaxed load of the control word and the cheap tests of what is watched:
// a clock comparison, the sign of the height, and the plain sign of r.v
// against a bound of its rounding band taken every few hundred steps, the
// banded test itself (RadialVelocitySign) only where r.v is within that
// bound of 0. Which step a burn fires at is what the banded test on every
// step gives.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "simulation/kernel.h"
#include "simulation/manoeuvre.h"
#include "simulation/step.h"

struct WaitingBurn {
    std::uint64_t Id = 0;  // the caller's name for it, unique in the watch
    BurnSpec Spec;
    std::uint64_t After = 0;  // the Id of the burn it waits for; 0: none
    int Sign = 0;             // MomentSign in the state the next step starts from
    bool Due = false;         // its moment came: ApplyDue applies it
};

struct WatchedSteps {
    std::uint64_t Steps = 0;         // steps made
    StepsEnd End = StepsEnd::Count;  // as RunSteps: count done, control word set, or a step not possible
    bool Reached = false;            // the last step reached a moment: ApplyDue next
};

class BurnWatch {
public:
    // A burn to watch; it is watched from the next Arm (or ApplyDue).
    void Add(std::uint64_t id, const BurnSpec& b, std::uint64_t after = 0);
    // Takes the burn out, and every burn that waits for it (a transfer's
    // second with its first); how many went.
    std::size_t Remove(std::uint64_t id);
    void Clear() { burns_.clear(); }
    bool Empty() const { return burns_.empty(); }
    std::span<const WaitingBurn> Waiting() const { return burns_; }  // in their order

    // Every watched burn's sign taken from s; those at now become due.
    void Arm(const SimLocals& s);
    bool AnyDue() const;

    // Up to `most` steps of s (at least one when most > 0 and the state can
    // be stepped), ending after the step that reaches a watched moment,
    // after a step when the control word is not 0, or before a step that
    // cannot be made. The floating point must be set up (PrepareFloatingPoint).
    WatchedSteps Step(SimLocals& s, std::uint64_t most, const std::atomic<std::uint32_t>& control);

    // Applies the due burns to s in their order, telling `came` of each
    // (applied, or refused with the reason), then arms the others from s.
    // False when one could not be applied: it is gone, the burns after it
    // are not applied (nor armed), and the run is to end.
    using Came = std::function<void(const WaitingBurn& burn, const AppliedBurn& result)>;
    bool ApplyDue(SimLocals& s, const Came& came);

private:
    bool Watched(const WaitingBurn& b) const { return b.After == 0; }
    // After a step that changed a watched sign: every watched burn's
    // crossing from s (radial: RadialVelocitySign(s)); true when one is due.
    bool Look(const SimLocals& s, int radial);

    std::vector<WaitingBurn> burns_;
};
