/*
 * Decides whether a text box holds a usable number, and shows the verdict both on the box and in
 * words. Diagnose judges the text alone; Check puts its result on a control as a mark and a tip,
 * and Problem turns it into a sentence, so box and message follow the same rules. RequireNumbers
 * uses both over a command's fields and gathers the sentences into one message.
 */
#include "panels/number_fields.h"

#include "project/numbers.h"
#include "ui/skin.h"
#include "ui/window_state.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Diagnosis {
    bool ok = true;
    std::string what;  // after the quoted text: "is not a number", "is below 0"
    std::string tip;   // on the marked field
    std::string note;  // how a text that has a number still goes wrong
};

// The first rule that fails decides. In "5,97e24" the leading number ends at the comma and a digit
// follows, so the text is refused; "5," and "5, 6" pass this rule because no digit comes straight
// after the comma.
Diagnosis Diagnose(const std::string& text, bool notNegative) {
    const std::size_t end = LeadingNumberLength(text);
    if (end == 0) return {false, "is not a number", "not a number", ""};
    // A decimal or thousands comma: the reading stops at it, silently.
    if (end + 1 < text.size() && text[end] == ',' && IsDigit(text[end + 1]))
        return {false, "is not a number", "not a number",
                "it would be read as " + FormatNumber(ReadNumber(text)) + ": a comma ends a number"};
    if (notNegative && ReadNumber(text) < 0) return {false, "is below 0", "below 0", "it must be 0 or more"};
    return {};
}

std::string WithNote(const std::string& what, const Diagnosis& d) {
    return d.note.empty() ? what : what + " (" + d.note + ")";
}

// Marks the field or clears its mark; its tip says what is wrong.
Diagnosis Check(HWND panel, int id, bool notNegative) {
    HWND field = GetDlgItem(panel, id);
    // A panel without this field counts as having no problem, so it cannot block a command.
    if (!field) return {};
    Diagnosis d = Diagnose(GetWindowText(field), notNegative);
    SetEditBoxMarked(field, !d.ok);
    // The tip goes with the mark: a box that passes loses its tool, if the tooltip window exists
    // and holds one for it.
    if (!d.ok)
        AttachTooltip(panel, id, WithNote(d.tip, d));
    else if (IsWindow(Ui.Windows.hTooltip) && TooltipHasTool(Ui.Windows.hTooltip, field))
        TooltipDeleteTool(Ui.Windows.hTooltip, field);
    return d;
}

std::string Problem(const std::string& text, bool notNegative) {
    const Diagnosis d = Diagnose(text, notNegative);
    return d.ok ? "" : WithNote("\"" + text + "\" " + d.what, d);
}

}  // namespace

std::string NumberTextProblem(const std::string& text) { return Problem(text, false); }

std::string FieldTextProblem(const NumberField& field, const std::string& text) {
    return Problem(text, field.notNegative);
}

bool CheckNumberField(HWND panel, const NumberField& field) { return Check(panel, field.id, field.notNegative).ok; }

bool CheckNumberField(HWND panel, int id) { return Check(panel, id, false).ok; }

void ClearNumberMark(HWND panel, int id) {
    HWND field = GetDlgItem(panel, id);
    if (!IsEditBoxMarked(field)) return;
    SetEditBoxMarked(field, false);
    if (IsWindow(Ui.Windows.hTooltip) && TooltipHasTool(Ui.Windows.hTooltip, field))
        TooltipDeleteTool(Ui.Windows.hTooltip, field);
}

bool RequireNumbers(HWND panel, std::span<const NumberField> fields, const std::string& refusal) {
    std::string lines;
    for (const NumberField& f : fields) {
        // No early exit: each bad field gets its mark in the same pass, and a good one loses an
        // old mark.
        if (Check(panel, f.id, f.notNegative).ok) continue;
        lines += "\n" + f.name + ": " + FieldTextProblem(f, GetWindowText(GetDlgItem(panel, f.id)));
    }
    if (lines.empty()) return true;
    MessageBox(nullptr, refusal + lines, "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
    return false;
}
