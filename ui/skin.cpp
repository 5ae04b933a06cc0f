/*
 * Gives the panels their shared look and finds the folder of the program's files. Fonts and chart
 * colours are worked out on each call, while the tooltip window is kept in Ui.Windows and reused
 * by later calls. GetAppPath hands the module's folder to FindProgramFiles, which tests it before
 * the installed layout.
 */
#include "ui/skin.h"

#include <filesystem>
#include <system_error>

#include "ui/window_state.h"

HWND CreateBackground(HWND panel, int width, int height, bool scaled) {
    return CreateImageControl(panel, kBackgroundId, kBackgroundImage, 0, 0, width, height, scaled);
}

// Multiplying before dividing keeps the precision: 10 points at 96 dpi give 960 / 72 = 13, where
// 96 / 72 first would give 10.
int UiFontHeight(int dpi, int points) { return dpi * points / 72; }

HFONT CreateUiFont(const std::string& face, int points) {
    constexpr int kNormalWeight = 400;
    return CreateFontByFace(face, -UiFontHeight(GetScreenDpiY(), points), kNormalWeight);
}

StripChartColours ChartColoursForTheme(std::int16_t theme, std::int16_t highContrast) {
    StripChartColours c;
    if (highContrast != 0) {
        if (theme == 0) {
            c.back = RGB(0, 0, 0);
            c.frame = RGB(255, 255, 255);
            c.grid = RGB(70, 70, 70);
            c.text = RGB(255, 255, 255);
            c.series = {kLiveLabelText, RGB(90, 200, 255), RGB(255, 140, 230)};
        } else {
            c.back = RGB(255, 255, 255);
            c.frame = RGB(0, 0, 0);
            c.grid = RGB(180, 180, 180);
            c.text = RGB(0, 0, 0);
            c.series = {RGB(110, 70, 0), RGB(0, 60, 200), RGB(150, 0, 120)};
        }
        return c;
    }
    if (theme == 0) {
        c.back = RGB(0, 0, 0);
        c.frame = RGB(110, 110, 110);
        c.grid = RGB(40, 40, 40);
        c.text = RGB(200, 200, 200);
        c.series = {kLiveLabelText, RGB(0, 200, 255), RGB(255, 128, 224)};
    } else {
        c.back = RGB(230, 242, 242);
        c.frame = RGB(120, 130, 130);
        c.grid = RGB(200, 212, 212);
        c.text = RGB(40, 40, 40);
        c.series = {RGB(150, 100, 0), RGB(0, 80, 200), RGB(170, 0, 140)};
    }
    return c;
}

void SetLiveLabelColours(HWND label) { SetLabelColors(label, kLiveLabelText, kLiveLabelBack); }

int AttachTooltip(HWND panel, int controlId, const std::string& text) {
    // IsWindow also rejects a stored handle whose window is gone, so a new tooltip window is then
    // made, owned by the current panel.
    if (!IsWindow(Ui.Windows.hTooltip)) {
        // Balloon tips always: every Qt build can draw them.
        Ui.Windows.hTooltip = CreateTooltipWindow(panel, kTooltipBalloon);
        if (Ui.Windows.hTooltip) {
            TooltipSetMaxWidth(Ui.Windows.hTooltip, kTooltipMaxWidth);
            // Balloons in the live labels' yellow on black.
            TooltipSetColors(Ui.Windows.hTooltip, kLiveLabelText, kLiveLabelBack);
            TooltipSetAutoPop(Ui.Windows.hTooltip, kTooltipAutoPop);
        }
    }
    if (!Ui.Windows.hTooltip) return 0;
    HWND tool = controlId == 0 ? panel : GetDlgItem(panel, controlId);
    // The old entry goes first, so attaching again replaces the text instead of adding the same
    // tool twice.
    if (TooltipHasTool(Ui.Windows.hTooltip, tool)) TooltipDeleteTool(Ui.Windows.hTooltip, tool);
    return TooltipAddTool(Ui.Windows.hTooltip, tool, text) ? 1 : 0;
}

std::string FindProgramFiles(const std::string& programFolder) {
    // With an empty folder the checks below would test names relative to the current directory.
    if (programFolder.empty()) return programFolder;
    namespace fs = std::filesystem;
    std::error_code ec;
    // One match is enough. Passing ec makes a failed check count as absent instead of throwing.
    for (const char* name : {"def_1.bmp", "def_2.bmp", "texture", "Projects"})
        if (fs::exists(fs::path(programFolder) / name, ec)) return programFolder;
    // Installed: <prefix>/bin/zorvant and <prefix>/share/zorvant/.
    std::string up = programFolder;
    while (up.size() > 1 && up.back() == '/') up.pop_back();
    // The trailing slashes had to go first, or this would find the last of them and not the
    // parent. "/usr/bin/" becomes "/usr/bin", the slash is at 4, and the result is
    // "/usr/share/zorvant/".
    const std::size_t slash = up.rfind('/');
    if (slash == std::string::npos) return programFolder;
    const std::string shared = up.substr(0, slash + 1) + "share/zorvant/";
    return fs::is_directory(shared, ec) ? shared : programFolder;
}

std::string GetAppPath() { return FindProgramFiles(GetModuleFolder()); }
