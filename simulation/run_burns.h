// Burns scheduled on the window program's runs (what the MANOEUVRE panel
// gives): a burn in the orbit's own frame with its moment (manoeuvre.h
// BurnSpec), a Hohmann transfer's two, a circularisation's one. The
// integration thread applies each after the step that reaches its moment,
// by the rules both programs keep (simulation/burn_watch.h: a moment the
// watch starts on does not count, burns of one step in the order they were
// scheduled, a time already passed comes after the next step, a burn whose
// frame is gone ends the run), and logs it as a Burn event of the run's
// timeline (run_timeline.h), so a scrub replays it and a run archive keeps it.
//
//   BurnScheduled b = ScheduleBurn({BurnMoment::Apoapsis, 0, 2, {150, 0, 0}});
//   if (!b.Why.empty()) tell(b.Why);                     // refused: nothing changed
//   for (const PendingBurn& p : PendingBurns()) list(p);  // in the order they apply
//   RemoveBurn(p.Id);                                     // before it comes: it never does
//   HohmannScheduled h = ScheduleHohmann(2.279e11L);      // h.Plan.Dv1, h.Plan.TransferTime
//   CirculariseScheduled c = ScheduleCircularise(BurnMoment::Apoapsis);
//   for (const BurnCame& d : BurnsCame()) show(d);        // what came: step, clock, dv or why not
//
// At now: applied at once to the record's bodies, before the next step of a
// run in progress (in the access, as an impulse is; the timeline logs it as
// a burn at that step), or outside a run to the record as it stands, as an
// impulse while stopped. It is never pending.
// Any other moment: pending until it comes or is removed. Burns scheduled
// outside a run wait for the next run (START, or a go-on), which watches
// them from the state it starts from; a STOP keeps those not yet come for
// the run after; so does a run that ends by itself. A Load does not drop
// them: call RemoveAllBurns for that.
// A burn is refused when the record's bodies have no orbit frame for it now
// (no relative velocity, r along v, the bodies at one place), when its body
// is not 1 or 2, or a component or its time is not a finite number; each
// refusal says why in a sentence for the user.
// Transfers and circularisations are planned from the record's bodies and
// masses now (manoeuvre.h PlanHohmann, PlanCircularise).
//
// Threads: call these from the user-interface thread (or another thread
// that may take a SimulationAccess). During a run each takes its own
// SimulationAccess (inside an open one it joins its park), so the thread
// picks a change up before its next step; never call one inside a scope
// that also stops the run (its change then waits for the next run, a burn at
// now excepted, which is in the record).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulation/kernel.h"
#include "simulation/manoeuvre.h"
#include "simulation/vector.h"

struct PendingBurn {
    std::uint64_t Id = 0;  // 1, 2, ... in the order scheduled; never given twice
    BurnSpec Spec;
    std::uint64_t After = 0;  // a transfer's second: the Id of its first until that one comes; else 0
};

struct BurnScheduled {
    std::string Why;          // "" when scheduled or applied; else why not (nothing changed)
    std::uint64_t Id = 0;     // the burn's; 0 when refused
    bool AppliedNow = false;  // at now: applied already (see above)
    simvec::Vec DeltaV{};     // then the velocity change, x y z m/s
};
BurnScheduled ScheduleBurn(const BurnSpec& b);

// Both burns of PlanHohmann from the record's bodies: the first at `first`
// (at now: applied as ScheduleBurn applies one), the second at the far
// apsis, watched only once the first has come. Refused as PlanHohmann
// refuses, or as ScheduleBurn refuses the first.
struct HohmannScheduled {
    std::string Why;
    HohmannPlan Plan;
    BurnScheduled First, Second;
};
HohmannScheduled ScheduleHohmann(long double radius, int body = 2, BurnMoment first = BurnMoment::Now,
                                 long double firstTime = 0);

// PlanCircularise's burn from the record's bodies, scheduled.
struct CirculariseScheduled {
    std::string Why;
    CircularisePlan Plan;
    BurnScheduled Burn;
};
CirculariseScheduled ScheduleCircularise(BurnMoment apsis, int body = 2);

// The burns still to come, in the order they apply when their moments come
// on one step.
std::vector<PendingBurn> PendingBurns();

// Takes a pending burn out before it comes, and the burns that wait for it
// (a transfer's second with its first); how many went (0: no such burn
// pending, it came or was removed already).
std::size_t RemoveBurn(std::uint64_t id);
void RemoveAllBurns();

// A burn that came: after which step of its run (RunStepCount's count; at
// now outside a run, 0 and DuringRun false), the clock there, and its
// velocity change, or why it could not be applied (the run ended there,
// LastRunEndReason says so too).
struct BurnCame {
    std::uint64_t Id = 0;
    BurnSpec Spec;
    bool DuringRun = false;
    std::uint64_t Step = 0;
    long double Clock = 0;  // s
    bool Applied = false;
    simvec::Vec DeltaV{};  // m/s, x y z
    std::string Why;       // when not Applied
    SimLocals After;       // the bodies and clock just after it (as before it when not Applied)
};
// The last kBurnsCameKept that came, oldest first.
inline constexpr std::size_t kBurnsCameKept = 256;
std::vector<BurnCame> BurnsCame();
// The last that came; nullopt before the first.
std::optional<BurnCame> LastBurnCame();
