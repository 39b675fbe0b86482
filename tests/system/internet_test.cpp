/*
 * Tests the download helpers against file URLs and an in-process loopback HTTP server. The checks
 * cover complete writes and an empty answer giving an empty file. They also check that a failed
 * download leaves neither a partial file nor a changed target, that the byte cap of
 * TransferUrlToFile holds, that the agent is sent, and that an image type is read from the first
 * block. Pure helpers are checked on tables: GetUrlFolder, ComputeTransferBlockSize and the
 * interface-state check, along with the dial-up calls.
 */
#include "system/internet.h"

#include "platform/network_interfaces.h"
#include "platform/url_transfer.h"
#include "support/loopback_http_server.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The PNG file signature followed by 40 filler bytes; ImageTypeFromFirstBlock maps it to "png".
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x');

// Every file in the folder: no partial download may stay behind.
std::vector<std::string> FilesIn(const ScratchFolder& folder)
{
    // Sorted, so the comparison against an expected list does not depend on the order in which the
    // directory is listed.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Internet, DownloadOverFileUrlWritesTheWholeFile)
{
    ScratchFolder folder;
    // The length is given so that the embedded NUL is kept. Together with CR LF this shows that
    // the copy is byte for byte, with no truncation at the NUL and no line-end change.
    folder.Write("source.bin", std::string("a\0b\r\nc", 6));
    std::u16string message;
    EXPECT_TRUE(DownloadUrlToFile(ScratchFolder::Utf16("file://" + folder.Native("source.bin")), folder.Text("out.bin"),
                                  message, u"Parvex"));
    EXPECT_EQ(message, u"All data downloaded successfully.");
    EXPECT_EQ(folder.Read("out.bin"), std::string("a\0b\r\nc", 6));
}

TEST(Internet, FailedDownloadsLeaveNoPartialFileAndKeepTheTarget)
{
    ScratchFolder folder;
    LoopbackHttpServer::Response missing;
    missing.status = 404;
    missing.body = "not here";
    LoopbackHttpServer notFound(missing);
    LoopbackHttpServer::Response cut;
    cut.body = "only part of it";
    // The server announces 1000 bytes but sends fewer and closes, so the download sees a
    // connection that ended early.
    cut.announcedLength = 1000;
    LoopbackHttpServer truncated(cut);
    struct Case {
        std::string url;
        const char* what;
    } cases[] = {
        { "file://" + folder.Native("missing.bin"), "missing file" },
        { notFound.UrlText("/a.bin"), "http 404" },
        { truncated.UrlText("/a.bin"), "connection closed early" },
        { "ftp://127.0.0.1/a.bin", "protocol not allowed" },
        { "", "no address" },
    };
    // Each failure is tried twice: once to a new name, which must not appear, and once over an
    // existing file, which must keep its content. The message must be non-empty, no longer than
    // 255 characters, and never the success text.
    for (const Case& c : cases) {
        std::u16string message;
        EXPECT_FALSE(DownloadUrlToFile(ScratchFolder::Utf16(c.url), folder.Text("new.bin"), message, u"")) << c.what;
        EXPECT_FALSE(message.empty()) << c.what;
        EXPECT_LE(message.size(), 255u);
        EXPECT_NE(message, u"All data downloaded successfully.") << c.what;

        folder.Write("old.bin", "previous content");
        EXPECT_FALSE(DownloadUrlToFile(ScratchFolder::Utf16(c.url), folder.Text("old.bin"), message, u"")) << c.what;
        EXPECT_EQ(folder.Read("old.bin"), "previous content") << c.what;
        // Only old.bin may remain: no new.bin and no temporary file left from either attempt.
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{ "old.bin" }) << c.what;
    }
}

// The size cap holds whether or not the server announces the length.
TEST(Internet, TheSizeCapHoldsWithAndWithoutAnAnnouncedLength)
{
    ScratchFolder folder;
    for (bool withoutLength : {false, true}) {
        // With a cap of 4096, exactly 4096 bytes must succeed, while 4097 bytes and 1 MiB must
        // fail, whether or not the answer carries a length.
        for (std::size_t size : {std::size_t{4096}, std::size_t{4097}, std::size_t{1} << 20}) {
            LoopbackHttpServer::Response answer;
            answer.body = std::string(size, 'z');
            answer.withoutLength = withoutLength;
            LoopbackHttpServer server(answer);
            UrlTransferOptions options;
            options.maximumBytes = 4096;
            options.totalSeconds = 20;
            std::string error;
            const bool done = TransferUrlToFile(server.UrlText("/big"), folder.Native("big"), options, error);
            EXPECT_EQ(done, size <= 4096) << size << (withoutLength ? " without length" : " with length");
            EXPECT_EQ(std::filesystem::exists(folder.Native("big")), done) << size;
            if (done) {
                EXPECT_EQ(folder.Read("big").size(), size);
            }
            // The file is removed after each run so that the exists check in the next run reflects
            // only that run; a file must exist exactly when the transfer succeeded.
            std::filesystem::remove(folder.Native("big"));
        }
    }
    EXPECT_TRUE(FilesIn(folder).empty());
}

TEST(Internet, DownloadOverLoopbackHttpSendsTheAgent)
{
    ScratchFolder folder;
    LoopbackHttpServer server(std::string(100000, 'z'), true);
    std::u16string message;
    ASSERT_TRUE(DownloadUrlToFile(server.Url("/big.txt"), folder.Text("big.txt"), message, u"Parvex/1.0"));
    EXPECT_EQ(folder.Read("big.txt"), std::string(100000, 'z'));
    // Both the User-Agent line and the request line are read from the raw request that the server
    // recorded.
    EXPECT_NE(server.LastRequest().find("User-Agent: Parvex/1.0\r\n"), std::string::npos);
    EXPECT_EQ(server.LastRequest().find("GET /big.txt "), 0u);
}

TEST(Internet, AnEmptyAnswerIsAnEmptyFile)
{
    ScratchFolder folder;
    // An empty body still has to produce a file that exists, with nothing in it.
    LoopbackHttpServer server(std::string(), true);
    std::u16string message;
    EXPECT_TRUE(DownloadUrlToFile(server.Url("/empty"), folder.Text("empty"), message, u""));
    EXPECT_TRUE(std::filesystem::exists(folder.Native("empty")));
    EXPECT_EQ(folder.Read("empty"), "");
}

TEST(Internet, DownloadImageFileReadsTheTypeFromTheSignature)
{
    ScratchFolder folder;
    LoopbackHttpServer server(kPng, true);
    // Set to "stale" so that the test sees the type being overwritten on success and cleared on
    // failure; a failure must also create no file.
    std::u16string type = u"stale";
    ASSERT_TRUE(DownloadImageFile(server.Url("/p.png"), folder.Text("p.png"), type));
    EXPECT_EQ(type, u"png");
    EXPECT_EQ(folder.Read("p.png"), kPng);

    type = u"stale";
    EXPECT_FALSE(DownloadImageFile(ScratchFolder::Utf16("file://" + folder.Native("none.png")), folder.Text("n.png"), type));
    EXPECT_TRUE(type.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.Native("n.png")));
}

TEST(Internet, ImageTypesFromFirstBlock)
{
    // Per this table, the type name is looked for from the second byte on, and jpg, jpeg and gif
    // match without case. A real JPEG, GIF or bitmap header starting at the first byte gives
    // nothing, and a block of 5 bytes or fewer gives nothing. "xpng!!" is not png, while kPng is.
    struct Case {
        std::string block;
        const char16_t* type;
    } cases[] = {
        { kPng, u"png" },
        { std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), u"" },
        { "GIF89a......", u"" },
        { "BM6\x0c\x00\x00\x00\x00", u"" },
        { "xJPG x", u"jpg" },
        { "xjpeg!", u"jpeg" },
        { "x jpe!", u"" },
        { std::string("xGiF\0yyy", 8), u"gif" },
        { std::string("xB\0MPyy", 7), u"" },
        { "xpng", u"" },     // not longer than 5 bytes
        { "xpng!", u"" },
        { "xpng!!", u"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageTypeFromFirstBlock(c.block), c.type) << c.block;
}

TEST(Internet, UrlFolder)
{
    EXPECT_EQ(GetUrlFolder(u"no slash"), u"");
    EXPECT_EQ(GetUrlFolder(u"http://host/a/b.txt"), u"http://host/a");
    EXPECT_EQ(GetUrlFolder(u"http://host/a/"), u"http://host/a");
    EXPECT_EQ(GetUrlFolder(u"/"), u"");
}

TEST(Internet, TransferBlockSizes)
{
    // The middle values fit rate × milliseconds × 1048576 / 8000, rounded down. For example, 64 ×
    // 100 × 1048576 / 8000 = 838860.8, which gives 838860, and 11 × 10 gives 14417. A result of
    // 1441 is raised to 4096, 104857600 is capped at 1048576, and a negative rate or time gives
    // 4096.
    struct Case {
        int32_t rate;
        int32_t milliseconds;
        int32_t expected;
    } cases[] = {
        { 10, 1000000, 4096 },    { -5, 1000, 4096 },         { 100, 1000, 1048576 }, { 11, 1, 4096 },
        { 11, 10, 14417 },        { 64, 100, 838860 },        { 2147483647, 2147483647, 1048576 },
        { 50, -1000, 4096 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTransferBlockSize(c.rate, c.milliseconds), c.expected) << c.rate << " " << c.milliseconds;
}

TEST(Internet, DialUpAndConnectedState)
{
    // GetRasEntryNames returns 1 and leaves the list as it was. An empty entry name never
    // connects, and connecting to a named entry reports the same as IsInternetConnected.
    std::list<std::u16string> names{ u"kept" };
    EXPECT_EQ(GetRasEntryNames(names), 1);
    EXPECT_EQ(names, std::list<std::u16string>{ u"kept" });
    EXPECT_FALSE(ConnectToInternet(u""));
    EXPECT_EQ(ConnectToInternet(u"Office"), IsInternetConnected() == 1);

    // Of these, only wlan0 counts as connected. Loopback is excluded even with every flag set, and
    // each other entry lacks one of the flags that wlan0 has.
    NetworkInterfaceState loopback{ "lo", true, true, true, true };
    NetworkInterfaceState down{ "eth0", false, false, false, true };
    NetworkInterfaceState noCarrier{ "eth1", true, false, false, true };
    NetworkInterfaceState noAddress{ "eth2", true, true, false, false };
    NetworkInterfaceState connected{ "wlan0", true, true, false, true };
    EXPECT_FALSE(AnyInterfaceConnected({}));
    EXPECT_FALSE(AnyInterfaceConnected({ loopback, down, noCarrier, noAddress }));
    EXPECT_TRUE(AnyInterfaceConnected({ loopback, connected }));
    bool sawLoopback = false;
    // Reads the machine's real interfaces; a loopback interface is expected to be among them.
    for (const NetworkInterfaceState& state : ReadNetworkInterfaces())
        sawLoopback = sawLoopback || state.loopback;
    EXPECT_TRUE(sawLoopback);
}
