#include "system/releasecheck.h"

#include "system/procquery.h"
#include "support/loopback_http_server.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

std::string Describe(const std::string& version, const std::string& change = "Fixes")
{
    // The change text goes in unescaped, so callers write entities such as &amp; themselves.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<XML_DIZ_INFO><Program_Info><Program_Name>Parvex</Program_Name>"
           "<Program_Version>" + version + "</Program_Version><Program_Change_Info>" + change +
           "</Program_Change_Info></Program_Info></XML_DIZ_INFO>";
}

class ReleaseCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = m_scratch.Path();
    }
    std::u16string FileUrl(const std::string& content)
    {
        // counter gives each document a fresh name (d0.xml, d1.xml, ...), so no URL is reused for
        // changed content.
        auto path = dir / ("d" + std::to_string(counter++) + ".xml");
        std::ofstream(path, std::ios::binary) << content;
        std::string url = "file://" + path.string();
        return std::u16string(url.begin(), url.end());
    }
    static size_t TempFileCount()
    {
        std::u16string folder = GetTempFolder();
        size_t n = 0;
        // Every entry counts, file or folder. The loop variable is unused on purpose.
        for (auto& e : std::filesystem::directory_iterator(std::string(folder.begin(), folder.end()))) {
            (void)e;
            ++n;
        }
        return n;
    }
    ScratchFolder m_scratch;
    std::filesystem::path dir;
    int counter = 0;
};

} // namespace

TEST(CompareVersions, ComparesDottedNumbersPartByPart)
{
    struct Case
    {
        const char16_t* own;
        const char16_t* newest;
        int expected;
    } cases[] = {
        {u"1.2.3", u"1.2.3", 0},   {u"1.2.3", u"1.2.4", 1},     {u"1.2.3", u"1.2.2", 0},
        {u"1.2.3", u"1.3", 1},     {u"1.2.3.4", u"1.2.3.9", 0}, {u"1.2.5", u"1.2", 0},
        {u"1.2.5", u"1.2.5.1", 0}, {u"1.2.3.9", u"1.2.4.0", 1}, {u"4.1.1.1", u"4.1.1", 0},
        {u"2.1", u"2.0.9", 0},     {u"1.9", u"1.10", 1},        {u"1.2", u"", -1},
        {u"1.2", u" 1 . 3 ", 1},   {u"1.2", u"abc", 0},         {u"1.0", u"1.0.0.0", 0},
    };
    for (const auto& c : cases) {
        std::u16string own = c.own, newest = c.newest;
        EXPECT_EQ(CompareVersions(own, newest), c.expected)
            << std::string(own.begin(), own.end()) << " vs " << std::string(newest.begin(), newest.end());
    }
}

TEST_F(ReleaseCheckTest, ResultsOverFileUrlsAndNoFileLeftBehind)
{
    size_t before = TempFileCount();
    // A different root element, an empty version, or text that is no XML each give -1 with an
    // empty version. The change text may come before the version and still yield 2.0.
    struct Case
    {
        std::string content;
        int expected;
        const char16_t* version;
    } cases[] = {
        {Describe("1.2.4", "New &amp; better"), 1, u"1.2.4"},
        {Describe("1.2.3"), 0, u"1.2.3"},
        {Describe(""), -1, u""},
        {"<Other><Program_Info><Program_Version>9.9</Program_Version></Program_Info></Other>", -1, u""},
        {"not xml at all <", -1, u""},
        {"<XML_DIZ_INFO><Program_Info><Program_Change_Info>early</Program_Change_Info>"
         "<Program_Version>2.0</Program_Version></Program_Info></XML_DIZ_INFO>",
         1, u"2.0"},
    };
    for (const auto& c : cases) {
        std::u16string version, change;
        // 1.2.3 is the program's own version in every case.
        EXPECT_EQ(CheckForNewVersion(FileUrl(c.content), u"1.2.3", version, change), c.expected) << c.content;
        EXPECT_EQ(version, c.version);
    }
    std::u16string version, change;
    EXPECT_EQ(CheckForNewVersion(FileUrl(Describe("1.3", "New &amp; better")), u"1.2.3", version, change), 1);
    // The &amp; entity is decoded in the change text returned.
    EXPECT_EQ(change, u"New & better");
    // A change text placed before the version is not read.
    std::u16string v2, c2;
    CheckForNewVersion(FileUrl("<XML_DIZ_INFO><Program_Info><Program_Change_Info>early</Program_Change_Info>"
                               "<Program_Version>2.0</Program_Version></Program_Info></XML_DIZ_INFO>"),
                       u"1.0", v2, c2);
    EXPECT_TRUE(c2.empty());
    std::u16string v3, c3;
    // A missing file and an unsupported scheme both give -1.
    EXPECT_EQ(CheckForNewVersion(u"file:///nonexistent/release.xml", u"1.0", v3, c3), -1);
    EXPECT_EQ(CheckForNewVersion(u"ftp://127.0.0.1/x.xml", u"1.0", v3, c3), -1);
    // The count is unchanged, so temporary files are removed after failed checks as well.
    EXPECT_EQ(TempFileCount(), before);
}

TEST_F(ReleaseCheckTest, OverLoopbackHttp)
{
    // The later tests pass false and expect no answer; here the server serves the document.
    LoopbackHttpServer server(Describe("1.5"), true);
    std::u16string version, change;
    EXPECT_EQ(CheckForNewVersion(server.Url(), u"1.4.9", version, change, 10), 1);
    EXPECT_EQ(version, u"1.5");
    EXPECT_EQ(change, u"Fixes");
}

TEST_F(ReleaseCheckTest, FailsFastWhenNothingAnswers)
{
    LoopbackHttpServer server("", false);
    size_t before = TempFileCount();
    auto start = std::chrono::steady_clock::now();
    std::u16string version, change;
    // With a limit of 1, the check must give up far inside 10 seconds and leave no temporary file.
    EXPECT_EQ(CheckForNewVersion(server.Url(), u"1.0", version, change, 1), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(TempFileCount(), before);
}

TEST_F(ReleaseCheckTest, CancelEndsACheckLongBeforeItsTimeLimit)
{
    LoopbackHttpServer server("", false);
    std::atomic<bool> cancel{false};
    // The flag is set from another thread after 200 ms. Ending within 20 seconds, against a limit
    // of 60, shows the cancel ended the check and not the limit.
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    std::u16string version, change;
    EXPECT_EQ(CheckForNewVersion(server.Url(), u"1.0", version, change, 60, &cancel), -1);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // A cancelled check leaves version empty.
    EXPECT_TRUE(version.empty());
}
