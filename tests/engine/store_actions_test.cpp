// Deleting and marking one message through the store interface: results, the error log's
// two-line entries, releases of the folder, requests after the store was released, and the
// check that the store's id still names the file that was compared.
#include "engine/store_actions.h"
#include "platform/taken_file.h"
#include "platform/utf8names.h"
#include "platform/trash.h"
#include "platform/win_error.h"
#include "platform/win_messages.h"
#include "support/file_text.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A store that records the calls and answers as told; its message ids all name one file.
class CFakeFolder final : public IStoreFolder, public IStoreMessageFile
{
  public:
    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        if (!(iid == IID_IStoreMessageFile) || !tellsFiles)
            return E_NOINTERFACE;
        ++references;
        *object = static_cast<IStoreMessageFile*>(this);
        return S_OK;
    }
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }
    HRESULT GetMessageFilePath(MESSAGEID, char* path, uint32_t capacity) override
    {
        if (FAILED(fileAnswer))
            return fileAnswer;
        if (filePath.size() + 1 > capacity)
            return E_INVALIDARG;
        std::memcpy(path, filePath.c_str(), filePath.size() + 1);
        return S_OK;
    }
    HRESULT GetDeletionFailureStep(MESSAGEID, TrashStep* step) override
    {
        *step = failureStep;
        return failureStep == TrashStep::None ? S_FALSE : S_OK;
    }
    HRESULT ExpectMessageFile(MESSAGEID, const STR_FILE_STAMP* stamp) override
    {
        expected = stamp != nullptr ? *stamp : STR_FILE_STAMP();
        return S_OK;
    }
    HRESULT GetDeletionKeptFile(MESSAGEID, char* path, uint32_t capacity) override
    {
        if (keptFile.size() + 1 > capacity)
            return E_INVALIDARG;
        std::memcpy(path, keptFile.c_str(), keptFile.size() + 1);
        return keptFile.empty() ? S_FALSE : S_OK;
    }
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
    bool tellsFiles = true;
    HRESULT fileAnswer = S_OK;
    TrashStep failureStep = TrashStep::None;
    STR_FILE_STAMP expected;
    std::string keptFile;
    std::string filePath;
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

using Action = int (*)(IStoreNamespace*, const STR_FILE_ITEM&, const std::u16string&, STR_STORE_LOCK_WAIT*);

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

// A message file in the scratch folder, the store's answer for every id, and the item of the
// message in folder 7 as the scan keyed it.
STR_FILE_ITEM KeyedMessage(ScratchFolder& scratch, CFakeStore& store, uint32_t messageId, const char* name = "msg-1.eml")
{
    scratch.Write(name, "Subject: Kept\r\n\r\nBody.\r\n");
    store.folder.filePath = scratch.Path() + "/" + name;
    STR_FILE_ITEM item;
    item.FolderId = 7;
    item.FolderName = u"Inbox";
    item.MessageId = messageId;
    item.FilePath = NarrowToWide(store.folder.filePath, 65001, 65001);
    EXPECT_TRUE(TakeFileStamp(item.FilePath.Raw(), item.FileStamp));
    return item;
}

TEST(StoreActionsTest, DoneActionsGiveOneAndReleaseTheFolder)
{
    for (const ActionCase& c : kActions) {
        ScratchFolder folder;
        const std::u16string log = NarrowToWide(folder.Path() + "/Errors.log", 65001, 65001);
        CFakeStore store;
        EXPECT_EQ(c.action(&store, KeyedMessage(folder, store, 0x1A2B), log, nullptr), 1) << c.name;
        EXPECT_EQ(store.openReserved, 0u);
        EXPECT_EQ(store.folder.calls, 1);
        EXPECT_EQ(store.folder.listSize, 12u);
        EXPECT_EQ(store.folder.listCount, 1u);
        EXPECT_EQ(store.folder.messageId, 0x1A2Bu);
        EXPECT_EQ(store.folder.reservedValue, 0u);
        EXPECT_EQ(store.folder.references, 0u) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Errors.log"));
    }
    ScratchFolder folder;
    CFakeStore store;
    const STR_FILE_ITEM item = KeyedMessage(folder, store, 1);
    OnMarkMessage(&store, item, u"");
    EXPECT_EQ(store.folder.markedRead, 1);
    OnDeleteMessage(&store, item, u"");
    EXPECT_FALSE(store.folder.deleteHadProgress);
}

TEST(StoreActionsTest, RefusalsNameTheMessageAndTheCauseAndGiveZero)
{
    for (const ActionCase& c : kActions) {
        ScratchFolder folder;
        const std::string logPath = folder.Path() + "/Errors.log";
        const std::u16string log = NarrowToWide(logPath, 65001, 65001);
        CFakeStore store;
        const STR_FILE_ITEM item = KeyedMessage(folder, store, 5);
        store.folder.answer = E_FAIL;
        EXPECT_EQ(c.action(&store, item, log, nullptr), 0) << c.name;
        EXPECT_EQ(c.action(&store, item, log, nullptr), 0) << c.name; // asked again, answered by the store again
        EXPECT_EQ(store.folder.calls, 2);
        EXPECT_EQ(store.folder.references, 0u);
        const std::string undertaken = c.action == OnDeleteMessage ? "This message was not deleted."
                                                                   : "This message was not marked as read.";
        const std::string entry = "Inbox\r\n" + folder.Path() + "/msg-1.eml\r\n" + c.failureLine +
                                  "\r\nUndertaken Action: " + undertaken +
                                  "\r\nPossible Cause: The store gave the result 0x80004005.\r\n" +
                                  std::string(30, '-') + "\r\n";
        EXPECT_EQ(ReadFile(logPath), entry + entry) << c.name;
        // A system error that comes with the refusal is told; a deletion names the trash.
        std::filesystem::remove(logPath);
        store.folder.answer = HRESULT_FROM_WIN32(ERROR_DIRECTORY);
        EXPECT_EQ(c.action(&store, item, log, nullptr), 0) << c.name;
        const std::string cause = c.action == OnDeleteMessage
                                      ? "Possible Cause: The message file could not be moved to the trash folder \"" +
                                            GetTrashFolder() + "\": The directory name is invalid.\r\n"
                                      : "Possible Cause: The store's record of read marks could not be written: "
                                        "The directory name is invalid.\r\n";
        EXPECT_NE(ReadFile(logPath).find("/msg-1.eml\r\n" + std::string(c.failureLine) + "\r\n"), std::string::npos);
        EXPECT_NE(ReadFile(logPath).find(cause), std::string::npos) << ReadFile(logPath);

        // A warning is no failure.
        store.folder.answer = S_FALSE;
        EXPECT_EQ(c.action(&store, item, log, nullptr), 1);
        // A log that cannot be written loses the entry, the result stays 0.
        store.folder.answer = E_FAIL;
        EXPECT_EQ(c.action(&store, item, u"/nonexistent/folder/Errors.log", nullptr), 0);
        // A file the store no longer finds is the store's to refuse.
        store.folder.fileAnswer = STG_E_FILENOTFOUND;
        EXPECT_EQ(c.action(&store, item, log, nullptr), 0);
        EXPECT_EQ(store.folder.calls, 6);
    }
}

// A refused deletion says where the message's file is: at its path, beside a new file that took
// the path meanwhile, or (its put-back refused too) under its hidden name in its folder, which the
// next opening of the store puts right; never "not deleted" alone while the file is not at its
// path.
TEST(StoreActionsTest, ARefusedDeletionSaysWhereTheMessageIs)
{
    ScratchFolder folder;
    const std::string logPath = folder.Path() + "/Errors.log";
    const std::u16string log = NarrowToWide(logPath, 65001, 65001);
    CFakeStore store;
    const STR_FILE_ITEM item = KeyedMessage(folder, store, 5);
    const std::string hidden = TakenNameBeside(store.folder.filePath, "trashing", "4242-77-abcdef");
    const struct {
        HRESULT answer;
        std::string keptFile;
        std::string undertaken;
    } rows[] = {
        {HRESULT_FROM_WIN32(ERROR_DIRECTORY), "", "Undertaken Action: This message was not deleted.\r\n"},
        {HRESULT_FROM_WIN32(ERROR_DIRECTORY), hidden,
         "Undertaken Action: This message was not deleted, and its file could not be put back at its path either: it "
         "lies in its folder under the hidden name \"" + hidden + "\", and goes back to its path the next time the store "
         "is opened"},
        {HRESULT_FROM_WIN32(ERROR_DIRECTORY), store.folder.filePath + ".kept",
         "Undertaken Action: This message was not deleted. Another program put a new file at its path meanwhile: both "
         "are kept, the new file at the path and the message file as \"" + store.folder.filePath + ".kept\"."},
        {STORE_E_MESSAGECHANGED, hidden,
         "Undertaken Action: This message was not deleted, and its file could not be put back at its path either"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keptFile);
        std::filesystem::remove(logPath);
        store.folder.answer = row.answer;
        store.folder.keptFile = row.keptFile;
        EXPECT_EQ(OnDeleteMessage(&store, item, log, nullptr), 0);
        EXPECT_NE(ReadFile(logPath).find(row.undertaken), std::string::npos) << ReadFile(logPath);
    }
}

// A file where the trash's folder should be (the trash itself, or its "files" or "info" folder, or
// a folder above it): the refused deletion names that file as a file, never a path not found. A
// trash that is a folder the move cannot make for another reason gets the system's error.
TEST(StoreActionsTest, AFileWhereTheTrashsFolderShouldBeIsNamed)
{
    ScratchFolder folder;
    const std::string data = folder.Path() + "/data";
    const ScopedVariable home{"XDG_DATA_HOME", data.c_str()};
    const std::string logPath = folder.Path() + "/Errors.log";
    const std::u16string log = NarrowToWide(logPath, 65001, 65001);
    const struct {
        const char* file; // made a regular file, below the data folder ("" for the data folder itself)
        const char* named;
    } rows[] = {
        {"Trash", "/Trash"}, {"Trash/files", "/Trash/files"}, {"Trash/info", "/Trash/info"}, {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        std::filesystem::remove_all(data);
        std::filesystem::remove(logPath);
        const std::string file = data + (*row.file != '\0' ? "/" + std::string(row.file) : std::string());
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        WriteFile(file, "not a folder");
        // What a move into that trash gives the store.
        CFakeStore store;
        const STR_FILE_ITEM item = KeyedMessage(folder, store, 5);
        STR_TRASH_FAILURE failure;
        ASSERT_FALSE(MoveToTrash(store.folder.filePath, &failure));
        ASSERT_EQ(failure.Step, TrashStep::Folder);
        store.folder.answer = HRESULT_FROM_WIN32(WinErrorFromErrno(failure.Error));
        store.folder.failureStep = failure.Step;
        EXPECT_EQ(OnDeleteMessage(&store, item, log, nullptr), 0);
        EXPECT_NE(ReadFile(logPath).find("Possible Cause: The trash folder \"" + GetTrashFolder() +
                                         "\" could not be made: \"" + data + row.named + "\" is a file, not a folder.\r\n"),
                  std::string::npos)
            << ReadFile(logPath);
        EXPECT_TRUE(std::filesystem::exists(store.folder.filePath));
    }
    // The converse: the trash's folders are there, the refusal is another: its own error.
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data + "/Trash/files");
    std::filesystem::remove(logPath);
    CFakeStore store;
    const STR_FILE_ITEM item = KeyedMessage(folder, store, 5);
    store.folder.answer = HRESULT_FROM_WIN32(WinErrorFromErrno(EROFS));
    store.folder.failureStep = TrashStep::Folder;
    EXPECT_EQ(OnDeleteMessage(&store, item, log, nullptr), 0);
    EXPECT_NE(ReadFile(logPath).find("could not be made: " + NameToUtf8(SystemErrorMessage(WinErrorFromErrno(EROFS))) +
                                     "\r\n"),
              std::string::npos)
        << ReadFile(logPath);
}

// Every error a file call can give, carried by a refusal of either action at any step of the
// move to the trash: the cause names it as the system names it (its Windows text where Windows
// has one of the same meaning, else the C library's own text), and no two errors read alike but
// the few that mean one thing.
TEST(StoreActionsTest, EveryErrnoOfAFileCallReadsAsItselfInTheRefusal)
{
    // What open, read, write, fsync, rename, link, unlink, mkdir, stat, flock, copy_file_range and
    // their kin give, on local, removable and network file systems and through FUSE.
    const int kErrnos[] = {EACCES, EPERM, ENOENT, ENOTDIR, EISDIR, ELOOP, ENAMETOOLONG, EROFS, ENOSPC, EDQUOT,
                           EFBIG, EIO, ESTALE, ETIMEDOUT, ENXIO, ENODEV, EMLINK, EOVERFLOW, EXDEV, EBUSY,
                           ETXTBSY, EAGAIN, EEXIST, ENOTEMPTY, EINVAL, EBADF, EMFILE, ENFILE, ENOMEM, EINTR,
                           ENOLCK, ENOSYS, ENOTSUP, EFAULT, EUCLEAN, EBADMSG, ENOMEDIUM, EMEDIUMTYPE, EREMOTEIO,
                           ENOTCONN, ECONNABORTED, EHOSTDOWN, ENOKEY, ENODATA, EPIPE, EDEADLK, ESPIPE, EILSEQ,
                           ECANCELED, ERANGE, E2BIG, ENOBUFS, ENOTTY};
    // Errors that mean one thing to the user, and read alike (a file call on a folder is refused
    // as Windows refuses it).
    const std::vector<std::vector<int>> kAlike = {{EACCES, EPERM, EISDIR}, {EAGAIN, ETXTBSY}};
    const auto alike = [&kAlike](int a, int b) {
        for (const std::vector<int>& group : kAlike)
            if (std::find(group.begin(), group.end(), a) != group.end() &&
                std::find(group.begin(), group.end(), b) != group.end())
                return true;
        return a == b;
    };
    const std::vector<TrashStep> steps = {TrashStep::None, TrashStep::Record, TrashStep::Copy, TrashStep::Move,
                                          TrashStep::Removal};
    for (const ActionCase& c : kActions) {
        for (const TrashStep step : steps) {
            if (c.action == OnMarkMessage && step != TrashStep::None)
                continue;
            std::vector<std::pair<std::string, int>> read;
            for (const int error : kErrnos) {
                SCOPED_TRACE(std::string(c.name) + ", errno " + std::to_string(error));
                ScratchFolder folder;
                const std::string logPath = folder.Path() + "/Errors.log";
                CFakeStore store;
                const STR_FILE_ITEM item = KeyedMessage(folder, store, 5);
                store.folder.answer = HRESULT_FROM_WIN32(WinErrorFromErrno(error));
                store.folder.failureStep = step;
                EXPECT_EQ(c.action(&store, item, NarrowToWide(logPath, 65001, 65001), nullptr), 0);
                const std::string log = ReadFile(logPath);
                const std::size_t cause = log.find("Possible Cause: ");
                ASSERT_NE(cause, std::string::npos) << log;
                const std::string line = log.substr(cause, log.find("\r\n", cause) - cause);
                // The error's text follows the step's, after the last ": ".
                const std::string text = line.substr(line.rfind(": ") + 2);
                EXPECT_NE(text, "Incorrect function.") << line;
                EXPECT_EQ(text.find("System error"), std::string::npos) << line;
                EXPECT_EQ(text.find("0x"), std::string::npos) << line;
                if (ErrnoOfWinError(WinErrorFromErrno(error)) != 0) {
                    EXPECT_EQ(text, std::string(::strerrordesc_np(error)) + ".") << line;
                }
                for (const auto& [other, otherError] : read)
                    EXPECT_TRUE(other != text || alike(error, otherError))
                        << "errno " << error << " reads as errno " << otherError << ": " << text;
                read.emplace_back(text, error);
            }
        }
    }
    // Disk errors by name.
    EXPECT_EQ(SystemErrorMessage(WinErrorFromErrno(EIO)),
              u"The request could not be performed because of an I/O device error.");
    EXPECT_EQ(SystemErrorMessage(WinErrorFromErrno(ESTALE)), u"Stale file handle.");
    EXPECT_EQ(SystemErrorMessage(WinErrorFromErrno(EOVERFLOW)), u"Value too large for defined data type.");
}

TEST(StoreActionsTest, UnknownFoldersAndAReleasedStoreGiveZeroWithoutALogEntry)
{
    for (const ActionCase& c : kActions) {
        ScratchFolder folder;
        const std::u16string log = NarrowToWide(folder.Path() + "/Errors.log", 65001, 65001);
        CFakeStore store;
        STR_FILE_ITEM item = KeyedMessage(folder, store, 5);
        item.FolderId = 8;
        EXPECT_EQ(c.action(&store, item, log, nullptr), 0) << c.name;
        EXPECT_EQ(store.openedId, 8u);
        EXPECT_EQ(store.folder.calls, 0);
        item.FolderId = 7;
        EXPECT_EQ(c.action(nullptr, item, log, nullptr), 0) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Errors.log"));
    }
}

TEST(StoreActionsTest, AFileThatIsNotTheComparedOneIsLeftAloneAndLogged)
{
    const struct {
        const char* name;
        const char* errorLine;
        void (*change)(ScratchFolder& scratch, CFakeStore& store, STR_FILE_ITEM& item);
    } cases[] = {
        {"changed after keying", "Error: Message file has changed since it was compared.",
         [](ScratchFolder& scratch, CFakeStore&, STR_FILE_ITEM&) {
             scratch.Write("msg-1.eml", "Subject: Edited since\r\n\r\nAnother body.\r\n");
         }},
        {"the id names another file", "Error: Message file in the store is not the one that was compared.",
         [](ScratchFolder& scratch, CFakeStore& store, STR_FILE_ITEM&) {
             scratch.Write("b-0.eml", "Subject: The only copy\r\n\r\nBody.\r\n");
             store.folder.filePath = scratch.Path() + "/b-0.eml";
         }},
        {"the same file reached by another path", "Error: Message file in the store is not the one that was compared.",
         [](ScratchFolder& scratch, CFakeStore& store, STR_FILE_ITEM&) {
             std::filesystem::create_symlink(scratch.Path() + "/msg-1.eml", scratch.Path() + "/link-1.eml");
             store.folder.filePath = scratch.Path() + "/link-1.eml";
         }},
        {"never examined", "Error: Message file cannot be checked against the one that was compared.",
         [](ScratchFolder&, CFakeStore&, STR_FILE_ITEM& item) { item.FileStamp = STR_FILE_STAMP(); }},
        {"a store that cannot tell its files", "Error: Message file cannot be checked against the one that was compared.",
         [](ScratchFolder&, CFakeStore& store, STR_FILE_ITEM&) { store.folder.tellsFiles = false; }},
    };
    for (const auto& test : cases) {
        for (const ActionCase& c : kActions) {
            SCOPED_TRACE(std::string(test.name) + ", " + c.name);
            ScratchFolder scratch;
            const std::string logPath = scratch.Path() + "/Errors.log";
            CFakeStore store;
            STR_FILE_ITEM item = KeyedMessage(scratch, store, 0);
            test.change(scratch, store, item);
            EXPECT_EQ(c.action(&store, item, NarrowToWide(logPath, 65001, 65001), nullptr), 0);
            EXPECT_EQ(store.folder.calls, 0);
            EXPECT_EQ(store.folder.references, 0u);
            const std::string undertaken = std::string(c.action == OnDeleteMessage ? "This message was not deleted."
                                                                                  : "This message was not marked as read.");
            EXPECT_EQ(ReadFile(logPath), "Inbox\r\n" + WideToNarrow(item.FilePath.Raw(), 65001, 65001) + "\r\n" + test.errorLine +
                                             "\r\nUndertaken Action: " + undertaken + "\r\n" + std::string(30, '-') + "\r\n");
        }
    }
}

} // namespace
