#include "system/scan_breadcrumb.h"

#include "system/settings_keys.h"
#include "support/file_text.h"
#include "support/scratchroot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

class ScanBreadcrumbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.m_productName = u"Parvex";
        settings.m_mode = 1;
        settings.m_iniPath = Wide(root.Path() + "/PRVX.ini");
        path = Wide(root.Path() + "/Breadcrumb.dat");
    }

    ScratchPlatformRoot root;
    CAppSettings settings;
    std::u16string path;
};

TEST_F(ScanBreadcrumbTest, KeepsTheLastWriteWhole)
{
    CScanBreadcrumb crumb;
    ASSERT_TRUE(crumb.Open(path));
    // A long path, then a shorter one: the older bytes behind the slot are not read.
    EXPECT_TRUE(crumb.Write(u"Inbox", u"/store/Inbox/a-very-long-message-file-name-0001.eml"));
    EXPECT_TRUE(crumb.Write(u"Sent Items", u"/store/Sent/b-2.eml"));
    std::u16string folder, message;
    ASSERT_TRUE(CScanBreadcrumb::Read(path, folder, message));
    EXPECT_EQ(folder, u"Sent Items");
    EXPECT_EQ(message, u"/store/Sent/b-2.eml");
    // Texts beyond ASCII go through whole.
    EXPECT_TRUE(crumb.Write(u"Entw\u00fcrfe", u"/store/\u00c4/\u6f22-3.eml"));
    ASSERT_TRUE(CScanBreadcrumb::Read(path, folder, message));
    EXPECT_EQ(folder, u"Entw\u00fcrfe");
    EXPECT_EQ(message, u"/store/\u00c4/\u6f22-3.eml");
    crumb.Clear();
    EXPECT_FALSE(crumb.IsOpen());
    EXPECT_FALSE(CScanBreadcrumb::Read(path, folder, message));
}

// Two slots written in turns: a slot spoilt (as by a process ended in the middle of a write)
// leaves the other one's message; with both spoilt, or anything else in the file, nothing is read.
TEST_F(ScanBreadcrumbTest, ASpoiltSlotLeavesTheOtherOne)
{
    {
        CScanBreadcrumb crumb;
        ASSERT_TRUE(crumb.Open(path));
        ASSERT_TRUE(crumb.Write(u"Inbox", u"/store/Inbox/m-1.eml")); // the second slot
        ASSERT_TRUE(crumb.Write(u"Inbox", u"/store/Inbox/m-2.eml")); // the first slot
    }
    const std::string native = root.Path() + "/Breadcrumb.dat";
    const std::string whole = ReadFile(native);
    ASSERT_EQ(whole.size(), 2u * 65536u);
    const auto spoilt = [&](std::initializer_list<std::size_t> offsets) {
        std::string bytes = whole;
        for (const std::size_t at : offsets)
            bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char16_t* message; // nullptr: nothing is read
    };
    const std::size_t second = 65536;
    const Case cases[] = {
        {"both whole", whole, u"/store/Inbox/m-2.eml"},
        {"the last one's text spoilt", spoilt({40}), u"/store/Inbox/m-1.eml"},
        {"the last one's mark spoilt", spoilt({0}), u"/store/Inbox/m-1.eml"},
        {"the last one's length spoilt", spoilt({20}), u"/store/Inbox/m-1.eml"},
        {"the earlier one spoilt", spoilt({second + 40}), u"/store/Inbox/m-2.eml"},
        {"both spoilt", spoilt({40, second + 40}), nullptr},
        {"cut in the first slot's header", whole.substr(0, 10), nullptr},
        {"cut before the second slot", whole.substr(0, 100), u"/store/Inbox/m-2.eml"},
        {"empty", "", nullptr},
        {"another file's bytes", "[Debug]\r\nLastScannedMessage=x\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(native, c.bytes);
        std::u16string folder, message;
        ASSERT_EQ(CScanBreadcrumb::Read(path, folder, message), c.message != nullptr);
        if (c.message != nullptr) {
            EXPECT_EQ(folder, u"Inbox");
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_FALSE(SettleScanBreadcrumb(settings, path));
        }
    }
    std::u16string folder, message;
    EXPECT_FALSE(CScanBreadcrumb::Read(Wide(root.Path() + "/missing.dat"), folder, message));
}

TEST_F(ScanBreadcrumbTest, SettlingHandsTheValuesToTheSettingsOnce)
{
    {
        CScanBreadcrumb crumb;
        ASSERT_TRUE(crumb.Open(path));
        ASSERT_TRUE(crumb.Write(u"Inbox", u"/store/Inbox/m-7.eml"));
        // The process ends here without Clear, as a killed scan does.
    }
    ASSERT_TRUE(SettleScanBreadcrumb(settings, path));
    EXPECT_EQ(settings.GetString(kSectionDebug, u"LastScannedFolder", u""), u"Inbox");
    EXPECT_EQ(settings.GetString(kSectionDebug, u"LastScannedMessage", u""), u"/store/Inbox/m-7.eml");
    // Emptied: the next start finds nothing, and the settings keep their values.
    EXPECT_EQ(std::filesystem::file_size(root.Path() + "/Breadcrumb.dat"), 0u);
    EXPECT_FALSE(SettleScanBreadcrumb(settings, path));
    EXPECT_EQ(settings.GetString(kSectionDebug, u"LastScannedMessage", u""), u"/store/Inbox/m-7.eml");
}

// One scan at a time keeps the file: a second scan beside a running one (another process, or
// another opener here) neither shortens it nor takes it over, and start-up leaves a running
// scan's breadcrumb alone. Shortening a file another process has mapped ends that process.
TEST_F(ScanBreadcrumbTest, ARunningScansFileIsLeftAlone)
{
    CScanBreadcrumb running;
    ASSERT_TRUE(running.Open(path));
    ASSERT_TRUE(running.Write(u"Inbox", u"/store/Inbox/m-1.eml"));
    CScanBreadcrumb second;
    EXPECT_FALSE(second.Open(path));
    EXPECT_FALSE(second.Write(u"Sent", u"/store/Sent/x.eml"));
    second.Clear();
    EXPECT_FALSE(SettleScanBreadcrumb(settings, path));
    EXPECT_EQ(settings.GetString(kSectionDebug, u"LastScannedMessage", u""), u"");
    ASSERT_TRUE(running.Write(u"Inbox", u"/store/Inbox/m-2.eml"));
    std::u16string folder, message;
    ASSERT_TRUE(CScanBreadcrumb::Read(path, folder, message));
    EXPECT_EQ(message, u"/store/Inbox/m-2.eml");
    // Once the running scan is gone (here closed without handing over, as a killed one), the
    // next scan or start takes the file.
    running.Close();
    ASSERT_TRUE(SettleScanBreadcrumb(settings, path));
    EXPECT_EQ(settings.GetString(kSectionDebug, u"LastScannedMessage", u""), u"/store/Inbox/m-2.eml");
    EXPECT_TRUE(second.Open(path));
}

TEST_F(ScanBreadcrumbTest, NeverWritesThroughALink)
{
    const std::string target = root.Path() + "/elsewhere.txt";
    WriteFile(target, "kept");
    std::filesystem::create_symlink(target, root.Path() + "/Breadcrumb.dat");
    CScanBreadcrumb crumb;
    EXPECT_FALSE(crumb.Open(path));
    EXPECT_FALSE(crumb.Write(u"Inbox", u"/store/Inbox/m-1.eml"));
    EXPECT_EQ(ReadFile(target), "kept");
}

// A disk without room for the file's blocks refuses the breadcrumb at Open: the scan then keeps
// none (and nothing is left in the file that could be taken for a slot).
TEST_F(ScanBreadcrumbTest, NoRoomForTheBlocksRefusesTheFile)
{
    struct Restore {
        ~Restore() { SetScanBreadcrumbReserve(nullptr); }
    } restore;
    SetScanBreadcrumbReserve([](int, long long) { return ENOSPC; });
    CScanBreadcrumb crumb;
    EXPECT_FALSE(crumb.Open(path));
    EXPECT_EQ(crumb.LastFailure(), CScanBreadcrumb::Failure::NoRoom);
    EXPECT_FALSE(crumb.IsOpen());
    EXPECT_FALSE(crumb.Write(u"Inbox", u"/store/Inbox/m-1.eml"));
    std::u16string folder, message;
    EXPECT_FALSE(CScanBreadcrumb::Read(path, folder, message));
    // Another scan holding the file is told apart from a full disk.
    SetScanBreadcrumbReserve(nullptr);
    CScanBreadcrumb running;
    ASSERT_TRUE(running.Open(path));
    EXPECT_FALSE(crumb.Open(path));
    EXPECT_EQ(crumb.LastFailure(), CScanBreadcrumb::Failure::InUse);
}

// The same on a real full disk: a small file system of its own, filled up (made in a mount
// namespace of a child process; skipped where the system allows none). A write through a
// mapping of blocks the disk cannot back would end the process with SIGBUS.
TEST_F(ScanBreadcrumbTest, AFullDiskNeverEndsTheProcess)
{
    const std::string mountPoint = root.Path() + "/small";
    std::filesystem::create_directories(mountPoint);
    constexpr int kCannotMount = 77;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(kCannotMount);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0)
            ::_exit(kCannotMount);
        // Filled up to a few blocks: less than the breadcrumb's room.
        const int fill = ::open((mountPoint + "/fill").c_str(), O_WRONLY | O_CREAT, 0600);
        static char block[4096];
        while (::write(fill, block, sizeof block) == static_cast<ssize_t>(sizeof block)) {
        }
        (void)!::ftruncate(fill, ::lseek(fill, 0, SEEK_CUR) - 4 * 4096);
        ::close(fill);
        const std::u16string small = Wide(mountPoint + "/Breadcrumb.dat");
        CScanBreadcrumb crumb;
        const bool opened = crumb.Open(small);
        // Writing to a breadcrumb that is not open does nothing (and says so).
        bool written = false;
        for (int i = 0; i < 4; ++i)
            written = crumb.Write(u"Inbox", u"/store/Inbox/m-1.eml") || written;
        ::_exit(opened || written ? 1 : crumb.LastFailure() != CScanBreadcrumb::Failure::NoRoom ? 2 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotMount)
        GTEST_SKIP() << "no small file system can be mounted here";
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
