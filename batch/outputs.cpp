#include "batch/outputs.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include <dirent.h>

#include "batch/options.h"
#include "project/output_file.h"

namespace {

// Sweeps of up to this many runs have each run's CSV name checked; larger
// ones the names that can meet another output (see CandidateIndices).
constexpr long long kCheckEachRun = 1 << 16;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string FolderPart(const std::string& p) {
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}
std::string NamePart(const std::string& p) {
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The indices of a big sweep whose CSV can be the same file as another
// output: those whose name is that output's, once the folder's links are
// resolved, and those whose name stands in the folder already (a link
// there may lead anywhere); the first and the last too.
std::set<long long> CandidateIndices(const OutputPlan& plan, const std::vector<std::string>& others) {
    std::set<long long> in = {plan.Range.First, plan.Range.Last - 1};
    const std::string& pattern = *plan.Csv;
    const std::string namePattern = NamePart(pattern);
    const std::string folder = FolderPart(pattern);
    if (folder.find("{i}") != std::string::npos) return in;  // checked again as each run opens
    auto keep = [&](const std::string& name) {
        for (long long i : IndicesOfName(namePattern, name))
            if (i >= plan.Range.First && i < plan.Range.Last) in.insert(i);
    };
    const std::string ownFolder = OutputIdentity(folder + "/.");
    for (const std::string& other : others) {
        // The other output's path, as the CSV of run i would have it.
        if (OutputIdentity(FolderPart(other) + "/.") == ownFolder) keep(NamePart(other));
    }
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) keep(e->d_name);
        ::closedir(d);
    }
    return in;
}

}  // namespace

std::vector<long long> IndicesOfName(const std::string& pattern, const std::string& name) {
    std::vector<long long> found;
    const std::size_t at = pattern.find("{i}");
    if (at == std::string::npos) return found;
    if (name.compare(0, at, pattern, 0, at) != 0) return found;
    std::size_t digits = 0;
    while (at + digits < name.size() && digits < 19 && name[at + digits] >= '0' && name[at + digits] <= '9') ++digits;
    for (std::size_t n = 1; n <= digits; ++n) {
        if (n > 1 && name[at] == '0') break;  // indices have no leading zero
        long long i = 0;
        if (std::from_chars(name.data() + at, name.data() + at + n, i).ec != std::errc()) break;
        if (ExpandRunPattern(pattern, i) == name) found.push_back(i);
    }
    return found;
}

std::string OutputClash(const OutputPlan& plan) {
    std::map<std::string, std::string> seen;  // identity -> what writes there
    std::string clash;
    auto add = [&](const std::string& path, const std::string& what) {
        if (!clash.empty()) return;
        const std::string id = OutputIdentity(path);
        if (id.empty()) return;
        const auto [it, fresh] = seen.emplace(id, what);
        if (!fresh) clash = it->second + " and " + what + " name the same file; one would replace the other";
    };
    add(plan.Project == "-" ? "./-" : plan.Project, "the project file " + Quoted(plan.Project));
    if (plan.ReportToStandardOutput) add("-", "standard output");
    std::vector<std::string> others;
    if (plan.Summary) {
        add(*plan.Summary, *plan.Summary == "-" ? "--summary -" : "--summary " + Quoted(*plan.Summary));
        if (*plan.Summary != "-") others.push_back(*plan.Summary);
    }
    if (plan.Archive) {
        add(*plan.Archive, "--archive " + Quoted(*plan.Archive));
        others.push_back(*plan.Archive);
    }
    if (!plan.Csv || plan.Range.Count() <= 0) return clash;
    if (!plan.Sweep) {
        add(*plan.Csv, *plan.Csv == "-" ? "--csv -" : "--csv " + Quoted(*plan.Csv));
        return clash;
    }
    others.push_back(plan.Project);
    auto addRun = [&](long long i) {
        const std::string name = ExpandRunPattern(*plan.Csv, i);
        add(name, "the CSV of run " + std::to_string(i) + " (" + Quoted(name) + ")");
    };
    if (plan.Range.Count() <= kCheckEachRun) {
        for (long long i = plan.Range.First; i < plan.Range.Last && clash.empty(); ++i) addRun(i);
    } else {
        for (long long i : CandidateIndices(plan, others)) addRun(i);
    }
    return clash;
}
