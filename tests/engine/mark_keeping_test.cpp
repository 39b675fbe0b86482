// A Mark scan over a store whose state file runs out of room (a full disk): a mark counts only
// once the store has it in its state file. The scan's count of marked duplicates is what a fresh
// look at the store finds marked, and each mark that could not be kept is refused and logged with
// its message, as a refused delete is, naming the step that failed and the system's error.
#include "scan_store_fixture.h"

#include "engine/headless_main_window.h"
#include "platform/storecom/storecom.h"
#include "support/file_steps_cut.h"
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr int32_t kMarkInbox = 2;
constexpr uint32_t kPairs = 4;

class MarkKeepingTest : public ScanStoreTest {
protected:
    void SetUp() override
    {
        ScanStoreTest::SetUp();
        AddFolder(kMarkInbox, u"Inbox", "Storage Folders/Inbox");
    }

    // How many of the messages a store opened afresh finds read.
    int ReadMessages(const std::vector<uint32_t>& ids) const
    {
        IStoreNamespace* store = nullptr;
        if (CreateStoreNamespaceAt(m_store, &store) != S_OK || store->Initialize(nullptr, 0) != S_OK)
            return -1;
        IStoreFolder* folder = nullptr;
        int read = 0;
        if (store->OpenFolder(kMarkInbox, 0, &folder) == S_OK) {
            for (const uint32_t id : ids) {
                MESSAGEPROPS props;
                props.cbSize = kMessagePropsSize;
                if (folder->GetMessageProps(id, 0, &props) != S_OK)
                    continue;
                if ((props.dwState & MSG_UNREAD) == 0)
                    ++read;
                folder->FreeMessageProps(&props);
            }
            folder->Release();
        }
        store->Release();
        return read;
    }
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST_F(MarkKeepingTest, AMarkCountsOnlyOnceItIsKeptAndEachOneNotKeptIsLogged)
{
    std::vector<uint32_t> duplicates;
    for (uint32_t pair = 0; pair < kPairs; ++pair) {
        const std::string text = FixtureMessage("Pair " + std::to_string(pair), "Body " + std::to_string(pair) + ".");
        AddMessage(kMarkInbox, 0x100 + 2 * pair, text, 0x2);
        AddMessage(kMarkInbox, 0x101 + 2 * pair, text, 0x2);
        duplicates.push_back(0x101 + 2 * pair);
    }
    // The store's state file, with room left on the disk for no mark, or for two of them ("S 2
    // 257 0" and its line end: ten bytes each).
    const std::string stateFile = m_store + "/" + kStoreStateFileName;
    const std::string padding = "# " + std::string(8000, '.') + "\n";
    const struct {
        const char* name;
        uint64_t room;
        int kept;
    } rows[] = {
        {"no room for a mark", 0, 0},
        {"room for two marks", 25, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ::WriteFile(stateFile, padding);
        std::filesystem::remove(m_scratch.Native("Errors.log"));
        if (m_pStore != nullptr) {
            m_pStore->Release();
            m_pStore = nullptr;
        }
        OpenStore();
        CHeadlessDuplicateActions actions(m_pStore);
        CScanDriver driver(m_host, m_queue, actions);
        {
            ScopedFileSizeLimit full(padding.size() + row.room);
            ASSERT_TRUE(full.Set());
            ScanWith(driver, {kMarkInbox}, ActionMark);
        }
        ASSERT_EQ(driver.m_pResults->m_Duplicates.size(), kPairs);
        EXPECT_EQ(theApp.m_CurrentScan.DuplicatesMarked, row.kept);
        EXPECT_EQ(ReadMessages(duplicates), row.kept);
        const std::string log = ErrorsLog();
        EXPECT_EQ(Count(log, "Error: Message marking failed.\r\nUndertaken Action: This message was not marked as "
                             "read.\r\nPossible Cause: The store's record of read marks could not be written: The "
                             "file size exceeds the limit allowed and cannot be saved.\r\n"),
                  kPairs - static_cast<size_t>(row.kept))
            << log;
        // Nothing promises a later save; the status line says what was not done.
        EXPECT_EQ(log.find("saved with the next action"), std::string::npos) << log;
        EXPECT_EQ(ScanEndStatusText(theApp.m_CurrentScan, false),
                  u"Scan completed. 4 duplicates detected. Marked: " + IntToText(row.kept) +
                      u". Deleted: 0. Displayed: 0. Not done: " + IntToText(4 - row.kept) +
                      u" (see the error log).");
    }
}
