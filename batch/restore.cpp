/*
 * Rebuilds the state of one step of a recorded run and returns it as text with an exit status. The
 * archive is loaded into a timeline, the options are turned into a step that timeline holds, the
 * state to start from is replayed up to it, and the moment reached is formatted. A stage that
 * fails ends the work with its reason, so the report is filled only on success.
 */
#include "batch/restore.h"

#include <algorithm>

#include "batch/batch_run.h"
#include "batch/command.h"
#include "batch/texts.h"
#include "project/run_archive.h"

namespace {

// Steps replayed between two looks at the stop word.
constexpr std::uint64_t kReplayChunk = std::uint64_t(1) << 22;

RestoreResult Refused(std::string message) { return {kStatusRefused, "", std::move(message)}; }

std::string Step(std::uint64_t step) { return Whole(static_cast<long long>(step)); }

std::string Range(const RunTimeline& t) { return Step(t.FirstStep()) + " to " + Step(t.LastStep()); }

// The step asked for, or why the archive has none.
std::optional<std::uint64_t> StepAsked(const BatchOptions& o, const RunTimeline& t, std::string& why) {
    const std::string where = "the run archive '" + *o.FromArchive + "' holds steps " + Range(t);
    if (o.AtStep) {
        const std::uint64_t step = std::uint64_t(*o.AtStep);
        if (t.Holds(step)) return step;
        why = where + "; step " + Whole(*o.AtStep) + " is not among them";
        return std::nullopt;
    }
    // Reached only when no step was given, so the time must be set: it is dereferenced unchecked.
    if (const auto step = t.FirstStepReaching(*o.AtTime)) return step;
    why = where + "; the clock of none of them reaches " + o.AtTimeText + " s";
    return std::nullopt;
}

std::string Report(const BatchOptions& o, const RunTimeline& t, const TimelineMoment& m) {
    const TimelineState& st = m.State;
    const SimLocals& s = st.Locals;
    std::string r = "archive       " + *o.FromArchive + "\n";
    r += "dt            " + Text(s.dt, kFourDigitMask) + " s\n";
    r += "step          " + Step(m.Step) + " of " + Range(t);
    if (o.AtTime) r += " (the first whose clock reaches " + o.AtTimeText + " s)";
    r += "\nelapsed time  " + Text(s.ElapsedTime, kSevenDigitMask) + " s\n\n";
    r += BodyTable(s, st.M1, st.M2, st.RO1, st.RO2);
    if (o.Exact) {
        // ExactStateText takes a whole start, so the moment's masses are put into one; the fields
        // not set here keep their defaults.
        BatchStart shown;
        shown.Locals = s;
        shown.M1 = st.M1;
        shown.M2 = st.M2;
        r += ExactStateText(shown, s);
    }
    return r;
}

}  // namespace

RestoreResult RestoreFromArchive(const BatchOptions& o, const std::atomic<int>* stop) {
    RunTimeline t;
    const ArchiveRead read = LoadRunArchive(*o.FromArchive, &t);
    if (read.Fault != ArchiveFault::None)
        return Refused("cannot read run archive '" + *o.FromArchive + "': " + read.Reason);
    std::string why;
    const std::optional<std::uint64_t> step = StepAsked(o, t, why);
    if (!step) return Refused(why);
    // The kept state nearest before it, replayed in stretches: the same steps
    // as one replay, with a stop answered between them.
    TimelineMoment m = t.StartFor(*step);
    while (m.Step < *step) {
        // From a kept state at 0 to step 10000000 the stretches end at 4194304, 8388608 and
        // 10000000.
        const std::uint64_t to = std::min(*step, m.Step + kReplayChunk);
        // m is advanced in place, so after a failure m.Step still tells how far the replay got.
        if (!ReplayFrom(m, to))
            return Refused("the run archive '" + *o.FromArchive + "' does not replay to step " + Step(*step) +
                           ": no step can be made after step " + Step(m.Step) +
                           " (an archive this program did not write?)");
        // A stop seen after the last stretch also counts: the state is then dropped.
        if (stop && stop->load(std::memory_order_relaxed) != 0)
            return {StoppedStatus(stop->load()), "", StoppedBy(stop->load()) + " while replaying the run archive"};
    }
    return {kStatusComplete, Report(o, t, m), ""};
}
