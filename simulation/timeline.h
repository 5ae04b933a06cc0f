// A run's history: keyframes of its whole state at step counts, and the
// events (every change made to the bodies or the clock during the run) at
// the step after which they took effect. Any step of the run comes back to
// the bit by replaying from the nearest kept state at or before it with the
// integration thread's own loop (RunSteps), because a run is deterministic.
//
// What is here: the keyframe policy, the recorder (RunTimeline, which the
// integration thread and zorvant-batch drive the same way, so both keep the
// same keyframes for the same run), replay, "go on from here" (truncation)
// and the search for the first step whose clock reaches a time. No globals,
// no threads: a RunTimeline belongs to whoever holds it. The run in progress
// keeps its own in simulation/run_timeline.h.
//
// Units: steps are counts (a timeline's steps count from the START of its
// first run, step 0, on through every "go on"); the state's values are those
// of simulation/step.h (SI units, x87 extended precision).
//
// The keyframe policy (KeyframePolicy::Program): a keyframe every
// FirstSpacing steps (4096) at the multiples of the spacing; when more than
// Capacity (32768) would be kept, every other one is dropped (those that are
// not multiples of twice the spacing) and the spacing doubles. So the keyframes
// are always evenly spread over the run, which for a given memory gives the
// smallest worst-case replay (at most spacing - 1 steps, below 2 x steps /
// Capacity; a spacing that grew with age would bring recent moments back
// sooner but old ones later, and a slider goes anywhere), and which
// keyframes exist depends on the step count alone, not on timing: a run
// recorded by the window program and by zorvant-batch keeps the same ones.
// Memory: at most Capacity + 1 keyframes and EventCapacity events (32768)
// of 336 bytes each, 21 MiB however long the run (the keyframes' room is
// taken at Begin, filled as the run goes, never copied to grow); a 10^9-step
// run has its keyframes 32768 steps apart, so a scrub replays at most 32767
// steps (about a millisecond here). Events are never thinned (each is
// needed to replay what follows it); when EventCapacity are kept the older
// half of the history is forgotten and the timeline then starts at the step
// of the last event dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simulation/step.h"

// What made a change during a run (the marks of a timeline). The numbers are
// those of the run archive: never renumber.
enum class TimelineEventKind : std::uint8_t {
    Impulse = 1,  // a velocity changed (the IMPULSE panel)
    Reset = 2,    // the bodies were set to their initial copy
    Clock = 3,    // the clock was set (TIME=0)
    Edit = 4,     // anything else: values written into the record
    Burn = 5,     // a scheduled burn
};
bool KnownEventKind(std::uint8_t kind);
const char* EventKindName(TimelineEventKind kind);  // "impulse", "reset", ...

// The whole state of a run at one step: what the integration uses, plus the
// masses and densities the record shows (a Reset during a run changes them
// while the run goes on with the coefficients of its start).
struct TimelineState {
    SimLocals Locals;              // bodies, K1, K2, dt, clock
    long double M1 = 0, M2 = 0;    // kg
    long double RO1 = 0, RO2 = 0;  // kg/m^3
};

// The state of a run after `Step` steps, every event at that step applied.
struct TimelineMoment {
    std::uint64_t Step = 0;
    TimelineState State;
};

// A change that took effect after Step steps: State is the whole state the
// run went on from.
struct TimelineEvent {
    std::uint64_t Step = 0;
    TimelineEventKind Kind = TimelineEventKind::Edit;
    TimelineState State;
};

// True when the two states hold the same bits in every value (NaNs and
// signed zeros included): "nothing changed".
bool SameState(const TimelineState& a, const TimelineState& b);

struct KeyframePolicy {
    std::uint64_t FirstSpacing = 4096;    // steps between keyframes at first; 0: no keyframes
    std::uint32_t Capacity = 32768;       // keyframes kept at most (>= 2), the start among them
    std::uint32_t EventCapacity = 32768;  // events kept at most (>= 2)

    // As the window program keeps them.
    static KeyframePolicy Program() { return {}; }
    // A keyframe every `steps` steps (zorvant-batch's --keyframe-every); the
    // spacing still doubles if the run outgrows Capacity, see KeyframesFit.
    static KeyframePolicy Every(std::uint64_t steps) { return {steps, 32768, 32768}; }
    // No keyframes but the start: the step loop as if there were no timeline.
    static KeyframePolicy NoKeyframes() { return {0, 32768, 32768}; }

    // Whether the values are usable: Capacity and EventCapacity >= 2, and
    // MaxMemoryBytes() at most kMaxMemoryBytes.
    bool Valid() const;
    // True when a run of `steps` steps keeps a keyframe at every multiple of
    // FirstSpacing (the spacing never doubles).
    bool KeyframesFit(std::uint64_t steps) const;
    // The most memory a timeline under this policy takes, bytes.
    std::size_t MaxMemoryBytes() const;

    static constexpr std::size_t kMaxMemoryBytes = std::size_t(64) << 20;
};

class RunTimeline {
public:
    RunTimeline() = default;  // empty: no run yet
    explicit RunTimeline(const KeyframePolicy& policy) : policy_(policy), spacing_(policy.FirstSpacing) {}

    // ---- recording: by the one thread that runs (the integration thread or
    // zorvant-batch's loop). A run calls Begin, then after every stretch of
    // steps Reached, asking StepsToNextKeyframe how long the next stretch may
    // be, and Change for every change made between two steps:
    //   tl.Begin(start);
    //   for (n = 0; ...) { n += RunSteps(s, tl.StepsToNextKeyframe(n), word).steps; tl.Reached(n, s); }

    // A new timeline (the policy kept) whose step `step` is `start`.
    void Begin(const TimelineState& start, std::uint64_t step = 0);
    // Steps from `step` to the next keyframe (>= 1); UINT64_MAX when no
    // keyframe will come.
    std::uint64_t StepsToNextKeyframe(std::uint64_t step) const;
    // The run has made `step` steps and holds s (its masses and densities are
    // those of the last change). Keeps a keyframe when one is due at `step`.
    void Reached(std::uint64_t step, const SimLocals& s);
    // A change took effect after `step` steps; the run goes on from `after`.
    void Change(std::uint64_t step, const TimelineState& after, TimelineEventKind kind);

    // ---- reading
    bool Empty() const { return keyframes_.empty(); }
    std::uint64_t FirstStep() const { return Empty() ? 0 : keyframes_.front().Step; }
    std::uint64_t LastStep() const { return last_; }  // the steps made so far
    bool Holds(std::uint64_t step) const { return !Empty() && step >= FirstStep() && step <= last_; }
    std::span<const TimelineMoment> Keyframes() const { return keyframes_; }  // the first is the start
    std::span<const TimelineEvent> Events() const { return events_; }         // in the order they took effect
    const KeyframePolicy& Policy() const { return policy_; }
    std::uint64_t Spacing() const { return spacing_; }  // steps between keyframes now; 0: none
    std::size_t MemoryBytes() const;                    // what the keyframes and events take now
    // s with the masses and densities of the last change (or the start).
    TimelineState StateWith(const SimLocals& s) const;

    // ---- replay
    // The kept state nearest at or before `step` (a keyframe or an event;
    // Holds(step) must be true): copy it inside a SimulationAccess, then
    // replay outside with ReplayFrom.
    TimelineMoment StartFor(std::uint64_t step) const;
    // The state at `step`, replayed; nullopt when !Holds(step).
    std::optional<TimelineMoment> MomentAt(std::uint64_t step) const;
    // The first step whose clock reaches `seconds` (at or above it when dt
    // is positive, at or below when negative); nullopt when none does.
    std::optional<std::uint64_t> FirstStepReaching(long double seconds) const;

    // ---- go on from here: drops the keyframes and events after `step`, so
    // that a run can go on from the state at it (Holds(step) must be true).
    void TruncateAfter(std::uint64_t step);

    // ---- a timeline from its parts (a run archive): the origin is the
    // first keyframe. "" and *into set when the parts make a timeline;
    // else the reason, *into unchanged.
    static std::string Assemble(const KeyframePolicy& policy, std::uint64_t spacing, std::uint64_t lastStep,
                                std::vector<TimelineMoment> keyframes, std::vector<TimelineEvent> events,
                                RunTimeline* into);

    // Bytes one keyframe takes in memory.
    static constexpr std::size_t kMomentBytes = sizeof(TimelineMoment);

private:
    void Thin();
    void ForgetOlderHalf();

    KeyframePolicy policy_ = KeyframePolicy::Program();
    std::uint64_t spacing_ = KeyframePolicy::Program().FirstSpacing;
    std::uint64_t last_ = 0;
    std::vector<TimelineMoment> keyframes_;
    std::vector<TimelineEvent> events_;
    // Masses and densities since the last change, for Reached's keyframes.
    long double m1_ = 0, m2_ = 0, ro1_ = 0, ro2_ = 0;
};

// Replays `from` on to `step` with RunSteps on the calling thread (its
// floating point set up for the step and put back after). False when the
// state cannot be stepped that far (the run ended before it); `from` then
// holds the last step that could be made.
bool ReplayFrom(TimelineMoment& from, std::uint64_t step);
