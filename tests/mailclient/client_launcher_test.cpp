/*
 * Tests how the mail client host reads the registered client command and hands a command line to a
 * running client or starts a new one. LauncherTest installs fakes for the window directory,
 * process launcher and client hand-over in SetUp and puts the earlier objects back in TearDown, so
 * each test reads what the host did from the fakes' recorded vectors. FakeWindows answers window
 * lookups from a map keyed by class name, and FakeHandOver records each copy-data send, pipe
 * write, activation and error instead of performing it. The last two tests install no hand-over
 * and expect errors to go to the application's sink or to standard error.
 */
#include "mailclient/mail_client_host.h"

#include "platform/registry.h"
#include "platform/windowdirectory.h"
#include "tests/support/recording_launcher.h"
#include "tests/support/scratchroot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Answers lookups only from the map: a class name missing from it yields 0, which the tests use to
// mean no running window; the second argument is ignored.
class FakeWindows : public IWindowDirectory {
public:
    std::map<std::u16string, uintptr_t> windows;
    int lookups = 0;
    uintptr_t FindTopLevelWindow(const std::u16string& className, const std::u16string*) override
    {
        ++lookups;
        const auto found = windows.find(className);
        return found == windows.end() ? 0 : found->second;
    }
    // Always reports failure; no test here expects a window to be closed.
    bool SendCloseMessage(uintptr_t) override { return false; }
};

// Records every hand-over call in order and reports success for every send, so a test can count
// each kind of delivery separately.
class FakeHandOver : public IClientHandOver {
public:
    // One record per SendCopyData call; payload holds the exact bytes the host built, including
    // embedded NULs.
    struct CopyData {
        std::u16string windowClass;
        uintptr_t window;
        uintptr_t owner;
        std::string payload;
    };
    std::vector<CopyData> copies;
    std::vector<std::pair<std::u16string, std::u16string>> pipes;
    std::vector<std::pair<uintptr_t, bool>> activations;
    std::vector<std::pair<std::u16string, std::u16string>> errors;

    bool SendCopyData(const std::u16string& windowClass, uintptr_t window, uintptr_t owner,
                      const std::string& payload) override
    {
        copies.push_back({windowClass, window, owner, payload});
        return true;
    }
    bool SendToPipe(const std::u16string& pipeName, const std::u16string& text) override
    {
        pipes.emplace_back(pipeName, text);
        return true;
    }
    void Activate(uintptr_t window, bool focus) override { activations.emplace_back(window, focus); }
    void ShowError(const std::u16string& text, const std::u16string& caption) override
    {
        errors.emplace_back(text, caption);
    }
};

// The fakes installed, the registered client executable in a scratch platform root.
class LauncherTest : public ::testing::Test {
protected:
    // Each Set call returns the object installed before it, which is kept so TearDown can restore
    // it; the client executable is written under the scratch root so the registered path names a
    // real file.
    void SetUp() override
    {
        m_previousWindows = SetWindowDirectory(windows);
        m_previousLauncher = SetProcessLauncher(launcher);
        m_previousHandOver = SetClientHandOver(handOver);
        clientPath = root.Path() + "/Program Files/Tavrin.exe";
        std::filesystem::create_directories(root.Path() + "/Program Files");
        WriteFile(clientPath, "client");
    }
    void TearDown() override
    {
        SetWindowDirectory(m_previousWindows);
        SetProcessLauncher(m_previousLauncher);
        SetClientHandOver(m_previousHandOver);
    }
    // Stores the command as the default value of the mail client's open-command key; the byte
    // count covers the terminating NUL at two bytes per UTF-16 unit, so a 10-unit command is
    // stored as 22 bytes.
    void RegisterClient(const std::u16string& command)
    {
        HKEY key{};
        ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail\\Tavrin\\shell\\open\\command", &key),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"", REG_SZ, reinterpret_cast<const uint8_t*>(command.c_str()),
                       static_cast<uint32_t>((command.size() + 1) * 2));
        RegCloseKey(key);
    }
    std::u16string ClientPathText() const { return ScratchFolder::Utf16(clientPath); }

    ScratchPlatformRoot root;
    std::string clientPath;
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<FakeHandOver> handOver = std::make_shared<FakeHandOver>();

private:
    std::shared_ptr<IWindowDirectory> m_previousWindows;
    std::shared_ptr<IProcessLauncher> m_previousLauncher;
    std::shared_ptr<IClientHandOver> m_previousHandOver;
};

} // namespace

TEST_F(LauncherTest, TheRegisteredCommandLosesQuotesAndPlaceholders)
{
    // Nothing is registered yet, so the command is empty.
    EXPECT_EQ(CMailClientHost::GetClientCommand(), u"");
    // Surrounding spaces, the quotes and the "%1" placeholder are all stripped, leaving only the
    // executable path.
    RegisterClient(u"  \"" + ClientPathText() + u"\" \"%1\"  ");
    EXPECT_EQ(CMailClientHost::GetClientCommand(), ClientPathText());
}

// With a running window, pipe mode writes to the pipe, message mode and the unknown mode 7 send a
// copy-data message, and start mode launches anyway; with no window, every mode launches.
TEST_F(LauncherTest, ModeAndRunningClientChooseTheWay)
{
    RegisterClient(u"\"" + ClientPathText() + u"\" \"%1\"");
    struct Case {
        bool running;
        int32_t mode;
        size_t pipes, copies, starts;
    };
    const Case cases[] = {
        {true, kHandOverPipe, 1, 0, 0},    {true, kHandOverMessage, 0, 1, 0}, {true, 7, 0, 1, 0},
        {true, kHandOverStart, 0, 0, 1},   {false, kHandOverPipe, 0, 0, 1},   {false, kHandOverMessage, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from no window, a fresh hand-over record and an empty launch list, so
        // counts never carry over between cases.
        windows->windows.clear();
        if (c.running)
            windows->windows[u"TavrinMainWindow"] = 42;
        *handOver = FakeHandOver();
        launcher->calls.clear();
        // The owner 99 passed here must reach the copy-data record unchanged.
        CMailClientHost::SendToClient(u"-import=\"/m/a b.eml\"", c.mode, 99, true);
        EXPECT_EQ(handOver->pipes.size(), c.pipes) << c.running << c.mode;
        EXPECT_EQ(handOver->copies.size(), c.copies) << c.running << c.mode;
        EXPECT_EQ(launcher->calls.size(), c.starts) << c.running << c.mode;
        EXPECT_TRUE(handOver->errors.empty());
        if (c.pipes) {
            EXPECT_EQ(handOver->pipes[0].first, u"\\\\.\\pipe\\TavrinNamedPipe");
            EXPECT_EQ(handOver->pipes[0].second, u"-import=\"/m/a b.eml\"");
        }
        if (c.copies) {
            EXPECT_EQ(handOver->copies[0].window, 42u);
            EXPECT_EQ(handOver->copies[0].owner, 99u);
        }
        if (c.starts) { // an argument vector, the client's own rights
            EXPECT_EQ(launcher->calls[0], (std::vector<std::string>{clientPath, "-import=/m/a b.eml"}));
        }
        // Activated only when the window exists once the hand-over is done; the client keeps
        // its focus as it was.
        EXPECT_EQ(handOver->activations.size(), c.running ? 1u : 0u);
        if (c.running) {
            EXPECT_EQ(handOver->activations[0], std::make_pair(uintptr_t{42}, false));
        }
    }
}

// The copy-data payload is 1026 bytes: two zero bytes, then a NUL-terminated text field.
TEST_F(LauncherTest, WindowMessagePayloadHasItsFixedSizeAndACutText)
{
    windows->windows[u"TavrinMainWindow"] = 5;
    const std::u16string line = u"-forward=\"/m/Gr\u00FC\u00DFe.eml\"";
    CMailClientHost::SendToClient(line, kHandOverMessage, 0, false);
    ASSERT_EQ(handOver->copies.size(), 1u);
    const std::string& payload = handOver->copies[0].payload;
    // The payload size is fixed and does not depend on the length of the line.
    ASSERT_EQ(payload.size(), 1026u);
    EXPECT_EQ(payload.substr(0, 2), std::string(2, '\0'));
    // The text after the two leading bytes is the UTF-8 form of the line, read up to its first
    // NUL.
    EXPECT_EQ(std::string(payload.c_str() + 2), "-forward=\"/m/Gr\xC3\xBC\xC3\x9F" "e.eml\"");
    // With the last argument false, the running window is not activated.
    EXPECT_TRUE(handOver->activations.empty());

    // A line too long for the field is cut to 1023 bytes, never inside a character.
    struct Case {
        std::u16string line;
        size_t kept;
    };
    // Worked cases: 1021 'a' plus the two-byte UTF-8 form of "ü" is 1023 bytes and fits exactly,
    // while 1022 'a' plus it would be 1024, so the whole character is dropped and 1022 remain.
    const Case cases[] = {
        {std::u16string(1023, u'a'), 1023},
        {std::u16string(2000, u'a'), 1023},
        {std::u16string(1022, u'a') + u"\u00FC", 1022}, // the two-byte character does not fit
        {std::u16string(1021, u'a') + u"\u00FC", 1023},
    };
    for (const Case& c : cases) {
        STR_CLIENT_COMMAND command;
        command.SetText(c.line);
        const std::string bytes = command.Bytes();
        ASSERT_EQ(bytes.size(), STR_CLIENT_COMMAND::kSize);
        EXPECT_EQ(std::string(bytes.c_str() + 2).size(), c.kept);
        // The last byte stays NUL whatever the length, so the field is always terminated.
        EXPECT_EQ(bytes.back(), '\0');
    }
}

// Each known command kind becomes its option with the quoted path; kinds 0 and 8 are not
// recognised and send the quoted path alone.
TEST_F(LauncherTest, MessageCommandsQuoteThePath)
{
    windows->windows[u"TavrinMainWindow"] = 1;
    const std::pair<int32_t, std::u16string> cases[] = {
        {kMailCommandReply, u"-reply=\"/m/a.eml\""},       {kMailCommandReplyAll, u"-ReplyAll=\"/m/a.eml\""},
        {kMailCommandForward, u"-forward=\"/m/a.eml\""},   {kMailCommandRedirect, u"-redirect=\"/m/a.eml\""},
        {kMailCommandSendAgain, u"-SendAgain=\"/m/a.eml\""}, {kMailCommandImport, u"-import=\"/m/a.eml\""},
        {0, u"\"/m/a.eml\""},                              {8, u"\"/m/a.eml\""},
    };
    for (const auto& [kind, expected] : cases) {
        handOver->pipes.clear();
        // A window is registered, so every command goes through the pipe.
        CMailClientHost::SendMessageCommand(u"/m/a.eml", kind, kHandOverPipe);
        ASSERT_EQ(handOver->pipes.size(), 1u);
        EXPECT_EQ(handOver->pipes[0].second, expected);
    }
    // A quote in the path cannot end the argument early.
    windows->windows.clear();
    // A command without quotes or placeholder is also accepted as the client path.
    RegisterClient(ClientPathText());
    CMailClientHost::SendMessageCommand(u"/m/a\" -evil \"b.eml", kMailCommandReply, kHandOverPipe);
    ASSERT_EQ(launcher->calls.size(), 1u);
    // The path, quotes included, arrives as one argument because launching uses an argument
    // vector.
    EXPECT_EQ(launcher->calls[0], (std::vector<std::string>{clientPath, "-reply=/m/a\" -evil \"b.eml"}));
}

// With nothing registered and no importer window, each call reports its own "not found" error and
// launches nothing.
TEST_F(LauncherTest, MissingExecutablesAreReportedAndTheImporterTakesTheFocus)
{
    CMailClientHost::SendToClient(u"-x", kHandOverPipe, 0, true); // nothing registered
    CMailClientHost::SendToImporter(u"-x", kHandOverPipe, 0, true);
    EXPECT_TRUE(launcher->calls.empty());
    ASSERT_EQ(handOver->errors.size(), 2u);
    EXPECT_EQ(handOver->errors[0].first, u"Tavrin not found. Please reinstall the application.");
    EXPECT_EQ(handOver->errors[1].first, u"Importer not found. Please reinstall the application.");
    EXPECT_EQ(handOver->errors[1].second, u"Signaling Error");

    // Once the importer's window exists, the text goes to the importer's own pipe, and the
    // importer is activated with focus, unlike the client.
    windows->windows[u"ImportingWitchBox"] = 8;
    CMailClientHost::SendToImporter(u"-x", kHandOverPipe, 0, true);
    ASSERT_EQ(handOver->pipes.size(), 1u);
    EXPECT_EQ(handOver->pipes[0].first, u"\\\\.\\pipe\\ImpNamedPipe");
    ASSERT_EQ(handOver->activations.size(), 1u);
    EXPECT_EQ(handOver->activations[0], std::make_pair(uintptr_t{8}, true));
}

// Standard error is pointed at a file for the duration of one call and then put back.
TEST_F(LauncherTest, TheRealHandOverWritesTheMissingClientToStandardError)
{
    SetClientHandOver(nullptr);
    ScratchFolder folder;
    const std::string log = folder.Native("stderr.txt");
    // O_CLOEXEC keeps the descriptor from being inherited across exec.
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    // The duplicate keeps the original standard error so it can be restored with dup2 afterwards.
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ::dup2(file, STDERR_FILENO);
    CMailClientHost::SendToClient(u"-x", kHandOverPipe, 0, false); // nothing registered
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    EXPECT_TRUE(launcher->calls.empty());
    // The whole report is one line: caption, a colon, the text, then a newline.
    EXPECT_EQ(folder.Read("stderr.txt"), "Signaling Error: Tavrin not found. Please reinstall the application.\n");
}

TEST_F(LauncherTest, TheRealHandOverGivesItsErrorToTheApplicationsSinkOrSurvivesAClosedStream)
{
    SetClientHandOver(nullptr);
    // The application's sink takes the error; nothing goes to the standard error stream.
    std::vector<std::pair<std::u16string, std::u16string>> reported;
    // The sink captures a local vector by reference, so it is cleared before the test goes on.
    SetClientErrorSink([&](const std::u16string& text, const std::u16string& caption) {
        reported.emplace_back(text, caption);
    });
    CMailClientHost::SendToImporter(u"-x", kHandOverStart, 0, false);
    SetClientErrorSink(nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, u"Importer not found. Please reinstall the application.");
    EXPECT_EQ(reported[0].second, u"Signaling Error");

    // Without a sink, a standard error stream whose reader went away fails the write and the
    // process goes on (the signal for the broken pipe would end it).
    int ends[2];
    // Closing the read end makes every write to the pipe fail with a broken pipe error.
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ::dup2(ends[1], STDERR_FILENO);
    CMailClientHost::SendToClient(u"-x", kHandOverPipe, 0, false);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(ends[1]);
    // Even when the error cannot be written, nothing is launched.
    EXPECT_TRUE(launcher->calls.empty());
}
