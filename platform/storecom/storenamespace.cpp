#include "platform/storecom/storecom.h"

#include "platform/registry.h"
#include "platform/storecom/storemessagefile.h"
#include "platform/storecom/storestate.h"
#include "platform/storecom/storetables.h"
#include "platform/trash.h"
#include "text/codepage.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

const GUID CLSID_StoreNamespace = {0x8F7013B0, 0xCBF6, 0x4809, {0x8A, 0x9C, 0x7A, 0x40, 0x61, 0xBC, 0x09, 0xCB}};
const GUID IID_IStoreNamespace = {0x024577C6, 0x1377, 0x4325, {0x96, 0x06, 0xE5, 0xB4, 0xC1, 0xA1, 0x49, 0x26}};
const GUID IID_IStoreFolder = {0xE70C92AC, 0x4BFD, 0x11D1, {0x8A, 0x95, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xF3}};
const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool operator==(const GUID& left, const GUID& right)
{
    return left.Data1 == right.Data1 && left.Data2 == right.Data2 && left.Data3 == right.Data3 &&
           std::memcmp(left.Data4, right.Data4, sizeof left.Data4) == 0;
}

namespace {

namespace fs = std::filesystem;

// What a namespace and the folders opened from it share.
struct CStoreData
{
    std::string root; // ends in "/"
    bool initialised = false;
    STR_STORECOM_TABLES tables;
    CStoreStateFile state;

    const STR_STORECOM_FOLDER* FindFolder(STOREFOLDERID folderId) const
    {
        for (const STR_STORECOM_FOLDER& folder : tables.folders)
            if (folder.folderId == folderId)
                return &folder;
        return nullptr;
    }
};

bool IsMessageFileName(const std::string& name)
{
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == ".eml" || extension == ".rss";
}

// The message files of a directory with their ids; files whose name carries no id get none.
std::vector<std::pair<std::optional<uint32_t>, std::string>> ListMessageFiles(const std::string& directory)
{
    std::vector<std::pair<std::optional<uint32_t>, std::string>> files;
    std::error_code error;
    fs::directory_iterator it(directory, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        std::string name = it->path().filename().string();
        if (!IsMessageFileName(name))
            continue;
        uint32_t id = 0;
        if (MessageIdFromFileName(name, id))
            files.emplace_back(id, it->path().string());
        else
            files.emplace_back(std::nullopt, it->path().string());
    }
    return files;
}

// The folder's message files by id, listed once and listed again when an answer may be stale,
// so that reading the properties of a whole folder lists its directory once.
class CMessageFileIndex
{
  public:
    explicit CMessageFileIndex(std::string directory) : m_directory(std::move(directory)) {}

    // The one file of the folder that carries the id: STG_E_FILENOTFOUND for none,
    // STORE_E_AMBIGUOUSMESSAGE for more than one. A unique entry is taken from the listing made
    // earlier unless relist is set (the caller needs the folder as it is now); anything else is
    // looked up in a new listing.
    HRESULT Find(MESSAGEID messageId, std::string& path, bool relist)
    {
        if (m_listed && !relist) {
            auto entry = m_files.find(messageId);
            if (entry != m_files.end() && entry->second.size() == 1) {
                const std::string& name = entry->second.front();
                path.reserve(m_directory.size() + 1 + name.size());
                path.assign(m_directory).append(1, '/').append(name);
                return S_OK;
            }
        }
        Relist();
        auto entry = m_files.find(messageId);
        if (entry == m_files.end())
            return STG_E_FILENOTFOUND;
        if (entry->second.size() > 1)
            return STORE_E_AMBIGUOUSMESSAGE;
        path = m_directory + "/" + entry->second.front();
        return S_OK;
    }

    void Forget() { m_listed = false; }

  private:
    void Relist()
    {
        m_files.clear();
        const auto files = ListMessageFiles(m_directory);
        m_files.reserve(files.size());
        for (auto& [id, file] : files)
            if (id)
                m_files[*id].push_back(fs::path(file).filename().string());
        m_listed = true;
    }

    std::string m_directory;
    bool m_listed = false;
    std::unordered_map<MESSAGEID, std::vector<std::string>> m_files; // file names by id
};

uint32_t MessageState(const CStoreData& data, STOREFOLDERID folderId, MESSAGEID messageId)
{
    uint32_t state = 0;
    if (data.state.FindState(folderId, messageId, state))
        return state;
    auto row = data.tables.messages.find({folderId, messageId});
    return row == data.tables.messages.end() ? 0 : row->second.flags;
}

char* CopyText(const std::string& text)
{
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

FILETIME ToFileTime(int64_t seconds)
{
    FILETIME time;
    if (seconds <= -kFileTimeEpochSeconds)
        return time;
    uint64_t ticks = static_cast<uint64_t>(seconds + kFileTimeEpochSeconds) * 10000000ull;
    time.dwLowDateTime = static_cast<uint32_t>(ticks);
    time.dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
    return time;
}

HRESULT FillFolderProps(const CStoreData& data, const STR_STORECOM_FOLDER& folder, FOLDERPROPS* props)
{
    if (props == nullptr)
        return E_POINTER;
    if (props->cbSize != kFolderPropsSize)
        return E_INVALIDARG;
    props->dwFolderId = folder.folderId;
    props->cSubFolders = 0;
    for (const STR_STORECOM_FOLDER& other : data.tables.folders)
        if (other.parentId == folder.folderId && other.folderId != folder.folderId)
            ++props->cSubFolders;
    props->sfType = FOLDER_NOTSPECIAL;
    props->cMessage = 0;
    props->cUnread = 0;
    for (const auto& [id, file] : ListMessageFiles(folder.directory)) {
        ++props->cMessage;
        if (id && (MessageState(data, folder.folderId, *id) & MSG_UNREAD))
            ++props->cUnread;
    }
    std::memset(props->szName, 0, sizeof props->szName);
    std::strncpy(props->szName, folder.name.c_str(), sizeof props->szName - 1);
    return S_OK;
}

bool IsValidList(const MESSAGEIDLIST* ids)
{
    return ids != nullptr && ids->cbSize == kMessageIdListSize && ids->cMsgs > 0 && ids->prgdwMsgId != nullptr;
}

// IUnknown of the stand-in's objects: one interface (and IUnknown), a reference count.
template <typename Interface, const GUID& kInterfaceId>
class CStoreObject : public Interface
{
  public:
    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (!(iid == kInterfaceId) && !(iid == IID_IUnknown))
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override
    {
        uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    virtual ~CStoreObject() = default;

  private:
    std::atomic<uint32_t> m_references {1};
};

class CStoreFolder final : public CStoreObject<IStoreFolder, IID_IStoreFolder>
{
  public:
    CStoreFolder(std::shared_ptr<CStoreData> data, STR_STORECOM_FOLDER folder)
        : m_data(std::move(data)), m_folder(std::move(folder)), m_files(m_folder.directory)
    {
    }

    HRESULT GetFolderProps(uint32_t, FOLDERPROPS* props) override { return FillFolderProps(*m_data, m_folder, props); }

    HRESULT GetMessageProps(MESSAGEID messageId, uint32_t, MESSAGEPROPS* props) override
    {
        if (props == nullptr)
            return E_POINTER;
        if (props->cbSize != kMessagePropsSize)
            return E_INVALIDARG;
        std::string path;
        HRESULT found = m_files.Find(messageId, path, false);
        if (FAILED(found))
            return found;
        STR_MESSAGE_FILE_PROPS file;
        if (!ReadMessageFileProps(path, file)) {
            // The listing may be older than the folder: look again before giving up.
            found = m_files.Find(messageId, path, true);
            if (FAILED(found))
                return found;
            if (!ReadMessageFileProps(path, file))
                return E_FAIL;
        }
        uint32_t priority = file.priority;
        auto row = m_data->tables.messages.find({m_folder.folderId, messageId});
        const bool hasRow = row != m_data->tables.messages.end();
        if (hasRow && (row->second.priority == 1 || row->second.priority == 3 || row->second.priority == 5))
            priority = row->second.priority;
        MESSAGEPROPS result;
        result.cbSize = kMessagePropsSize;
        result.dwMessageId = messageId;
        // As MessageState, with the row already found.
        uint32_t state = 0;
        if (!m_data->state.FindState(m_folder.folderId, messageId, state))
            state = hasRow ? row->second.flags : 0;
        result.dwState = state;
        result.cbMessage = file.size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(file.size);
        result.priority = static_cast<IMSGPRIORITY>(priority);
        result.ftSent = ToFileTime(file.sentTime);
        result.ftReceived = ToFileTime(file.receivedTime);
        result.pszSubject = CopyText(file.subject);
        result.pszDisplayTo = CopyText(file.displayTo);
        result.pszDisplayFrom = CopyText(file.displayFrom);
        result.pszNormalSubject = CopyText(file.normalSubject);
        if (!result.pszSubject || !result.pszDisplayTo || !result.pszDisplayFrom || !result.pszNormalSubject) {
            FreeMessageProps(&result);
            return E_OUTOFMEMORY;
        }
        *props = result;
        return S_OK;
    }

    HRESULT FreeMessageProps(MESSAGEPROPS* props) override
    {
        if (props == nullptr)
            return E_POINTER;
        for (char** text : {&props->pszSubject, &props->pszDisplayTo, &props->pszDisplayFrom, &props->pszNormalSubject}) {
            delete[] *text;
            *text = nullptr;
        }
        return S_OK;
    }

    HRESULT DeleteMessages(MESSAGEIDLIST* ids, uint32_t, IProgressNotify*) override
    {
        if (!IsValidList(ids))
            return E_INVALIDARG;
        m_data->state.Load();
        HRESULT result = S_OK;
        bool changed = false;
        for (uint32_t i = 0; i < ids->cMsgs; ++i) {
            std::string path;
            HRESULT found = m_files.Find(ids->prgdwMsgId[i], path, true);
            if (FAILED(found)) {
                result = found;
                continue;
            }
            if (!MoveToTrash(path)) {
                result = E_FAIL;
                continue;
            }
            m_data->state.RecordDeleted(m_folder.folderId, ids->prgdwMsgId[i], path);
            m_files.Forget();
            changed = true;
        }
        // The file is in the trash already; a state file that cannot be written loses only the record.
        if (changed)
            m_data->state.Save();
        return result;
    }

    HRESULT SetLanguage(uint32_t, uint32_t, MESSAGEIDLIST*) override { return E_NOTIMPL; }

    HRESULT MarkMessagesAsRead(int32_t read, uint32_t, MESSAGEIDLIST* ids) override
    {
        if (!IsValidList(ids))
            return E_INVALIDARG;
        m_data->state.Load();
        for (uint32_t i = 0; i < ids->cMsgs; ++i) {
            std::string path;
            HRESULT found = m_files.Find(ids->prgdwMsgId[i], path, true);
            if (FAILED(found)) {
                m_data->state.Load(); // forget the marks made so far
                return found;
            }
            uint32_t state = MessageState(*m_data, m_folder.folderId, ids->prgdwMsgId[i]);
            state = read ? (state & ~MSG_UNREAD) : (state | MSG_UNREAD);
            m_data->state.SetState(m_folder.folderId, ids->prgdwMsgId[i], state);
        }
        if (!m_data->state.Save()) {
            m_data->state.Load();
            return E_FAIL;
        }
        return S_OK;
    }

  private:
    std::shared_ptr<CStoreData> m_data;
    STR_STORECOM_FOLDER m_folder;
    CMessageFileIndex m_files;
};

class CStoreNamespace final : public CStoreObject<IStoreNamespace, IID_IStoreNamespace>
{
  public:
    explicit CStoreNamespace(std::shared_ptr<CStoreData> data) : m_data(std::move(data)) {}

    HRESULT Initialize(HWND, uint32_t) override
    {
        STR_STORECOM_TABLES tables;
        if (!ReadStoreTables(m_data->root, tables))
            return STG_E_FILENOTFOUND;
        m_data->tables = std::move(tables);
        m_data->state = CStoreStateFile(m_data->root + kStoreStateFileName);
        m_data->state.Load();
        m_data->initialised = true;
        return S_OK;
    }

    HRESULT GetDirectory(char* path, uint32_t capacity) override
    {
        if (!m_data->initialised)
            return STORE_E_NOTINITIALIZED;
        if (path == nullptr || capacity == 0)
            return E_INVALIDARG;
        std::string directory = m_data->root.substr(0, m_data->root.size() - 1);
        if (directory.size() + 1 > capacity)
            return E_INVALIDARG;
        std::memcpy(path, directory.c_str(), directory.size() + 1);
        return S_OK;
    }

    HRESULT OpenSpecialFolder(uint32_t, uint32_t, IStoreFolder**) override { return E_NOTIMPL; }

    HRESULT OpenFolder(STOREFOLDERID folderId, uint32_t, IStoreFolder** folder) override
    {
        if (folder == nullptr)
            return E_POINTER;
        *folder = nullptr;
        if (!m_data->initialised)
            return STORE_E_NOTINITIALIZED;
        const STR_STORECOM_FOLDER* found = m_data->FindFolder(folderId);
        if (found == nullptr)
            return E_INVALIDARG;
        *folder = new (std::nothrow) CStoreFolder(m_data, *found);
        return *folder != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT CreateFolder(STOREFOLDERID, const char*, uint32_t, STOREFOLDERID*) override { return E_NOTIMPL; }
    HRESULT RenameFolder(STOREFOLDERID, uint32_t, const char*) override { return E_NOTIMPL; }
    HRESULT MoveFolder(STOREFOLDERID, STOREFOLDERID, uint32_t) override { return E_NOTIMPL; }
    HRESULT DeleteFolder(STOREFOLDERID, uint32_t) override { return E_NOTIMPL; }

    HRESULT GetFolderProps(STOREFOLDERID folderId, uint32_t, FOLDERPROPS* props) override
    {
        if (!m_data->initialised)
            return STORE_E_NOTINITIALIZED;
        const STR_STORECOM_FOLDER* found = m_data->FindFolder(folderId);
        if (found == nullptr)
            return E_INVALIDARG;
        return FillFolderProps(*m_data, *found, props);
    }

  private:
    std::shared_ptr<CStoreData> m_data;
};

std::string ConfiguredStoreRoot()
{
    HKEY key {};
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows Live Mail", 0, KEY_QUERY_VALUE, &key) != 0)
        return std::string();
    char16_t buffer[512] = {};
    uint32_t size = sizeof buffer - sizeof(char16_t);
    uint32_t type = 0;
    long result = RegQueryValueExW(key, u"Store Root", &type, reinterpret_cast<uint8_t*>(buffer), &size);
    RegCloseKey(key);
    if (result != 0 || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    return WideToNarrow(std::u16string(buffer), 65001, 65001);
}

} // namespace

HRESULT CreateStoreNamespaceAt(const std::string& storeRoot, IStoreNamespace** store)
{
    if (store == nullptr)
        return E_POINTER;
    *store = nullptr;
    if (storeRoot.empty())
        return REGDB_E_CLASSNOTREG;
    try {
        auto data = std::make_shared<CStoreData>();
        data->root = storeRoot;
        while (data->root.size() > 1 && data->root.back() == '/')
            data->root.pop_back();
        data->root += '/';
        *store = new CStoreNamespace(std::move(data));
        return S_OK;
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CreateStoreNamespace(IStoreNamespace** store)
{
    return CreateStoreNamespaceAt(ConfiguredStoreRoot(), store);
}
