/*
 * Runs a sweep of time steps in the background and shows progress and results in a tool window.
 * StartAccuracyStudy turns the fields into a StudyWork, and StartJob gives it to a coordinating
 * thread, which queues finished runs in Handed under the lock. TakeResults, called from the timer,
 * StartJob and AwaitAccuracyStudy, moves them into Runs, which the chart, the lines and the
 * exports read without locking. An ended job stays in the record, so its results last until
 * EndJob, which joins the thread before deleting the job.
 */
#include "panels/study_window.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/log_chart.h"
#include "panels/save_dialog.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "ui/message_loop.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/gl.h"

// A study in progress or done. The coordinating thread runs the study (its
// runs on worker threads) and hands each result over under the lock; the
// window takes them at its timer.
struct StudyJob {
    // Work, Origin and TotalSteps are set before the thread starts, so the window reads them
    // without the lock.
    StudyWork Work;
    std::string Origin;
    long double TotalSteps = 0;
    // Raised to 1 to stop the study and not lowered again: the next study gets a new job.
    std::atomic<int> Stop{0};
    std::atomic<long long> StepsDone{0};
    std::atomic<bool> Finished{false};
    std::chrono::steady_clock::time_point Began = std::chrono::steady_clock::now();

    std::mutex Lock;
    std::vector<StudyRun> Handed;  // under Lock, in index order
    ParallelStart Started;         // under Lock, once finished

    std::vector<StudyRun> Runs;  // the window's, in index order
    // Set on the window's side once the thread is joined. AccuracyStudyRunning goes by this and
    // not by Finished, so a study counts as running until its last results have been taken.
    bool Ended = false;          // the window has seen it finish
    // From the job's creation to the look that found it finished, so it can include the wait for a
    // timer tick.
    double Seconds = 0;
    // Must be joined before the job is deleted: destroying a joinable std::thread terminates the
    // program.
    std::thread Thread;
};

namespace {

constexpr WPARAM kTimerId = 1;
constexpr unsigned kTimerMs = 100;
constexpr long long kMostTimeSteps = 1000;
// The range is a factor of 64, or 2^6, and 13 values have 12 ratios between them, so each ratio is
// 2^(6/12).
constexpr int kDefaultTimeSteps = 13;  // dt / 8 .. 8 dt, each sqrt 2 times the last

constexpr SavedKind kStudyCsvKind = {
    "Export Study",        "CSV(*.csv)",       "*.csv", "csv", "study", "STUDY SAVED OK",
    UserFolder::Documents, FolderKind::Samples};
constexpr SavedKind kStudyPngKind = {
    "Save Study Picture", "PNG(*.png)",        "*.png", "png", "picture", "PICTURE SAVED OK",
    UserFolder::Pictures, FolderKind::Pictures};

HWND Dlg() { return AccuracyStudyState().hStudyDlg; }
HWND Control(int id) { return GetDlgItem(Dlg(), id); }
StudyJob* Job() { return AccuracyStudyState().Job; }

struct Field {
    int id;
    const char* caption;  // for the label beside it, the box and a reader
    int labelX, labelWidth, x, width, y;
};
constexpr Field kFields[] = {
    {kStudyFrom, "dt from (s)", 12, 64, 78, 84, 26},
    {kStudyTo, "to (s)", 168, 36, 206, 84, 26},
    {kStudyCount, "values", 296, 40, 338, 40, 26},
    {kStudyTime, "over (s)", 12, 64, 78, 128, 52},
};

struct ButtonRow {
    int id;
    const char* caption;
    int x, y, width;
    const char* tip;
};
constexpr ButtonRow kButtons[] = {
    {kStudyRun, "RUN", 262, 52, 70, "Run the study of the time steps and the time in the fields"},
    {kStudyCancel, "CANCEL", 338, 52, 80, "Stop the study: no further run begins"},
    {kStudyCsv, "EXPORT CSV", 6, 462, 100, "Export the study as CSV, one row per time step"},
    {kStudyPng, "SAVE PNG", 112, 462, 100, "Save the chart as a PNG picture"},
};

std::string FieldText(int id) { return GetWindowText(Control(id)); }
// Every digit the value needs, its exponent as the program's fields write
// one ("8e6", not "8e+06").
void SetField(int id, long double v) {
    std::string text = ExactShortest(v);
    const std::size_t e = text.find('e');
    if (e != std::string::npos) {
        // Ends up at the first digit of the exponent: a plus is erased, a minus stepped over. The
        // loop then drops leading zeros but spares the last digit, so "1e-05" becomes "1e-5" and
        // "1e+00" becomes "1e0".
        std::size_t digits = e + 1;
        if (text[digits] == '+')
            text.erase(digits, 1);
        else if (text[digits] == '-')
            ++digits;
        while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
    }
    SetWindowText(Control(id), text);
}

void Status(const std::string& text) {
    HWND label = Control(kStudyStatus);
    // The text is set only when it differs, so repeated looks with nothing new leave the label
    // alone.
    if (label && GetWindowText(label) != text) SetWindowText(label, text);
}

std::vector<StudyPoint> StudyPoints(const StudyJob& j) {
    std::vector<StudyPoint> points;
    for (const StudyRun& r : j.Runs) points.push_back(r.Point);
    return points;
}

// The note beside the position error: the order as zorvant-batch prints it.
std::string OrderNote(const StudyJob& j) {
    std::string line = OrderLine(StudyPoints(j));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Whatever follows the first " (" is cut off, to keep the note short.
    if (const std::size_t paren = line.find(" ("); paren != std::string::npos) line.resize(paren);
    return line;
}

void ShowChart() {
    HWND chart = Control(kStudyChart);
    StudyJob* j = Job();
    LogChartSeries position{"position error (m)", {}, ""}, energy{"energy error (largest |dE/E0|)", {}, ""};
    double mark = NAN;
    if (j) {
        for (const StudyRun& r : j->Runs) {
            // A logarithmic axis has no place for a negative dt, so it is plotted by its size.
            const double dt = std::fabs(static_cast<double>(r.Point.Dt));
            // A run that did not complete keeps its place in the series, but with NAN for both
            // errors, so that figures from a run cut short are not plotted as results.
            const bool complete = r.Point.End == RunEnd::Complete;
            position.Points.emplace_back(dt, complete ? static_cast<double>(r.Point.PositionError) : NAN);
            energy.Points.emplace_back(dt, complete ? static_cast<double>(r.Point.EnergyError) : NAN);
        }
        // The note waits for the end instead of changing with each run that arrives. A stopped
        // study gets one too, from the runs it has.
        if (j->Ended) position.Note = OrderNote(*j);
        mark = std::fabs(static_cast<double>(j->Work.Base.Locals.dt));
    }
    LogChartSetSeries(chart, {position, energy}, "dt (s)", mark);
}

void ShowButtons() {
    const bool running = AccuracyStudyRunning();
    EnableWindow(Control(kStudyRun), !running);
    EnableWindow(Control(kStudyCancel), running);
    // A stopped study can be exported as well: one finished run is enough once nothing is running.
    const bool results = Job() && !Job()->Runs.empty();
    EnableWindow(Control(kStudyCsv), results && !running);
    EnableWindow(Control(kStudyPng), results && !running);
}

// The results handed over since the last look; the end once the thread has
// finished.
void TakeResults() {
    StudyJob* j = Job();
    // After Ended the thread is already joined, and a second join would throw. A late timer
    // message stops here, as it does when the job is gone.
    if (!j || j->Ended) return;
    // Read before Handed is emptied: when this is true, every run has already been handed over and
    // the move below gets them all. Read afterwards, it could turn true just after a last run was
    // queued, and that run would be lost, since Ended prevents another look.
    const bool finished = j->Finished.load(std::memory_order_acquire);
    {
        std::lock_guard lock(j->Lock);
        for (StudyRun& r : j->Handed) j->Runs.push_back(std::move(r));
        j->Handed.clear();
    }
    const std::size_t runs = j->Work.Dts.size();
    if (finished) {
        // Waits very briefly at most, since storing Finished is the last thing the thread does.
        j->Thread.join();
        j->Ended = true;
        j->Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - j->Began).count();
        KillTimer(Dlg(), kTimerId);
        int threads;
        {
            std::lock_guard lock(j->Lock);
            threads = j->Started.Threads;
        }
        const std::string done = std::to_string(j->Runs.size()) + " of " + std::to_string(runs) + " runs";
        // Tested first, because a study without threads also has fewer runs than asked for and
        // would otherwise be reported as stopped.
        if (threads == 0)
            Status("no thread could be started for the study: nothing was run");
        else if (j->Runs.size() < runs)
            Status("stopped: " + done + " done");
        else
            Status(done + " in " + RenderMasked(j->Seconds, "0.000") + " s on " + std::to_string(threads) +
                   " threads; " + OrderNote(*j));
    } else {
        // 2500 steps of 10000 give 25.0 %. The count is for display only and guards no other data,
        // so a relaxed read will do; a total of 0 shows 0 instead of dividing by it.
        const long double share =
            j->TotalSteps > 0
                ? 100 * static_cast<long double>(j->StepsDone.load(std::memory_order_relaxed)) / j->TotalSteps
                : 0;
        Status(std::to_string(j->Runs.size()) + " of " + std::to_string(runs) + " runs done, " +
               RenderMasked(share, "0.0") + " % of the steps (" + j->Origin + ")");
    }
    ShowChart();
    ShowButtons();
}

// Ends the job: no further run, the runs under way stop within a few
// thousand steps, the thread is joined.
void EndJob() {
    AccuracyStudyRecord& r = AccuracyStudyState();
    if (!r.Job) return;
    // The flag goes up before the join, or the join would wait for the whole study. The delete
    // comes last, because the thread works through a bare pointer to the job.
    r.Job->Stop.store(1, std::memory_order_relaxed);
    // No longer joinable when TakeResults has already joined it.
    if (r.Job->Thread.joinable()) r.Job->Thread.join();
    delete r.Job;
    r.Job = nullptr;
}

void StartJob(StudyWork work, const std::string& origin) {
    // One job at a time: the previous one is stopped if need be, and its results are dropped here.
    EndJob();
    auto* j = new StudyJob;
    j->Work = std::move(work);
    j->Origin = origin;
    // StartAccuracyStudy has already refused work without a total; the 0 would only keep the
    // progress at 0 %.
    j->TotalSteps = StudyTotalSteps(j->Work).value_or(0);
    AccuracyStudyState().Job = j;
    // Every processor: the runs start with the smallest dt, the longest.
    const int jobs = UsableProcessors();
    // The thread touches the job alone and no window: everything it has to show passes through
    // Handed, Started and the atomics.
    j->Thread = std::thread([j, jobs] {
        const ParallelStart started = RunStudy(j->Work, jobs, &j->Stop, &j->StepsDone, [j](long long, StudyRun&& run) {
            std::lock_guard lock(j->Lock);
            j->Handed.push_back(std::move(run));
        });
        {
            std::lock_guard lock(j->Lock);
            j->Started = started;
        }
        // The release pairs with the acquire in TakeResults, so a window that sees true also sees
        // each run handed over and Started. It has to stay the last store.
        j->Finished.store(true, std::memory_order_release);
    });
    SetTimer(Dlg(), kTimerId, kTimerMs);
    // Puts up the first status, clears the old chart and switches the buttons without waiting for
    // the first tick.
    TakeResults();
}

// The fields as the study's values; "" or the box's text naming a field.
std::string ReadFields(long double& from, long double& to, long long& count, long double& time) {
    const auto value = [](int id) { return ReadExact(FieldText(id)); };
    const auto f = value(kStudyFrom), t = value(kStudyTo), n = value(kStudyCount), s = value(kStudyTime);
    // Written as !(x > 0) and not x <= 0, so that not-a-number is refused too.
    if (!f || !(*f > 0)) return "dt from (s) is not a time step above 0.";
    if (!t || !(*t > 0)) return "to (s) is not a time step above 0.";
    // The range is checked before the cast to long long below, which is undefined for a value that
    // does not fit. 12.5 fails the floor test, and so does not-a-number.
    if (!n || *n < 1 || *n > kMostTimeSteps || *n != std::floor(*n))
        return "values is not a whole number from 1 to " + std::to_string(kMostTimeSteps) + ".";
    if (!s || !(*s > 0)) return "over (s) is not a time above 0.";
    // Assigned only after all four fields have passed, so a refusal leaves the caller's values
    // untouched.
    from = *f;
    to = *t;
    count = static_cast<long long>(*n);
    time = *s;
    return "";
}

}  // namespace

AccuracyStudyRecord& AccuracyStudyState() {
    // Allocated and kept, so code that runs while the program exits can still use the record.
    static AccuracyStudyRecord* record = new AccuracyStudyRecord;  // never destroyed
    return *record;
}

void ResetAccuracyStudy() {
    EndJob();
    // The window's handle and the chart font are kept: they belong to the window, not to a study.
    AccuracyStudyRecord& r = AccuracyStudyState();
    r.StudyDlgShown = SW_HIDE;
    r.HasRequest = false;
    r.Request = StudyRequest{};
}

void BuildStudyWindow() {
    // hStudyDlg must already be set, since every control is created as its child.
    HWND dlg = Dlg();
    CreateBackground(dlg, kStudyWidth, kStudyHeight, true);
    CreateGroupBox(dlg, kNoId, "TIME STEPS (in a constant ratio) AND TIME", 6, 6, 418, 74,
                   WS_CHILD | WS_VISIBLE | BS_CENTER);
    for (const Field& f : kFields) {
        CreateLabel(dlg, kNoId, f.caption, f.labelX, f.y + 2, f.labelWidth, 16, WS_CHILD | WS_VISIBLE);
        SetAccessibleName(CreateEditBox(dlg, f.id, "", f.x, f.y, f.width, 20,
                                        WS_CHILD | WS_VISIBLE | ES_RIGHT | WS_TABSTOP, WS_EX_CLIENTEDGE),
                          f.caption);
    }
    for (const ButtonRow& b : kButtons) {
        HWND button = CreatePanelButton(dlg, b.id, b.caption, b.x, b.y, b.width, 20);
        SetUpTextButton(button);
        SetAccessibleName(button, b.caption);  // the tooltip is its description
    }
    HWND status = CreateLabel(dlg, kStudyStatus, "", 6, 86, 418, 16, WS_CHILD | WS_VISIBLE | SS_CENTER);
    SetLiveLabelColours(status);
    SetAccessibleName(status, "study");
    HWND chart = CreateLogChart(dlg, kStudyChart, 6, 106, 418, 350);
    AccuracyStudyRecord& r = AccuracyStudyState();
    // Made once and kept in the record, so building the window again reuses it.
    if (r.ChartFont == nullptr) r.ChartFont = CreateUiFont("MS Sans Serif", 8);
    SendMessage(chart, WM_SETFONT, reinterpret_cast<WPARAM>(r.ChartFont), 0);
    SetUpExitButton(CreatePanelButton(dlg, kPanelExit, "EXIT", 393, 458, 31, 31));
    ShowAccuracyStudyTheme();
    ShowChart();
    ShowButtons();
}

std::int32_t StudyWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        for (const Field& f : kFields) AttachTooltip(hwnd, f.id, f.caption);
        for (const ButtonRow& b : kButtons) AttachTooltip(hwnd, b.id, b.tip);
        AttachTooltip(hwnd, kStudyChart,
                      "Position error and energy error against dt, both logarithmic; "
                      "the line across marks the current dt");
        AttachTooltip(hwnd, kPanelExit, "Hide ACCURACY STUDY");
        return 0;
    case WM_TIMER:
        if (wParam == kTimerId) TakeResults();
        return 0;
    case WM_COMMAND:
        switch (ButtonCommandId(wParam)) {
        case kStudyRun: StartAccuracyStudy(); break;
        case kStudyCancel: CancelAccuracyStudy(); break;
        case kStudyCsv: ExportAccuracyStudyCsv(); break;
        case kStudyPng: SaveAccuracyStudyPicture(); break;
        case kPanelExit:
            // Only the window is hidden; the job and its timer carry on.
            ShowWindow(hwnd, SW_HIDE);
            AccuracyStudyState().StudyDlgShown = SW_HIDE;
            break;
        default: break;
        }
        return 0;
    case WM_DESTROY:
        // The program ends: the study ends with it.
        EndJob();
        return 1;
    // Reported as handled with nothing done: the EXIT button is what hides the window.
    case WM_CLOSE: return 1;
    default: return 0;
    }
}

void OpenAccuracyStudy(const StudyRequest& request) {
    AccuracyStudyRecord& r = AccuracyStudyState();
    if (!IsWindow(r.hStudyDlg)) return;
    // While a study runs, the new request is dropped, even one with a Why: the stored request and
    // the fields stay as they are and the window is just shown.
    if (!AccuracyStudyRunning()) {
        if (!request.Why.empty()) {
            MessageBox(nullptr, "ACCURACY STUDY: " + request.Why, "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        r.HasRequest = true;
        r.Request = request;
        // The fields accept only values above 0, so a negative dt goes in by its size: -60 fills
        // them with 7.5 and 480.
        const long double dt = fabsl(request.Base.Locals.dt);
        SetField(kStudyFrom, dt / 8);
        SetField(kStudyTo, dt * 8);
        SetField(kStudyCount, kDefaultTimeSteps);
        SetField(kStudyTime, request.Time);
    }
    // Back onto the screen when the host's place would put it off it.
    RECT rect;
    // Only the left edge is checked: at -346 it moves to 0, with the top and the size unchanged.
    if (GetWindowRect(r.hStudyDlg, &rect) && rect.left < 0)
        MoveWindow(r.hStudyDlg, 0, rect.top, rect.right - rect.left, rect.bottom - rect.top, true);
    ShowWindow(r.hStudyDlg, IsIconic(r.hStudyDlg) ? SW_RESTORE : SW_SHOW);
    r.StudyDlgShown = SW_SHOW;
    // Reads back the fields just filled, so opening the window and pressing RUN take the same
    // path.
    if (!AccuracyStudyRunning()) StartAccuracyStudy();
}

void StartAccuracyStudy() {
    const AccuracyStudyRecord& r = AccuracyStudyState();
    // Without a request there is no start to study, so RUN does nothing until the window has been
    // opened with one.
    if (AccuracyStudyRunning() || !r.HasRequest) return;
    long double from = 0, to = 0, time = 0;
    long long count = 0;
    if (const std::string why = ReadFields(from, to, count, time); !why.empty()) {
        MessageBox(nullptr, "ACCURACY STUDY: " + why + " Nothing was run.", "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const StudyRequest& request = r.Request;
    StudyWork work;
    // The start comes from the request, the time steps and the time from the fields, so edited
    // fields study the same start again.
    work.Base = request.Base;
    work.Dts = StudyTimeSteps(SweepAxis{StartField::Dt, from, to, count, true});
    work.Time = time;
    // No total means too many steps to count. Like the other refusals it comes before StartJob,
    // which would delete the last study's results.
    if (!StudyTotalSteps(work)) {
        MessageBox(nullptr, "ACCURACY STUDY: over (s) is too many steps of the smallest time step. Nothing was run.",
                   "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    StartJob(std::move(work), request.Origin);
}

void CancelAccuracyStudy() {
    // Raises the flag without joining, so the window stays responsive. The study counts as running
    // until TakeResults sees the thread finish.
    if (StudyJob* j = Job()) j->Stop.store(1, std::memory_order_relaxed);
}

bool AccuracyStudyRunning() { return Job() && !Job()->Ended; }

bool AwaitAccuracyStudy(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The end is tested before the time, so a study that ended during the last pass gives true
    // even if the time is up. With no job the answer is true at once.
    while (AccuracyStudyRunning()) {
        if (std::chrono::steady_clock::now() > until) return false;
        PumpMessages(10);
        // Called directly, so the wait does not depend on a timer message arriving. Messages
        // dispatched just before may have ended or deleted the job, which TakeResults and the
        // loop's test both allow for.
        TakeResults();
    }
    return true;
}

std::string AccuracyStudyLines() {
    const StudyJob* j = Job();
    if (!j) return "";
    std::string lines;
    for (const StudyRun& r : j->Runs) lines += StudyLine(r.Point);
    // Needs every run, unlike the chart's note, which a stopped study also gets.
    if (j->Ended && j->Runs.size() == j->Work.Dts.size()) lines += OrderLine(StudyPoints(*j));
    return lines;
}

std::string AccuracyStudyCsv() {
    const StudyJob* j = Job();
    return j ? StudySummaryCsv(j->Runs) : "";
}

int ExportAccuracyStudyCsv() {
    if (!Job() || Job()->Runs.empty()) return 0;
    // The CSV is made before the dialog opens, so the file holds the results as they were when the
    // export was asked for.
    return SaveThroughDialog(Dlg(), kStudyCsvKind, ProjectFileStem() + "-study.csv", AccuracyStudyCsv());
}

int SaveAccuracyStudyPicture() {
    if (!Job() || Job()->Runs.empty()) return 0;
    HWND chart = Control(kStudyChart);
    RECT client;
    // A client rectangle starts at 0, 0, so right and bottom are the chart's width and height.
    GetClientRect(chart, &client);
    HDC dc = CreateMemoryDC(client.right, client.bottom);
    // Drawn afresh into memory and not copied from the screen, so a window lying over the chart
    // does not get into the picture.
    DrawLogChart(chart, dc);
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::string png;
    if (ReadMemoryDC(dc, &width, &height, &rgb)) png = EncodePng(width, height, rgb);
    // Freed before any box or dialog opens, whether or not the pixels could be read.
    DeleteMemoryDC(dc);
    // Empty both when the pixels could not be read and when the encoder returned nothing.
    if (png.empty()) {
        MessageBox(nullptr, "The chart could not be drawn: no picture was saved.", "Error", MB_OK | MB_ICONHAND);
        // 1 because the box has told the user the outcome; 0 is for a cancelled dialog or no
        // results.
        return 1;
    }
    return SaveThroughDialog(Dlg(), kStudyPngKind, ProjectFileStem() + "-study.png", png);
}

void ShowAccuracyStudyTheme() {
    // Sets the colours only; the series and the mark stay as ShowChart last gave them.
    LogChartSetColours(Control(kStudyChart), ChartColoursForTheme(View.Settings.Theme, View.Settings.HighContrast));
}
