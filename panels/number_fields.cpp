/*
 * Judges whether a box's text begins with a number and shows the verdict as a red mark, a tip or a
 * message box. The verdict comes from Diagnose, which works on the text alone; Check adds the mark
 * and tip, and RequireNumbers runs Check over a command's fields and gathers the failures into one
 * box. No verdict is stored: each check reads the box's text again.
 */
#include "panels/number_fields.h"

#include "project/numbers.h"
#include "shell/globals.h"
#include "shell/skin.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Diagnosis {
    bool ok = true;
    std::string note;  // how a text that has a number still goes wrong
};

// Text after the number passes unless it is a comma followed by a digit: "5," is accepted, but in
// "5,97e24" the number ends at index 1, where a comma has 9 after it.
Diagnosis Diagnose(const std::string& text) {
    const std::size_t end = LeadingNumberLength(text);
    if (end == 0) return {false, ""};
    // A decimal or thousands comma: the reading stops at it, silently.
    if (end + 1 < text.size() && text[end] == ',' && IsDigit(text[end + 1]))
        return {false, "it would be read as " + FormatNumber(ReadNumber(text)) + ": a comma ends a number"};
    return {};
}

std::string WithNote(const std::string& what, const Diagnosis& d) {
    return d.note.empty() ? what : what + " (" + d.note + ")";
}

// Marks the field or clears its mark; its tip says what is wrong.
Diagnosis Check(HWND panel, int id) {
    HWND field = GetDlgItem(panel, id);
    // A control that does not exist counts as having no problem.
    if (!field) return {};
    const Diagnosis d = Diagnose(GetWindowText(field));
    SetEditBoxMarked(field, !d.ok);
    if (!d.ok) AttachTooltip(panel, id, WithNote("not a number", d));
    else if (IsWindow(hTooltip) && TooltipHasTool(hTooltip, field)) TooltipDeleteTool(hTooltip, field);
    return d;
}

}  // namespace

std::string NumberTextProblem(const std::string& text) {
    const Diagnosis d = Diagnose(text);
    return d.ok ? "" : WithNote("\"" + text + "\" is not a number", d);
}

bool CheckNumberField(HWND panel, int id) { return Check(panel, id).ok; }

void ClearNumberMark(HWND panel, int id) {
    HWND field = GetDlgItem(panel, id);
    if (!IsEditBoxMarked(field)) return;
    SetEditBoxMarked(field, false);
    if (IsWindow(hTooltip) && TooltipHasTool(hTooltip, field)) TooltipDeleteTool(hTooltip, field);
}

bool RequireNumbers(HWND panel, std::span<const NumberField> fields, const std::string& refusal) {
    std::string lines;
    for (const NumberField& f : fields) {
        // There is no stop at the first failure, so every field's mark is current when the box
        // opens.
        if (Check(panel, f.id).ok) continue;
        lines += "\n" + f.name + ": " + NumberTextProblem(GetWindowText(GetDlgItem(panel, f.id)));
    }
    if (lines.empty()) return true;
    MessageBox(nullptr, refusal + lines, "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
    return false;
}
