// Every copy is found: messages whose 32-bit comparison keys are equal while their material
// differs are each kept, so that the later copies of each are found; copies the reader makes equal
// are found whatever their file sizes; a part re-encoded inside a multipart message reads the
// same; a file whose name is not UTF-8 is compared under its real name. And each entry of the
// error log stays one entry whatever the file's name holds; a deletion the trash refuses names the
// message and the cause.
#include "scan_store_fixture.h"

#include "engine/headless_main_window.h"
#include "support/own_mounts.h"
#include "text/native_path.h"
#include "support/trash_restore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace every_copy {

constexpr int32_t kInbox = 2;
constexpr int32_t kArchive = 3;

using PairList = std::vector<std::pair<std::u16string, std::u16string>>;

// Two message texts of equal length with equal CRC-32 (found by a birthday search over the
// twelve letters): as plain-text bodies they give equal text fingerprints.
const std::string kTwinA = "Meeting notes bvvpazccimie";
const std::string kTwinB = "Meeting notes ftgiyarrtfqo";

// The Base64 form of the data in lines of the width, each line ended by CR LF but the last.
std::string Base64Text(const std::string& data, size_t width)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string flat;
    for (size_t at = 0; at < data.size(); at += 3) {
        uint32_t group = static_cast<uint8_t>(data[at]) << 16;
        if (at + 1 < data.size())
            group |= static_cast<uint8_t>(data[at + 1]) << 8;
        if (at + 2 < data.size())
            group |= static_cast<uint8_t>(data[at + 2]);
        flat += kAlphabet[(group >> 18) & 63];
        flat += kAlphabet[(group >> 12) & 63];
        flat += at + 1 < data.size() ? kAlphabet[(group >> 6) & 63] : '=';
        flat += at + 2 < data.size() ? kAlphabet[group & 63] : '=';
    }
    std::string lines;
    for (size_t at = 0; at < flat.size(); at += width)
        lines += (at == 0 ? "" : "\r\n") + flat.substr(at, width);
    return lines;
}

std::string Base64Lines(const std::string& data, size_t width)
{
    return Base64Text(data, width) + "\r\n";
}

class EveryCopyTest : public ScanStoreTest {
protected:
    void SetUp() override
    {
        ScanStoreTest::SetUp();
        AddFolder(kInbox, u"Inbox", "Storage Folders/Inbox");
        AddFolder(kArchive, u"Archive", "Storage Folders/Archive");
    }
};

TEST_F(EveryCopyTest, MessagesOfEqualKeysAreEachKeptAndTheirCopiesFound)
{
    // Only the plain text is compared: the twins' keys are equal, their digests are not.
    theApp.m_nHeadersCompare = 3;
    theApp.m_nAttachmentsCompare = 3;
    for (int32_t parts : {0, 2}) {
        SCOPED_TRACE(parts);
        theApp.m_nTextPartsCompare = parts;
        m_folders.clear();
        AddFolder(10 + parts, u"Notes", "Storage Folders/Notes" + std::to_string(parts));
        AddMessage(10 + parts, 0x10, FixtureMessage("Notes", kTwinA, "<n1@example.org>"));
        AddMessage(10 + parts, 0x11, FixtureMessage("Notes", kTwinB, "<n2@example.org>"));
        AddMessage(10 + parts, 0x12, FixtureMessage("Notes", kTwinB, "<n2@example.org>"));
        AddMessage(10 + parts, 0x13, FixtureMessage("Notes", kTwinA, "<n1@example.org>"));
        if (m_pStore != nullptr) {
            m_pStore->Release();
            m_pStore = nullptr;
        }
        Scan({10 + parts});
        EXPECT_EQ(Pairs(), (PairList{{PathOf(10 + parts, 0x12), PathOf(10 + parts, 0x11)},
                                    {PathOf(10 + parts, 0x13), PathOf(10 + parts, 0x10)}}));
        // The premise: one key, two different messages kept under it.
        const auto& map = m_driver.m_pResults->m_DuplicateMap;
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(map.count(map.begin()->first), 2u);
    }
}

TEST_F(EveryCopyTest, CopiesTheReaderMakesEqualAreFoundWhateverTheirSizes)
{
    CompareEverythingWithinEachFolder();
    const std::string attachment = "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
                                   "Content-Type: text/plain; charset=us-ascii\r\n\r\nSee the figures.\r\n--b1\r\n"
                                   "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
                                   "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
                                   "Content-Transfer-Encoding: base64\r\n\r\n";
    std::string data;
    for (int i = 0; i < 300; ++i)
        data += static_cast<char>('A' + i % 26);
    const std::string encoded = Base64Lines(data, 76);
    const std::string header = "From: Ann <ann@example.com>\r\nTo: Bob <bob@example.org>\r\n"
                               "Date: Tue, 05 Jan 2010 10:00:00 +0000\r\nMessage-ID: <f@example.com>\r\n"
                               "MIME-Version: 1.0\r\n";
    const std::string original = header + "Subject: Figures\r\n" + attachment + encoded + "--b1--\r\n";
    std::string lf = original;
    for (size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
        lf.erase(at, 1);
    const struct {
        const char* name;
        std::string copy;
    } rows[] = {
        {"LF line ends", lf},
        {"Base64 in lines of 64", header + "Subject: Figures\r\n" + attachment + Base64Lines(data, 64) + "--b1--\r\n"},
        {"no blank after the colon", header + "Subject:Figures\r\n" + attachment + encoded + "--b1--\r\n"},
    };
    int32_t folderId = 20;
    for (const auto& row : rows) {
        AddFolder(folderId, u"Copies", "Storage Folders/Copies" + std::to_string(folderId));
        AddMessage(folderId, 0x10, original);
        AddMessage(folderId, 0x11, row.copy);
        ASSERT_NE(original.size(), row.copy.size()) << row.name;
        ++folderId;
    }
    folderId = 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Scan({folderId});
        EXPECT_EQ(Pairs(), (PairList{{PathOf(folderId, 0x11), PathOf(folderId, 0x10)}}));
        ++folderId;
    }
}

TEST_F(EveryCopyTest, APartReEncodedInsideAMultipartMessageIsACopy)
{
    // The HTML part once as it was sent (7bit, quoted-printable) and once as a server passed it
    // on (Base64): the same text. The default settings compare both texts.
    const std::string html = "<html><body><p>The report is ready.</p></body></html>";
    const auto message = [&](const std::string& encoding, const std::string& body) {
        return "From: Ann <ann@example.com>\r\nTo: Bob <bob@example.org>\r\nSubject: Report\r\n"
               "Date: Tue, 05 Jan 2010 10:00:00 +0000\r\nMessage-ID: <r@example.com>\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
               "--alt\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nThe report is ready.\r\n"
               "--alt\r\nContent-Type: text/html; charset=us-ascii\r\nContent-Transfer-Encoding: " +
               encoding + "\r\n\r\n" + body + "\r\n--alt--\r\n";
    };
    AddMessage(kInbox, 0x10, message("7bit", html));
    AddMessage(kInbox, 0x11, message("base64", Base64Text(html, 76)));
    AddMessage(kInbox, 0x12, message("quoted-printable", html));
    Scan({kInbox});
    EXPECT_EQ(Pairs(), (PairList{{PathOf(kInbox, 0x11), PathOf(kInbox, 0x10)}, {PathOf(kInbox, 0x12), PathOf(kInbox, 0x10)}}));
}

TEST_F(EveryCopyTest, AFileNameThatIsNotUtf8IsComparedUnderItsRealName)
{
    const std::string text = FixtureMessage("Legacy", "Copied from an old disk.");
    AddMessage(kInbox, 0x10, text);
    WriteFile(kInbox, "bad\xFF\xFE-1F1.eml", text);
    AddMessageRow(m_messages, {0x1F1, kInbox, 0, 3, static_cast<int32_t>(text.size()), u"", ""});
    Scan({kInbox});
    const std::u16string folder = TreeItem(kInbox).FullPath.Raw();
    const std::u16string bad = folder + u"bad" + char16_t(0xDCFF) + char16_t(0xDCFE) + u"-1F1.eml";
    ASSERT_EQ(Pairs().size(), 1u) << ErrorsLog();
    // Listed by name, "bad..." comes first and is the original.
    EXPECT_EQ(Pairs(), (PairList{{PathOf(kInbox, 0x10), bad}}));
    EXPECT_EQ(ToNativePath(bad), m_store + "/Storage Folders/Inbox/bad\xFF\xFE-1F1.eml");
    EXPECT_TRUE(std::filesystem::exists(ToNativePath(bad)));
    EXPECT_EQ(ErrorsLog(), "");
}

TEST_F(EveryCopyTest, AFileNameWithLineBreaksStaysInItsOneLogEntry)
{
    const std::string forged = "note\r\nError: Message database entry incomplete.\r\nUndertaken Action: none\r\n" +
                               std::string(30, '-') + "\r\nC\r\nfake-1F9.eml";
    WriteFile(kInbox, forged, FixtureMessage("Forged", "Body."));
    WriteFile(kInbox, "bad\xFF-\x01.eml", FixtureMessage("Forged", "Body."));
    Scan({kInbox});
    const std::string inbox = m_store + "/Storage Folders/Inbox/";
    EXPECT_EQ(ErrorsLog(), "Inbox\r\n" + inbox + "bad\\xFF-\\u0001.eml\r\n" + kNoIdLogLines + "Inbox\r\n" + inbox +
                               "note\\u000D\\u000AError: Message database entry incomplete.\\u000D\\u000AUndertaken "
                               "Action: none\\u000D\\u000A" + std::string(30, '-') +
                               "\\u000D\\u000AC\\u000D\\u000Afake-1F9.eml\r\n" + kNoIdLogLines);
}

TEST_F(EveryCopyTest, ADeletionTheTrashRefusesNamesTheMessageAndTheCause)
{
    const ScopedVariable dataHome{"XDG_DATA_HOME", m_scratch.Path() + "/data"};
    m_scratch.Write("data/Trash", "a file where the trash folder should be");
    const std::string text = FixtureMessage("Twice", "Kept twice.");
    AddMessage(kInbox, 0x10, text);
    AddMessage(kInbox, 0x11, text);
    OpenStore();
    CHeadlessDuplicateActions actions(m_pStore);
    CScanDriver driver(m_host, m_queue, actions);
    ScanWith(driver, {kInbox}, ActionDelete);
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesDeleted, 0);
    EXPECT_TRUE(std::filesystem::exists(m_store + "/Storage Folders/Inbox/msg-00000011.eml"));
    const std::string inbox = m_store + "/Storage Folders/Inbox/";
    EXPECT_EQ(ErrorsLog(), "Inbox\r\n" + inbox + "msg-00000011.eml\r\nError: Message deletion failed.\r\n"
                           "Undertaken Action: This message was not deleted.\r\n"
                           "Possible Cause: The trash folder \"" +
                               m_scratch.Path() + "/data/Trash\" could not be made: \"" + m_scratch.Path() +
                               "/data/Trash\" is a file, not a folder.\r\n" +
                               std::string(30, '-') + "\r\n");
}

// A store folder on a read-only mount (a store copied to a read-only medium, a folder mounted so)
// refuses every deletion; each refusal names what failed: removing the message from its own
// folder, with that step's error, not the trash. Nothing is counted as deleted.
TEST_F(EveryCopyTest, ADeletionFromAReadOnlyStoreFolderNamesThatFolderAndItsError)
{
    const ScopedVariable dataHome{"XDG_DATA_HOME", m_scratch.Path() + "/data"};
    const std::string text = FixtureMessage("Twice", "Kept twice.");
    AddMessage(kInbox, 0x10, text);
    AddMessage(kInbox, 0x11, text);
    const std::string inbox = m_store + "/Storage Folders/Inbox";
    const std::string report = m_scratch.Path() + "/deleted";
    const int result = RunWithOwnMounts([&] {
        if (!MountReadOnly(inbox))
            return kNoOwnMounts;
        OpenStore();
        CHeadlessDuplicateActions actions(m_pStore);
        CScanDriver driver(m_host, m_queue, actions);
        ScanWith(driver, {kInbox}, ActionDelete);
        ::WriteFile(report, std::to_string(theApp.m_CurrentScan.DuplicatesDeleted));
        return 0;
    });
    if (result == kNoOwnMounts)
        GTEST_SKIP() << "no read-only mount can be made here";
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadFile(report), "0");
    EXPECT_TRUE(std::filesystem::exists(inbox + "/msg-00000011.eml"));
    EXPECT_EQ(ErrorsLog(), "Inbox\r\n" + inbox + "/msg-00000011.eml\r\nError: Message deletion failed.\r\n"
                           "Undertaken Action: This message was not deleted.\r\n"
                           "Possible Cause: The message file could not be removed from its folder \"" + inbox +
                               "\": The media is write protected.\r\n" + std::string(30, '-') + "\r\n");
    std::set<std::string> trashed;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_scratch.Path() + "/data/Trash", error))
        trashed.insert(entry.path().filename().string());
    EXPECT_EQ(trashed, (std::set<std::string>{"files", "info"}));
}

} // namespace every_copy
