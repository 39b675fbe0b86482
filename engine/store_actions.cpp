#include "engine/store_actions.h"

#include "system/text_files.h"

namespace {

enum class StoreAction { Delete, Mark };

int RunStoreAction(StoreAction action, IStoreNamespace* store, uint32_t folderId, uint32_t messageId,
                   const std::u16string& errorsFile)
{
    if (store == nullptr)
        return 0;
    IStoreFolder* folder = nullptr;
    if (FAILED(store->OpenFolder(folderId, 0, &folder)) || folder == nullptr)
        return 0;
    MESSAGEID id = messageId;
    MESSAGEIDLIST list;
    list.cbSize = kMessageIdListSize;
    list.cMsgs = 1;
    list.prgdwMsgId = &id;
    HRESULT result = action == StoreAction::Delete ? folder->DeleteMessages(&list, 0, nullptr)
                                                   : folder->MarkMessagesAsRead(1, 0, &list);
    if (FAILED(result)) {
        const std::u16string text = action == StoreAction::Delete ? u"Error: Message deletion failed."
                                                                  : u"Error: Message marking failed.";
        AppendTextToFile(errorsFile, text + u"\r\n" + std::u16string(30, u'-'), u"\r\n", 65001);
        folder->Release();
        return 0;
    }
    folder->Release();
    return 1;
}

} // namespace

int OnDeleteMessage(IStoreNamespace* store, uint32_t folderId, uint32_t messageId, const std::u16string& errorsFile)
{
    return RunStoreAction(StoreAction::Delete, store, folderId, messageId, errorsFile);
}

int OnMarkMessage(IStoreNamespace* store, uint32_t folderId, uint32_t messageId, const std::u16string& errorsFile)
{
    return RunStoreAction(StoreAction::Mark, store, folderId, messageId, errorsFile);
}
