// preview_window_bench [ROUNDS [NAME]]: how long the window's thread is held when the preview pane
// shows a message, and when it leaves it for a small one. A timer ticks on the window's thread
// every millisecond; the most processor time the thread used between two ticks, from the
// request until the page has loaded and a moment after, is the longest time the window could not
// answer a key (the longest gap in wall time adds what the machine's other work took from it);
// of it, the Navigate call and the hand-over of the finished page are the pane's own work, the
// rest is the web engine's (its load and paint of any page). "in events" counts only the time
// the thread spent handling events between two ticks: on a virtual machine whose host holds the
// processor back, the thread's clock can run on while it waits for events (the whole stretch
// without a single profiler sample), and that time is no work of the window. As the results window does, the
// placeholder body is set before each message is asked for. Each message is shown ROUNDS times
// (3 by default) after a small one, and left for it again; the figures are the worst. NAME
// picks the messages whose description holds it. Then the header block of a message with 20
// address lines of 150 and of 300 mailboxes: the time of one fitting of its lines and the longest
// step of a resize of the pane.
// Runs under the offscreen platform unless a display is named.
#include "preview_messages.h"
#include "bench/support/window_thread.h"

#include "controls/window_services.h"
#include "results/message_preview.h"
#include "results/preview_pane.h"
#include "results/results_window_logic.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

namespace {

using namespace preview_bench;

CTimedApplication* g_application = nullptr;

// The pane's page maker, timing the hand-over of each finished page on the window's thread
// (the host takes the page, draws its header lines and gives the view its address).
class TimedPageMaker final : public IPreviewPageMaker
{
  public:
    void Start(const std::u16string& path, const std::u16string& tempFolder,
               std::function<void(PreviewPage)> done) override
    {
        m_inner.Start(path, tempFolder, [this, done = std::move(done)](PreviewPage page) {
            const qint64 before = ThreadTimeNs();
            done(std::move(page));
            lastHandOverMs = static_cast<double>(ThreadTimeNs() - before) / 1e6;
        });
    }
    void Drop() override { m_inner.Drop(); }
    void LetGo(std::shared_ptr<void> leftovers) override { m_inner.LetGo(std::move(leftovers)); }

    double lastHandOverMs = 0;

  private:
    CWorkerPageMaker m_inner;
};

struct Figures
{
    double longestBusyMs = 0; // processor time of the window's thread between two ticks
    double longestGapMs = 0;  // the same in wall time (the machine's other work included)
    double longestEventsMs = 0; // of the processor time, what went into handling events
    double navigateMs = 0; // the placeholder body and the Navigate call
    double handOverMs = 0; // the window's own work when the page came
    double madeMs = 0;     // until the page was made and handed to the view
    double loadedMs = 0;   // until the view has loaded the page
};

// Runs the event loop until the condition holds (false after the limit).
bool RunUntil(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

Figures Show(cwbPreviewPaneClass& pane, TimedPageMaker& maker, const std::u16string& path,
             const std::u16string& subject)
{
    Figures figures;
    bool loaded = false;
    const auto connection = QObject::connect(&pane, &WebBrowserEx::documentComplete, [&] {
        const auto& lines = pane.Core().Page().headerLines;
        loaded = loaded || std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
                     return line.first == u"Subject:" && line.second == subject;
                 });
    });
    QElapsedTimer clock;
    CThreadSteps steps;
    qint64 lastEvents = g_application->EventsNs();
    qint64 longestEvents = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        steps.Step(now);
        // The tick's own handling has begun and is not counted.
        longestEvents = std::max(longestEvents, g_application->EventsNs() - lastEvents);
        lastEvents = g_application->EventsNs();
        if (figures.madeMs == 0 && !pane.Core().IsPreparingPage())
            figures.madeMs = static_cast<double>(now) / 1e6;
    });
    clock.start();
    ticker.start();
    const qint64 before = clock.nsecsElapsed();
    const qint64 beforeCpu = ThreadTimeNs();
    pane.SetBodyHtml(kPreviewPlaceholderHtml, 1);
    pane.Navigate(path);
    const qint64 after = clock.nsecsElapsed();
    const qint64 afterCpu = ThreadTimeNs();
    steps.Step(after);
    // The request runs outside any event here, as a key's handling would hold it.
    longestEvents = std::max(longestEvents, g_application->EventsNs() - lastEvents + (afterCpu - beforeCpu));
    lastEvents = g_application->EventsNs();
    figures.navigateMs = static_cast<double>(after - before) / 1e6;
    if (!RunUntil([&] { return loaded; }, 120000))
        std::fprintf(stderr, "the page never loaded\n");
    figures.loadedMs = static_cast<double>(clock.nsecsElapsed() - before) / 1e6;
    const qint64 settled = clock.nsecsElapsed();
    RunUntil([&] { return clock.nsecsElapsed() - settled > 300'000'000; }, 1000);
    ticker.stop();
    QObject::disconnect(connection);
    // The ticker's own interval is not time the window was held.
    figures.longestGapMs = steps.LongestGapMs(1.0);
    figures.longestBusyMs = steps.LongestStepMs();
    figures.longestEventsMs = static_cast<double>(longestEvents) / 1e6;
    figures.handOverMs = maker.lastHandOverMs;
    return figures;
}

// Keeps the fitted lines from being optimised away.
size_t g_fittedUnits = 0;

// The header block of the message on show: one fitting of all its lines at 1,000 pixels in the
// application's font, as the block's labels fit them when made, and the longest step of the
// pane's width going from 1,500 to 300 pixels, as a user drags the window's edge (each label
// fitting its line again).
struct HeaderBlockFigures
{
    size_t lines = 0;
    double fitMs = 0;
    double longestResizeStepMs = 0;
    double longestBlockStepMs = 0; // the same steps of the header block alone
};

HeaderBlockFigures TimeHeaderBlock(cwbPreviewPaneClass& pane)
{
    HeaderBlockFigures figures;
    const PreviewPage& page = pane.Core().Page();
    const QFontMetrics metrics(QApplication::font());
    const auto measure = [&metrics](const std::u16string& text) {
        return metrics.horizontalAdvance(QString::fromStdU16String(text));
    };
    const qint64 before = ThreadTimeNs();
    size_t units = 0;
    for (size_t i = 0; i < page.headerLines.size(); ++i) {
        const std::vector<PreviewTextSpan> none;
        const std::vector<PreviewTextSpan>& spans = i < page.headerAddresses.size() ? page.headerAddresses[i] : none;
        std::vector<PreviewTextSpan> fitted;
        units += FitHeaderValue(page.headerLines[i].second, spans, 1000, measure, &fitted).size();
    }
    figures.fitMs = static_cast<double>(ThreadTimeNs() - before) / 1e6;
    figures.lines = page.headerLines.size();
    g_fittedUnits = units;
    const QSize size = pane.size();
    for (int width = 1500; width >= 300; width -= 40) {
        const qint64 step = ThreadTimeNs();
        pane.resize(width, size.height());
        QCoreApplication::processEvents();
        figures.longestResizeStepMs =
            std::max(figures.longestResizeStepMs, static_cast<double>(ThreadTimeNs() - step) / 1e6);
    }
    pane.resize(size);
    QCoreApplication::processEvents();
    if (QWidget* block = pane.HeaderBlock()) {
        const QSize blockSize = block->size();
        for (int width = 1500; width >= 300; width -= 40) {
            const qint64 step = ThreadTimeNs();
            block->resize(width, blockSize.height());
            QCoreApplication::processEvents();
            figures.longestBlockStepMs =
                std::max(figures.longestBlockStepMs, static_cast<double>(ThreadTimeNs() - step) / 1e6);
        }
        block->resize(blockSize);
        QCoreApplication::processEvents();
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    CTimedApplication app(argc, argv);
    g_application = &app;
    InstallWindowServices();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    const MessageFolder folder;
    const std::u16string small = folder.Add("small.eml", "From: a@b.c\r\nSubject: Small\r\n\r\nHello.\r\n");
    const struct {
        const char* name;
        std::u16string path;
        std::u16string subject;
    } messages[] = {
        {"small plain message", small, u"Small"},
        {"8,000 DIVs", folder.Add("divs.eml", DivMessage(8000)), u"Long"},
        {"20,000 nested DIVs", folder.Add("nested.eml", NestedDivMessage(20000)), u"Nested"},
        {"50,000 sibling paragraphs", folder.Add("paragraphs.eml", SiblingParagraphsMessage(50000)), u"Paragraphs"},
        {"100,000 links", folder.Add("links.eml", LinksMessage(100000)), u"Links"},
        {"100,000-cell table", folder.Add("table.eml", TableMessage(10000)), u"Table"},
        {"5,000 inline cid: pictures", folder.Add("pictures.eml", InlineImagesMessage(5000)), u"Pictures"},
        {"10 MB plain text", folder.Add("plain.eml", PlainTextMessage(10000000)), u"Plain"},
        {"newsletter with a 4 MB data: picture", folder.Add("news.eml", NewsletterMessage(4u << 20)),
         u"Weekly news"},
        {"30 MB attribute", folder.Add("attr.eml", LongAttributeMessage(30000000)), u"attribute"},
        {"2,000 attachments", folder.Add("files.eml", AttachmentsMessage(2000)), u"Attachments"},
        {"20 address lines of 300 mailboxes", folder.Add("lines.eml", AddressLinesMessage(300)), u"Address lines"},
    };

    cwbPreviewPaneClass pane;
    TimedPageMaker maker;
    pane.Core().SetPageMaker(&maker);
    pane.resize(900, 700);
    pane.show();
    // As the window makes its pane: the view's first empty page has loaded (a body set before
    // would wait for it and take the place of the first message asked for).
    pane.Navigate(u"about:blank");
    RunUntil([&] { return pane.Core().IsNavigationComplete(); }, 30000);
    Show(pane, maker, small, u"Small");
    std::printf("%-38s %-77s | %s\n", "", "showing it", "leaving it for the small message");
    std::printf("%-38s %11s %11s %11s %10s %10s %11s %11s | %11s %11s %11s %10s\n", "message", "thread busy",
                "in events", "longest gap", "Navigate", "hand-over", "page made", "page loaded", "thread busy",
                "in events", "longest gap", "Navigate");
    for (const auto& message : messages) {
        if (argc > 2 && std::string(message.name).find(argv[2]) == std::string::npos)
            continue;
        Figures worst, worstLeaving;
        auto keepWorst = [](Figures& kept, const Figures& figures) {
            kept.longestBusyMs = std::max(kept.longestBusyMs, figures.longestBusyMs);
            kept.longestGapMs = std::max(kept.longestGapMs, figures.longestGapMs);
            kept.longestEventsMs = std::max(kept.longestEventsMs, figures.longestEventsMs);
            kept.navigateMs = std::max(kept.navigateMs, figures.navigateMs);
            kept.handOverMs = std::max(kept.handOverMs, figures.handOverMs);
            kept.loadedMs = std::max(kept.loadedMs, figures.loadedMs);
            kept.madeMs = std::max(kept.madeMs, figures.madeMs);
        };
        for (int round = 0; round < rounds; ++round) {
            keepWorst(worst, Show(pane, maker, message.path, message.subject));
            keepWorst(worstLeaving, Show(pane, maker, small, u"Small"));
        }
        std::printf("%-38s %8.1f ms %8.1f ms %8.1f ms %7.2f ms %7.1f ms %8.0f ms %8.0f ms | %8.1f ms %8.1f ms %8.1f ms "
                    "%7.2f ms\n",
                    message.name, worst.longestBusyMs, worst.longestEventsMs, worst.longestGapMs, worst.navigateMs,
                    worst.handOverMs, worst.madeMs, worst.loadedMs, worstLeaving.longestBusyMs,
                    worstLeaving.longestEventsMs, worstLeaving.longestGapMs, worstLeaving.navigateMs);
        std::fflush(stdout);
    }
    // The header block of the message with the most address lines: its fitting and resizing,
    // beside the small message's (what a resize step costs the view itself).
    for (const int mailboxes : {0, 150, 300}) {
        const std::string name = mailboxes == 0 ? "the small message"
                                                : "20 address lines of " + std::to_string(mailboxes) + " mailboxes";
        if (argc > 2 && mailboxes > 0 && name.find(argv[2]) == std::string::npos)
            continue;
        const std::u16string path =
            mailboxes == 0 ? small
                           : folder.Add("lines" + std::to_string(mailboxes) + ".eml", AddressLinesMessage(mailboxes));
        HeaderBlockFigures worst;
        for (int round = 0; round < rounds; ++round) {
            Show(pane, maker, path, mailboxes == 0 ? u"Small" : u"Address lines");
            const HeaderBlockFigures figures = TimeHeaderBlock(pane);
            worst.lines = figures.lines;
            worst.fitMs = std::max(worst.fitMs, figures.fitMs);
            worst.longestResizeStepMs = std::max(worst.longestResizeStepMs, figures.longestResizeStepMs);
            worst.longestBlockStepMs = std::max(worst.longestBlockStepMs, figures.longestBlockStepMs);
            Show(pane, maker, small, u"Small");
        }
        std::printf("header block of %s: %zu lines fitted at 1,000 px in %.1f ms; longest resize step %.1f ms "
                    "(of the block alone %.1f ms)\n",
                    name.c_str(), worst.lines, worst.fitMs, worst.longestResizeStepMs, worst.longestBlockStepMs);
        std::fflush(stdout);
    }
    return 0;
}
