// The recorder, replay and truncation of a run's timeline.
#include "simulation/timeline.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstring>
#include <limits>

#include "simulation/kernel.h"

namespace {

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// The floating point of the calling thread as the step needs it, for the
// length of a replay, and back as it was afterwards: a replay may run on the
// user-interface thread or any helper.
class StepFloatingPoint {
public:
    StepFloatingPoint() {
        std::fegetenv(&env_);
#if defined(__x86_64__) || defined(__i386__)
        _FPU_GETCW(cw_);
#endif
        PrepareFloatingPoint();
    }
    ~StepFloatingPoint() {
#if defined(__x86_64__) || defined(__i386__)
        _FPU_SETCW(cw_);
#endif
        std::fesetenv(&env_);
    }
    StepFloatingPoint(const StepFloatingPoint&) = delete;
    StepFloatingPoint& operator=(const StepFloatingPoint&) = delete;

private:
    std::fenv_t env_;
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t cw_;
#endif
};

// Room for one more element, growing by doubling but never beyond `most`
// elements, so a full timeline takes what its policy says and no more.
template <typename T>
void MakeRoom(std::vector<T>& v, std::size_t most) {
    if (v.size() < v.capacity()) return;
    v.reserve(std::min(std::max<std::size_t>(v.capacity() * 2, 16), std::max(most, v.size() + 1)));
}

// A control word nobody raises.
const std::atomic<std::uint32_t> kNoControl{0};

}  // namespace

bool KnownEventKind(std::uint8_t kind) { return kind >= 1 && kind <= 5; }

const char* EventKindName(TimelineEventKind kind) {
    switch (kind) {
    case TimelineEventKind::Impulse: return "impulse";
    case TimelineEventKind::Reset: return "reset";
    case TimelineEventKind::Clock: return "clock";
    case TimelineEventKind::Edit: return "edit";
    case TimelineEventKind::Burn: return "burn";
    }
    return "change";
}

bool SameState(const TimelineState& a, const TimelineState& b) {
    const SimLocals &x = a.Locals, &y = b.Locals;
    const long double l[] = {x.X1,  x.Y1,  x.Z1, x.VX1, x.VY1, x.VZ1,         x.X2, x.Y2, x.Z2,  x.VX2,
                             x.VY2, x.VZ2, x.K1, x.K2,  x.dt,  x.ElapsedTime, a.M1, a.M2, a.RO1, a.RO2};
    const long double r[] = {y.X1,  y.Y1,  y.Z1, y.VX1, y.VY1, y.VZ1,         y.X2, y.Y2, y.Z2,  y.VX2,
                             y.VY2, y.VZ2, y.K1, y.K2,  y.dt,  y.ElapsedTime, b.M1, b.M2, b.RO1, b.RO2};
    for (std::size_t i = 0; i < std::size(l); ++i)
        if (!SameBits(l[i], r[i])) return false;
    return true;
}

bool KeyframePolicy::Valid() const {
    return Capacity >= 2 && EventCapacity >= 2 && MaxMemoryBytes() <= kMaxMemoryBytes;
}

bool KeyframePolicy::KeyframesFit(std::uint64_t steps) const {
    if (FirstSpacing == 0) return true;
    // Keyframes at 0, s, 2s, ... up to steps: thinned once there are more than Capacity.
    return steps / FirstSpacing + 1 <= Capacity;
}

std::size_t KeyframePolicy::MaxMemoryBytes() const {
    // One keyframe more than the capacity before it is thinned.
    return (std::size_t(Capacity) + 1) * sizeof(TimelineMoment) + std::size_t(EventCapacity) * sizeof(TimelineEvent);
}

void RunTimeline::Begin(const TimelineState& start, std::uint64_t step) {
    spacing_ = policy_.FirstSpacing;
    keyframes_.clear();
    events_.clear();
    // All the room the keyframes may take, so that growing never holds an
    // old and a new copy at once; untouched room costs no memory.
    keyframes_.reserve(spacing_ == 0 ? 1 : std::size_t(policy_.Capacity) + 1);
    keyframes_.push_back({step, start});
    last_ = step;
    m1_ = start.M1;
    m2_ = start.M2;
    ro1_ = start.RO1;
    ro2_ = start.RO2;
}

std::uint64_t RunTimeline::StepsToNextKeyframe(std::uint64_t step) const {
    if (spacing_ == 0) return kNever;
    const std::uint64_t multiple = step / spacing_ + 1;
    if (multiple > kNever / spacing_) return kNever;
    return multiple * spacing_ - step;
}

void RunTimeline::Reached(std::uint64_t step, const SimLocals& s) {
    last_ = step;
    if (spacing_ == 0 || step % spacing_ != 0 || keyframes_.empty() || keyframes_.back().Step >= step) return;
    MakeRoom(keyframes_, std::size_t(policy_.Capacity) + 1);
    keyframes_.push_back({step, StateWith(s)});
    if (keyframes_.size() > policy_.Capacity) Thin();
}

void RunTimeline::Thin() {
    // The start stays; of the rest, the multiples of twice the spacing. Kept
    // keyframes are never touched, so each stays the exact state it was.
    for (int turn = 0; turn < 64 && keyframes_.size() > policy_.Capacity && spacing_ != 0; ++turn) {
        const std::uint64_t twice = spacing_ > kNever / 2 ? 0 : spacing_ * 2;
        auto keep = keyframes_.begin() + 1;
        for (auto k = keyframes_.begin() + 1; k != keyframes_.end(); ++k)
            if (twice != 0 && k->Step % twice == 0) *keep++ = *k;
        keyframes_.erase(keep, keyframes_.end());
        spacing_ = twice;
    }
}

void RunTimeline::Change(std::uint64_t step, const TimelineState& after, TimelineEventKind kind) {
    if (keyframes_.empty()) return;  // no run was begun
    if (events_.size() >= policy_.EventCapacity) ForgetOlderHalf();
    last_ = std::max(last_, step);
    MakeRoom(events_, policy_.EventCapacity);
    events_.push_back({step, kind, after});
    // A keyframe at this very step holds the state every change at it made.
    if (keyframes_.back().Step == step) keyframes_.back().State = after;
    m1_ = after.M1;
    m2_ = after.M2;
    ro1_ = after.RO1;
    ro2_ = after.RO2;
}

void RunTimeline::ForgetOlderHalf() {
    // The new start is the state after the last event forgotten; every
    // event at that step goes with it, and the keyframes up to it.
    const std::uint64_t step = events_[events_.size() / 2 - 1].Step;
    auto firstKept = std::upper_bound(events_.begin(), events_.end(), step,
                                      [](std::uint64_t s, const TimelineEvent& e) { return s < e.Step; });
    const TimelineMoment start{step, std::prev(firstKept)->State};
    events_.erase(events_.begin(), firstKept);
    auto keyKept = std::upper_bound(keyframes_.begin(), keyframes_.end(), step,
                                    [](std::uint64_t s, const TimelineMoment& k) { return s < k.Step; });
    keyframes_.erase(keyframes_.begin(), keyKept);
    keyframes_.insert(keyframes_.begin(), start);
}

std::size_t RunTimeline::MemoryBytes() const {
    return keyframes_.capacity() * sizeof(TimelineMoment) + events_.capacity() * sizeof(TimelineEvent);
}

TimelineState RunTimeline::StateWith(const SimLocals& s) const {
    TimelineState t;
    t.Locals = s;
    t.M1 = m1_;
    t.M2 = m2_;
    t.RO1 = ro1_;
    t.RO2 = ro2_;
    return t;
}

TimelineMoment RunTimeline::StartFor(std::uint64_t step) const {
    auto k = std::upper_bound(keyframes_.begin(), keyframes_.end(), step,
                              [](std::uint64_t s, const TimelineMoment& m) { return s < m.Step; });
    TimelineMoment from = k == keyframes_.begin() ? keyframes_.front() : *std::prev(k);
    auto e = std::upper_bound(events_.begin(), events_.end(), step,
                              [](std::uint64_t s, const TimelineEvent& m) { return s < m.Step; });
    // The last change at or before the step, when it is not older than the keyframe.
    if (e != events_.begin() && std::prev(e)->Step >= from.Step) {
        from.Step = std::prev(e)->Step;
        from.State = std::prev(e)->State;
    }
    return from;
}

std::optional<TimelineMoment> RunTimeline::MomentAt(std::uint64_t step) const {
    if (!Holds(step)) return std::nullopt;
    TimelineMoment m = StartFor(step);
    if (!ReplayFrom(m, step)) return std::nullopt;
    return m;
}

std::optional<std::uint64_t> RunTimeline::FirstStepReaching(long double seconds) const {
    if (Empty()) return std::nullopt;
    auto reaches = [seconds](const SimLocals& s) {
        return s.dt < 0 ? s.ElapsedTime <= seconds : s.ElapsedTime >= seconds;
    };
    auto changedAt = [this](std::uint64_t step) {
        auto e = std::lower_bound(events_.begin(), events_.end(), step,
                                  [](const TimelineEvent& m, std::uint64_t s) { return m.Step < s; });
        return e != events_.end() && e->Step == step;
    };
    // The steps where a kept state starts a stretch in which the clock only
    // moves with dt (so it is monotonic): keyframes and events, in order.
    std::vector<std::uint64_t> starts;
    starts.reserve(keyframes_.size() + events_.size());
    for (const TimelineMoment& k : keyframes_) starts.push_back(k.Step);
    for (const TimelineEvent& e : events_) starts.push_back(e.Step);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

    StepFloatingPoint fp;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::uint64_t a = starts[i];
        if (a > last_) break;
        const std::uint64_t b = i + 1 < starts.size() ? std::min(starts[i + 1], last_ + 1) : last_ + 1;
        TimelineMoment m = StartFor(a);
        if (reaches(m.State.Locals)) return a;
        // A keyframe at b with no change there ends the stretch: when its
        // clock has not reached the time, no step before it has.
        if (b <= last_ && !changedAt(b)) {
            const TimelineMoment end = StartFor(b);
            if (!reaches(end.State.Locals)) continue;
        }
        for (std::uint64_t step = a + 1; step < b; ++step) {
            if (RunSteps(m.State.Locals, 1, kNoControl).steps != 1) return std::nullopt;
            if (reaches(m.State.Locals)) return step;
        }
    }
    return std::nullopt;
}

void RunTimeline::TruncateAfter(std::uint64_t step) {
    if (!Holds(step)) return;
    keyframes_.erase(std::upper_bound(keyframes_.begin(), keyframes_.end(), step,
                                      [](std::uint64_t s, const TimelineMoment& k) { return s < k.Step; }),
                     keyframes_.end());
    events_.erase(std::upper_bound(events_.begin(), events_.end(), step,
                                   [](std::uint64_t s, const TimelineEvent& e) { return s < e.Step; }),
                  events_.end());
    last_ = step;
    const TimelineMoment at = StartFor(step);
    m1_ = at.State.M1;
    m2_ = at.State.M2;
    ro1_ = at.State.RO1;
    ro2_ = at.State.RO2;
}

std::string RunTimeline::Assemble(const KeyframePolicy& policy, std::uint64_t spacing, std::uint64_t lastStep,
                                  std::vector<TimelineMoment> keyframes, std::vector<TimelineEvent> events,
                                  RunTimeline* into) {
    if (!policy.Valid()) return "its keyframe policy is not one this program can keep";
    if (keyframes.empty()) return "it has no start";
    if (keyframes.size() > policy.Capacity) return "it holds more keyframes than its policy keeps";
    if (events.size() > policy.EventCapacity) return "it holds more events than its policy keeps";
    if (keyframes.front().Step > lastStep) return "its start lies after its last step";
    for (std::size_t i = 1; i < keyframes.size(); ++i)
        if (keyframes[i].Step <= keyframes[i - 1].Step || keyframes[i].Step > lastStep)
            return "its keyframes are out of order";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].Step < keyframes.front().Step || events[i].Step > lastStep ||
            (i > 0 && events[i].Step < events[i - 1].Step))
            return "its events are out of order";
        if (!KnownEventKind(static_cast<std::uint8_t>(events[i].Kind))) return "an event is of an unknown kind";
    }
    RunTimeline t(policy);
    t.spacing_ = spacing;
    t.last_ = lastStep;
    t.keyframes_ = std::move(keyframes);
    t.keyframes_.reserve(std::size_t(policy.Capacity) + 1);  // as Begin does
    t.events_ = std::move(events);
    const TimelineMoment now = t.StartFor(lastStep);
    t.m1_ = now.State.M1;
    t.m2_ = now.State.M2;
    t.ro1_ = now.State.RO1;
    t.ro2_ = now.State.RO2;
    *into = std::move(t);
    return "";
}

bool ReplayFrom(TimelineMoment& from, std::uint64_t step) {
    if (step < from.Step) return false;
    StepFloatingPoint fp;
    const StepsDone done = RunSteps(from.State.Locals, step - from.Step, kNoControl);
    from.Step += done.steps;
    return from.Step == step;
}
