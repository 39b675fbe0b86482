// Deleting and marking one message through the store interface: results, the error log's
// two-line entries, releases of the folder, and requests after the store was released.
#include "engine/store_actions.h"
#include "support/file_text.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// A store that records the calls and answers as told.
class CFakeFolder final : public IStoreFolder
{
  public:
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }
    HRESULT GetFolderProps(uint32_t, FOLDERPROPS*) override { return E_NOTIMPL; }
    HRESULT GetMessageProps(MESSAGEID, uint32_t, MESSAGEPROPS*) override { return E_NOTIMPL; }
    HRESULT FreeMessageProps(MESSAGEPROPS*) override { return E_NOTIMPL; }
    HRESULT DeleteMessages(MESSAGEIDLIST* ids, uint32_t reserved, IProgressNotify* progress) override
    {
        Record(ids, reserved);
        deleteHadProgress = progress != nullptr;
        return answer;
    }
    HRESULT SetLanguage(uint32_t, uint32_t, MESSAGEIDLIST*) override { return E_NOTIMPL; }
    HRESULT MarkMessagesAsRead(int32_t read, uint32_t reserved, MESSAGEIDLIST* ids) override
    {
        Record(ids, reserved);
        markedRead = read;
        return answer;
    }

    void Record(MESSAGEIDLIST* ids, uint32_t reserved)
    {
        ++calls;
        listSize = ids->cbSize;
        listCount = ids->cMsgs;
        messageId = ids->prgdwMsgId[0];
        reservedValue = reserved;
    }

    HRESULT answer = S_OK;
    uint32_t references = 0;
    int calls = 0;
    uint32_t listSize = 0, listCount = 0, messageId = 0, reservedValue = 99;
    int32_t markedRead = 0;
    bool deleteHadProgress = true;
};

class CFakeStore final : public IStoreNamespace
{
  public:
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT Initialize(HWND, uint32_t) override { return S_OK; }
    HRESULT GetDirectory(char*, uint32_t) override { return E_NOTIMPL; }
    HRESULT OpenSpecialFolder(uint32_t, uint32_t, IStoreFolder**) override { return E_NOTIMPL; }
    HRESULT OpenFolder(STOREFOLDERID folderId, uint32_t reserved, IStoreFolder** result) override
    {
        openedId = folderId;
        openReserved = reserved;
        if (folderId != 7) {
            *result = nullptr;
            return E_INVALIDARG;
        }
        folder.references = 1;
        *result = &folder;
        return S_OK;
    }
    HRESULT CreateFolder(STOREFOLDERID, const char*, uint32_t, STOREFOLDERID*) override { return E_NOTIMPL; }
    HRESULT RenameFolder(STOREFOLDERID, uint32_t, const char*) override { return E_NOTIMPL; }
    HRESULT MoveFolder(STOREFOLDERID, STOREFOLDERID, uint32_t) override { return E_NOTIMPL; }
    HRESULT DeleteFolder(STOREFOLDERID, uint32_t) override { return E_NOTIMPL; }
    HRESULT GetFolderProps(STOREFOLDERID, uint32_t, FOLDERPROPS*) override { return E_NOTIMPL; }

    CFakeFolder folder;
    uint32_t openedId = 0;
    uint32_t openReserved = 99;
};

using Action = int (*)(IStoreNamespace*, uint32_t, uint32_t, const std::u16string&);

struct ActionCase
{
    const char* name;
    Action action;
    const char* failureLine;
};

const ActionCase kActions[] = {
    {"delete", OnDeleteMessage, "Error: Message deletion failed."},
    {"mark", OnMarkMessage, "Error: Message marking failed."},
};

TEST(StoreActionsTest, DoneActionsGiveOneAndReleaseTheFolder)
{
    for (const ActionCase& c : kActions) {
        ScratchFolder folder;
        const std::u16string log = NarrowToWide(folder.Path() + "/Errors.log", 65001, 65001);
        CFakeStore store;
        EXPECT_EQ(c.action(&store, 7, 0x1A2B, log), 1) << c.name;
        EXPECT_EQ(store.openReserved, 0u);
        EXPECT_EQ(store.folder.calls, 1);
        EXPECT_EQ(store.folder.listSize, 12u);
        EXPECT_EQ(store.folder.listCount, 1u);
        EXPECT_EQ(store.folder.messageId, 0x1A2Bu);
        EXPECT_EQ(store.folder.reservedValue, 0u);
        EXPECT_EQ(store.folder.references, 0u) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Errors.log"));
    }
    CFakeStore store;
    OnMarkMessage(&store, 7, 1, u"");
    EXPECT_EQ(store.folder.markedRead, 1);
    OnDeleteMessage(&store, 7, 1, u"");
    EXPECT_FALSE(store.folder.deleteHadProgress);
}

TEST(StoreActionsTest, RefusalsWriteTheTwoLineEntryAndGiveZero)
{
    for (const ActionCase& c : kActions) {
        ScratchFolder folder;
        const std::string logPath = folder.Path() + "/Errors.log";
        const std::u16string log = NarrowToWide(logPath, 65001, 65001);
        CFakeStore store;
        store.folder.answer = E_FAIL;
        EXPECT_EQ(c.action(&store, 7, 5, log), 0) << c.name;
        EXPECT_EQ(c.action(&store, 7, 5, log), 0) << c.name; // asked again, answered by the store again
        EXPECT_EQ(store.folder.calls, 2);
        EXPECT_EQ(store.folder.references, 0u);
        const std::string entry = std::string(c.failureLine) + "\r\n" + std::string(30, '-') + "\r\n";
        EXPECT_EQ(ReadFile(logPath), entry + entry) << c.name;

        // A warning is no failure.
        store.folder.answer = S_FALSE;
        EXPECT_EQ(c.action(&store, 7, 5, log), 1);
        // A log that cannot be written loses the entry, the result stays 0.
        store.folder.answer = E_FAIL;
        EXPECT_EQ(c.action(&store, 7, 5, u"/nonexistent/folder/Errors.log"), 0);
    }
}

TEST(StoreActionsTest, UnknownFoldersAndAReleasedStoreGiveZeroWithoutALogEntry)
{
    for (const ActionCase& c : kActions) {
        ScratchFolder folder;
        const std::u16string log = NarrowToWide(folder.Path() + "/Errors.log", 65001, 65001);
        CFakeStore store;
        EXPECT_EQ(c.action(&store, 8, 5, log), 0) << c.name;
        EXPECT_EQ(store.openedId, 8u);
        EXPECT_EQ(store.folder.calls, 0);
        EXPECT_EQ(c.action(nullptr, 7, 5, log), 0) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Errors.log"));
    }
}

} // namespace
