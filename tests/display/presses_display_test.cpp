// Presses a user makes with real X input (XTest, the server stamping their times and repeating a
// key held down, as it does by default) on the controls whose meaning changes while a press is on
// its way: the main dialog's scan button and the settings overview before a scan, and the
// duplicate prompt. The scans are real scans of a demo store through the main dialog, slowed to
// a couple of seconds by a pause after each message, and they run on the windows' thread as ever.
// - A double-click on "Stop the Scan", while the scan runs or as it ends by itself, with the
//   results displayed, the duplicates deleted, or the settings overview asked first: one scan,
//   none running afterwards, no box asked by nobody, nothing deleted by a second scan.
// - Alt+D, Alt+M, Alt+S held two seconds in the prompt: one answer each.
// - Alt+S held two seconds in the main dialog: one scan.
// - Enter or Space typed right after the click on Start: the overview box stays open.
#include "app/form_prvx.h"
#include "app/main_commands.h"
#include "app/main_scan.h"
#include "app/results_hookup.h"
#include "controls/open_windows.h"
#include "controls/x11_server_time.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "display/x_server.h"
#include "engine/info_box.h"
#include "engine/prvx_app.h"
#include "results/form_info_box.h"
#include "results/form_prompt.h"
#include "results/form_results.h"
#include "results/results_window_logic.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A wait long enough for a user to see what a control now says: more than the double-click
// interval after it changed. Waiting longer never changes what the tests expect.
constexpr milliseconds kSeen{700};
// The pace that makes a scan of the demo store (338 messages) last two seconds at least: the
// scan waits after a message that it read ahead of it.
constexpr milliseconds kMessagePace{6};

milliseconds Since(Clock::time_point moment)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - moment);
}

// Counts what reaches the program: the presses made on a widget (their server times), and the
// key releases of a key.
class InputWatch final : public QObject {
public:
    InputWatch() { QApplication::instance()->installEventFilter(this); }
    ~InputWatch() override { QApplication::instance()->removeEventFilter(this); }

    QWidget* pressTarget = nullptr;
    std::vector<quint64> pressTimes; // of presses on pressTarget, once each
    int releaseKey = 0;
    int releases = 0; // of releaseKey (made at releasedFrom or later, when given)
    std::optional<uint32_t> releasedFrom;
    int timeKey = 0;
    std::optional<uint32_t> keyTime;   // when the first press of timeKey was made, by the server
    std::optional<uint32_t> boxShown; // the server's time when a box was first shown

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !boxShown && qobject_cast<FormInfoBox*>(watched) != nullptr)
            boxShown = ReadXServerTime(nullptr);
        if (event->type() == QEvent::KeyPress && watched->isWidgetType() && !keyTime) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == timeKey && !key->isAutoRepeat())
                keyTime = static_cast<uint32_t>(key->timestamp());
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (watched == pressTarget && (pressTimes.empty() || pressTimes.back() != mouse->timestamp()))
                pressTimes.push_back(mouse->timestamp());
        }
        if (event->type() == QEvent::KeyRelease && watched->isWidgetType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == releaseKey &&
                (!releasedFrom || static_cast<int32_t>(static_cast<uint32_t>(key->timestamp()) - *releasedFrom) >= 0))
                ++releases;
        }
        return false;
    }
};

// The program's boxes shown now.
std::vector<FormInfoBox*> ShownBoxes()
{
    std::vector<FormInfoBox*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<FormInfoBox*>(window); box != nullptr && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

QPoint Middle(const QWidget& widget)
{
    return widget.mapToGlobal(widget.rect().center());
}

// A double-click at a point, two presses GAP apart, made by a user beside the program: from a
// thread of its own, so that the presses come whatever the windows' thread is doing.
class DoubleClick {
public:
    DoubleClick(QPoint at, milliseconds gap) : m_at(at), m_gap(gap) {}
    ~DoubleClick() { Join(); }
    DoubleClick(const DoubleClick&) = delete;
    DoubleClick& operator=(const DoubleClick&) = delete;

    void Start()
    {
        m_thread = std::thread([this] {
            XHands hands;
            hands.MoveTo(m_at.x(), m_at.y());
            hands.Button(1, true);
            hands.Button(1, false);
            hands.Sync();
            m_firstMade = true;
            std::this_thread::sleep_for(m_gap);
            hands.Button(1, true);
            hands.Button(1, false);
            hands.Sync();
            m_done = true;
        });
    }
    bool Started() const { return m_thread.joinable(); }
    // Waits, the windows' thread doing nothing meanwhile, until the first press has been made.
    bool WaitFirstMade()
    {
        const Clock::time_point start = Clock::now();
        while (!m_firstMade && Since(start) < milliseconds(20000))
            std::this_thread::sleep_for(milliseconds(2));
        return m_firstMade;
    }
    bool Done() const { return m_done; }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    QPoint m_at;
    milliseconds m_gap;
    std::thread m_thread;
    std::atomic<bool> m_firstMade{false};
    std::atomic<bool> m_done{false};
};

class PressesDisplayTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        // The program's own boxes, as the program shows them.
        m_previousRunner = SetInfoBoxRunner(RunFormInfoBox);
    }
    void TearDown() override
    {
        CloseWindowsAndReset();
        SetInfoBoxRunner(std::move(m_previousRunner));
    }

    // The application on a demo store of its own, with a trash of its own, and the main dialog on
    // the screen with every folder checked and the action chosen. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void StartDialog(const std::string& name, uint32_t action, bool overview)
    {
        m_root.emplace("PRVX_PLATFORM_ROOT", m_scratch.Native(name + "/root"));
        m_data.emplace("XDG_DATA_HOME", m_scratch.Native(name + "/data"));
        ASSERT_NO_FATAL_FAILURE(StartAppOnDemoStore(m_scratch.Native(name + "/root")));
        theApp.m_strTempFolder = m_scratch.Text(name + "/temp");
        std::filesystem::create_directories(m_scratch.Native(name + "/temp"));
        theApp.m_bDisplayExtraWarnings = overview;
        // The results windows open beside the main dialog, not over its scan button.
        STR_RESULTS_SETTINGS results;
        results.WindowLeft = 760;
        results.WindowTop = 0;
        results.WindowWidth = 500;
        results.WindowHeight = 500;
        WriteResultsSettingsOnClose(theApp.m_Settings, results);
        const Clock::time_point made = Clock::now();
        m_dialog = std::make_unique<FormPrvx>();
        ASSERT_TRUE(m_dialog->IsSetUp());
        m_dialog->OnCommand(action);
        m_dialog->OnCommand(ID_CHECK_ALL);
        m_dialog->move(0, 0);
        ASSERT_TRUE(ShowOnScreen(*m_dialog));
        // The user has seen the new window a moment before the first press.
        WaitFor([&] { return Since(made) > kSeen; });
        m_button = qobject_cast<QAbstractButton*>(m_dialog->Control(ID_START_SCAN));
        ASSERT_NE(m_button, nullptr);
    }

    // The scan goes no faster than PACE a message; HOLD, when set, runs after each message too.
    void SlowTheScan(std::function<void()> hold = nullptr, milliseconds pace = kMessagePace)
    {
        m_scanStart.reset();
        m_dialog->Scan().m_OnStopCheck = [this, hold = std::move(hold), pace] {
            if (!m_scanStart)
                m_scanStart = Clock::now();
            const Clock::time_point due = *m_scanStart + pace * theApp.m_CurrentScan.TotalScanned;
            if (Clock::now() < due)
                std::this_thread::sleep_until(due);
            if (hold)
                hold();
        };
    }

    void WaitUntilIdle()
    {
        EXPECT_TRUE(WaitFor([&] { return !theApp.m_bScanning && !m_dialog->Scan().IsWorkerRunning(); }, 60000))
            << "a scan or its worker is still running";
    }

    void EndDialog()
    {
        if (m_dialog)
            m_dialog->Scan().m_OnStopCheck = nullptr;
        CloseResultsWindows();
        for (FormInfoBox* box : ShownBoxes())
            box->reject();
        m_dialog.reset();
        QApplication::processEvents();
        m_data.reset();
        m_root.reset();
    }

    InfoBoxRunner m_previousRunner;
    std::optional<ScopedVariable> m_root;
    std::optional<ScopedVariable> m_data;
    std::unique_ptr<FormPrvx> m_dialog;
    QAbstractButton* m_button = nullptr;
    std::optional<Clock::time_point> m_scanStart;
};

size_t FilesIn(const std::string& folder)
{
    std::error_code error;
    size_t count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

TEST_F(PressesDisplayTest, ADoubleClickOnStopTheScanNeverStartsAnotherScan)
{
    enum class Moment { DuringTheScan, AsItEndsByItself };
    struct Case {
        const char* what;
        uint32_t action;
        bool overview;
        Moment moment;
        int gap;
    } cases[] = {
        {"display, while the scan runs, 80 ms", ID_ACTION_DISPLAY, false, Moment::DuringTheScan, 80},
        {"display, as it ends, 200 ms", ID_ACTION_DISPLAY, false, Moment::AsItEndsByItself, 200},
        {"delete, while the scan runs, 350 ms", ID_ACTION_DELETE, false, Moment::DuringTheScan, 350},
        {"delete, as it ends, 80 ms", ID_ACTION_DELETE, false, Moment::AsItEndsByItself, 80},
        {"overview, display, as it ends, 350 ms", ID_ACTION_DISPLAY, true, Moment::AsItEndsByItself, 350},
        {"overview, delete, while the scan runs, 200 ms", ID_ACTION_DELETE, true, Moment::DuringTheScan, 200},
    };
    const quint64 interval = static_cast<quint64>(QApplication::doubleClickInterval());
    int number = 0;
    for (const Case& c : cases) {
        // A double-click the server stretched past the interval (a loaded machine) is no
        // double-click: the case is made again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(std::string(c.what) + ", attempt " + std::to_string(attempt + 1));
            ASSERT_NO_FATAL_FAILURE(StartDialog("case" + std::to_string(++number), c.action, c.overview));
            HookResultsWindows(*m_dialog);
            InputWatch watch;
            watch.pressTarget = m_button;
            DoubleClick doubleClick(Middle(*m_button), milliseconds(c.gap));

            // The boxes: the overview of the scan asked for is answered once the user has seen
            // it; any other box is one nobody asked for, and is counted and cancelled.
            int overviews = 0;
            int unasked = 0;
            QPointer<FormInfoBox> seenBox;
            Clock::time_point boxSeen;
            bool answered = false;
            QTimer boxes;
            QObject::connect(&boxes, &QTimer::timeout, [&] {
                for (FormInfoBox* box : ShownBoxes()) {
                    if (box != seenBox) {
                        seenBox = box;
                        boxSeen = Clock::now();
                        if (overviews++ > 0 || !c.overview)
                            ++unasked;
                    }
                    if (overviews > 1 || !c.overview) {
                        box->reject();
                        continue;
                    }
                    if (!answered && Since(boxSeen) > kSeen && QApplication::activeWindow() == box) {
                        answered = true;
                        PressChord({"Return"});
                    }
                }
            });
            boxes.start(20);

            // The double-click: once the user has seen "Stop the Scan" a moment, or the moment
            // the scan has returned by itself, before the button says "Start the Scan" again.
            Clock::time_point firstCheck;
            SlowTheScan([&] {
                if (firstCheck == Clock::time_point())
                    firstCheck = Clock::now();
                if (c.moment == Moment::DuringTheScan && !doubleClick.Started() && Since(firstCheck) > kSeen)
                    doubleClick.Start();
            });
            m_dialog->Scan().m_OnScanReturned = [&] {
                if (c.moment != Moment::AsItEndsByItself || doubleClick.Started())
                    return;
                doubleClick.Start();
                EXPECT_TRUE(doubleClick.WaitFirstMade());
            };

            // Start the Scan, as a user clicks it.
            ASSERT_TRUE(ClickAt(Middle(*m_button).x(), Middle(*m_button).y()));
            ASSERT_TRUE(WaitFor([&] { return theApp.m_nSessionScans > 0; }, 30000)) << "no scan started";
            ASSERT_TRUE(WaitFor([&] { return doubleClick.Done(); }, 60000)) << "the double-click was never made";
            doubleClick.Join();
            // Both presses reach the button, whatever they do there; then every scan and worker
            // ends, and a box asked for by nobody would be up by then.
            EXPECT_TRUE(WaitFor([&] { return watch.pressTimes.size() >= 3; }, 30000))
                << "the presses never reached the button";
            WaitUntilIdle();
            WaitFor([] { return false; }, 300);
            boxes.stop();
            const std::vector<quint64> presses = watch.pressTimes;
            const int scans = theApp.m_nSessionScans;
            const size_t history = theApp.m_ScanHistory.size();
            const bool scanning = theApp.m_bScanning;
            const int32_t deleted = history > 0 ? theApp.m_ScanHistory[0].DuplicatesDeleted : -1;
            const size_t trashed = FilesIn(m_scratch.Native("case" + std::to_string(number) + "/data/Trash/files"));
            const size_t shownBoxes = ShownBoxes().size();
            m_dialog->Scan().m_OnScanReturned = nullptr;
            EndDialog();

            ASSERT_GE(presses.size(), 3u);
            const quint64 gap = presses[presses.size() - 1] - presses[presses.size() - 2];
            if (gap >= interval && attempt < 2)
                continue;
            EXPECT_LT(gap, interval) << "the server made no double-click of the two presses";
            EXPECT_EQ(scans, 1) << "a press of the double-click started a scan";
            EXPECT_EQ(history, 1u);
            EXPECT_FALSE(scanning);
            EXPECT_EQ(unasked, 0) << "a box came up that nobody asked for";
            EXPECT_EQ(shownBoxes, 0u);
            EXPECT_EQ(overviews, c.overview ? 1 : 0);
            if (c.action == ID_ACTION_DELETE) {
                EXPECT_EQ(trashed, static_cast<size_t>(deleted)) << "a second scan deleted messages";
            }
            break;
        }
    }
}

// Holds KEYS down for a while through XTest, the server repeating the last one, and lets them go.
struct HeldKeys {
    XHands hands;
    std::vector<std::string> keys;

    explicit HeldKeys(std::vector<std::string> names) : keys(std::move(names))
    {
        for (const std::string& key : keys)
            EXPECT_TRUE(hands.Key(key, true)) << key;
        hands.Sync();
    }
    ~HeldKeys() { Release(); }
    // Lets the keys go; the server's time just before, which the releases are stamped with or later
    // (the releases of the server's repeats in between are stamped earlier).
    uint32_t Release()
    {
        const uint32_t before = ReadXServerTime(nullptr).value_or(0);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            hands.Key(*it, false);
        hands.Sync();
        keys.clear();
        return before;
    }
};

// A corner of the screen where none of WINDOWS is: with the keyboard's window gone (one prompt
// closed, the next not yet there) the keys go to the window under the pointer, and there is none.
QPoint EmptyCorner(const std::vector<QWidget*>& windows)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QPoint& corner : {screen.bottomRight(), screen.bottomLeft(), screen.topRight(), screen.topLeft()}) {
        bool free = true;
        for (QWidget* window : windows)
            free = free && (window == nullptr || !window->frameGeometry().adjusted(-8, -40, 8, 8).contains(corner));
        if (free)
            return corner;
    }
    return screen.bottomRight();
}

TEST_F(PressesDisplayTest, AMnemonicHeldInThePromptAnswersOnePromptOnly)
{
    ASSERT_NO_FATAL_FAILURE(StartDialog("prompt", ID_ACTION_PROMPT, false));
    std::vector<int32_t> answers;
    std::vector<QPointer<FormPrompt>> prompts;
    Clock::time_point lastShown;
    m_dialog->Scan().m_Prompt = [&](const STR_FILE_ITEM& duplicate, const std::function<void(int32_t)>& answer) {
        FormPrompt* prompt = OpenFormPrompt(duplicate, m_dialog.get(), [&answers, answer](int32_t action) {
            answers.push_back(action);
            answer(action);
        });
        prompts.emplace_back(prompt);
        lastShown = Clock::now();
        return prompt;
    };
    // Each new prompt gets the keyboard as it comes up, as a desktop's window manager gives it.
    Clock::time_point asked;
    const auto newestActive = [&] {
        FormPrompt* prompt = prompts.empty() ? nullptr : prompts.back().data();
        if (prompt == nullptr || !prompt->isVisible())
            return false;
        if (QApplication::activeWindow() != prompt && Since(asked) > milliseconds(200)) {
            prompt->activateWindow();
            asked = Clock::now();
        }
        return QApplication::activeWindow() == prompt;
    };
    m_dialog->OnCommand(ID_START_SCAN);
    ASSERT_GE(theApp.m_CurrentScan.TotalDuplicates, 4);

    struct Hold {
        const char* key;
        int32_t answer;
    } holds[] = {{"d", ActionDelete}, {"m", ActionMark}, {"s", ActionPrompt}};
    std::vector<int32_t> expected;
    for (const Hold& hold : holds) {
        SCOPED_TRACE(std::string("Alt+") + hold.key);
        // The prompt up, with the keyboard, and seen a moment.
        ASSERT_TRUE(WaitFor([&] { return newestActive() && Since(lastShown) > kSeen; }, 60000)) << "no prompt to answer";
        const size_t shown = prompts.size();
        ASSERT_TRUE(MovePointer(EmptyCorner({m_dialog.get(), prompts.back().data()}).x(),
                                EmptyCorner({m_dialog.get(), prompts.back().data()}).y()));
        InputWatch watch;
        watch.releaseKey = Qt::Key_A + (hold.key[0] - 'a');
        {
            HeldKeys keys({"Alt_L", hold.key});
            // Held while the next prompt comes up and the server repeats the key into it.
            EXPECT_TRUE(WaitFor([&] { return prompts.size() > shown && newestActive(); }, 60000))
                << "no next prompt came up";
            const Clock::time_point next = Clock::now();
            WaitFor([&] {
                newestActive();
                return Since(next) > milliseconds(1300);
            }, 5000);
            watch.releasedFrom = keys.Release();
        }
        // Every key event of the hold handled, and no click of a mnemonic still on its way.
        ASSERT_TRUE(WaitFor([&] { return watch.releases > 0; }, 30000)) << "the key's release never came";
        ASSERT_TRUE(WaitFor([&] {
            for (const QPointer<FormPrompt>& prompt : prompts)
                for (size_t i = 0; prompt && i < 4; ++i)
                    if (prompt->Button(i)->isDown())
                        return false;
            return true;
        }));
        expected.push_back(hold.answer);
        EXPECT_EQ(answers, expected) << "one hold of the key answered more than one prompt";
        answers = expected;
    }
    m_dialog->Scan().EndSession();
    EndDialog();
}

TEST_F(PressesDisplayTest, AltSHeldInTheMainDialogStartsOneScan)
{
    ASSERT_NO_FATAL_FAILURE(StartDialog("held", ID_ACTION_DISPLAY, false));
    int results = 0;
    m_dialog->Scan().m_OpenResults = [&results](const STR_RESULTS_INPUT&) { ++results; };
    // A scan of a second or so: the server's repeats come while it runs and for a second after it
    // ended, two seconds in all at least.
    SlowTheScan(nullptr, milliseconds(3));
    InputWatch watch;
    watch.releaseKey = Qt::Key_S;
    const Clock::time_point start = Clock::now();
    {
        HeldKeys keys({"Alt_L", "s"});
        std::optional<Clock::time_point> ended;
        WaitFor([&] {
            if (!ended && theApp.m_nSessionScans > 0 && !theApp.m_bScanning)
                ended = Clock::now();
            return ended && Since(*ended) > milliseconds(1000) && Since(start) > milliseconds(2000);
        }, 60000);
        watch.releasedFrom = keys.Release();
    }
    ASSERT_TRUE(WaitFor([&] { return watch.releases > 0; }, 30000)) << "the key's release never came";
    ASSERT_TRUE(WaitFor([&] { return !theApp.m_bScanning && !m_button->isDown(); }, 30000));
    WaitUntilIdle();
    EXPECT_EQ(theApp.m_nSessionScans, 1);
    EXPECT_EQ(theApp.m_ScanHistory.size(), 1u);
    EXPECT_EQ(results, 1);
    EndDialog();
}

TEST_F(PressesDisplayTest, AKeyTypedRightAfterStartDoesNotAnswerTheOverview)
{
    struct Case {
        const char* key;
        int qtKey;
    } cases[] = {{"Return", Qt::Key_Return}, {"space", Qt::Key_Space}};
    int number = 0;
    for (const Case& c : cases) {
        // The key is typed as the box comes up; one that came only later (a loaded machine) is
        // no key typed ahead: the case is made again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(std::string(c.key) + ", attempt " + std::to_string(attempt + 1));
            ASSERT_NO_FATAL_FAILURE(StartDialog("ahead" + std::to_string(++number), ID_ACTION_DISPLAY, true));
            InputWatch watch;
            watch.releaseKey = c.qtKey;
            watch.timeKey = c.qtKey;
            // Seen from inside the box's own loop: the key typed the moment the box is there (as a
            // user types ahead, before it is drawn or read), and whether it is still open once the
            // key has come.
            bool sent = false;
            bool looked = false;
            bool stayedOpen = false;
            Clock::time_point firstSeen;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                const std::vector<FormInfoBox*> shown = ShownBoxes();
                if (!shown.empty() && firstSeen == Clock::time_point())
                    firstSeen = Clock::now();
                if (!sent && !shown.empty() && QApplication::activeWindow() == shown.front()) {
                    sent = true;
                    PressChord({c.key});
                }
                if (!looked && sent && watch.releases > 0) {
                    looked = true;
                    stayedOpen = !shown.empty();
                }
                if (looked || (!shown.empty() && Since(firstSeen) > milliseconds(20000)))
                    for (FormInfoBox* box : shown)
                        box->reject();
            });
            look.start(10);
            const QPoint at = Middle(*m_button);
            ASSERT_TRUE(ClickAt(at.x(), at.y()));
            ASSERT_TRUE(WaitFor([&] { return looked; }, 30000)) << "the key never came";
            look.stop();
            WaitUntilIdle();
            const int scans = theApp.m_nSessionScans;
            const std::optional<uint32_t> shownAt = watch.boxShown;
            const std::optional<uint32_t> typedAt = watch.keyTime;
            EndDialog();
            ASSERT_TRUE(shownAt && typedAt);
            const int32_t after = static_cast<int32_t>(*typedAt - *shownAt);
            if (after >= 300 && attempt < 2)
                continue;
            EXPECT_LT(after, 300) << "the key came well after the box";
            EXPECT_TRUE(stayedOpen) << "the key typed ahead answered the box";
            EXPECT_EQ(scans, 0);
            break;
        }
    }
}

} // namespace
