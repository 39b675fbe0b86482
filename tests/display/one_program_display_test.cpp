// The program itself, started twice on a real X display with a window manager, as a user starts it:
// two platform roots share one data folder, so a start on the second root while the first runs
// says so in a box and ends, and the lists the running program writes when it ends keep what
// another writer put into them meanwhile; on a platform root and a data folder of any length a
// later start brings the program's hidden window back.
#include "display/display_test.h"
#include "engine/app_lifecycle.h"
#include "engine/filters.h"
#include "engine/folder_tree.h"
#include "engine/scan_history.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "text/native_path.h"

#include <QTest>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kLimitMs = 90000; // the program with its web engine starts slowly on a loaded machine

std::string ProgramPath()
{
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "prvx").string();
}

// One start of the program on a platform root; killed at the end of the test if it still runs.
class ProgramRun {
public:
    ProgramRun(const std::string& root, const std::vector<std::string>& arguments, const std::string& log)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setenv("PRVX_PLATFORM_ROOT", root.c_str(), 1);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ExecProgram(ProgramPath(), arguments);
        }
    }
    ~ProgramRun()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return m_pid; }
    // Whether the program ended within the limit; its exit code in code.
    bool Ended(int limitMs, int& code)
    {
        const bool ended = m_ended || WaitFor(
                                          [&] {
                                              int status = 0;
                                              if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
                                                  return false;
                                              m_ended = true;
                                              m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                                              return true;
                                          },
                                          limitMs);
        code = m_code;
        return ended;
    }
    // The program's windows that its window manager shows or keeps iconic.
    std::vector<ProcessWindow> Windows() const { return WindowsOfProcess(m_pid); }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_code = -1;
};

bool Click(const ProcessWindow& window, int x, int y)
{
    const bool clicked = ClickAt(window.x + x, window.y + y);
    WaitFor([] { return false; }, 300);
    return clicked;
}

bool Type(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
        if (!PressChord({key}))
            return false;
    WaitFor([] { return false; }, 300);
    return true;
}

class OneProgramDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        ASSERT_TRUE(fs::exists(ProgramPath()));
        ASSERT_TRUE(m_manager.Start()) << m_manager.Error();
    }

    void MakeDemoRoot(const std::string& root)
    {
        std::string output;
        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {root}, output), 0) << output;
    }

    // The one window of the program that its window manager shows in the normal state.
    static bool ShownWindow(const ProgramRun& run, ProcessWindow& shown)
    {
        return WaitFor(
            [&] {
                for (const ProcessWindow& window : run.Windows())
                    if (window.viewable && window.state == 1 && window.width > 100) {
                        shown = window;
                        return true;
                    }
                return false;
            },
            kLimitMs);
    }

    ScratchFolder m_scratch;
    WindowManager m_manager;
};

TEST_F(OneProgramDisplayTest, ASecondStartOnAnotherRootEndsAndTheListsKeepWhatEveryoneWrote)
{
    ASSERT_NO_FATAL_FAILURE(MakeDemoRoot(m_scratch.Native("first root")));
    ASSERT_NO_FATAL_FAILURE(MakeDemoRoot(m_scratch.Native("second root")));
    const ScopedVariable data("XDG_DATA_HOME", m_scratch.Native("data"));
    const ScopedVariable config("XDG_CONFIG_HOME", m_scratch.Native("config"));
    const std::string folder = m_scratch.Native("data/Parvex");
    fs::create_directories(folder);
    // The lists as an earlier session left them.
    STR_FILTER_ITEM earlier;
    earlier.Criteria = FilterSubject;
    earlier.TextField = u"earlier";
    ASSERT_TRUE(ReplaceFiltersFile(FromNativePath(folder + "/Filters.xml"), {earlier}));
    STR_SCAN_ITEM earlierScan;
    earlierScan.ScanStarted = COleDateTime(2026, 1, 5, 9, 0, 0);
    earlierScan.ScanEnded = COleDateTime(2026, 1, 5, 9, 1, 0);
    earlierScan.TotalScanned = 11;
    ASSERT_TRUE(SaveScanHistory(FromNativePath(folder + "/Log.xml"), {earlierScan}));

    ProgramRun first(m_scratch.Native("first root"), {}, m_scratch.Native("first.log"));
    ProcessWindow dialog;
    ASSERT_TRUE(ShownWindow(first, dialog)) << "the first start shows no window";
    const int W = dialog.width;
    // In the first program a user adds a filter (typed into the filter's text box, then Add) and
    // checks every folder of the tree (Ctrl+Num +).
    // The controls' places below the menu bar, whose height (15 to 30 pixels) the style gives.
    ASSERT_TRUE(Click(dialog, W - 100, 157));
    ASSERT_TRUE(Type({"z", "q"}));
    ASSERT_TRUE(Click(dialog, W - 40, 134));
    ASSERT_TRUE(Click(dialog, 200, dialog.height - 80));
    ASSERT_TRUE(PressChord({"Control_L", "KP_Add"}));
    WaitFor([] { return false; }, 500);

    // Meanwhile another writer (an older version of the program, say) adds a filter and a scan.
    std::vector<STR_FILTER_ITEM> filters;
    ASSERT_TRUE(LoadFilters(FromNativePath(folder + "/Filters.xml"), filters, false));
    STR_FILTER_ITEM other;
    other.Criteria = FilterFrom;
    other.TextField = u"other writer";
    filters.push_back(other);
    ASSERT_TRUE(ReplaceFiltersFile(FromNativePath(folder + "/Filters.xml"), filters));
    std::vector<STR_SCAN_ITEM> history;
    ASSERT_TRUE(LoadScanHistory(FromNativePath(folder + "/Log.xml"), history));
    STR_SCAN_ITEM otherScan = earlierScan;
    otherScan.ScanStarted = COleDateTime(2026, 2, 7, 18, 30, 0);
    otherScan.TotalScanned = 22;
    history.push_back(otherScan);
    ASSERT_TRUE(SaveScanHistory(FromNativePath(folder + "/Log.xml"), history));

    // The start on the second root shows one box (no main dialog of its own) and ends once it is
    // answered; the first program runs on.
    {
        ProgramRun second(m_scratch.Native("second root"), {}, m_scratch.Native("second.log"));
        ProcessWindow box;
        ASSERT_TRUE(ShownWindow(second, box)) << "the second start ended without a word";
        WaitFor([] { return false; }, 1000);
        EXPECT_EQ(second.Windows().size(), 1u);
        EXPECT_LT(box.width, W) << "the second start shows a window as large as a main dialog";
        ASSERT_TRUE(Click(box, box.width / 2, box.height / 2));
        ASSERT_TRUE(PressChord({"Return"}));
        int code = -1;
        EXPECT_TRUE(second.Ended(20000, code)) << "the second start runs on after its box";
        EXPECT_EQ(code, 0);
    }
    int code = -1;
    EXPECT_FALSE(first.Ended(0, code)) << "the first program ended";

    // The user ends the first program (Ctrl+W in its main dialog).
    ASSERT_TRUE(ShownWindow(first, dialog));
    ASSERT_TRUE(Click(dialog, 200, dialog.height - 80));
    ASSERT_TRUE(PressChord({"Control_L", "w"}));
    ASSERT_TRUE(first.Ended(30000, code)) << "the first program does not end";
    EXPECT_EQ(code, 0);

    filters.clear();
    ASSERT_TRUE(LoadFilters(FromNativePath(folder + "/Filters.xml"), filters, false));
    std::vector<std::u16string> texts;
    for (const STR_FILTER_ITEM& filter : filters)
        texts.push_back(filter.TextField);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"earlier", u"zq", u"other writer"}));
    history.clear();
    ASSERT_TRUE(LoadScanHistory(FromNativePath(folder + "/Log.xml"), history));
    std::vector<int> scans;
    for (const STR_SCAN_ITEM& scan : history)
        scans.push_back(scan.TotalScanned);
    EXPECT_EQ(scans, (std::vector<int>{11, 22}));
    // Every folder of the first root's store checked, none of the second's.
    const std::vector<std::u16string> checked = ReadCheckedList(FromNativePath(folder + "/Checked.lst"));
    EXPECT_GT(checked.size(), 3u);
    for (const std::u16string& path : checked)
        EXPECT_EQ(path.find(FromNativePath(m_scratch.Native("second root"))), std::u16string::npos);
}

// A program started in the background (as the autostart entry starts it) on a platform root and
// with a data folder longer than a local socket's path: a later start brings its window back.
TEST_F(OneProgramDisplayTest, ALaterStartBringsTheHiddenProgramBackFromAnyRoot)
{
    const std::string deep = m_scratch.Native(std::string(90, 'r') + "/" + std::string(60, 's') + " \xE9");
    ASSERT_GT(deep.size(), 108u);
    ASSERT_NO_FATAL_FAILURE(MakeDemoRoot(deep + "/root"));
    const ScopedVariable data("XDG_DATA_HOME", deep + "/data");
    const ScopedVariable config("XDG_CONFIG_HOME", m_scratch.Native("config"));

    ProgramRun first(deep + "/root", {"/startup"}, m_scratch.Native("first.log"));
    // Without a notification area the program goes to the background as a minimised window.
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<ProcessWindow> windows = first.Windows();
            return windows.size() == 1 && windows[0].state == 3;
        },
        kLimitMs))
        << "the program did not go to the background";
    WaitFor([] { return false; }, 1500);

    ProgramRun later(deep + "/root", {}, m_scratch.Native("later.log"));
    int code = -1;
    EXPECT_TRUE(later.Ended(30000, code)) << "the later start runs on";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::vector<ProcessWindow> windows = first.Windows();
            return windows.size() == 1 && windows[0].state == 1 && windows[0].viewable;
        },
        30000))
        << "the hidden program's window did not come back";
}

} // namespace
