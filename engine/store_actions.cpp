#include "engine/store_actions.h"

#include "platform/native_path.h"
#include "system/text_files.h"
#include "text/codepage.h"

#include <filesystem>
#include <vector>

namespace {

enum class StoreAction { Delete, Mark };

const std::u16string kDashes(30, u'-');

// How a message's file compares with the one the scan keyed.
enum class FileCheck {
    Same,        // the store's id names the keyed file, unchanged
    NotFound,    // the store finds no single file for the id
    Changed,     // the keyed file is gone or was changed after it was keyed
    OtherFile,   // the id names another file
    Unknown,     // the keyed file was never examined, or the store cannot tell its file
};

bool SamePath(const std::string& left, const std::string& right)
{
    return std::filesystem::path(left).lexically_normal() == std::filesystem::path(right).lexically_normal();
}

// The file the store's id names now, against the one the scan keyed (its path and stamp).
FileCheck CheckMessageFile(IStoreFolder& folder, MESSAGEID messageId, const std::u16string& keyedPath,
                           const STR_FILE_STAMP& keyed)
{
    if (!keyed.Valid)
        return FileCheck::Unknown;
    IStoreMessageFile* files = nullptr;
    if (FAILED(folder.QueryInterface(IID_IStoreMessageFile, reinterpret_cast<void**>(&files))) || files == nullptr)
        return FileCheck::Unknown;
    std::vector<char> buffer(4096);
    const HRESULT found = files->GetMessageFilePath(messageId, buffer.data(), static_cast<uint32_t>(buffer.size()));
    files->Release();
    if (found == STG_E_FILENOTFOUND || found == STORE_E_AMBIGUOUSMESSAGE)
        return FileCheck::NotFound;
    if (FAILED(found))
        return FileCheck::Unknown;
    const std::string storePath(buffer.data());
    STR_FILE_STAMP now;
    if (!TakeFileStamp(NarrowToWide(storePath, 65001, 65001), now))
        return FileCheck::NotFound;
    if (!SamePath(storePath, ToNativePath(keyedPath)) || !now.SameFile(keyed))
        return FileCheck::OtherFile;
    return now == keyed ? FileCheck::Same : FileCheck::Changed;
}

// A duplicate's original as the store has it now: a duplicate is deleted or marked only while
// the file it was found equal to is still there, unchanged, so that no action takes the last
// copy of a message. An original's own row names itself: only its own file is checked.
FileCheck CheckOriginalFile(IStoreNamespace& store, const STR_FILE_ITEM& item)
{
    if (item.IsDuplicate == 0)
        return FileCheck::Same;
    IStoreFolder* folder = nullptr;
    if (FAILED(store.OpenFolder(static_cast<STOREFOLDERID>(item.OriginalFolderId), 0, &folder)) || folder == nullptr)
        return FileCheck::NotFound;
    const FileCheck check =
        CheckMessageFile(*folder, item.OriginalMessageId, item.OriginalFilePath, item.OriginalFileStamp);
    folder->Release();
    return check;
}

std::u16string MessageFileError(FileCheck check)
{
    switch (check) {
    case FileCheck::Changed:
        return u"Error: Message file has changed since it was compared.";
    case FileCheck::OtherFile:
        return u"Error: Message file in the store is not the one that was compared.";
    default:
        return u"Error: Message file cannot be checked against the one that was compared.";
    }
}

std::u16string OriginalFileError(FileCheck check)
{
    switch (check) {
    case FileCheck::NotFound:
        return u"Error: The original of this message is no longer in the store.";
    case FileCheck::Changed:
        return u"Error: The original of this message has changed since it was compared.";
    case FileCheck::OtherFile:
        return u"Error: The original of this message in the store is not the one that was compared.";
    default:
        return u"Error: The original of this message cannot be checked against the one that was compared.";
    }
}

const std::u16string kOriginalCause =
    u"Possible Cause: The original was deleted or changed after the scan compared it, by another program or "
    u"another scan of the same store.";

// The entry of an action refused before the store was asked: the folder, the file, the error,
// what was not done, why it may have come to this.
void LogRefusedAction(StoreAction action, const std::u16string& error, const std::u16string& cause,
                      const STR_FILE_ITEM& item, const std::u16string& errorsFile)
{
    const std::u16string undertaken = action == StoreAction::Delete ? u"Undertaken Action: This message was not deleted."
                                                                    : u"Undertaken Action: This message was not marked as read.";
    AppendTextToFile(errorsFile,
                     item.FolderName + u"\r\n" + item.FilePath + u"\r\n" + error + u"\r\n" + undertaken + u"\r\n" +
                         (cause.empty() ? std::u16string() : cause + u"\r\n") + kDashes,
                     u"\r\n", 65001);
}

// The store's lock across processes, held from the checks of the files to the end of the
// action when the store has one: two programs acting on one store at once (two scans whose
// originals are chosen differently) then never each delete the other's original.
class CStoreActionLock
{
  public:
    explicit CStoreActionLock(IStoreNamespace& store)
    {
        if (FAILED(store.QueryInterface(IID_IStoreLock, reinterpret_cast<void**>(&m_lock))) || m_lock == nullptr) {
            m_lock = nullptr;
            m_held = true; // a store that has no other users to keep out
            return;
        }
        m_held = SUCCEEDED(m_lock->LockStore());
    }
    ~CStoreActionLock()
    {
        if (m_lock == nullptr)
            return;
        if (m_held)
            m_lock->UnlockStore();
        m_lock->Release();
    }
    CStoreActionLock(const CStoreActionLock&) = delete;
    CStoreActionLock& operator=(const CStoreActionLock&) = delete;

    bool Held() const { return m_held; }

  private:
    IStoreLock* m_lock = nullptr;
    bool m_held = false;
};

int RunStoreAction(StoreAction action, IStoreNamespace* store, const STR_FILE_ITEM& item, const std::u16string& errorsFile)
{
    if (store == nullptr)
        return 0;
    IStoreFolder* folder = nullptr;
    if (FAILED(store->OpenFolder(static_cast<STOREFOLDERID>(item.FolderId), 0, &folder)) || folder == nullptr)
        return 0;
    const CStoreActionLock lock(*store);
    if (!lock.Held()) {
        LogRefusedAction(action, u"Error: The message store cannot be locked against other programs acting on it.",
                         std::u16string(), item, errorsFile);
        folder->Release();
        return 0;
    }
    // A file the store no longer finds is left to the store, whose refusal is logged below.
    const FileCheck check = CheckMessageFile(*folder, item.MessageId, item.FilePath, item.FileStamp);
    if (check != FileCheck::Same && check != FileCheck::NotFound) {
        LogRefusedAction(action, MessageFileError(check), std::u16string(), item, errorsFile);
        folder->Release();
        return 0;
    }
    const FileCheck original = CheckOriginalFile(*store, item);
    if (original != FileCheck::Same) {
        LogRefusedAction(action, OriginalFileError(original), kOriginalCause, item, errorsFile);
        folder->Release();
        return 0;
    }
    MESSAGEID id = item.MessageId;
    MESSAGEIDLIST list;
    list.cbSize = kMessageIdListSize;
    list.cMsgs = 1;
    list.prgdwMsgId = &id;
    HRESULT result = action == StoreAction::Delete ? folder->DeleteMessages(&list, 0, nullptr)
                                                   : folder->MarkMessagesAsRead(1, 0, &list);
    if (FAILED(result)) {
        const std::u16string text = action == StoreAction::Delete ? u"Error: Message deletion failed."
                                                                  : u"Error: Message marking failed.";
        AppendTextToFile(errorsFile, text + u"\r\n" + kDashes, u"\r\n", 65001);
        folder->Release();
        return 0;
    }
    folder->Release();
    return 1;
}


} // namespace

int OnDeleteMessage(IStoreNamespace* store, const STR_FILE_ITEM& item, const std::u16string& errorsFile)
{
    return RunStoreAction(StoreAction::Delete, store, item, errorsFile);
}

int OnMarkMessage(IStoreNamespace* store, const STR_FILE_ITEM& item, const std::u16string& errorsFile)
{
    return RunStoreAction(StoreAction::Mark, store, item, errorsFile);
}

int CommitStoreChanges(IStoreNamespace* store, const std::u16string& errorsFile)
{
    if (store == nullptr)
        return 0;
    IStoreCommit* commit = nullptr;
    if (FAILED(store->QueryInterface(IID_IStoreCommit, reinterpret_cast<void**>(&commit))) || commit == nullptr)
        return 1; // a store that writes every change at once
    const HRESULT result = commit->CommitChanges();
    commit->Release();
    if (SUCCEEDED(result))
        return 1;
    AppendTextToFile(errorsFile,
                     u"Error: Message states could not be saved.\r\n"
                     u"Undertaken Action: Read marks and deletion records of the last actions are kept in memory "
                     u"and saved with the next action or at the end of the session.\r\n" +
                         kDashes,
                     u"\r\n", 65001);
    return 0;
}
