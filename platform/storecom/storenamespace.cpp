#include "platform/storecom/storecom.h"

#include "platform/file_stamp.h"
#include "platform/find_files.h"
#include "platform/function_ref.h"
#include "platform/registry.h"
#include "platform/root_paths.h"
#include "platform/storecom/storemessagefile.h"
#include "platform/storecom/storestate.h"
#include "platform/storecom/storetables.h"
#include "platform/taken_file.h"
#include "platform/trash.h"
#include "platform/win_error.h"
#include "text/nocase.h"
#include "text/native_path.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <cstring>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/stat.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

const GUID CLSID_StoreNamespace = {0x8F7013B0, 0xCBF6, 0x4809, {0x8A, 0x9C, 0x7A, 0x40, 0x61, 0xBC, 0x09, 0xCB}};
const GUID IID_IStoreNamespace = {0x024577C6, 0x1377, 0x4325, {0x96, 0x06, 0xE5, 0xB4, 0xC1, 0xA1, 0x49, 0x26}};
const GUID IID_IStoreFolder = {0xE70C92AC, 0x4BFD, 0x11D1, {0x8A, 0x95, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xF3}};
const GUID IID_IStoreMessageFile = {0x6D1C2F40, 0x5E0B, 0x4C1A, {0x9B, 0x3E, 0x27, 0x51, 0xA0, 0x8C, 0x44, 0x19}};
const GUID IID_IStoreCommit = {0x3B8E51D2, 0x7A4C, 0x4F06, {0x8D, 0x21, 0x5C, 0xE9, 0x0B, 0x73, 0xA6, 0x48}};
const GUID IID_IStoreLock = {0x9A4F0C3E, 0x2D71, 0x4B5A, {0xB8, 0x06, 0x3F, 0xC2, 0x91, 0x5E, 0x7D, 0x20}};
const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool operator==(const GUID& left, const GUID& right)
{
    return left.Data1 == right.Data1 && left.Data2 == right.Data2 && left.Data3 == right.Data3 &&
           std::memcmp(left.Data4, right.Data4, sizeof left.Data4) == 0;
}

namespace {

// Whether a file name ends in ".eml" or ".rss", in any case.
bool IsMessageFileName(const char* name, std::size_t length)
{
    if (length < 4 || name[length - 4] != '.')
        return false;
    char extension[3];
    for (int i = 0; i < 3; ++i)
        extension[i] = LowerAscii(name[length - 3 + i]);
    return std::memcmp(extension, "eml", 3) == 0 || std::memcmp(extension, "rss", 3) == 0;
}

// The message files of a directory: the names of those that carry an id, in one buffer and
// ordered by id, and the number of those that carry none.
struct CMessageFileListing
{
    struct Entry
    {
        MESSAGEID id;
        uint32_t length;
        std::size_t offset;
    };

    // The length of an entry whose file this store moved out of the folder since the listing was
    // made: such entries stay in place until half the entries are gone, so that a run of deletes
    // in a folder of 100,000 files does not move the entries after each one every time.
    static constexpr uint32_t kGone = UINT32_MAX;

    std::string names;
    std::vector<Entry> files;
    uint32_t withoutId = 0;
    uint32_t gone = 0;
    // The directory holds a hidden file under a private name of a step that takes a file away
    // from its path (a move into the trash), which may be one a step cut short left behind.
    bool holdsTakenFile = false;

    uint32_t Count() const { return static_cast<uint32_t>(files.size()) - gone + withoutId; }
    std::string_view Name(const Entry& entry) const { return {names.data() + entry.offset, entry.length}; }

    // The entries of one id, those gone included.
    std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator> Range(MESSAGEID id) const
    {
        return std::equal_range(files.begin(), files.end(), Entry {id, 0, 0},
                                [](const Entry& a, const Entry& b) { return a.id < b.id; });
    }

    // The one file that carries the id: S_OK with its entry, STG_E_FILENOTFOUND for none,
    // STORE_E_AMBIGUOUSMESSAGE for more than one.
    HRESULT Unique(MESSAGEID id, const Entry*& entry) const
    {
        const auto [first, last] = Range(id);
        int found = 0;
        for (auto it = first; it != last; ++it) {
            if (it->length == kGone)
                continue;
            entry = &*it;
            ++found;
        }
        return found == 0 ? STG_E_FILENOTFOUND : found > 1 ? STORE_E_AMBIGUOUSMESSAGE : S_OK;
    }

    // The named file of the id has left the folder.
    void Remove(MESSAGEID id, std::string_view name)
    {
        const auto [first, last] = Range(id);
        for (auto it = first; it != last; ++it) {
            if (it->length == kGone || Name(*it) != name)
                continue;
            files[static_cast<std::size_t>(it - files.begin())].length = kGone;
            ++gone;
            break;
        }
        if (gone > files.size() / 2) {
            std::erase_if(files, [](const Entry& entry) { return entry.length == kGone; });
            gone = 0;
        }
    }
};

// Lists the regular files (or links to them) named as messages, in one pass over the directory:
// the status of an entry is read only when the directory does not tell its type, or for a link.
// A directory that cannot be read has none.
CMessageFileListing ListMessageFiles(const std::string& directory)
{
    CMessageFileListing listing;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(directory.empty() ? nullptr : opendir(directory.c_str()), closedir);
    if (dir == nullptr)
        return listing;
    std::string name;
    STR_TAKEN_NAME taken;
    while (dirent* item = readdir(dir.get())) {
        // A file a step has taken away from its path lies under a private name meanwhile (no
        // message file's name).
        if (item->d_name[0] == '.' && ParseTakenName(item->d_name, taken)) {
            listing.holdsTakenFile = true;
            continue;
        }
        const std::size_t length = std::strlen(item->d_name);
        if (!IsMessageFileName(item->d_name, length))
            continue;
        if (!IsFileEntry(dirfd(dir.get()), *item))
            continue;
        name.assign(item->d_name, length);
        uint32_t id = 0;
        if (!MessageIdFromFileName(name, id)) {
            ++listing.withoutId;
            continue;
        }
        listing.files.push_back({id, static_cast<uint32_t>(length), listing.names.size()});
        listing.names += name;
    }
    std::sort(listing.files.begin(), listing.files.end(),
              [](const CMessageFileListing::Entry& a, const CMessageFileListing::Entry& b) { return a.id < b.id; });
    return listing;
}

// What tells whether a directory or a file changed: its identity, size and times of change.
struct STR_FILE_SIGNATURE
{
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    static STR_FILE_SIGNATURE Of(const std::string& path)
    {
        STR_FILE_SIGNATURE signature;
        struct stat info {};
        if (path.empty() || ::stat(path.c_str(), &info) != 0)
            return signature;
        signature.valid = true;
        signature.device = info.st_dev;
        signature.inode = info.st_ino;
        signature.size = info.st_size;
        signature.modified = info.st_mtim;
        signature.changed = info.st_ctim;
        return signature;
    }

    bool operator==(const STR_FILE_SIGNATURE& other) const
    {
        return valid == other.valid && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// The file system stamps a directory's change with a coarse clock: a change made within the same
// tick as the stamp read before a listing would leave the stamp as it was. A listing is trusted
// only when the directory's stamp was older than this when the listing was made; otherwise the
// folder is listed again at the next question.
constexpr int64_t kStampTickNs = 50'000'000;

int64_t Nanoseconds(const timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A folder's listing, kept between questions for as long as its directory is unchanged, so
// that a run of deletes and marks in one folder lists it once, not once per message.
struct STR_FOLDER_LISTING
{
    CMessageFileListing files;
    STR_FILE_SIGNATURE signature; // of the directory as listed, or after this store's own change
    bool trusted = false;         // whether an unchanged signature means unchanged files
};

// One change of the state file.
struct STR_STATE_CHANGE
{
    enum Kind { MarkRead, MarkUnread, Deleted };
    STR_STATE_CHANGE(Kind kind, uint32_t folderId, uint32_t messageId, std::string formerPath)
        : kind(kind), folderId(folderId), messageId(messageId), formerPath(std::move(formerPath))
    {
    }
    Kind kind = MarkRead;
    uint32_t folderId = 0;
    uint32_t messageId = 0;
    std::string formerPath;
    // A mark of a caller that named the message's file: made only while the file at filePath
    // still has this stamp when the mark is written.
    const STR_FILE_STAMP* expected = nullptr;
    std::string filePath;
    mutable bool notMeant = false; // set when the mark was refused for that
};

// What a namespace and the folders opened from it share.
struct CStoreData
{
    std::string root; // ends in "/"
    bool initialised = false;
    STR_STORECOM_TABLES tables;
    CStoreStateFile state;
    // The state file as last read or written here: while it is unchanged, the record in memory
    // is current and is not read again.
    STR_FILE_SIGNATURE stateSignature;
    bool stateCurrent = false;
    // Whether this namespace added lines to the state file since it last wrote it whole: only then
    // does it tidy the file (a namespace that changed nothing costs nothing when released).
    bool appended = false;
    // How long a write of the state file here waits for the lock across processes (no value:
    // without limit).
    std::optional<std::chrono::milliseconds> lockLimit {std::chrono::seconds(60)};
    std::map<STOREFOLDERID, STR_FOLDER_LISTING> listings;
    // The lock across processes for a caller (IStoreLock): the state file's folder, kept open
    // so that a hold costs a lock and an unlock of it, and the holds nested now.
    int callerLockFd = -1;
    int callerHolds = 0;
    // Held by every question that reads or changes what is shared here.
    std::mutex lock;

    CStoreData() = default;
    CStoreData(const CStoreData&) = delete;
    CStoreData& operator=(const CStoreData&) = delete;
    ~CStoreData()
    {
        static_cast<void>(CommitState()); // tidies only: every change is in the file already
        if (callerLockFd >= 0)
            ::close(callerLockFd); // releases a hold that was never ended
    }

    // Takes the lock across processes for a caller, waiting while another holds it or (wait
    // false) not: S_OK when taken, S_FALSE when another holds it, E_FAIL when the folder cannot be
    // locked.
    HRESULT HoldForCaller(bool wait)
    {
        if (callerLockFd < 0) {
            const std::string& path = state.Path();
            const std::size_t slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
            callerLockFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (callerLockFd < 0)
                return E_FAIL;
        }
        int result;
        do
            result = ::flock(callerLockFd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        if (result == 0)
            return S_OK;
        return errno == EWOULDBLOCK ? S_FALSE : E_FAIL;
    }

    const STR_STORECOM_FOLDER* FindFolder(STOREFOLDERID folderId) const
    {
        for (const STR_STORECOM_FOLDER& folder : tables.folders)
            if (folder.folderId == folderId)
                return &folder;
        return nullptr;
    }

    // The folder's listing as it is now: the one kept while the directory is unchanged since,
    // else a new one.
    const CMessageFileListing& Listing(const STR_STORECOM_FOLDER& folder)
    {
        auto found = listings.find(folder.folderId);
        if (found != listings.end() && found->second.trusted &&
            STR_FILE_SIGNATURE::Of(folder.directory) == found->second.signature)
            return found->second.files;
        return Relist(folder);
    }

    const CMessageFileListing& Relist(const STR_STORECOM_FOLDER& folder)
    {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        STR_FOLDER_LISTING& kept = listings[folder.folderId];
        kept.signature = STR_FILE_SIGNATURE::Of(folder.directory);
        kept.files = ListMessageFiles(folder.directory);
        // A file that a step cut short left under its private name is put right first, and the
        // folder is listed as it is then.
        if (kept.files.holdsTakenFile && !SettleTakenFiles(folder.directory).empty()) {
            kept.signature = STR_FILE_SIGNATURE::Of(folder.directory);
            kept.files = ListMessageFiles(folder.directory);
        }
        kept.trusted = kept.signature.valid && Nanoseconds(kept.signature.modified) + kStampTickNs < Nanoseconds(now);
        return kept.files;
    }

    // This store moved the named file of the id out of the folder: the listing follows without
    // listing again. (A change by another program within the same tick of the file system's
    // clock is not told apart from this one; the mail client is closed while this program
    // holds its store.)
    void Removed(const STR_STORECOM_FOLDER& folder, MESSAGEID messageId, const std::string& path)
    {
        auto found = listings.find(folder.folderId);
        if (found == listings.end())
            return;
        STR_FOLDER_LISTING& kept = found->second;
        kept.files.Remove(messageId, std::string_view(path).substr(path.rfind('/') + 1));
        kept.signature = STR_FILE_SIGNATURE::Of(folder.directory);
        kept.trusted = kept.trusted && kept.signature.valid;
    }

    // Makes the record in memory that of the file: the file is read again only when it changed
    // since it was last read or written here. False when it cannot be read.
    bool RefreshState()
    {
        const STR_FILE_SIGNATURE now = STR_FILE_SIGNATURE::Of(state.Path());
        if (stateCurrent && now == stateSignature)
            return true;
        stateCurrent = false;
        if (!state.Load())
            return false;
        stateSignature = now;
        stateCurrent = true;
        return true;
    }

    uint32_t MessageState(STOREFOLDERID folderId, MESSAGEID messageId) const
    {
        uint32_t value = 0;
        if (state.FindState(folderId, messageId, value))
            return value;
        auto row = tables.messages.find({folderId, messageId});
        return row == tables.messages.end() ? 0 : row->second.flags;
    }

    // Writes one change to the file, under the lock across processes (unless a caller holds it),
    // over the file as it is then, and makes it in the record. False (errno set; nothing changed)
    // when the lock stayed held by another until the limit, or the file cannot be read or written:
    // a change answered as made is in the file.
    bool Change(const STR_STATE_CHANGE& change)
    {
        std::optional<CStoreStateFile::CLock> held;
        if (callerHolds == 0) {
            held.emplace(state, lockLimit);
            if (held->TimedOut()) {
                errno = EWOULDBLOCK;
                return false;
            }
        }
        if (!RefreshState()) {
            errno = EACCES;
            return false;
        }
        bool written;
        if (change.kind == STR_STATE_CHANGE::Deleted) {
            written = state.AppendDeleted(change.folderId, change.messageId, change.formerPath);
        } else {
            uint32_t value = MessageState(change.folderId, change.messageId);
            value = change.kind == STR_STATE_CHANGE::MarkRead ? (value & ~MSG_UNREAD) : (value | MSG_UNREAD);
            // A message file that is a link is the file it leads to, as the store lists it.
            const auto isMeant = [&] {
                struct stat info {};
                STR_FILE_STAMP now;
                change.notMeant = ::stat(change.filePath.c_str(), &info) != 0 || !FileStampOf(info, now) ||
                                  !(now == *change.expected);
                return !change.notMeant;
            };
            const FunctionRef<bool()> stillMeant = isMeant;
            written = state.AppendState(change.folderId, change.messageId, value,
                                        change.expected != nullptr ? &stillMeant : nullptr);
        }
        const int error = errno;
        appended = appended || written;
        // Read again at the next question when it is unclear what the file holds now.
        stateSignature = STR_FILE_SIGNATURE::Of(state.Path());
        if (!written)
            stateCurrent = false;
        errno = error;
        return written;
    }

    // Writes the file again without the lines that later ones stand for (a file with lines that
    // cannot be read is kept under a number first), under the lock across processes from the
    // reading to the writing. Every change is in the file already: false only tells that the
    // file keeps its longer form (it cannot be written, or its lock or reading failed).
    bool CommitState()
    {
        if (!appended || (stateCurrent && !state.NeedsRewrite()))
            return true;
        std::optional<CStoreStateFile::CLock> held;
        if (callerHolds == 0) {
            held.emplace(state, lockLimit);
            if (held->TimedOut())
                return false;
        }
        if (!RefreshState())
            return false;
        if (state.NeedsRewrite() && !state.Save()) {
            stateCurrent = false;
            return false;
        }
        appended = false;
        stateSignature = STR_FILE_SIGNATURE::Of(state.Path());
        return true;
    }
};

char* CopyText(const std::string& text)
{
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// 0 is a date the message does not give (or one the store cannot tell): no time, all zeros.
FILETIME ToFileTime(int64_t seconds)
{
    FILETIME time;
    if (seconds == 0 || seconds <= -kFileTimeEpochSeconds)
        return time;
    uint64_t ticks = static_cast<uint64_t>(seconds + kFileTimeEpochSeconds) * 10000000ull;
    time.dwLowDateTime = static_cast<uint32_t>(ticks);
    time.dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
    return time;
}

// Fills the properties of a folder from a listing of its directory made now, which the store
// keeps for the folder's next questions.
HRESULT FillFolderProps(CStoreData& data, const STR_STORECOM_FOLDER& folder, FOLDERPROPS* props)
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
    const CMessageFileListing& listing = data.Relist(folder);
    props->cMessage = listing.Count();
    props->cUnread = 0;
    for (const CMessageFileListing::Entry& file : listing.files)
        if (file.length != CMessageFileListing::kGone && (data.MessageState(folder.folderId, file.id) & MSG_UNREAD))
            ++props->cUnread;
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

class CStoreFolder final : public CStoreObject<IStoreFolder, IID_IStoreFolder>, public IStoreMessageFile
{
  public:
    CStoreFolder(std::shared_ptr<CStoreData> data, STR_STORECOM_FOLDER folder, std::optional<CMessageFileListing> listing)
        : m_data(std::move(data)), m_folder(std::move(folder)), m_readFiles(std::move(listing))
    {
    }

    // The folder also answers for its message files.
    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        if (object != nullptr && iid == IID_IStoreMessageFile) {
            AddRef();
            *object = static_cast<IStoreMessageFile*>(this);
            return S_OK;
        }
        return CStoreObject::QueryInterface(iid, object);
    }
    uint32_t AddRef() override { return CStoreObject::AddRef(); }
    uint32_t Release() override { return CStoreObject::Release(); }

    HRESULT GetMessageFilePath(MESSAGEID messageId, char* path, uint32_t capacity) override
    {
        if (path == nullptr || capacity == 0)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_data->lock);
        std::string found;
        const HRESULT result = Find(messageId, found, true);
        if (FAILED(result))
            return result;
        if (found.size() + 1 > capacity)
            return E_INVALIDARG;
        std::memcpy(path, found.c_str(), found.size() + 1);
        return S_OK;
    }

    HRESULT ExpectMessageFile(MESSAGEID messageId, const STR_FILE_STAMP* stamp) override
    {
        std::lock_guard<std::mutex> lock(m_data->lock);
        if (stamp == nullptr)
            m_expected.erase(messageId);
        else
            m_expected[messageId] = *stamp;
        return S_OK;
    }

    HRESULT GetDeletionKeptFile(MESSAGEID messageId, char* path, uint32_t capacity) override
    {
        if (path == nullptr || capacity == 0)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_data->lock);
        const bool known = m_refusedStep != TrashStep::None && m_refusedId == messageId && !m_refusedKeptAs.empty();
        const std::string kept = known ? m_refusedKeptAs : std::string();
        if (kept.size() + 1 > capacity)
            return E_INVALIDARG;
        std::memcpy(path, kept.c_str(), kept.size() + 1);
        return known ? S_OK : S_FALSE;
    }

    HRESULT GetDeletionFailureStep(MESSAGEID messageId, TrashStep* step) override
    {
        if (step == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_data->lock);
        const bool known = m_refusedStep != TrashStep::None && m_refusedId == messageId;
        *step = known ? m_refusedStep : TrashStep::None;
        return known ? S_OK : S_FALSE;
    }

    HRESULT GetFolderProps(uint32_t, FOLDERPROPS* props) override
    {
        std::lock_guard<std::mutex> lock(m_data->lock);
        // Listed anew: the kept listing is the current one from now on.
        m_readFiles.reset();
        return FillFolderProps(*m_data, m_folder, props);
    }

    HRESULT GetMessageProps(MESSAGEID messageId, uint32_t, MESSAGEPROPS* props) override
    {
        if (props == nullptr)
            return E_POINTER;
        if (props->cbSize != kMessagePropsSize)
            return E_INVALIDARG;
        std::unique_lock<std::mutex> lock(m_data->lock);
        std::string path;
        HRESULT found = Find(messageId, path, false);
        if (FAILED(found))
            return found;
        lock.unlock();
        STR_MESSAGE_FILE_PROPS file;
        if (!ReadMessageFileProps(path, file)) {
            // The listing may be older than the folder: look again before giving up.
            lock.lock();
            found = Find(messageId, path, true);
            lock.unlock();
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
        lock.lock();
        if (!m_data->state.FindState(m_folder.folderId, messageId, state))
            state = hasRow ? row->second.flags : 0;
        lock.unlock();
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
        std::lock_guard<std::mutex> lock(m_data->lock);
        // The expectations hold for this call alone.
        const CExpectations expectations{m_expected};
        // A state file that exists but cannot be read is kept as it is: nothing is deleted, since
        // the deletion could not be recorded without losing every state the file holds.
        m_refusedStep = TrashStep::None;
        m_refusedKeptAs.clear();
        if (!m_data->RefreshState())
            return STG_E_ACCESSDENIED;
        HRESULT result = S_OK;
        for (uint32_t i = 0; i < ids->cMsgs; ++i) {
            std::string path;
            HRESULT found = Find(ids->prgdwMsgId[i], path, true);
            if (FAILED(found)) {
                result = found;
                continue;
            }
            STR_TRASH_FAILURE failure;
            if (!MoveToTrash(path, &failure, Expected(ids->prgdwMsgId[i]))) {
                // The system's error of the step that failed goes with the refusal, and the step
                // is kept, so that the caller can say why; a file that is not the one the caller
                // meant is refused as such.
                const uint32_t error = SetLastErrorFromErrno();
                result = failure.Step == TrashStep::Changed
                             ? STORE_E_MESSAGECHANGED
                             : HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_INVALID_FUNCTION);
                m_refusedId = ids->prgdwMsgId[i];
                m_refusedStep = failure.Step;
                m_refusedKeptAs = failure.KeptAs.empty() ? failure.LeftHidden : failure.KeptAs;
                continue;
            }
            m_data->Removed(m_folder, ids->prgdwMsgId[i], path);
            // The file is in the trash already, whose own record names its path: a state file that
            // cannot be written loses only this store's copy of that record.
            if (!m_data->Change({STR_STATE_CHANGE::Deleted, m_folder.folderId, ids->prgdwMsgId[i], path}))
                continue;
        }
        return result;
    }

    HRESULT SetLanguage(uint32_t, uint32_t, MESSAGEIDLIST*) override { return E_NOTIMPL; }

    HRESULT MarkMessagesAsRead(int32_t read, uint32_t, MESSAGEIDLIST* ids) override
    {
        if (!IsValidList(ids))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_data->lock);
        // The expectations hold for this call alone.
        const CExpectations expectations{m_expected};
        if (!m_data->RefreshState())
            return STG_E_ACCESSDENIED;
        // Every id must name a file before any is marked.
        std::vector<std::string> paths(ids->cMsgs);
        for (uint32_t i = 0; i < ids->cMsgs; ++i) {
            const HRESULT found = Find(ids->prgdwMsgId[i], paths[i], true);
            if (FAILED(found))
                return found;
        }
        // Each mark is answered as made only once it is in the state file; one that cannot be
        // written is refused with the system's error (the marks before it are kept), one whose
        // file is not the one the caller meant as such.
        for (uint32_t i = 0; i < ids->cMsgs; ++i) {
            STR_STATE_CHANGE change(read ? STR_STATE_CHANGE::MarkRead : STR_STATE_CHANGE::MarkUnread, m_folder.folderId,
                                    ids->prgdwMsgId[i], std::string());
            change.expected = Expected(ids->prgdwMsgId[i]);
            change.filePath = paths[i];
            if (!m_data->Change(change)) {
                if (change.notMeant)
                    return STORE_E_MESSAGECHANGED;
                const uint32_t error = SetLastErrorFromErrno();
                return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_INVALID_FUNCTION);
            }
        }
        return S_OK;
    }

  private:
    // The one file of the folder that carries the id: STG_E_FILENOTFOUND for none,
    // STORE_E_AMBIGUOUSMESSAGE for more than one. Without current, a unique entry of the listing
    // the folder was opened with answers (reading a whole folder's properties lists it once);
    // anything else is looked up in a listing of the folder as it is now (made again whenever
    // its directory may have changed since the kept one). The store's lock is held.
    HRESULT Find(MESSAGEID messageId, std::string& path, bool current)
    {
        const CMessageFileListing::Entry* entry = nullptr;
        if (!current && m_readFiles && m_readFiles->Unique(messageId, entry) == S_OK) {
            const std::string_view name = m_readFiles->Name(*entry);
            path.reserve(m_folder.directory.size() + 1 + name.size());
            path.assign(m_folder.directory).append(1, '/').append(name);
            return S_OK;
        }
        m_readFiles.reset();
        const CMessageFileListing& files = m_data->Listing(m_folder);
        const HRESULT found = files.Unique(messageId, entry);
        if (found != S_OK)
            return found;
        const std::string_view name = files.Name(*entry);
        path.reserve(m_folder.directory.size() + 1 + name.size());
        path.assign(m_folder.directory).append(1, '/').append(name);
        return S_OK;
    }

    // The file a caller expects of an id, for the next deletion or mark (null: none).
    const STR_FILE_STAMP* Expected(MESSAGEID messageId) const
    {
        const auto found = m_expected.find(messageId);
        return found == m_expected.end() ? nullptr : &found->second;
    }

    // Drops the expectations when the call that they were for ends.
    struct CExpectations
    {
        std::map<MESSAGEID, STR_FILE_STAMP>& expected;
        ~CExpectations() { expected.clear(); }
    };

    std::shared_ptr<CStoreData> m_data;
    STR_STORECOM_FOLDER m_folder;
    // The message of the last deletion the trash refused, the step that failed, and where its
    // file went when it could not go back to its path.
    MESSAGEID m_refusedId = 0;
    TrashStep m_refusedStep = TrashStep::None;
    std::string m_refusedKeptAs;
    std::map<MESSAGEID, STR_FILE_STAMP> m_expected;
    // The listing handed over by the namespace's GetFolderProps, for reading the properties.
    std::optional<CMessageFileListing> m_readFiles;
};

class CStoreNamespace final : public CStoreObject<IStoreNamespace, IID_IStoreNamespace>,
                              public IStoreCommit,
                              public IStoreLock
{
  public:
    explicit CStoreNamespace(std::shared_ptr<CStoreData> data) : m_data(std::move(data)) {}

    // The namespace also commits the store's state changes and holds its lock for a caller.
    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        if (object != nullptr && iid == IID_IStoreCommit) {
            AddRef();
            *object = static_cast<IStoreCommit*>(this);
            return S_OK;
        }
        if (object != nullptr && iid == IID_IStoreLock) {
            AddRef();
            *object = static_cast<IStoreLock*>(this);
            return S_OK;
        }
        return CStoreObject::QueryInterface(iid, object);
    }
    uint32_t AddRef() override { return CStoreObject::AddRef(); }
    uint32_t Release() override { return CStoreObject::Release(); }

    HRESULT CommitChanges() override
    {
        std::lock_guard<std::mutex> lock(m_data->lock);
        // Every change is in the file when it is answered: what is left is only tidying, which
        // leaves nothing unwritten when it cannot be done.
        static_cast<void>(m_data->CommitState());
        return S_OK;
    }

    HRESULT SetLockLimit(uint32_t milliseconds) override
    {
        std::lock_guard<std::mutex> lock(m_data->lock);
        if (milliseconds == kStoreLockNoLimit)
            m_data->lockLimit.reset();
        else
            m_data->lockLimit = std::chrono::milliseconds(milliseconds);
        return S_OK;
    }

    HRESULT LockStore() override { return Hold(true); }
    HRESULT TryLockStore() override { return Hold(false); }

    HRESULT Hold(bool wait)
    {
        if (!m_data->initialised)
            return STORE_E_NOTINITIALIZED;
        std::lock_guard<std::mutex> lock(m_data->lock);
        if (m_data->callerHolds == 0) {
            const HRESULT held = m_data->HoldForCaller(wait);
            if (held != S_OK)
                return held;
        }
        ++m_data->callerHolds;
        return S_OK;
    }

    HRESULT UnlockStore() override
    {
        std::lock_guard<std::mutex> lock(m_data->lock);
        if (m_data->callerHolds == 0)
            return E_UNEXPECTED;
        if (--m_data->callerHolds == 0)
            ::flock(m_data->callerLockFd, LOCK_UN);
        return S_OK;
    }

    HRESULT Initialize(HWND, uint32_t) override
    {
        STR_STORECOM_TABLES tables;
        if (!ReadStoreTables(m_data->root, tables))
            return STG_E_FILENOTFOUND;
        std::lock_guard<std::mutex> lock(m_data->lock);
        static_cast<void>(m_data->CommitState()); // tidies the last store's file only
        m_data->tables = std::move(tables);
        // What steps cut short left in the store's folders under private names is put right
        // whenever the store is opened.
        for (const STR_STORECOM_FOLDER& folder : m_data->tables.folders)
            static_cast<void>(SettleTakenFiles(folder.directory));
        m_data->state = CStoreStateFile(m_data->root + kStoreStateFileName);
        m_data->appended = false;
        m_data->listings.clear();
        m_data->stateCurrent = false;
        m_data->RefreshState();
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
        std::optional<CMessageFileListing> listing = TakeListing(folderId);
        const STR_STORECOM_FOLDER* found = m_data->FindFolder(folderId);
        if (found == nullptr)
            return E_INVALIDARG;
        *folder = new (std::nothrow) CStoreFolder(m_data, *found, std::move(listing));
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
        std::lock_guard<std::mutex> lock(m_data->lock);
        const HRESULT result = FillFolderProps(*m_data, *found, props);
        if (SUCCEEDED(result)) {
            // The folder is usually opened next: its files are not listed again for reading.
            m_pendingFolder = folderId;
            m_pendingListing = m_data->listings[folderId].files;
        }
        return result;
    }

  private:
    // The listing of the last GetFolderProps when it was of this folder; it is handed out once,
    // and only to the call that comes next.
    std::optional<CMessageFileListing> TakeListing(STOREFOLDERID folderId)
    {
        std::lock_guard<std::mutex> lock(m_data->lock);
        std::optional<CMessageFileListing> listing;
        if (m_pendingListing && m_pendingFolder == folderId)
            listing = std::move(m_pendingListing);
        m_pendingListing.reset();
        return listing;
    }

    std::shared_ptr<CStoreData> m_data;
    STOREFOLDERID m_pendingFolder = 0;
    std::optional<CMessageFileListing> m_pendingListing;
};

std::string ConfiguredStoreRoot()
{
    HKEY key {};
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows Live Mail", 0, KEY_QUERY_VALUE, &key) != 0)
        return std::string();
    // A path as long as the file system takes (4,095 bytes, so at most as many UTF-16 units),
    // and room for its NUL.
    std::vector<char16_t> buffer(4096 + 1, u'\0');
    uint32_t size = static_cast<uint32_t>((buffer.size() - 1) * sizeof(char16_t));
    uint32_t type = 0;
    long result = RegQueryValueExW(key, u"Store Root", &type, reinterpret_cast<uint8_t*>(buffer.data()), &size);
    RegCloseKey(key);
    if (result != 0 || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    return ToNativePath(ExpandPlatformRoot(std::u16string(buffer.data())));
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
