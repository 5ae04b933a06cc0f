/*
 * Puts one batch run into a CSV file: Header starts it, and each Row appends to OutputFile's
 * buffer and then reports the row with Written; after a failed write Row does nothing.
 */
#include "batch/csv_output.h"

#include <charconv>

std::string ShortestDouble(double value) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

void CsvOutput::Header(EnergyKind kind, bool exactOrbit) {
    std::string h = TrajectoryCsvHeader(kind);
    if (exactOrbit) {
        // Drops the header's line end so the exact columns join the same line; their own text
        // brings the newline back.
        h.pop_back();
        h += ",exact_x1,exact_y1,exact_z1,exact_x2,exact_y2,exact_z2,position_error\n";
    }
    file_.Write(h);
    file_.Flush();
}

void CsvOutput::Row(long long step, const SimLocals& s, const Invariants& inv, long double relativeEnergyError,
                    const ExactColumns* exact) {
    if (file_.Failed()) return;
    std::string& out = file_.Buffer();
    AppendTrajectoryCsvRow(out, step, s, inv, relativeEnergyError);
    if (exact) {
        out.pop_back();  // the row's "\n"
        for (long double v : {exact->X1, exact->Y1, exact->Z1, exact->X2, exact->Y2, exact->Z2, exact->PositionError})
            out += "," + ShortestDouble(static_cast<double>(v));
        out += '\n';
    }
    file_.Written();
}
