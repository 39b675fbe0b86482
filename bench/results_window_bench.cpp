// results_window_bench [ROWS [ROUNDS]]: how long the results window's thread is held by what a
// large list asks of it, at ROWS rows (100,000 by default) and at twice as many. A timer ticks on
// the window's thread every millisecond; the longest processor time the thread used between two
// ticks is the longest time the window could not answer a key ("longest step"; the longest gap in
// wall time adds what the machine's other work took from it), and "busy" is all the processor time
// the thread used from the request until the list showed the answer and the events had settled.
// The rows are grouped by original (an original and one to three duplicates each, as the scan
// hands them over with DisplayOriginals on), and each row's message file exists (an empty file in
// a temporary folder), so that the file check finds what a real store gives it.
//
// Actions: the window's first show (from the worker's hand-over until the sorted list is shown),
// a sort by From and by Subject (a click on the column's header), View > Select > Duplicates, the
// file check the window makes every minute (with every 97th file removed, which the check must
// find), and the window's close, from the click until what the window and the scan behind it held
// has gone back to the system. The scan behind the window is its results worker as a scan leaves
// it: a map of every keyed message (the rows' originals and as many messages more) and the list of
// the duplicates, made on the window's thread as the scan makes them, and the window's rows copied
// from them on the worker's own thread. A last action is the end of a scan that opens no window (a
// Delete or Mark scan's), from the worker's end until its lists have gone back. After the table,
// the growth of each figure from n to 2n rows: about 2 for work linear in the rows, then the
// program's own memory in use (anonymous pages) before and after each release. The preview pane is
// off: its own figures are preview_window_bench's.
// Runs under the offscreen platform unless a display is named.
#include "bench/support/window_thread.h"
#include "controls/window_services.h"
#include "engine/prvx_app.h"
#include "engine/results_commands.h"
#include "engine/results_worker.h"
#include "results/form_results.h"
#include "results/memory_release.h"
#include "results/results_list.h"
#include "system/freed_memory.h"
#include "tests/support/own_memory.h"
#include "tests/support/xorshift_random.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <time.h>
#include <vector>

namespace {

CTimedApplication* g_application = nullptr;

struct Figures
{
    double longestStepMs = 0; // processor time of the window's thread between two ticks
    double longestGapMs = 0;  // the same in wall time
    double busyMs = 0;        // processor time the window's thread spent on the request and its events
    double answeredMs = 0;    // wall time until the list showed the answer
};

// Runs the request, then the event loop until the answer shows and 300 ms more, with the ticks.
Figures Measure(const std::function<void()>& request, const std::function<bool()>& answered, int limitMs = 600000)
{
    Figures figures;
    QElapsedTimer clock;
    CThreadSteps steps;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { steps.Step(clock.nsecsElapsed()); });
    g_application->Ignore(&ticker);
    clock.start();
    ticker.start();
    const qint64 startCpu = ThreadTimeNs();
    const qint64 startEvents = g_application->EventsNs();
    request();
    const qint64 requestCpu = ThreadTimeNs() - startCpu;
    // The request runs outside the event loop, as a click's handling would hold it.
    steps.Step(clock.nsecsElapsed());
    // The look for the answer is the benchmark's own work: it counts in no step and not as busy.
    const auto look = [&] {
        const qint64 cpu = ThreadTimeNs();
        const qint64 wall = clock.nsecsElapsed();
        const bool found = answered();
        steps.lastCpu += ThreadTimeNs() - cpu;
        steps.lastTick += clock.nsecsElapsed() - wall;
        return found;
    };
    bool found = false;
    while (!(found = look()) && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (!found)
        std::fprintf(stderr, "no answer within %d ms\n", limitMs);
    figures.answeredMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const qint64 settled = clock.nsecsElapsed();
    while (clock.nsecsElapsed() - settled < 300'000'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    ticker.stop();
    g_application->Ignore(nullptr);
    figures.busyMs = static_cast<double>(requestCpu + g_application->EventsNs() - startEvents) / 1e6;
    figures.longestGapMs = steps.LongestGapMs(1.0);
    figures.longestStepMs = steps.LongestStepMs();
    return figures;
}

std::u16string Text(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

const char* const kWords[] = {"report", "meeting", "invoice", "holiday", "update", "newsletter", "offer",
                              "question", "project", "minutes", "draft", "photos", "tickets", "order"};

// Groups of an original and one to three duplicates, each row's file made (empty) in folder.
STR_RESULTS_INPUT MakeRows(const std::string& folder, int rows)
{
    STR_RESULTS_INPUT input;
    CXorShiftRandom random(0x9E3779B9u);
    const auto next = [&random] { return random.Next(); };
    input.Items.reserve(static_cast<size_t>(rows));
    std::vector<STR_FILE_ITEM> originals;
    int made = 0;
    for (int group = 0; made < rows; ++group) {
        const int copies = std::min(1 + static_cast<int>(next() % 3), rows - made - 1);
        const uint32_t sender = next() % 5000;
        const std::string subject = std::string(kWords[next() % 14]) + " " + std::to_string(next() % 100000) +
                                    " about " + kWords[next() % 14];
        const int32_t minutes = 50'000'000 + static_cast<int32_t>(next() % 5'000'000);
        for (int copy = 0; copy <= std::max(0, copies); ++copy) {
            const std::string folderName = "f" + std::to_string((group + (copy > 0 && next() % 5 == 0)) % 4);
            char name[32];
            std::snprintf(name, sizeof name, "m%07d.eml", made);
            const std::string path = folder + "/" + folderName + "/" + name;
            std::ofstream(path, std::ios::binary).flush();
            STR_FILE_ITEM item;
            item.FolderName = Text("Mail " + folderName);
            item.FilePath = Text(path);
            item.From = Text("Sender " + std::to_string(sender) + " <sender" + std::to_string(sender) + "@example.org>");
            item.Subject = Text(subject);
            item.To = u"user@example.com";
            item.SentMinutes = minutes;
            item.SentDate = CMessageDate::Own(Text(std::to_string(minutes)));
            item.Size = 2000 + next() % 80000;
            item.SizeText = Text(std::to_string((item.Size + 1023) / 1024));
            item.PriorityText = u"Normal";
            item.MessageId = static_cast<uint32_t>(0x100 + made);
            item.IsDuplicate = copy == 0 ? 0 : 1;
            item.DuplicateCount = copy == 0 ? copies : 0;
            ++made;
            if (copy == 0) {
                item.OriginalFilePath = item.FilePath; // an original names itself
                originals.push_back(item);
                ++input.OriginalsCount;
                continue;
            }
            item.OriginalFilePath = originals.back().FilePath;
            input.Items.push_back(item);
            ++input.DuplicatesCount;
        }
    }
    // As the worker hands them over: the duplicates first, then their originals.
    for (STR_FILE_ITEM& original : originals)
        input.Items.push_back(std::move(original));
    input.Scan.TotalDuplicates = input.DuplicatesCount;
    input.Scan.TotalOriginals = input.OriginalsCount;
    return input;
}

// Whether the rows stand as the window sorts them: grouped by original, each original first and
// its duplicates after it in the order of the column.
bool SortedBy(const CResultsList& list, int32_t column)
{
    const int32_t rows = list.RowCount();
    for (int32_t i = 1; i < rows; ++i) {
        const STR_FILE_ITEM& before = list.Row(i - 1);
        const STR_FILE_ITEM& row = list.Row(i);
        if (before.OriginalFilePath != row.OriginalFilePath) {
            if (before.OriginalFilePath > row.OriginalFilePath || row.IsDuplicate != 0)
                return false;
            continue;
        }
        if (row.IsDuplicate == 0)
            return false;
        if (before.IsDuplicate != 0 && CompareResultsRows(before, row, column) > 0)
            return false;
    }
    return true;
}

// The results worker of a scan that has just ended, with what the scan left it; the window's thread
// serves its calls as the program's main dialog does.
class CEndedScan final : public IDuplicateActions
{
  public:
    // rows: as MakeRows made them; the map keys each original and one message more for every
    // duplicate, the list holds the duplicates. Made here, on the window's thread, with freed
    // pages held as a scan holds them.
    CEndedScan(const STR_RESULTS_INPUT& rows, int32_t action)
    {
        m_queue.SetWakeUp([this] {
            QMetaObject::invokeMethod(&m_context, [this] { m_queue.PumpPending(); }, Qt::QueuedConnection);
        });
        const CFreedMemoryHold hold;
        m_worker = std::make_shared<cwtResults>(m_queue, *this, STR_WORKER_COUNTERS{}, true);
        m_worker->m_nAction = action;
        m_worker->m_DuplicateMap.reserve(rows.Items.size());
        int32_t key = 0;
        for (const STR_FILE_ITEM& item : rows.Items) {
            if (item.IsDuplicate != 0) {
                m_worker->m_Duplicates.push_back(item);
                STR_FILE_ITEM other = item; // a message no other is a copy of
                other.FilePath = OutsideText(item.FilePath.Raw() + u".other");
                other.IsDuplicate = 0;
                other.OriginalFilePath = OutsideText();
                m_worker->m_DuplicateMap.emplace(++key, std::move(other));
            } else {
                m_worker->m_DuplicateMap.emplace(++key, item);
            }
        }
    }

    std::shared_ptr<cwtResults>& Worker() { return m_worker; }
    // Runs the worker's job; finished is called on this thread when it has ended.
    void Run(std::function<void()> finished)
    {
        m_worker->m_OnFinished = std::move(finished);
        m_worker->PostJob();
    }
    // What the job handed to the window, once it has.
    std::optional<STR_RESULTS_INPUT>& Handed() { return m_handed; }

    int32_t Prompt(const STR_FILE_ITEM&) override { return ActionPrompt; }
    int32_t DeleteMessage(const STR_FILE_ITEM&) override { return 1; }
    int32_t MarkMessage(const STR_FILE_ITEM&) override { return 1; }
    void UpdateScanSummary(int32_t) override {}
    void OpenResults(STR_RESULTS_INPUT input) override { m_handed = std::move(input); }

  private:
    QObject m_context;
    CMainThreadQueue m_queue;
    std::shared_ptr<cwtResults> m_worker;
    std::optional<STR_RESULTS_INPUT> m_handed;
};

struct Release
{
    Figures figures;
    double beforeMb = 0; // the program's own memory in use before the release
    double afterMb = 0;  // and once it is over
};

struct SizeFigures
{
    int rows = 0;
    Figures show, sortFrom, sortSubject, selectDuplicates, recheck;
    Release close, endWithoutWindow;
};

// From the request until the memory has gone back, and the memory before and after.
Release MeasureRelease(const std::function<void(const std::function<void()>&)>& request)
{
    Release release;
    bool released = false;
    double afterMb = 0;
    const auto ownMb = [] { return static_cast<double>(OwnAnonymousKilobytes()) / 1024.0; };
    release.beforeMb = ownMb();
    const auto done = [&] {
        released = true;
        afterMb = ownMb();
    };
    release.figures = Measure([&] { request(done); }, [&] { return released; });
    release.afterMb = afterMb;
    return release;
}

SizeFigures Run(const std::string& folder, int rows)
{
    SizeFigures figures;
    std::optional<CEndedScan> scan;
    std::vector<std::u16string> paths;
    int32_t duplicates = 0;
    {
        const STR_RESULTS_INPUT made = MakeRows(folder, rows);
        duplicates = made.DuplicatesCount;
        // The paths stay for the file check.
        for (const STR_FILE_ITEM& item : made.Items)
            paths.push_back(item.FilePath.Raw());
        scan.emplace(made, ActionDisplay);
    }
    bool ended = false;
    scan->Run([&ended] { ended = true; });
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    STR_RESULTS_INPUT input = std::move(*scan->Handed());
    // An original the last group left without a copy is no row.
    figures.rows = static_cast<int>(input.Items.size());
    FormResults* window = nullptr;
    // Each answer is looked for once the window has nothing running apart: the look itself goes
    // over every row. The window takes the rows over, as it does the worker's.
    figures.show = Measure([&] { window = OpenResultsWindow(std::move(input), {}); },
                           [&] {
                               return window != nullptr && !window->IsWorkingApart() && window->isVisible() &&
                                      window->View()->model()->rowCount() == figures.rows &&
                                      SortedBy(window->List(), ColumnDate);
                           });
    window->View()->horizontalHeader()->setSectionsClickable(true);
    figures.sortFrom = Measure([&] { window->RunCommand(ResultsCmd::SortFrom); },
                               [&] { return !window->IsWorkingApart() && SortedBy(window->List(), ColumnFrom); });
    figures.sortSubject = Measure([&] { window->RunCommand(ResultsCmd::SortSubject); },
                                  [&] { return !window->IsWorkingApart() && SortedBy(window->List(), ColumnSubject); });
    figures.selectDuplicates = Measure([&] { window->RunCommand(ResultsCmd::SelectDuplicates); },
                                       [&] { return window->List().SelectedCount() == duplicates; });
    // Every 97th file goes; the check must strike those rows through.
    std::vector<std::u16string> removed;
    for (size_t i = 0; i < paths.size(); i += 97) {
        const std::u16string& path = paths[i];
        std::filesystem::remove(std::string(path.begin(), path.end()));
        removed.push_back(path);
    }
    std::sort(removed.begin(), removed.end());
    figures.recheck = Measure([&] { window->RecheckFiles(); },
                              [&] {
                                  if (window->IsWorkingApart())
                                      return false;
                                  const CResultsList& list = window->List();
                                  for (int32_t i = 0; i < list.RowCount(); ++i) {
                                      const bool gone =
                                          std::binary_search(removed.begin(), removed.end(), list.Row(i).FilePath.Raw());
                                      if (list.Row(i).IsDeleted != gone)
                                          return false;
                                  }
                                  return true;
                              });
    // The window closes; the scan's worker and the window's rows go once it has.
    figures.close = MeasureRelease([&](const std::function<void()>& released) {
        QObject::connect(window, &QObject::destroyed,
                         [&scan, released] { LetGoOfScan(std::move(scan->Worker()), released); });
        window->close();
    });
    scan.reset();
    // A scan that opens no window (its worker stopped before any action, so that only its end is
    // measured): its lists go when it has ended.
    {
        const STR_RESULTS_INPUT made = MakeRows(folder, rows);
        scan.emplace(made, ActionMark);
    }
    scan->Worker()->Stop();
    figures.endWithoutWindow = MeasureRelease([&](const std::function<void()>& released) {
        scan->Run([&scan, released] { LetGoOfScan(std::move(scan->Worker()), released); });
    });
    scan.reset();
    return figures;
}

void Print(const char* action, const Figures& n, const Figures& twice)
{
    const auto ratio = [](double a, double b) { return a > 0 ? b / a : 0.0; };
    std::printf("%-26s %9.1f ms %9.1f ms %9.1f ms %9.0f ms | %9.1f ms %9.1f ms %9.1f ms %9.0f ms | %6.2f %6.2f\n",
                action, n.longestStepMs, n.longestGapMs, n.busyMs, n.answeredMs, twice.longestStepMs,
                twice.longestGapMs, twice.busyMs, twice.answeredMs, ratio(n.longestStepMs, twice.longestStepMs),
                ratio(n.busyMs, twice.busyMs));
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking", 0);
    const int rows = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // The window's settings go to a platform root of the benchmark's own.
    std::string root = (std::filesystem::temp_directory_path() / "results-window-bench-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    ::setenv("PRVX_PLATFORM_ROOT", (root + "/platform").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    for (const char* folder : {"/platform", "/data", "/config", "/f0", "/f1", "/f2", "/f3"})
        std::filesystem::create_directories(root + folder);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    CTimedApplication app(argc, argv);
    g_application = &app;
    InstallWindowServices();
    theApp.m_Settings.m_productName = u"ParvexResultsWindowBench";
    theApp.m_bDisplayOriginals = true;
    theApp.m_bGroupByOriginals = true;
    theApp.m_FontSizes = {7, 9, 12, 13, 18, 24, 35};
    theApp.m_strResultsFontName = u"Tahoma";
    theApp.m_Settings.SetInt(u"Results", u"ShowPreviewPane", 0);

    // A window first, long enough to sort apart: the process's first window brings in the fonts,
    // styles, the web engine and the threads that work apart, whatever its rows.
    Run(root, FormResults::RowsDoneApart());
    // Each figure is the median of the rounds: the machine's other work moves single runs.
    std::vector<SizeFigures> runs[2];
    for (int round = 0; round < rounds; ++round) {
        for (int size = 0; size < 2; ++size)
            runs[size].push_back(Run(root, size == 0 ? rows : 2 * rows));
    }
    const auto median = [&](int size, Figures SizeFigures::*action) {
        Figures figures;
        const auto middle = [&](double Figures::*figure) {
            std::vector<double> values;
            for (const SizeFigures& run : runs[size])
                values.push_back(run.*action.*figure);
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        figures.longestStepMs = middle(&Figures::longestStepMs);
        figures.longestGapMs = middle(&Figures::longestGapMs);
        figures.busyMs = middle(&Figures::busyMs);
        figures.answeredMs = middle(&Figures::answeredMs);
        return figures;
    };
    std::printf("(%d and %d rows, the median of %d rounds)\n", runs[0][0].rows, runs[1][0].rows, rounds);
    std::printf("%-26s %-51s | %-51s | growth\n", "", "n rows", "2n rows");
    std::printf("%-26s %12s %12s %12s %12s | %12s %12s %12s %12s | %6s %6s\n", "action", "longest step",
                "longest gap", "busy", "answered", "longest step", "longest gap", "busy", "answered", "step",
                "busy");
    const struct {
        const char* name;
        Figures SizeFigures::*action;
    } actions[] = {{"first show", &SizeFigures::show},
                   {"sort by From", &SizeFigures::sortFrom},
                   {"sort by Subject", &SizeFigures::sortSubject},
                   {"select duplicates", &SizeFigures::selectDuplicates},
                   {"file check", &SizeFigures::recheck}};
    for (const auto& action : actions)
        Print(action.name, median(0, action.action), median(1, action.action));
    const struct {
        const char* name;
        Release SizeFigures::*release;
    } releases[] = {{"close the window", &SizeFigures::close}, {"end without a window", &SizeFigures::endWithoutWindow}};
    // The run of the median longest step, with its own other figures.
    const auto medianRelease = [&](int size, Release SizeFigures::*release) {
        std::vector<SizeFigures> byRelease = runs[size];
        std::sort(byRelease.begin(), byRelease.end(), [release](const SizeFigures& a, const SizeFigures& b) {
            return (a.*release).figures.longestStepMs < (b.*release).figures.longestStepMs;
        });
        return byRelease[byRelease.size() / 2].*release;
    };
    for (const auto& release : releases) {
        const Release n = medianRelease(0, release.release);
        const Release twice = medianRelease(1, release.release);
        Print(release.name, n.figures, twice.figures);
    }
    std::printf("\nown memory in use (anonymous pages) before and after the release, and given back:\n");
    for (const auto& release : releases) {
        for (int size = 0; size < 2; ++size) {
            const Release figures = medianRelease(size, release.release);
            std::printf("%-26s %7d rows: %8.1f MB -> %8.1f MB, %8.1f MB given back\n", release.name,
                        runs[size][0].rows, figures.beforeMb, figures.afterMb, figures.beforeMb - figures.afterMb);
        }
    }
    std::fflush(stdout);
    [[maybe_unused]] const bool wiped = theApp.m_Settings.DeleteAll();
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return 0;
}
