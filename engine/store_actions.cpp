#include "engine/store_actions.h"

#include "engine/error_log.h"
#include "text/native_path.h"
#include "platform/taken_file.h"
#include "platform/trash.h"
#include "platform/win_messages.h"
#include "system/text_files.h"
#include "text/codepage.h"
#include "text/numbers.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

enum class StoreAction { Delete, Mark };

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
    if (!TakeFileStamp(FromNativePath(storePath), now))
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
        CheckMessageFile(*folder, item.OriginalMessageId, item.OriginalFilePath.Raw(), item.OriginalFileStamp);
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

std::atomic<void (*)()> g_checkedHook {nullptr};

const std::u16string kCannotLock = u"Error: The message store cannot be locked against other programs acting on it.";

// "1 second", "60 seconds": the time rounded up to whole seconds.
std::u16string Seconds(std::chrono::milliseconds time)
{
    const long seconds = static_cast<long>((time.count() + 999) / 1000);
    return LongToText(seconds) + (seconds == 1 ? u" second" : u" seconds");
}

std::u16string HeldLockCause(const STR_STORE_LOCK_WAIT& wait)
{
    return u"Possible Cause: Another program held the store's lock for " + Seconds(wait.Limit) +
           u" or more: another scan of the same store, running or suspended, or a program that stopped "
           u"answering.";
}

const std::u16string kOriginalCause =
    u"Possible Cause: The original was deleted or changed after the scan compared it, by another program or "
    u"another scan of the same store.";

// The entry of an action refused before the store was asked: the folder, the file, the error,
// what was not done, why it may have come to this.
void LogRefusedAction(StoreAction action, const std::u16string& error, const std::u16string& cause,
                      const STR_FILE_ITEM& item, const std::u16string& errorsFile,
                      const std::u16string& notDeleted = u"Undertaken Action: This message was not deleted.")
{
    const std::u16string undertaken =
        action == StoreAction::Delete ? notDeleted : u"Undertaken Action: This message was not marked as read.";
    std::vector<std::u16string> lines{item.FolderName.Raw(), item.FilePath.Raw(), error, undertaken};
    if (!cause.empty())
        lines.push_back(cause);
    AppendErrorLogEntry(errorsFile, lines);
}

// Has the store act on the message only while its file is the one the scan keyed: it checks
// again at the step that moves the file or writes the mark (the check above is a moment earlier,
// and another program may replace or change the file in between).
void ExpectKeyedFile(IStoreFolder& folder, MESSAGEID messageId, const STR_FILE_STAMP& keyed)
{
    IStoreMessageFile* files = nullptr;
    if (!keyed.Valid || FAILED(folder.QueryInterface(IID_IStoreMessageFile, reinterpret_cast<void**>(&files))) ||
        files == nullptr)
        return;
    files->ExpectMessageFile(messageId, &keyed);
    files->Release();
}

// Where the store put the file of a deletion it refused because the file changed, when it could
// not go back to its path (empty: it went back there).
std::u16string DeletionKeptFile(IStoreFolder& folder, MESSAGEID messageId)
{
    IStoreMessageFile* files = nullptr;
    if (FAILED(folder.QueryInterface(IID_IStoreMessageFile, reinterpret_cast<void**>(&files))) || files == nullptr)
        return {};
    std::vector<char> buffer(4096, '\0');
    const HRESULT found = files->GetDeletionKeptFile(messageId, buffer.data(), static_cast<uint32_t>(buffer.size()));
    files->Release();
    return found == S_OK ? FromNativePath(std::string(buffer.data())) : std::u16string();
}

// Whether the store's answer of where a refused deletion's file went names it under its private
// hidden name: its put-back was refused too.
bool IsHiddenName(const std::u16string& path)
{
    STR_TAKEN_NAME parsed;
    const std::string native = ToNativePath(path);
    return ParseTakenName(native.substr(native.rfind('/') + 1), parsed);
}

// What a refused deletion left undone, where the message's file is now: at its path (empty
// keptAs), beside a file that took its path meanwhile, or under its hidden name.
std::u16string NotDeletedText(const std::u16string& keptAs)
{
    if (keptAs.empty())
        return u"Undertaken Action: This message was not deleted.";
    if (IsHiddenName(keptAs))
        return u"Undertaken Action: This message was not deleted, and its file could not be put back at its path "
               u"either: it lies in its folder under the hidden name \"" +
               keptAs + u"\", and goes back to its path the next time the store is opened (the program's start, "
                        u"Refresh, a scan of the folder).";
    return u"Undertaken Action: This message was not deleted. Another program put a new file at its path "
           u"meanwhile: both are kept, the new file at the path and the message file as \"" +
           keptAs + u"\".";
}

// Why an action that the store refused because the message's file changed under it was not done.
std::u16string ChangedUnderTheActionCause(StoreAction action, const std::u16string& keptAs)
{
    if (action == StoreAction::Mark)
        return u"Possible Cause: Another program changed or replaced the message file while its read mark was being "
               u"written. The message was left as it was.";
    if (!keptAs.empty() && IsHiddenName(keptAs))
        return u"Possible Cause: Another program changed or replaced the message file while it was being moved to "
               u"the trash.";
    if (!keptAs.empty())
        return u"Possible Cause: Another program changed or replaced the message file while it was being moved to "
               u"the trash, and put a new file at its path. Both are kept: the new file at the path, and the one that "
               u"was being moved as \"" +
               keptAs + u"\".";
    return u"Possible Cause: Another program changed or replaced the message file while it was being moved to the "
           u"trash. The file was left in its folder.";
}

// The step of moving the message's file to the trash that refused its deletion, as the store
// tells it (TrashStep::None when it does not).
TrashStep DeletionFailureStep(IStoreFolder& folder, MESSAGEID messageId)
{
    IStoreMessageFile* files = nullptr;
    if (FAILED(folder.QueryInterface(IID_IStoreMessageFile, reinterpret_cast<void**>(&files))) || files == nullptr)
        return TrashStep::None;
    TrashStep step = TrashStep::None;
    if (files->GetDeletionFailureStep(messageId, &step) != S_OK)
        step = TrashStep::None;
    files->Release();
    return step;
}

// What stands where the trash's folders should be and is no folder (a file of that name, or one
// above it): the path of the deepest such thing; empty when there is none.
std::string NonFolderInTheTrashsWay(const std::string& trash)
{
    std::vector<std::string> way{trash + "/files", trash + "/info"};
    for (std::string folder = trash; !folder.empty() && folder != "/"; folder = folder.substr(0, folder.rfind('/')))
        way.push_back(folder);
    for (const std::string& path : way) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            continue; // missing, or something above it is no folder
        if (!S_ISDIR(status.st_mode))
            return path;
        if (path.size() > trash.size())
            continue; // a folder of the trash; the other may be a file still
        break;
    }
    return {};
}

// What a step of moving a message file to the trash did not do, for the cause of its refusal.
std::u16string TrashStepText(TrashStep step, const STR_FILE_ITEM& item)
{
    const std::u16string trash = FromNativePath(GetTrashFolder());
    switch (step) {
    case TrashStep::Find:
        return u"The message file could not be found";
    case TrashStep::Folder:
        return u"The trash folder \"" + trash + u"\" could not be made";
    case TrashStep::Record:
        return u"The trash record of the message file could not be written in \"" + trash + u"/info\"";
    case TrashStep::Copy:
        return u"The message file could not be copied to the trash folder \"" + trash + u"\" on another file system";
    case TrashStep::Removal: {
        const std::size_t slash = item.FilePath.Raw().rfind(u'/');
        const std::u16string folder = slash == std::u16string::npos ? std::u16string() : item.FilePath.Raw().substr(0, slash);
        return u"The message file could not be removed from its folder \"" + folder + u"\"";
    }
    default:
        return u"The message file could not be moved to the trash folder \"" + trash + u"\"";
    }
}

// Why the store refused an action, as far as its result tells: the system's error it carries,
// and for a deletion the step of the move to the trash that failed (the store names it; without
// it, the move into the trash folder).
std::u16string StoreRefusalCause(StoreAction action, HRESULT result, TrashStep step, const STR_FILE_ITEM& item)
{
    std::u16string error;
    const uint32_t code = static_cast<uint32_t>(result);
    if ((code & 0xFFFF0000u) == 0x80070000u) {
        error = SystemErrorMessage(code & 0xFFFFu);
        if (error.empty())
            error = u"System error " + LongToText(static_cast<long>(code & 0xFFFFu)) + u".";
    } else if (result == STG_E_ACCESSDENIED) {
        error = u"The store's state file cannot be read.";
    } else if (result == STG_E_FILENOTFOUND) {
        error = u"The store finds no message file for the message's id.";
    } else if (result == STORE_E_AMBIGUOUSMESSAGE) {
        error = u"More than one message file of the folder carries the message's id.";
    } else {
        std::u16string hex;
        for (int shift = 28; shift >= 0; shift -= 4)
            hex += u"0123456789ABCDEF"[(code >> shift) & 15];
        error = u"The store gave the result 0x" + hex + u".";
    }
    if (action == StoreAction::Mark && (code & 0xFFFF0000u) == 0x80070000u)
        return u"Possible Cause: The store's record of read marks could not be written: " + error;
    if (action != StoreAction::Delete || (code & 0xFFFF0000u) != 0x80070000u)
        return u"Possible Cause: " + error;
    // A file where the trash's folder should be is told as such: the system's error would say
    // that a path was not found.
    if (step == TrashStep::Folder)
        if (const std::string file = NonFolderInTheTrashsWay(GetTrashFolder()); !file.empty()) {
            struct stat status {};
            const bool regular = ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode);
            return u"Possible Cause: " + TrashStepText(step, item) + u": \"" + FromNativePath(file) +
                   (regular ? u"\" is a file, not a folder." : u"\" is not a folder.");
        }
    return u"Possible Cause: " + TrashStepText(step, item) + u": " + error;
}

// The store's lock across processes, held from the checks of the files to the end of the
// action when the store has one: two programs acting on one store at once (two scans whose
// originals are chosen differently) then never each delete the other's original. While another
// holds it, it is tried again until the wait's limit.
class CStoreActionLock
{
  public:
    CStoreActionLock(IStoreNamespace& store, STR_STORE_LOCK_WAIT& wait)
    {
        if (FAILED(store.QueryInterface(IID_IStoreLock, reinterpret_cast<void**>(&m_lock))) || m_lock == nullptr) {
            m_lock = nullptr;
            m_held = true; // a store that has no other users to keep out
            return;
        }
        m_held = Take(store, wait);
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
    // Not held because another held the lock until the wait's limit.
    bool TimedOut() const { return m_timedOut; }

  private:
    bool Take(IStoreNamespace& store, STR_STORE_LOCK_WAIT& wait)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point started = Clock::now();
        // A limit shorter than the notice's moment is told of half-way.
        const std::chrono::milliseconds notice = std::min(wait.NoticeAfter, wait.Limit / 2);
        bool told = false;
        const auto end = [&](bool held) {
            if (told && wait.Ended)
                wait.Ended();
            return held;
        };
        for (;;) {
            const HRESULT tried = m_lock->TryLockStore();
            if (tried == S_OK) {
                wait.GaveUp = false;
                return end(true);
            }
            if (tried != S_FALSE)
                return end(false);
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            if (wait.GaveUp || waited >= wait.Limit) {
                wait.GaveUp = true;
                m_timedOut = true;
                return end(false);
            }
            if (!told && waited >= notice && wait.Waiting) {
                told = true;
                wait.Waiting(StoreLockWaitText(StoreFolder(store), wait.Limit));
            }
            const std::chrono::milliseconds pause = std::min(wait.Retry, wait.Limit - waited);
            if (wait.Pause)
                wait.Pause(pause);
            else
                std::this_thread::sleep_for(pause);
        }
    }

    static std::u16string StoreFolder(IStoreNamespace& store)
    {
        std::vector<char> buffer(4096, '\0');
        if (FAILED(store.GetDirectory(buffer.data(), static_cast<uint32_t>(buffer.size()))))
            return std::u16string();
        buffer.back() = '\0';
        return FromNativePath(std::string(buffer.data()));
    }

    IStoreLock* m_lock = nullptr;
    bool m_held = false;
    bool m_timedOut = false;
};

int RunStoreAction(StoreAction action, IStoreNamespace* store, const STR_FILE_ITEM& item,
                   const std::u16string& errorsFile, STR_STORE_LOCK_WAIT* wait)
{
    if (store == nullptr)
        return 0;
    IStoreFolder* folder = nullptr;
    if (FAILED(store->OpenFolder(static_cast<STOREFOLDERID>(item.FolderId), 0, &folder)) || folder == nullptr)
        return 0;
    STR_STORE_LOCK_WAIT alone;
    const CStoreActionLock lock(*store, wait != nullptr ? *wait : alone);
    if (!lock.Held()) {
        LogRefusedAction(action, kCannotLock,
                         lock.TimedOut() ? HeldLockCause(wait != nullptr ? *wait : alone) : std::u16string(), item,
                         errorsFile);
        folder->Release();
        return 0;
    }
    // A file the store no longer finds is left to the store, whose refusal is logged below.
    const FileCheck check = CheckMessageFile(*folder, item.MessageId, item.FilePath.Raw(), item.FileStamp);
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
    ExpectKeyedFile(*folder, item.MessageId, item.FileStamp);
    if (void (*hook)() = g_checkedHook.load())
        hook();
    MESSAGEID id = item.MessageId;
    MESSAGEIDLIST list;
    list.cbSize = kMessageIdListSize;
    list.cMsgs = 1;
    list.prgdwMsgId = &id;
    HRESULT result = action == StoreAction::Delete ? folder->DeleteMessages(&list, 0, nullptr)
                                                   : folder->MarkMessagesAsRead(1, 0, &list);
    if (result == STORE_E_MESSAGECHANGED) {
        const std::u16string keptAs =
            action == StoreAction::Delete ? DeletionKeptFile(*folder, item.MessageId) : std::u16string();
        LogRefusedAction(action, MessageFileError(FileCheck::Changed), ChangedUnderTheActionCause(action, keptAs), item,
                         errorsFile, IsHiddenName(keptAs) ? NotDeletedText(keptAs) : NotDeletedText(u""));
        folder->Release();
        return 0;
    }
    if (FAILED(result)) {
        const std::u16string text = action == StoreAction::Delete ? u"Error: Message deletion failed."
                                                                  : u"Error: Message marking failed.";
        const TrashStep step =
            action == StoreAction::Delete ? DeletionFailureStep(*folder, item.MessageId) : TrashStep::None;
        const std::u16string keptAs =
            action == StoreAction::Delete ? DeletionKeptFile(*folder, item.MessageId) : std::u16string();
        LogRefusedAction(action, text, StoreRefusalCause(action, result, step, item), item, errorsFile,
                         NotDeletedText(keptAs));
        folder->Release();
        return 0;
    }
    folder->Release();
    return 1;
}


} // namespace

void SetStoreActionCheckedHook(void (*hook)())
{
    g_checkedHook.store(hook);
}

std::u16string StoreLockWaitText(const std::u16string& storeFolder, std::chrono::milliseconds limit)
{
    return u"Waiting for another program to let go of the message store (at most " + Seconds(limit) + u")" +
           (storeFolder.empty() ? std::u16string(u".") : u": " + storeFolder);
}

int OnDeleteMessage(IStoreNamespace* store, const STR_FILE_ITEM& item, const std::u16string& errorsFile,
                    STR_STORE_LOCK_WAIT* wait)
{
    return RunStoreAction(StoreAction::Delete, store, item, errorsFile, wait);
}

int OnMarkMessage(IStoreNamespace* store, const STR_FILE_ITEM& item, const std::u16string& errorsFile,
                  STR_STORE_LOCK_WAIT* wait)
{
    return RunStoreAction(StoreAction::Mark, store, item, errorsFile, wait);
}

int CommitStoreChanges(IStoreNamespace* store, const std::u16string& errorsFile, STR_STORE_LOCK_WAIT* wait)
{
    if (store == nullptr)
        return 0;
    IStoreCommit* commit = nullptr;
    if (FAILED(store->QueryInterface(IID_IStoreCommit, reinterpret_cast<void**>(&commit))) || commit == nullptr)
        return 1; // a store that writes every change at once
    STR_STORE_LOCK_WAIT alone;
    STR_STORE_LOCK_WAIT& waiting = wait != nullptr ? *wait : alone;
    HRESULT result = E_FAIL;
    {
        // Written under the lock taken as for an action: the store's own writing then never
        // waits for it without a limit.
        const CStoreActionLock lock(*store, waiting);
        if (lock.Held())
            result = commit->CommitChanges();
    }
    // What stays unwritten is written by the store later (at the latest when it is released):
    // after a run that gave up on the lock that write tries once, else it waits as a run does,
    // so that the end of a run never waits for another program longer than its limit.
    const auto limit = std::clamp<std::chrono::milliseconds::rep>(waiting.Limit.count(), 0, kStoreLockNoLimit - 1);
    commit->SetLockLimit(waiting.GaveUp ? 0u : static_cast<uint32_t>(limit));
    commit->Release();
    waiting.GaveUp = false; // the run is over: the next one waits again
    if (SUCCEEDED(result))
        return 1;
    AppendErrorLogEntry(errorsFile,
                        {u"Error: Message states could not be saved.",
                         u"Undertaken Action: None. The read marks and deletion records of the last actions may be "
                         u"lost."});
    return 0;
}
