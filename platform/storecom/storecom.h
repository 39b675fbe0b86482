// The mail client's in-process store interface: a namespace of folders and, per folder, its
// messages' properties, deletion and read marks. The client is not installed here, so this
// plays its role over the store folder: folders are the rows of the store database's "Folders"
// table and their directories; messages are the folders' message files, whose id is the
// hexadecimal number after the first "-" of the file's title. Properties come from the file's
// headers and size, and from the "Messages" table where the database has one. Read and flagged
// states live in a state file beside the database ("Mail.StoreState"): each change is appended
// to it before it is answered as made, so a mark that cannot be written is refused with the
// system's error (HRESULT_FROM_WIN32), the marks before it kept.
// DeleteMessages moves the message file to the desktop's trash and records it in the state file;
// nothing is unlinked; a file that cannot be moved there gives the system's error as an HRESULT
// (HRESULT_FROM_WIN32). A caller that names the file it means (IStoreMessageFile) has a deletion
// or mark done only on that file, unchanged. A state file that is there but cannot be read is never written over:
// deletes and marks then fail. A folder also answers IStoreMessageFile, which names the file
// of a message id; the namespace answers IStoreCommit, which tidies the state file after a run,
// and IStoreLock, which keeps other processes' deletes and marks out while a caller checks and acts.
//
// Runs of deletes and marks cost the same per message however large the folder: a folder's
// listing is kept while its directory is unchanged (and follows the store's own deletions), and
// the state file is read again only when it changed, and each change adds one line to it; the
// lines that later ones stand for are dropped by writing it whole once a run ends (a commit, and
// when the namespace is released).
// Texts are byte strings in the ANSI code page (65001). Negative results are failures.
#pragma once

#include "platform/file_stamp.h"
#include "platform/trash.h"
#include "text/bstr.h"
#include "text/date_types.h"

#include <cstdint>
#include <string>
#include <string_view>

using STOREFOLDERID = uint32_t;
using MESSAGEID = uint32_t;

inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT STORE_E_NOTINITIALIZED = static_cast<HRESULT>(0x800C0C01u);
inline constexpr HRESULT STORE_E_AMBIGUOUSMESSAGE = static_cast<HRESULT>(0x800C0C02u);
// The stand-in's own: the message's file is not the one the caller expected (IStoreMessageFile).
inline constexpr HRESULT STORE_E_MESSAGECHANGED = static_cast<HRESULT>(0x800C0C03u);

inline bool FAILED(HRESULT result) { return result < 0; }
inline bool SUCCEEDED(HRESULT result) { return result >= 0; }

struct GUID
{
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};
bool operator==(const GUID& left, const GUID& right);

// The client's class id and the interface ids of its namespace and folders.
extern const GUID CLSID_StoreNamespace;
extern const GUID IID_IStoreNamespace;
extern const GUID IID_IStoreFolder;
extern const GUID IID_IUnknown;

// Message states (dwState).
inline constexpr uint32_t MSG_DELETED = 0x1;
inline constexpr uint32_t MSG_UNREAD = 0x2;
inline constexpr uint32_t MSG_FLAGGED = 0x800;

// Message priorities.
enum IMSGPRIORITY : uint32_t { IMSG_PRI_LOW = 5, IMSG_PRI_NORMAL = 3, IMSG_PRI_HIGH = 1 };

// Record sizes as the client's callers give them in cbSize (the 32-bit layouts).
inline constexpr uint32_t kFolderPropsSize = 280;
inline constexpr uint32_t kMessagePropsSize = 68;
inline constexpr uint32_t kMessageIdListSize = 12;
inline constexpr int CCHMAX_FOLDER_NAME = 256;

// Folder kinds (sfType): the special folders of the client and ordinary ones.
enum SPECIALFOLDER : uint32_t {
    FOLDER_NOTSPECIAL = 0,
    FOLDER_INBOX = 1,
    FOLDER_OUTBOX = 2,
    FOLDER_SENT = 3,
    FOLDER_DELETED = 4,
    FOLDER_DRAFT = 5,
};

struct FOLDERPROPS
{
    uint32_t cbSize = 0;
    STOREFOLDERID dwFolderId = 0;
    int32_t cSubFolders = 0;
    uint32_t sfType = 0;
    uint32_t cUnread = 0;
    uint32_t cMessage = 0;
    char szName[CCHMAX_FOLDER_NAME] = {};
};

// The texts are allocated by GetMessageProps and released by FreeMessageProps.
struct MESSAGEPROPS
{
    uint32_t cbSize = 0;
    uint32_t dwReserved = 0;
    MESSAGEID dwMessageId = 0;
    uint32_t dwLanguage = 0;
    uint32_t dwState = 0;
    uint32_t cbMessage = 0;
    IMSGPRIORITY priority = IMSG_PRI_NORMAL;
    FILETIME ftReceived;
    FILETIME ftSent;
    char* pszSubject = nullptr;
    char* pszDisplayTo = nullptr;
    char* pszDisplayFrom = nullptr;
    char* pszNormalSubject = nullptr;
    uint32_t dwFlags = 0;
    void* pStream = nullptr;
};

struct MESSAGEIDLIST
{
    uint32_t cbSize = 0;
    uint32_t cMsgs = 0;
    MESSAGEID* prgdwMsgId = nullptr;
};

class IStoreFolder;
class IProgressNotify;
using HWND = void*;

class IUnknown
{
  public:
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0; // slot 0
    virtual uint32_t AddRef() = 0;                                      // slot 1
    virtual uint32_t Release() = 0;                                     // slot 2

  protected:
    ~IUnknown() = default;
};

// The namespace; the slots the program calls are 3, 4, 6 and 11 (the others answer E_NOTIMPL).
class IStoreNamespace : public IUnknown
{
  public:
    virtual HRESULT Initialize(HWND owner, uint32_t reserved) = 0;                                   // 3
    virtual HRESULT GetDirectory(char* path, uint32_t capacity) = 0;                                 // 4
    virtual HRESULT OpenSpecialFolder(uint32_t specialFolder, uint32_t reserved, IStoreFolder** folder) = 0; // 5
    virtual HRESULT OpenFolder(STOREFOLDERID folderId, uint32_t reserved, IStoreFolder** folder) = 0; // 6
    virtual HRESULT CreateFolder(STOREFOLDERID parent, const char* name, uint32_t reserved,
                                 STOREFOLDERID* folderId) = 0;                                        // 7
    virtual HRESULT RenameFolder(STOREFOLDERID folderId, uint32_t reserved, const char* name) = 0;   // 8
    virtual HRESULT MoveFolder(STOREFOLDERID folderId, STOREFOLDERID parent, uint32_t reserved) = 0; // 9
    virtual HRESULT DeleteFolder(STOREFOLDERID folderId, uint32_t reserved) = 0;                     // 10
    virtual HRESULT GetFolderProps(STOREFOLDERID folderId, uint32_t reserved, FOLDERPROPS* props) = 0; // 11

  protected:
    ~IStoreNamespace() = default;
};

// A folder; the slots the program calls are 4, 5, 6 and 8 (the others answer E_NOTIMPL).
class IStoreFolder : public IUnknown
{
  public:
    virtual HRESULT GetFolderProps(uint32_t reserved, FOLDERPROPS* props) = 0;                         // 3
    virtual HRESULT GetMessageProps(MESSAGEID messageId, uint32_t flags, MESSAGEPROPS* props) = 0;     // 4
    virtual HRESULT FreeMessageProps(MESSAGEPROPS* props) = 0;                                         // 5
    virtual HRESULT DeleteMessages(MESSAGEIDLIST* ids, uint32_t reserved, IProgressNotify* progress) = 0; // 6
    virtual HRESULT SetLanguage(uint32_t language, uint32_t reserved, MESSAGEIDLIST* ids) = 0;         // 7
    virtual HRESULT MarkMessagesAsRead(int32_t read, uint32_t reserved, MESSAGEIDLIST* ids) = 0;       // 8

  protected:
    ~IStoreFolder() = default;
};

// The stand-in's own addition, asked of a folder with QueryInterface: which file a message id of
// the folder names now, so that a caller can make sure a delete or mark acts on the file it
// examined and on no other.
extern const GUID IID_IStoreMessageFile;

class IStoreMessageFile : public IUnknown
{
  public:
    // The native path of the one file of the folder that carries the id, from a listing of the
    // folder as it is now (listed again whenever its directory changed since the last one):
    // STG_E_FILENOTFOUND for none, STORE_E_AMBIGUOUSMESSAGE for more than one, E_INVALIDARG
    // when the path does not fit the capacity (with its NUL).
    virtual HRESULT GetMessageFilePath(MESSAGEID messageId, char* path, uint32_t capacity) = 0;
    // The step of moving the message's file to the trash that refused the folder's last deletion
    // of it (the deletion's result carries that step's system error): S_FALSE and
    // TrashStep::None when no such step did (or the id is not the last one refused).
    virtual HRESULT GetDeletionFailureStep(MESSAGEID messageId, TrashStep* step) = 0;
    // The next DeleteMessages or MarkMessagesAsRead of this folder acts on the id only while its
    // file is the one of the stamp (the file the caller compared): a deletion takes the file away
    // from its path first and moves only that file, unchanged (one found to be another, or changed
    // while it is moved, goes back to its path); a mark is written only while the file has the
    // stamp at the step that writes it. Otherwise the action is refused for the id with
    // STORE_E_MESSAGECHANGED, and nothing of it is done. Null: any file of the id, as without a
    // call. The expectations hold for that one call.
    virtual HRESULT ExpectMessageFile(MESSAGEID messageId, const STR_FILE_STAMP* stamp) = 0;
    // Where the file of the folder's last refused deletion of the id went when it could not go back
    // to its path: beside it, when another file took the path meanwhile (both are kept), or, when
    // the put-back itself was refused, still under its private hidden name (TakenNameBeside,
    // taken_file.h), which the next opening of the store puts right: S_OK and its native path.
    // S_FALSE and an empty text when it went back to its path, or the id is not the last one
    // refused; E_INVALIDARG when the path does not fit the capacity (with its NUL).
    virtual HRESULT GetDeletionKeptFile(MESSAGEID messageId, char* path, uint32_t capacity) = 0;

  protected:
    ~IStoreMessageFile() = default;
};

// Also the stand-in's own, asked of the namespace: CommitChanges writes what the store holds
// back of its state changes (read marks, deletion records). This store holds nothing back (each
// change is in the state file when it is answered), so it only writes the file again without the
// lines that later ones stand for, and answers S_OK whether or not that tidying could be done.
// SetLockLimit: how long the namespace's own writes of the state file (a change made without a
// caller's hold, a commit, the tidying when it is released) wait for the store's lock while another process
// holds it; 60 seconds until set, 0 tries once, kStoreLockNoLimit waits without limit.
extern const GUID IID_IStoreCommit;
inline constexpr uint32_t kStoreLockNoLimit = 0xFFFFFFFF;

class IStoreCommit : public IUnknown
{
  public:
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT SetLockLimit(uint32_t milliseconds) = 0;

  protected:
    ~IStoreCommit() = default;
};

// Also the stand-in's own, asked of the namespace: the store's lock across processes, the one
// under which its state file is read and written. A caller holds it over a check of message files
// and the delete or mark that rests on it, so that nobody else acting on the store through this
// interface (the program, a scan tool, another namespace) removes or changes a file in between.
// LockStore waits while another holds it; TryLockStore does not wait: S_FALSE (and no hold)
// while another holds it. The holds of one namespace nest, each ended by one UnlockStore.
// E_FAIL when the store's folder cannot be locked; STORE_E_NOTINITIALIZED before Initialize;
// UnlockStore without a hold gives E_UNEXPECTED. The namespace's own writes of the state file
// while a hold lasts need no second lock.
extern const GUID IID_IStoreLock;

class IStoreLock : public IUnknown
{
  public:
    virtual HRESULT LockStore() = 0;
    virtual HRESULT TryLockStore() = 0;
    virtual HRESULT UnlockStore() = 0;

  protected:
    ~IStoreLock() = default;
};

// The message id that a message file's title (its name without the extension) carries: the
// hexadecimal digits right after its first "-", the rest ignored (more than eight digits keep the
// low 32 bits). False when the title has no "-" or no digit follows it: such a file has no id.
template <typename Char>
bool MessageIdFromTitle(std::basic_string_view<Char> title, MESSAGEID& messageId)
{
    const std::size_t hyphen = title.find(Char('-'));
    if (hyphen == std::basic_string_view<Char>::npos)
        return false;
    uint32_t value = 0;
    std::size_t at = hyphen + 1;
    for (; at < title.size(); ++at) {
        const Char c = title[at];
        const int digit = c >= Char('0') && c <= Char('9')   ? static_cast<int>(c - Char('0'))
                          : c >= Char('a') && c <= Char('f') ? static_cast<int>(c - Char('a')) + 10
                          : c >= Char('A') && c <= Char('F') ? static_cast<int>(c - Char('A')) + 10
                                                             : -1;
        if (digit < 0)
            break;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    if (at == hyphen + 1)
        return false;
    messageId = value;
    return true;
}

// In place of creating the client's class (CLSID_StoreNamespace) with IID_IStoreNamespace: a
// namespace over the store root that the client's registry value "Store Root" names (a leading
// platform root variable expanded: platform/root_paths.h).
// REGDB_E_CLASSNOTREG when no store root is configured.
HRESULT CreateStoreNamespace(IStoreNamespace** store);

// The same over a store root given as a native path (tools and tests).
HRESULT CreateStoreNamespaceAt(const std::string& storeRoot, IStoreNamespace** store);

// The name of the stand-in's state file beside the database.
inline constexpr char kStoreStateFileName[] = "Mail.StoreState";
