/*
 * Checks how the program turns start requests into argument vectors and launches them.
 * BuildLaunchArguments and BrowserCommandForAddress are tested as plain functions. ShowHelp,
 * OpenUrl and ShellOpenFile are tested through a recording launcher installed with
 * SetProcessLauncher, together with hooks for the Shift key, the web page program query and the
 * help opening observer. Launches and failure boxes can arrive from another thread, so the tests
 * wait for them with WaitForCalls, CallsAfterAWhile and ThreadedBoxes instead of reading them at
 * once. DesktopNamesWebPageProgram is checked against a scratch environment of PATH, BROWSER and
 * XDG variables.
 */
#include "engine/program_launcher.h"

#include "engine/key_state.h"
#include "engine/prvx_app.h"
#include "platform/registry.h"
#include "support/browser_command.h"
#include "support/info_box_recorder.h"
#include "support/threaded_boxes.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"
#include "support/scoped_variable.h"
#include "support/waiting_launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

using Argv = std::vector<std::string>;

// Every test here works on the global theApp and on global hooks, so the fixture resets both
// before and after each test.
class ProgramLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first so the product name set next survives; "Parvex" is the caption the
        // help boxes are checked against.
        ResetAppState();
        theApp.m_Settings.m_productName = u"Parvex";
        // The recording launcher must be in place before any ShowHelp or OpenUrl, or a real
        // process would be started.
        SetProcessLauncher(m_launcher);
        // The desktop names a program for web pages unless a test says otherwise.
        SetWebPageProgramQuery([] { return true; });
    }
    // Each hook that any test in this file sets is cleared here, so that for example a Shift key
    // query returning true does not reach the next test.
    void TearDown() override
    {
        SetProcessLauncher(nullptr);
        SetShiftKeyQuery(nullptr);
        SetWebPageProgramQuery(nullptr);
        SetHelpOpeningObserver(nullptr);
        ResetAppState();
    }
    ScratchPlatformRoot m_root;
    ScratchFolder m_scratch;
    // Records each launch as an argument vector instead of starting a process; SetFailing makes it
    // report a failed start, and its calls are never cleared between cases of one test.
    std::shared_ptr<WaitingLauncher> m_launcher = std::make_shared<WaitingLauncher>();
};

} // namespace

// The flags of STR_START_PROGRAM are given by position: the first flag picks a shell open through
// xdg-open over a command line, the third keeps the program one argument, and the fifth keeps the
// arguments one argument. For example, a shell open of "/p/a b" with argument "x" joins them with
// one blank into the single argument "/p/a b x". Cases with nothing to start or open give an empty
// vector, so nothing is launched.
TEST(LaunchArgumentsTest, ShellDocumentsAndCommandLinesBecomeArgumentVectors)
{
    struct Case {
        const char* name;
        STR_START_PROGRAM start;
        Argv expected;
    };
    // In the third case, a doubled quote inside a quoted part gives one literal quote, so "say
    // ""hi""" becomes the single argument say "hi".
    const Case cases[] = {
        {"a document with blanks stays one argument of xdg-open",
         {true, u"", false, u"/data/My Help/Index.htm", true},
         {"xdg-open", "/data/My Help/Index.htm"}},
        {"program and arguments of a shell launch are joined",
         {true, u"/p/a b", false, u"x", false},
         {"xdg-open", "/p/a b x"}},
        {"a command line is read as Windows programs read theirs",
         {false, u"viewer --page \"two words\" \"say \"\"hi\"\"\"", false, u"", false},
         {"viewer", "--page", "two words", "say \"hi\""}},
        {"a quoted program is one argument; unquoted arguments are split",
         {false, u"/opt/my viewer", true, u"-a  -b", false},
         {"/opt/my viewer", "-a", "-b"}},
        {"quoted arguments are one argument",
         {false, u"viewer", false, u"a \"b\" c", true},
         {"viewer", "a \"b\" c"}},
        {"nothing to start", {false, u"", true, u"", true}, {}},
        {"nothing to open", {true, u"", false, u"", false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildLaunchArguments(c.start), c.expected);
    }
}

// The command is split into arguments first, and the address then replaces "%1" within one
// argument, so quotes or blanks in the address cannot split it or add arguments.
TEST(LaunchArgumentsTest, AnAddressGoesIntoTheBrowserCommandAsOneArgument)
{
    EXPECT_EQ(BrowserCommandForAddress(u"\"/usr/bin/web browser\" --new \"%1\"", u"https://a.example/x?y=1&z=2"),
              (Argv{"/usr/bin/web browser", "--new", "https://a.example/x?y=1&z=2"}));
    // Blanks and quotes of the address cannot add arguments.
    EXPECT_EQ(BrowserCommandForAddress(u"web %1", u"https://a.example/\" --evil \"x"),
              (Argv{"web", "https://a.example/\" --evil \"x"}));
    // Every "%1", also inside an argument; an address holding "%1" is not replaced again.
    EXPECT_EQ(BrowserCommandForAddress(u"web --url=%1 %1", u"h%1"), (Argv{"web", "--url=h%1", "h%1"}));
    // A command without "%1" is started unchanged, without the address.
    EXPECT_EQ(BrowserCommandForAddress(u"web --home", u"https://a.example/"), (Argv{"web", "--home"}));
    // An empty command gives no arguments at all, which means nothing is started.
    EXPECT_TRUE(BrowserCommandForAddress(u"", u"https://a.example/").empty());
}

// m_strHelpFile names the help folder and ShowHelp appends the topic page to it; when the folder
// is missing, a box captioned with the product name, of kind 0 and with the program's icon, says
// so.
TEST_F(ProgramLauncherTest, HelpOpensTheTopicPageOrSaysTheHelpIsMissing)
{
    InfoBoxRecorder boxes;
    theApp.m_strHelpFile = m_scratch.Text("help");
    theApp.ShowHelp(u"Index.htm");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Text, u"Help file is missing.\r\n\r\nPlease reinstall the program.");
    EXPECT_EQ(boxes.boxes[0].Caption, u"Parvex");
    EXPECT_EQ(boxes.boxes[0].Kind, 0);
    EXPECT_EQ(boxes.boxes[0].Icon1, kProgramIconId);

    // The folder is there, but not the page of the topic.
    m_scratch.Write("help/Index.htm", "<html></html>");
    // CallsAfterAWhile waits some time before it reports, so an empty result shows that no launch
    // came late either.
    theApp.ShowHelp(u"PRVX.txt");
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(m_launcher->CallsAfterAWhile().empty());

    // An empty topic is the index.
    theApp.ShowHelp(u"");
    // The empty topic opens Index.htm, passed to xdg-open as one native path.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(m_launcher->WaitForCalls(1), (std::vector<Argv>{{"xdg-open", m_scratch.Native("help/Index.htm")}}));
}

// Without a program that shows help pages (no browser installed), the desktop's opener fails:
// the program's box says so and where the page is, instead of nothing happening.
TEST_F(ProgramLauncherTest, HelpThatNoProgramCanShowIsToldWithItsPath)
{
    // The failure box comes only after the launcher's start fails, on another thread, so the boxes
    // are waited for rather than read at once.
    ThreadedBoxes boxes;
    m_scratch.Write("help/Index.htm", "<html></html>");
    theApp.m_strHelpFile = m_scratch.Text("help");
    m_launcher->SetFailing(true);
    theApp.ShowHelp(u"Index.htm");
    const std::vector<STR_INFO_BOX> shown = boxes.WaitFor(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(m_launcher->WaitForCalls(1), (std::vector<Argv>{{"xdg-open", m_scratch.Native("help/Index.htm")}}));
    EXPECT_NE(shown[0].Text.find(u"Help could not be opened."), std::u16string::npos);
    // Details hold the page's own path, so the user can open it by hand.
    EXPECT_EQ(shown[0].Details, m_scratch.Text("help/Index.htm"));
    EXPECT_EQ(shown[0].Caption, u"Parvex");
    EXPECT_EQ(shown[0].Icon1, kProgramIconId);

    // With Shift and no web browser known, the same box.
    SetShiftKeyQuery([] { return true; });
    theApp.ShowHelp(u"Index.htm");
    EXPECT_EQ(boxes.WaitFor(2).size(), 2u);

    // A page the desktop shows raises no box.
    SetShiftKeyQuery(nullptr);
    m_launcher->SetFailing(false);
    // The count is taken first because the earlier launches stay recorded; the check is then for
    // exactly one more.
    const size_t launched = m_launcher->CallsAfterAWhile().size();
    theApp.ShowHelp(u"Index.htm");
    EXPECT_EQ(m_launcher->WaitForCalls(launched + 1).size(), launched + 1);
    // A wait of 300 ms that still sees only two boxes shows that the successful start raised none.
    EXPECT_EQ(boxes.WaitFor(3, std::chrono::milliseconds(300)).size(), 2u);
}

// Help tells the windows at once that it is being opened, and again once the page is handed
// over or its failure is told. When the desktop names no program for web pages, the box comes
// without the opener being tried at all.
TEST_F(ProgramLauncherTest, HelpSaysAtOnceThatItOpensAndWithoutAWebPageProgramSaysWhyNotAtOnce)
{
    ThreadedBoxes boxes;
    m_scratch.Write("help/Index.htm", "<html></html>");
    theApp.m_strHelpFile = m_scratch.Text("help");
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> told;
    size_t boxesWhenSettled = 99;
    // The observer is called with true as opening starts and false once it has settled; the box
    // count at the false call shows whether settling came before the box.
    SetHelpOpeningObserver([&](bool opening) {
        const size_t boxesNow = boxes.WaitFor(0, std::chrono::milliseconds(0)).size();
        std::lock_guard<std::mutex> lock(mutex);
        told.push_back(opening);
        if (!opening)
            boxesWhenSettled = boxesNow;
        changed.notify_all();
    });
    // What was told so far, after waiting (a few seconds at most) for at least count.
    const auto toldSoFar = [&](size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return told.size() >= count; });
        return told;
    };

    struct Case {
        const char* name;
        bool webPageProgram, openerFails;
        // Launches and boxes are not cleared between cases, so each case adds its own counts to
        // the running totals below.
        size_t launches, boxes; // what the case adds
    } cases[] = {
        {"a program for web pages", true, false, 1, 0},
        {"the opener fails", true, true, 1, 1},
        {"no program for web pages", false, false, 0, 1},
    };
    size_t launches = 0, shown = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SetWebPageProgramQuery([&test] { return test.webPageProgram; });
        m_launcher->SetFailing(test.openerFails);
        {
            std::lock_guard<std::mutex> lock(mutex);
            told.clear();
        }
        theApp.ShowHelp(u"Index.htm");
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The "opening" notice must already be recorded when ShowHelp returns, before any
            // thread has settled the request.
            EXPECT_FALSE(told.empty()) << "not told at once";
        }
        launches += test.launches;
        shown += test.boxes;
        EXPECT_EQ(boxes.WaitFor(shown).size(), shown);
        EXPECT_EQ(m_launcher->CallsAfterAWhile().size(), launches);
        // Settled before the box is shown: the wait ends as the box comes.
        EXPECT_EQ(toldSoFar(2), (std::vector<bool>{true, false}));
        // With the opener failing, shown is 1 and the case adds 1 box, so 0 boxes were up when the
        // false notice came: settling precedes the box.
        EXPECT_EQ(boxesWhenSettled, shown - test.boxes);
    }
}

// The desktop names a program for web pages when a browser is named or on the PATH, or when its
// program lists give one for HTML or http; a removed association names none.
TEST(WebPageProgramTest, TheDesktopsListsAndTheUsualBrowsersAreReadWithoutStartingAnything)
{
    struct Case {
        const char* name;
        const char* browserVariable;
        const char* programOnPath;
        // listPath is relative to the scratch folder, so "config/", "data/" and "system/" point
        // into XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_DATA_DIRS as set below.
        const char* listPath; // below the scratch folder
        const char* listText;
        bool names;
    } cases[] = {
        {"nothing at all", nullptr, nullptr, nullptr, nullptr, false},
        {"BROWSER", "links", nullptr, nullptr, nullptr, true},
        {"an empty BROWSER", "", nullptr, nullptr, nullptr, false},
        {"a usual browser on the PATH", nullptr, "x-www-browser", nullptr, nullptr, true},
        {"another program on the PATH", nullptr, "sensible-editor", nullptr, nullptr, false},
        {"the user's default", nullptr, nullptr, "config/mimeapps.list",
         "[Default Applications]\r\ntext/html=web.desktop\r\n", true},
        {"a program for http addresses", nullptr, nullptr, "data/applications/mimeapps.list",
         "[Added Associations]\nx-scheme-handler/http=web.desktop;\n", true},
        {"the system's defaults", nullptr, nullptr, "system/applications/defaults.list",
         "[Default Applications]\ntext/html=web.desktop\n", true},
        {"a program that opens the type", nullptr, nullptr, "system/applications/mimeinfo.cache",
         "[MIME Cache]\ntext/html=web.desktop;\n", true},
        {"an empty choice", nullptr, nullptr, "config/mimeapps.list", "[Default Applications]\ntext/html=\n", false},
        {"a removed association", nullptr, nullptr, "config/mimeapps.list",
         "[Removed Associations]\ntext/html=web.desktop\n", false},
        {"another type", nullptr, nullptr, "config/mimeapps.list", "[Default Applications]\ntext/plain=edit.desktop\n",
         false},
    };
    // Each case gets its own folder and variables, and PATH holds only its "bin", so no program
    // installed on the machine can change the answer.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScratchFolder folder;
        std::filesystem::create_directories(folder.Native("bin"));
        if (test.programOnPath != nullptr) {
            // A shell script with owner permissions, so it counts as an executable on PATH; the
            // check goes by its name and never runs it.
            const std::string program = folder.Write(std::string("bin/") + test.programOnPath, "#!/bin/sh\n");
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        }
        if (test.listPath != nullptr)
            folder.Write(test.listPath, test.listText);
        const ScopedVariable browser("BROWSER", test.browserVariable);
        const ScopedVariable path("PATH", folder.Native("bin"));
        const ScopedVariable home("HOME", folder.Native("home"));
        const ScopedVariable configHome("XDG_CONFIG_HOME", folder.Native("config"));
        const ScopedVariable configDirs("XDG_CONFIG_DIRS", folder.Native("etc"));
        const ScopedVariable dataHome("XDG_DATA_HOME", folder.Native("data"));
        const ScopedVariable dataDirs("XDG_DATA_DIRS", folder.Native("system"));
        EXPECT_EQ(DesktopNamesWebPageProgram(), test.names);
    }
}

TEST_F(ProgramLauncherTest, WithShiftHelpAndAddressesGoToTheWebBrowser)
{
    m_scratch.Write("help/Index.htm", "<html></html>");
    // The help folder ends in a slash here, and the expected file address still has a single slash
    // before Index.htm.
    theApp.m_strHelpFile = m_scratch.Text("help") + u"/";
    SetBrowserCommand(u"\"/opt/web/browser\" -- \"%1\"");
    SetShiftKeyQuery([] { return true; });
    theApp.ShowHelp(u"Index.htm");
    theApp.OpenUrl(u"https://parvex.example/download/");
    auto calls = m_launcher->WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    // Help and address launches can finish in either order, so they are sorted before comparing.
    std::sort(calls.begin(), calls.end());
    // With Shift, the help page goes to the browser command as a file address, put in place of
    // "%1" after "--".
    EXPECT_EQ(calls[0], (Argv{"/opt/web/browser", "--", "file://" + m_scratch.Native("help/Index.htm")}));
    EXPECT_EQ(calls[1], (Argv{"/opt/web/browser", "--", "https://parvex.example/download/"}));
}

TEST_F(ProgramLauncherTest, AddressesAndFilesOpenWithTheDesktopsProgram)
{
    theApp.OpenUrl(u"https://parvex.example/download/");
    EXPECT_EQ(m_launcher->WaitForCalls(1), (std::vector<Argv>{{"xdg-open", "https://parvex.example/download/"}}));

    // A missing file starts nothing: only the address and the existing file are launched, and a
    // file name with a blank stays one argument.
    theApp.ShellOpenFile(m_scratch.Text("missing.eml"));
    const std::string file = m_scratch.Write("a b.eml", "Subject: x\r\n\r\n");
    theApp.ShellOpenFile(m_scratch.Text("a b.eml"));
    const auto calls = m_launcher->WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (Argv{"xdg-open", file}));
    EXPECT_EQ(m_launcher->CallsAfterAWhile().size(), 2u);
}
