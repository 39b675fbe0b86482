#include "engine/store_actions.h"

#include "platform/native_path.h"
#include "system/text_files.h"
#include "text/codepage.h"

#include <filesystem>
#include <vector>

namespace {

enum class StoreAction { Delete, Mark };

const std::u16string kDashes(30, u'-');

// How the message's file compares with the one the scan keyed.
enum class FileCheck {
    Same,        // the store's id names the keyed file, unchanged
    NotFound,    // the store finds no single file for the id: its own action decides
    Changed,     // the keyed file is gone or was changed after it was keyed
    OtherFile,   // the id names another file
    Unknown,     // the keyed file was never examined, or the store cannot tell its file
};

bool SamePath(const std::string& left, const std::string& right)
{
    return std::filesystem::path(left).lexically_normal() == std::filesystem::path(right).lexically_normal();
}

FileCheck CheckMessageFile(IStoreFolder& folder, const STR_FILE_ITEM& item)
{
    if (!item.FileStamp.Valid)
        return FileCheck::Unknown;
    IStoreMessageFile* files = nullptr;
    if (FAILED(folder.QueryInterface(IID_IStoreMessageFile, reinterpret_cast<void**>(&files))) || files == nullptr)
        return FileCheck::Unknown;
    std::vector<char> buffer(4096);
    const HRESULT found = files->GetMessageFilePath(item.MessageId, buffer.data(), static_cast<uint32_t>(buffer.size()));
    files->Release();
    if (found == STG_E_FILENOTFOUND || found == STORE_E_AMBIGUOUSMESSAGE)
        return FileCheck::NotFound;
    if (FAILED(found))
        return FileCheck::Unknown;
    const std::string storePath(buffer.data());
    STR_FILE_STAMP now;
    if (!TakeFileStamp(NarrowToWide(storePath, 65001, 65001), now))
        return FileCheck::NotFound;
    if (!SamePath(storePath, ToNativePath(item.FilePath)) || !now.SameFile(item.FileStamp))
        return FileCheck::OtherFile;
    return now == item.FileStamp ? FileCheck::Same : FileCheck::Changed;
}

void LogRefusedAction(StoreAction action, FileCheck check, const STR_FILE_ITEM& item, const std::u16string& errorsFile)
{
    std::u16string error;
    switch (check) {
    case FileCheck::Changed:
        error = u"Error: Message file has changed since it was compared.";
        break;
    case FileCheck::OtherFile:
        error = u"Error: Message file in the store is not the one that was compared.";
        break;
    default:
        error = u"Error: Message file cannot be checked against the one that was compared.";
        break;
    }
    const std::u16string undertaken = action == StoreAction::Delete ? u"Undertaken Action: This message was not deleted."
                                                                    : u"Undertaken Action: This message was not marked as read.";
    AppendTextToFile(errorsFile,
                     item.FolderName + u"\r\n" + item.FilePath + u"\r\n" + error + u"\r\n" + undertaken + u"\r\n" + kDashes,
                     u"\r\n", 65001);
}

int RunStoreAction(StoreAction action, IStoreNamespace* store, const STR_FILE_ITEM& item, const std::u16string& errorsFile)
{
    if (store == nullptr)
        return 0;
    IStoreFolder* folder = nullptr;
    if (FAILED(store->OpenFolder(static_cast<STOREFOLDERID>(item.FolderId), 0, &folder)) || folder == nullptr)
        return 0;
    const FileCheck check = CheckMessageFile(*folder, item);
    if (check != FileCheck::Same && check != FileCheck::NotFound) {
        LogRefusedAction(action, check, item, errorsFile);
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
