/*
 * Rows are appended straight to the output file's own buffer, and Row does nothing once a write
 * has failed.
 */
#include "batch/csv_output.h"

#include <charconv>

std::string ShortestDouble(double value) {
    // A double's shortest form takes at most 24 characters.
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

void CsvOutput::Header(EnergyKind kind) {
    file_.Write(TrajectoryCsvHeader(kind));
    file_.Flush();
}

void CsvOutput::Row(long long step, const SimLocals& s, const Invariants& inv, long double relativeEnergyError) {
    if (file_.Failed()) return;
    AppendTrajectoryCsvRow(file_.Buffer(), step, s, inv, relativeEnergyError);
    file_.Written();
}
