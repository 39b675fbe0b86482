// The mail client's store interface played over a store folder: a small store with a database,
// a few message files (one id named by two files), a state file and a trash folder of its own.
#include "platform/held_message_file.h"
#include "platform/registry.h"
#include "platform/taken_file.h"
#include "platform/trash.h"
#include "platform/storecom/storecom.h"
#include "platform/storecom/storemessagefile.h"
#include "platform/storecom/storestate.h"
#include "support/file_permissions.h"
#include "support/file_text.h"
#include "support/own_mounts.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"
#include "support/store_lock_holder.h"
#include "support/two_processes.h"
#include "support/file_steps_cut.h"
#include "support/unprivileged.h"
#include "platform/win_error.h"
#include "text/codepage.h"
#include "text/encoded_words.h"
#include "text/date_time.h"
#include "text/priority.h"
#include "text/rfc822_date.h"
#include "tools/esewriter/storetables.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kInbox = 2;
constexpr uint32_t kProjects = 3;
constexpr uint32_t kEmpty = 4;

const char kFirstMessage[] =
    "Received: from relay.example.net by mx.example.com;\r\n\tTue, 05 Jan 2010 10:00:30 +0000\r\n"
    "From: =?utf-8?Q?Carla_D=C3=ADaz?= <carla@example.net>\r\n"
    "To: \"Smith, Ann\" <ann@example.com>, bob@example.org\r\n"
    "Subject: Re: Fw: Lunch plans\r\n"
    "Date: Tue, 05 Jan 2010 10:00:00 +0000\r\n"
    "X-Priority: 5 (Lowest)\r\n"
    "\r\n"
    "See you at noon.\r\n";

const char kSecondMessage[] =
    "From: bob@example.org\r\nTo: carla@example.net\r\nSubject: Minutes\r\n"
    "Date: Wed, 06 Jan 2010 08:00:00 +0000\r\nImportance: high\r\n\r\nMinutes attached.\r\n";

class StoreInterfaceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_store = m_folder.Path() + "/store";
        m_trash = m_folder.Path() + "/data/Trash";
        fs::create_directories(m_store + "/Storage Folders/Inbox/Projects");
        fs::create_directories(m_store + "/Storage Folders/Empty");
        Write("Storage Folders/Inbox/msg-0000001A.eml", kFirstMessage);
        Write("Storage Folders/Inbox/msg-1B.eml", kSecondMessage);
        Write("Storage Folders/Inbox/a-30.eml", kSecondMessage); // two files name id 0x30
        Write("Storage Folders/Inbox/b-00000030.eml", kSecondMessage);
        Write("Storage Folders/Inbox/notes.txt", "not a message");
        Write("Storage Folders/Inbox/nohyphen.eml", kSecondMessage);
        Write("Storage Folders/Inbox/Projects/x-1A-2B.eml", kSecondMessage);

        STR_ESE_TABLE folders = MakeFoldersTable();
        AddFolderRow(folders, {1, u"Storage Folders", u"Storage Folders", u"Local Store", 0});
        AddFolderRow(folders, {kInbox, u"Inbox", u".\\Storage Folders\\Inbox\\", u"Local Store", 1});
        AddFolderRow(folders, {kProjects, u"Projects", u"Storage Folders\\Inbox\\Projects", u"Local Store", kInbox});
        AddFolderRow(folders, {kEmpty, u"Empty", u"Storage Folders\\Empty", u"Local Store", 1});
        STR_ESE_TABLE messages = MakeMessagesTable();
        AddMessageRow(messages, {0x1B, kInbox, 0x2 | 0x800, 1, 100, u"Minutes", "<m@x>"});
        STR_ESE_DATABASE database;
        database.tables = {folders, messages};
        std::string error;
        ASSERT_TRUE(WriteEseDatabase(m_store + "/Mail.MSMessageStore", database, &error)) << error;
    }

    void Write(const std::string& name, const std::string& bytes) { WriteFile(m_store + "/" + name, bytes); }

    IStoreNamespace* Open()
    {
        IStoreNamespace* store = nullptr;
        EXPECT_EQ(CreateStoreNamespaceAt(m_store, &store), S_OK);
        EXPECT_EQ(store->Initialize(nullptr, 0), S_OK);
        return store;
    }

    ScratchFolder m_folder;
    ScopedVariable m_dataHome {"XDG_DATA_HOME", m_folder.Path() + "/data"}; // the trash lies below it
    std::string m_store;
    std::string m_trash;
};

MESSAGEIDLIST OneId(MESSAGEID& id)
{
    MESSAGEIDLIST list;
    list.cbSize = kMessageIdListSize;
    list.cMsgs = 1;
    list.prgdwMsgId = &id;
    return list;
}

// Has the namespace write the state changes it holds back.
HRESULT Commit(IStoreNamespace* store)
{
    IStoreCommit* commit = nullptr;
    if (FAILED(store->QueryInterface(IID_IStoreCommit, reinterpret_cast<void**>(&commit))) || commit == nullptr)
        return E_NOINTERFACE;
    const HRESULT result = commit->CommitChanges();
    commit->Release();
    return result;
}

TEST_F(StoreInterfaceTest, CallsBeforeInitializeOrWithoutADatabaseFail)
{
    IStoreNamespace* store = nullptr;
    ASSERT_EQ(CreateStoreNamespaceAt(m_store, &store), S_OK);
    char path[260];
    EXPECT_EQ(store->GetDirectory(path, 260), STORE_E_NOTINITIALIZED);
    IStoreFolder* folder = reinterpret_cast<IStoreFolder*>(&path);
    EXPECT_EQ(store->OpenFolder(kInbox, 0, &folder), STORE_E_NOTINITIALIZED);
    EXPECT_EQ(folder, nullptr);
    FOLDERPROPS props;
    props.cbSize = kFolderPropsSize;
    EXPECT_EQ(store->GetFolderProps(kInbox, 0, &props), STORE_E_NOTINITIALIZED);
    EXPECT_EQ(store->Release(), 0u);

    ASSERT_EQ(CreateStoreNamespaceAt(m_folder.Path() + "/nowhere", &store), S_OK);
    EXPECT_TRUE(FAILED(store->Initialize(nullptr, 0)));
    store->Release();

    EXPECT_EQ(CreateStoreNamespaceAt("", &store), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(store, nullptr);
}

TEST_F(StoreInterfaceTest, CreatingTheClassReadsTheStoreRootFromTheRegistry)
{
    ScratchPlatformRoot root;
    IStoreNamespace* store = nullptr;
    EXPECT_EQ(CreateStoreNamespace(&store), REGDB_E_CLASSNOTREG);

    HKEY key {};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows Live Mail", &key), 0);
    std::u16string value = NarrowToWide(m_store + "/", 65001, 65001);
    ASSERT_EQ(RegSetValueExW(key, u"Store Root", REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                             static_cast<uint32_t>((value.size() + 1) * 2)),
              0);
    RegCloseKey(key);
    ASSERT_EQ(CreateStoreNamespace(&store), S_OK);
    ASSERT_EQ(store->Initialize(nullptr, 0), S_OK);
    char path[260] = {};
    ASSERT_EQ(store->GetDirectory(path, 260), S_OK);
    EXPECT_EQ(std::string(path), m_store);
    store->Release();

    // A store root as long as the file system takes is read whole (here through a link at the end
    // of a long path).
    std::string longRoot = m_folder.Path();
    for (char letter : {'x', 'y', 'z'})
        longRoot += "/" + std::string(200, letter);
    fs::create_directories(longRoot);
    longRoot += "/store";
    fs::create_directory_symlink(m_store, longRoot);
    ASSERT_GT(longRoot.size(), 600U);
    value = NarrowToWide(longRoot + "/", 65001, 65001);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows Live Mail", 0, KEY_SET_VALUE, &key), 0);
    ASSERT_EQ(RegSetValueExW(key, u"Store Root", REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                             static_cast<uint32_t>((value.size() + 1) * 2)),
              0);
    RegCloseKey(key);
    store = nullptr;
    ASSERT_EQ(CreateStoreNamespace(&store), S_OK);
    ASSERT_EQ(store->Initialize(nullptr, 0), S_OK);
    std::vector<char> longPath(4096, '\0');
    ASSERT_EQ(store->GetDirectory(longPath.data(), static_cast<uint32_t>(longPath.size())), S_OK);
    EXPECT_EQ(std::string(longPath.data()), longRoot);
    store->Release();
}

TEST_F(StoreInterfaceTest, NamespaceGivesDirectoryFoldersAndInterfaces)
{
    IStoreNamespace* store = Open();
    char path[260] = {};
    ASSERT_EQ(store->GetDirectory(path, 260), S_OK);
    EXPECT_EQ(std::string(path), m_store);
    char tiny[4];
    EXPECT_TRUE(FAILED(store->GetDirectory(tiny, sizeof tiny)));

    FOLDERPROPS props;
    props.cbSize = kFolderPropsSize;
    ASSERT_EQ(store->GetFolderProps(kInbox, 0, &props), S_OK);
    EXPECT_STREQ(props.szName, "Inbox");
    EXPECT_EQ(props.dwFolderId, kInbox);
    EXPECT_EQ(props.cMessage, 5u); // every ".eml" file; notes.txt is none
    EXPECT_EQ(props.cUnread, 1u);  // the "Messages" row of 0x1B says unread
    EXPECT_EQ(props.cSubFolders, 1);
    ASSERT_EQ(store->GetFolderProps(kEmpty, 0, &props), S_OK);
    EXPECT_EQ(props.cMessage, 0u);
    EXPECT_STREQ(props.szName, "Empty");
    props.cbSize = 284;
    EXPECT_EQ(store->GetFolderProps(kInbox, 0, &props), E_INVALIDARG);
    props.cbSize = kFolderPropsSize;
    EXPECT_TRUE(FAILED(store->GetFolderProps(99, 0, &props)));

    IStoreFolder* folder = nullptr;
    EXPECT_TRUE(FAILED(store->OpenFolder(99, 0, &folder)));
    EXPECT_EQ(folder, nullptr);
    ASSERT_EQ(store->OpenFolder(kProjects, 0, &folder), S_OK);
    ASSERT_EQ(folder->GetFolderProps(0, &props), S_OK);
    EXPECT_STREQ(props.szName, "Projects");

    void* other = nullptr;
    EXPECT_EQ(folder->QueryInterface(IID_IStoreNamespace, &other), E_NOINTERFACE);
    EXPECT_EQ(store->QueryInterface(IID_IStoreNamespace, &other), S_OK);
    EXPECT_EQ(other, store);
    EXPECT_EQ(store->Release(), 1u);
    EXPECT_EQ(store->Release(), 0u);
    // A folder outlives the namespace it came from.
    MESSAGEPROPS message;
    message.cbSize = kMessagePropsSize;
    EXPECT_EQ(folder->GetMessageProps(0x1A, 0, &message), S_OK);
    folder->FreeMessageProps(&message);
    EXPECT_EQ(folder->Release(), 0u);
}

TEST_F(StoreInterfaceTest, MessagePropertiesComeFromTheFileAndTheMessagesTable)
{
    IStoreNamespace* store = Open();
    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);

    MESSAGEPROPS props;
    props.cbSize = kMessagePropsSize;
    ASSERT_EQ(folder->GetMessageProps(0x1A, 0, &props), S_OK);
    EXPECT_EQ(props.dwMessageId, 0x1Au);
    EXPECT_EQ(props.dwState, 0u);
    EXPECT_EQ(props.cbMessage, std::strlen(kFirstMessage));
    EXPECT_EQ(props.priority, IMSG_PRI_LOW);
    EXPECT_STREQ(props.pszDisplayFrom, "Carla D\xC3\xAD" "az");
    EXPECT_STREQ(props.pszDisplayTo, "Smith, Ann; bob@example.org");
    EXPECT_STREQ(props.pszSubject, "Re: Fw: Lunch plans");
    EXPECT_STREQ(props.pszNormalSubject, "Lunch plans");
    // 2010-01-05 10:00:00 UTC is 1262685600 s after 1970.
    uint64_t sent = (uint64_t(props.ftSent.dwHighDateTime) << 32) | props.ftSent.dwLowDateTime;
    uint64_t received = (uint64_t(props.ftReceived.dwHighDateTime) << 32) | props.ftReceived.dwLowDateTime;
    EXPECT_EQ(sent, (1262685600ull + 11644473600ull) * 10000000ull);
    EXPECT_EQ(received, sent + 30ull * 10000000ull);
    EXPECT_EQ(folder->FreeMessageProps(&props), S_OK);
    EXPECT_EQ(props.pszSubject, nullptr);
    EXPECT_EQ(props.pszDisplayFrom, nullptr);

    ASSERT_EQ(folder->GetMessageProps(0x1B, 0, &props), S_OK);
    EXPECT_EQ(props.dwState, 0x2u | 0x800u); // from the "Messages" row
    EXPECT_EQ(props.priority, IMSG_PRI_HIGH);
    folder->FreeMessageProps(&props);

    // An id naming no file, or two, is a failure and never another file.
    EXPECT_EQ(folder->GetMessageProps(0x99, 0, &props), STG_E_FILENOTFOUND);
    EXPECT_EQ(folder->GetMessageProps(0x30, 0, &props), STORE_E_AMBIGUOUSMESSAGE);
    EXPECT_EQ(props.pszSubject, nullptr);
    props.cbSize = 60;
    EXPECT_EQ(folder->GetMessageProps(0x1A, 0, &props), E_INVALIDARG);
    EXPECT_EQ(folder->GetMessageProps(0x1A, 0, nullptr), E_POINTER);

    // The id is read after the first hyphen: x-1A-2B is 0x1A.
    folder->Release();
    ASSERT_EQ(store->OpenFolder(kProjects, 0, &folder), S_OK);
    props.cbSize = kMessagePropsSize;
    ASSERT_EQ(folder->GetMessageProps(0x1A, 0, &props), S_OK);
    EXPECT_STREQ(props.pszNormalSubject, "Minutes");
    folder->FreeMessageProps(&props);
    folder->Release();
    store->Release();
}

TEST_F(StoreInterfaceTest, MarkingAsReadIsKeptInTheStateFile)
{
    IStoreNamespace* store = Open();
    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    MESSAGEID id = 0x1B;
    MESSAGEIDLIST list = OneId(id);
    ASSERT_EQ(folder->MarkMessagesAsRead(1, 0, &list), S_OK);
    ASSERT_EQ(Commit(store), S_OK);
    EXPECT_TRUE(fs::exists(m_store + "/" + kStoreStateFileName));
    EXPECT_EQ(fs::status(m_store + "/" + kStoreStateFileName).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // No temporary file of the replacement is left beside it.
    for (const auto& entry : fs::directory_iterator(m_store)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == kStoreStateFileName || name.rfind(kStoreStateFileName, 0) != 0) << name;
    }
    folder->Release();
    store->Release();

    // Another namespace (another run) sees the mark; the flag stays.
    store = Open();
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    MESSAGEPROPS props;
    props.cbSize = kMessagePropsSize;
    ASSERT_EQ(folder->GetMessageProps(0x1B, 0, &props), S_OK);
    EXPECT_EQ(props.dwState, 0x800u);
    folder->FreeMessageProps(&props);

    MESSAGEID missing = 0x77;
    MESSAGEIDLIST missingList = OneId(missing);
    EXPECT_TRUE(FAILED(folder->MarkMessagesAsRead(1, 0, &missingList)));
    MESSAGEID ambiguous = 0x30;
    MESSAGEIDLIST ambiguousList = OneId(ambiguous);
    EXPECT_EQ(folder->MarkMessagesAsRead(1, 0, &ambiguousList), STORE_E_AMBIGUOUSMESSAGE);
    MESSAGEIDLIST bad = list;
    bad.cbSize = 16;
    EXPECT_EQ(folder->MarkMessagesAsRead(1, 0, &bad), E_INVALIDARG);
    EXPECT_EQ(folder->MarkMessagesAsRead(1, 0, nullptr), E_INVALIDARG);
    folder->Release();
    store->Release();
}

TEST_F(StoreInterfaceTest, DeletingMovesTheFileToTheTrashWithItsInfoFile)
{
    IStoreNamespace* store = Open();
    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    MESSAGEID id = 0x1A;
    MESSAGEIDLIST list = OneId(id);
    ASSERT_EQ(folder->DeleteMessages(&list, 0, nullptr), S_OK);

    const std::string source = m_store + "/Storage Folders/Inbox/msg-0000001A.eml";
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(ReadFile(m_trash + "/files/msg-0000001A.eml"), kFirstMessage);
    std::string info = ReadFile(m_trash + "/info/msg-0000001A.eml.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    EXPECT_NE(info.find("/Storage%20Folders/Inbox/msg-0000001A.eml\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
    ASSERT_EQ(Commit(store), S_OK);
    // The record names the file relative to the store, which holds it.
    EXPECT_NE(ReadFile(m_store + "/" + kStoreStateFileName).find("\nD 2 26 Storage Folders/Inbox/msg-0000001A.eml\n"),
              std::string::npos);

    MESSAGEPROPS props;
    props.cbSize = kMessagePropsSize;
    EXPECT_EQ(folder->GetMessageProps(0x1A, 0, &props), STG_E_FILENOTFOUND);
    EXPECT_EQ(folder->DeleteMessages(&list, 0, nullptr), STG_E_FILENOTFOUND);
    FOLDERPROPS folderProps;
    folderProps.cbSize = kFolderPropsSize;
    ASSERT_EQ(folder->GetFolderProps(0, &folderProps), S_OK);
    EXPECT_EQ(folderProps.cMessage, 4u);

    // Two files for one id: neither is touched.
    MESSAGEID ambiguous = 0x30;
    MESSAGEIDLIST ambiguousList = OneId(ambiguous);
    EXPECT_EQ(folder->DeleteMessages(&ambiguousList, 0, nullptr), STORE_E_AMBIGUOUSMESSAGE);
    EXPECT_TRUE(fs::exists(m_store + "/Storage Folders/Inbox/a-30.eml"));
    EXPECT_TRUE(fs::exists(m_store + "/Storage Folders/Inbox/b-00000030.eml"));
    folder->Release();
    store->Release();
}

// The state file across a delete and a return from the trash: the state from before the delete
// comes back, marks made afterwards are kept, and the deletion record goes.
TEST_F(StoreInterfaceTest, AMessageBackFromTheTrashKeepsItsStateAndItsNewMarks)
{
    const std::string source = m_store + "/Storage Folders/Inbox/msg-1B.eml";
    const std::string stateFile = m_store + "/" + kStoreStateFileName;
    const auto state = [&](uint32_t id) {
        IStoreNamespace* store = Open(); // another run each time: the state comes from the file
        IStoreFolder* folder = nullptr;
        EXPECT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
        MESSAGEPROPS props;
        props.cbSize = kMessagePropsSize;
        uint32_t found = 0xFFFFFFFF;
        if (SUCCEEDED(folder->GetMessageProps(id, 0, &props))) {
            found = props.dwState;
            folder->FreeMessageProps(&props);
        }
        folder->Release();
        store->Release();
        return found;
    };
    const auto act = [&](bool remove, int32_t read) {
        IStoreNamespace* store = Open();
        IStoreFolder* folder = nullptr;
        EXPECT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
        MESSAGEID id = 0x1B;
        MESSAGEIDLIST list = OneId(id);
        const HRESULT result = remove ? folder->DeleteMessages(&list, 0, nullptr) : folder->MarkMessagesAsRead(read, 0, &list);
        folder->Release();
        store->Release();
        return result;
    };
    // The database says unread and flagged; marked read, then deleted.
    ASSERT_EQ(act(false, 1), S_OK);
    ASSERT_EQ(act(true, 0), S_OK);
    EXPECT_EQ(state(0x1B), 0xFFFFFFFFu);
    EXPECT_NE(ReadFile(stateFile).find("D 2 27 "), std::string::npos);

    // Back from the trash: read and flagged as it was, not as the database says.
    fs::rename(m_trash + "/files/msg-1B.eml", source);
    EXPECT_EQ(state(0x1B), 0x800u);
    // Marks after the return are kept, and the deletion record is gone.
    ASSERT_EQ(act(false, 0), S_OK);
    EXPECT_EQ(state(0x1B), 0x802u);
    ASSERT_EQ(act(false, 1), S_OK);
    EXPECT_EQ(state(0x1B), 0x800u);
    EXPECT_EQ(ReadFile(stateFile).find("D 2 27 "), std::string::npos) << ReadFile(stateFile);
    EXPECT_EQ(ReadFile(source), kSecondMessage);
}

// A state file that is there but cannot be read is never written over: deletes and marks fail
// and change nothing, the file keeps every byte and its mode.
TEST_F(StoreInterfaceTest, AnUnreadableStateFileIsKeptAndActionsFail)
{
    const std::string stateFile = m_store + "/" + kStoreStateFileName;
    const std::string message = m_store + "/Storage Folders/Inbox/msg-0000001A.eml";
    const std::string recorded = "S 2 27 2050\nS 2 26 2\n";
    struct Case {
        const char* name;
        bool needsPermissions;  // the permissions must hold for this process
        void (*make)(const std::string& path, const std::string& text);
        void (*undo)(const std::string& path);
    } cases[] = {
        {"no read permission", true,
         [](const std::string& path, const std::string& text) {
             WriteFile(path, text);
             fs::permissions(path, fs::perms::none);
         },
         [](const std::string& path) { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); }},
        {"a folder in its place", false,
         [](const std::string& path, const std::string&) { fs::create_directory(path); },
         [](const std::string& path) { fs::remove(path); }},
    };
    const PermissionsHold permissions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && !permissions)
            continue;
        c.make(stateFile, recorded);
        const auto status = fs::status(stateFile);
        IStoreNamespace* store = Open();
        IStoreFolder* folder = nullptr;
        ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
        MESSAGEID id = 0x1A;
        MESSAGEIDLIST list = OneId(id);
        EXPECT_TRUE(FAILED(folder->DeleteMessages(&list, 0, nullptr)));
        EXPECT_TRUE(FAILED(folder->MarkMessagesAsRead(1, 0, &list)));
        folder->Release();
        store->Release();
        EXPECT_EQ(ReadFile(message), kFirstMessage);
        EXPECT_FALSE(fs::exists(m_trash + "/files/msg-0000001A.eml"));
        EXPECT_EQ(fs::status(stateFile).type(), status.type());
        EXPECT_EQ(fs::status(stateFile).permissions(), status.permissions());
        c.undo(stateFile);
        if (fs::is_regular_file(stateFile)) {
            EXPECT_EQ(ReadFile(stateFile), recorded);
        }
        fs::remove(stateFile);
    }
    if (!permissions)
        GTEST_SKIP() << "a state file without read permission was not tried: " << permissions.WhyNot();
}

// A mark is answered as made only once it is in the state file: one that cannot be written (no
// room left on the disk) is refused with the system's error, and the next run finds the message
// as it was; the marks before it are kept. In a folder that cannot be written to, a state file
// that can be keeps the mark (its tidying at the commit is left undone, which loses nothing).
TEST_F(StoreInterfaceTest, AMarkIsAnsweredAsMadeOnlyOnceItIsInTheStateFile)
{
    const std::string stateFile = m_store + "/" + kStoreStateFileName;
    WriteFile(stateFile, "S 2 26 2\n");
    IStoreNamespace* store = Open();
    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    MESSAGEID id = 0x1A;
    MESSAGEIDLIST list = OneId(id);
    ASSERT_EQ(folder->MarkMessagesAsRead(1, 0, &list), S_OK);
    const std::string marked = ReadFile(stateFile);
    MESSAGEID other = 0x1B;
    MESSAGEIDLIST otherList = OneId(other);
    {
        ScopedFileSizeLimit full(marked.size());
        ASSERT_TRUE(full.Set());
        EXPECT_EQ(folder->MarkMessagesAsRead(1, 0, &otherList), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    }
    EXPECT_EQ(ReadFile(stateFile), marked);
    EXPECT_EQ(Commit(store), S_OK);
    folder->Release();
    store->Release();

    store = Open();
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    for (const auto& [message, state] : {std::pair<MESSAGEID, uint32_t>{0x1A, 0u}, {0x1B, 0x2u | 0x800u}}) {
        MESSAGEPROPS props;
        props.cbSize = kMessagePropsSize;
        ASSERT_EQ(folder->GetMessageProps(message, 0, &props), S_OK);
        EXPECT_EQ(props.dwState, state) << message;
        folder->FreeMessageProps(&props);
    }
    folder->Release();
    store->Release();

    // The store folder cannot be written to by the user who marks; its state file can.
    const std::string tidied = ReadFile(stateFile);
    ASSERT_EQ(::chmod(m_folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_store.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(stateFile.c_str(), 0666), 0);
    const int result = RunWithoutSuperuser([&] {
        IStoreNamespace* unprivileged = nullptr;
        if (CreateStoreNamespaceAt(m_store, &unprivileged) != S_OK || unprivileged->Initialize(nullptr, 0) != S_OK)
            return 1;
        IStoreFolder* inbox = nullptr;
        if (unprivileged->OpenFolder(kInbox, 0, &inbox) != S_OK)
            return 2;
        const HRESULT answer = inbox->MarkMessagesAsRead(1, 0, &otherList);
        inbox->Release();
        const HRESULT committed = Commit(unprivileged);
        unprivileged->Release();
        return answer == S_OK && committed == S_OK ? 0 : 3;
    });
    if (result == kCannotDropRights)
        GTEST_SKIP() << "no user without the superuser's rights";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(stateFile), tidied + "S 2 27 2048\n");
    for (const auto& entry : fs::directory_iterator(m_store)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == kStoreStateFileName || name.rfind(kStoreStateFileName, 0) != 0) << name;
    }
}

// The folder tells which file an id names now, for callers that must act on one file only.
TEST_F(StoreInterfaceTest, TheFolderNamesTheFileOfAnId)
{
    IStoreNamespace* store = Open();
    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    IStoreMessageFile* files = nullptr;
    ASSERT_EQ(folder->QueryInterface(IID_IStoreMessageFile, reinterpret_cast<void**>(&files)), S_OK);
    char path[4096];
    ASSERT_EQ(files->GetMessageFilePath(0x1A, path, sizeof path), S_OK);
    EXPECT_EQ(std::string(path), m_store + "/Storage Folders/Inbox/msg-0000001A.eml");
    EXPECT_EQ(files->GetMessageFilePath(0x30, path, sizeof path), STORE_E_AMBIGUOUSMESSAGE);
    EXPECT_EQ(files->GetMessageFilePath(0x77, path, sizeof path), STG_E_FILENOTFOUND);
    EXPECT_EQ(files->GetMessageFilePath(0x1A, path, 10), E_INVALIDARG);
    // A file added since the folder was listed is found.
    Write("Storage Folders/Inbox/new-5.eml", kSecondMessage);
    EXPECT_EQ(files->GetMessageFilePath(5, path, sizeof path), S_OK);
    // The extension holds the folder like the folder interface does.
    EXPECT_EQ(folder->Release(), 1u);
    EXPECT_EQ(files->Release(), 0u);
    store->Release();
}

TEST_F(StoreInterfaceTest, MessageFilesAreFilesNamedAsMessagesOrLinksToThem)
{
    const std::string inbox = m_store + "/Storage Folders/Inbox/";
    Write("Storage Folders/Inbox/c-40.EML", kSecondMessage);
    Write("Storage Folders/Inbox/d-41.Rss", kSecondMessage);
    Write("Storage Folders/Inbox/.eml", kSecondMessage); // a message file without an id
    Write("Storage Folders/Inbox/e-42.emlx", kSecondMessage);
    Write("Storage Folders/Inbox/f-43.eml.txt", kSecondMessage);
    fs::create_directories(inbox + "g-44.eml");
    fs::create_symlink(inbox + "msg-1B.eml", inbox + "h-45.eml");     // a link to a message counts
    fs::create_symlink(inbox + "g-44.eml", inbox + "i-46.eml");       // a link to a folder does not
    fs::create_symlink(inbox + "gone.eml", inbox + "j-47.eml");       // nor one that leads nowhere
    fs::create_symlink(inbox + "h-45.eml", inbox + "k-48.eml");       // a link to a link to a message
    ASSERT_EQ(mkfifo((inbox + "l-49.eml").c_str(), 0600), 0);

    IStoreNamespace* store = Open();
    FOLDERPROPS props;
    props.cbSize = kFolderPropsSize;
    ASSERT_EQ(store->GetFolderProps(kInbox, 0, &props), S_OK);
    EXPECT_EQ(props.cMessage, 10u); // the five of the fixture, c, d, ".eml", h and k
    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    MESSAGEPROPS message;
    message.cbSize = kMessagePropsSize;
    for (MESSAGEID id : {0x40u, 0x41u, 0x45u, 0x48u}) {
        EXPECT_EQ(folder->GetMessageProps(id, 0, &message), S_OK) << id;
        folder->FreeMessageProps(&message);
    }
    for (MESSAGEID id : {0x42u, 0x43u, 0x44u, 0x46u, 0x47u, 0x49u})
        EXPECT_EQ(folder->GetMessageProps(id, 0, &message), STG_E_FILENOTFOUND) << id;
    folder->Release();
    store->Release();
}

TEST_F(StoreInterfaceTest, TheFolderOpenedAfterItsPropertiesUsesTheirListingUntilItIsWrong)
{
    const std::string inbox = m_store + "/Storage Folders/Inbox/";
    IStoreNamespace* store = Open();
    FOLDERPROPS props;
    props.cbSize = kFolderPropsSize;
    ASSERT_EQ(store->GetFolderProps(kInbox, 0, &props), S_OK);
    ASSERT_EQ(props.cMessage, 5u);
    // After the listing: one message is added, one removed, one of the two files of 0x30 removed,
    // and a second file of 0x1B added.
    Write("Storage Folders/Inbox/new-50.eml", kSecondMessage);
    fs::remove(inbox + "msg-0000001A.eml");
    fs::remove(inbox + "a-30.eml");
    Write("Storage Folders/Inbox/copy-1B.eml", kSecondMessage);

    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    MESSAGEPROPS message;
    message.cbSize = kMessagePropsSize;
    // 0x1B was one file when listed, and that file is still there: the listing answers.
    EXPECT_EQ(folder->GetMessageProps(0x1B, 0, &message), S_OK);
    folder->FreeMessageProps(&message);
    // An id the listing lacks, a file gone, an id it found twice: the folder is listed again.
    EXPECT_EQ(folder->GetMessageProps(0x1A, 0, &message), STG_E_FILENOTFOUND);
    EXPECT_EQ(folder->GetMessageProps(0x50, 0, &message), S_OK);
    folder->FreeMessageProps(&message);
    EXPECT_EQ(folder->GetMessageProps(0x30, 0, &message), S_OK);
    folder->FreeMessageProps(&message);
    // Now listed anew, 0x1B names two files.
    EXPECT_EQ(folder->GetMessageProps(0x1B, 0, &message), STORE_E_AMBIGUOUSMESSAGE);
    folder->Release();

    // The listing goes to the one folder opened next, and only when it is the folder listed.
    fs::remove(inbox + "copy-1B.eml");
    ASSERT_EQ(store->GetFolderProps(kInbox, 0, &props), S_OK);
    EXPECT_EQ(props.cMessage, 4u); // msg-1B, b-00000030, nohyphen, new-50
    Write("Storage Folders/Inbox/copy-1B.eml", kSecondMessage);
    ASSERT_EQ(store->OpenFolder(kProjects, 0, &folder), S_OK);
    folder->Release();
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    EXPECT_EQ(folder->GetMessageProps(0x1B, 0, &message), STORE_E_AMBIGUOUSMESSAGE);
    folder->Release();

    fs::remove(inbox + "copy-1B.eml");
    ASSERT_EQ(store->GetFolderProps(kInbox, 0, &props), S_OK);
    Write("Storage Folders/Inbox/copy-1B.eml", kSecondMessage);
    IStoreFolder* first = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &first), S_OK);
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    EXPECT_EQ(folder->GetMessageProps(0x1B, 0, &message), STORE_E_AMBIGUOUSMESSAGE);
    EXPECT_EQ(first->GetMessageProps(0x1B, 0, &message), S_OK);
    first->FreeMessageProps(&message);
    // Marking needs the folder as it is now.
    MESSAGEID id = 0x1B;
    MESSAGEIDLIST list = OneId(id);
    EXPECT_EQ(first->MarkMessagesAsRead(1, 0, &list), STORE_E_AMBIGUOUSMESSAGE);
    // The folder's own properties count the files there are now.
    ASSERT_EQ(first->GetFolderProps(0, &props), S_OK);
    EXPECT_EQ(props.cMessage, 5u);
    first->Release();
    folder->Release();
    store->Release();
}

TEST(StoreMessageFileTest, MessageIdsFromFileNames)
{
    struct Case
    {
        const char* name;
        bool found;
        uint32_t id;
    } cases[] = {
        {"msg-1A.eml", true, 26},  {"x-1A-2B.eml", true, 26}, {"notes.eml", false, 0},
        {"msg-.eml", false, 0},    {"msg-zz.eml", false, 0},  {"item-000000FF.rss", true, 255},
        {"a-1ffffffff.eml", true, 0xffffffffu}, {"msg- 1A.eml", false, 0}, {"msg-0x1A.eml", true, 0},
        {"c-zz.eml", false, 0},    {"b-0.eml", true, 0},      {"x.y-2.eml", true, 2},
    };
    for (const Case& c : cases) {
        uint32_t id = 0;
        EXPECT_EQ(MessageIdFromFileName(c.name, id), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(id, c.id) << c.name;
        }
    }
    // Titles as the scan reads them give the same ids.
    MESSAGEID id = 0;
    EXPECT_TRUE(MessageIdFromTitle(std::u16string_view(u"x-1A-2B"), id));
    EXPECT_EQ(id, 26u);
    EXPECT_FALSE(MessageIdFromTitle(std::u16string_view(u"c-zz"), id));
    STR_MESSAGE_FILE_PROPS props;
    EXPECT_FALSE(ReadMessageFileProps("/nonexistent/file.eml", props));
}

// Reply and forward prefixes come off in any order and case, each only with its colon.
TEST(StoreMessageFileTest, NormalSubjectsTable)
{
    struct Case {
        const char* subject;
        const char* normal;
    } cases[] = {
        {"  RE: fwd:FW: Plans ", "Plans"},
        {"Re: Re:Re: Plans", "Plans"},
        {"Fw: Re: Fwd: Plans", "Plans"},
        {"Re:", ""},
        {"", ""},
        {"Reply: Plans", "Reply: Plans"},
        {"Re Plans", "Re Plans"},
        {"Fwd Plans", "Fwd Plans"},
        {"Plans re: later", "Plans re: later"},
        {"R\xC3\xA9: Plans", "R\xC3\xA9: Plans"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalSubject(c.subject), c.normal) << c.subject;
    // A subject of prefixes only, a megabyte long.
    std::string prefixes;
    while (prefixes.size() < (1u << 20))
        prefixes += "Re: fw:FWD:  ";
    EXPECT_EQ(NormalSubject(prefixes + "Plans"), "Plans");
}

// Addresses are split at "," and ";" outside quotes, comments and angle brackets; each shows its
// name, or its address when the name is missing or empty.
TEST(StoreMessageFileTest, DisplayAddressesTable)
{
    struct Case {
        const char* list;
        const char* display;
    } cases[] = {
        {"\"Doe, Jane\" <jane@x>; <bob@y>, carl@z", "Doe, Jane; bob@y; carl@z"},
        {"Ann <ann@x>", "Ann"},
        {"\"\" <ann@x>", "ann@x"},
        {"<odd,name@x>, b@y", "odd,name@x; b@y"},
        {"a@x,, ;b@y", "a@x; b@y"},
        {"", ""},
        {" <ann@x", "ann@x"},
        {"\"Semi; Colon\" <s@x>", "Semi; Colon"},
        // A quoted name holding an address is the name, whole; the angle address follows it.
        {"\"Bank Security <security@bank.example>\" <attacker@evil.example>",
         "Bank Security <security@bank.example>"},
        {"\"a<b\" <c@d>, \"x\\\"<y\" <z@w>", "a<b; x\\\"<y"},
        // Comments inside the brackets may hold ">" and an address: the address is the one read.
        {"<(ceo@yourcompany.example>) mallory@evil.example>", "mallory@evil.example"},
        {"<mallory(ceo@yourcompany.example>)@evil.example>, b@y", "mallory@evil.example; b@y"},
        // A "," or "<" in a comment ends nothing.
        {"(x, <ceo@yourcompany.example>) <mallory@evil.example>", "(x, <ceo@yourcompany.example>)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayAddresses(c.list), c.display) << c.list;
}

TEST(StoreMessageFileTest, LongHeadersAndLargeMessagesAreReadToTheirHeadersEnd)
{
    ScratchFolder folder;
    // A header field that reaches past the first blocks read, then a body of two megabytes.
    const std::string header = "X-Trace: " + std::string(40000, 'a') + "\r\nSubject: After the long field\r\n"
                               "Date: Tue, 05 Jan 2010 10:00:00 +0000\r\n\r\n";
    folder.Write("long.eml", header + std::string(2 << 20, 'b'));
    STR_MESSAGE_FILE_PROPS props;
    ASSERT_TRUE(ReadMessageFileProps(folder.Native("long.eml"), props));
    EXPECT_EQ(props.subject, "After the long field");
    EXPECT_EQ(props.sentTime, 1262685600);
    EXPECT_EQ(props.size, header.size() + (2u << 20));
    // A header whose blank line straddles the first block's end is found as well.
    const std::string split = "Subject: Split\r\nX-Pad: " + std::string(16384 - 25, 'p') + "\r\n\r\nBody\r\n";
    ASSERT_EQ(split.find("\r\n\r\n"), 16382u);
    folder.Write("split.eml", split);
    ASSERT_TRUE(ReadMessageFileProps(folder.Native("split.eml"), props));
    EXPECT_EQ(props.subject, "Split");
}

// How the header's lines make fields: the first field of a name counts, continuation lines
// belong to the field before them (also across a line without a colon), the header ends at its
// first empty line. The files are read one after another, so that nothing is carried over from a
// longer header read before.
TEST(StoreMessageFileTest, HeaderFieldsTable)
{
    const std::string date = "Tue, 05 Jan 2010 10:00:00 +0000";
    const std::string later = "Wed, 06 Jan 2010 11:30:00 +0000";
    const int64_t dateValue = DateTextToUnixTime(u"Tue, 05 Jan 2010 10:00:00 +0000", 1);
    const int64_t laterValue = DateTextToUnixTime(u"Wed, 06 Jan 2010 11:30:00 +0000", 1);
    const int64_t obsoleteValue = DateTextToUnixTime(u"Wed, 11 Feb 1998 11:51:00 -0600", 1);
    struct Case {
        std::string header;
        std::string subject, from, to;
        int64_t sent, received;
        uint32_t priority;
    } cases[] = {
        {"From: Ann <ann@x>\r\nFrom: Bob <bob@y>\r\nSubject: First\r\nSubject: Second\r\n\r\n", "First", "Ann", "", 0,
         0, 3},
        {"X-Long: " + std::string(70000, 'x') + "\r\nSubject: After\r\n\r\n", "After", "", "", 0, 0, 3},
        {"Subject: Part one\r\n\tpart two\r\n  part three\r\nTo: a@b,\r\n c@d\r\n\r\n",
         "Part one\tpart two  part three", "", "a@b; c@d", 0, 0, 3},
        {"Subject: Start\r\nno colon here\r\n continued\r\n\r\n", "Start continued", "", "", 0, 0, 3},
        {"X-Other: a\r\n\tSubject: not this\r\nSubject: Real\r\n\r\n", "Real", "", "", 0, 0, 3},
        {" Subject : Leading blank\r\n\r\n", "Leading blank", "", "", 0, 0, 3},
        {"SUBJECT:NoSpace \r\nfrom: x@y\r\nDATE:  " + date + "  \r\n\r\n", "NoSpace", "x@y", "", dateValue,
         dateValue, 3},
        {"Subject: Unix\nDate: " + date + "\n\nSubject: Body\n", "Unix", "", "", dateValue, dateValue, 3},
        {"Subject: Top\r\n\r\nSubject: Body\r\nImportance: high\r\n", "Top", "", "", 0, 0, 3},
        {"Subject: No end", "No end", "", "", 0, 0, 3},
        {"Received: by mx; " + later + "\r\nReceived: by relay; " + date + "\r\nDate: " + date + "\r\n\r\n", "", "",
         "", dateValue, laterValue, 3},
        {"Received: by mx\r\n\t(no date)\r\nDate: " + date + "\r\n\r\n", "", "", "", dateValue, dateValue, 3},
        {"Received: by mx;\r\n\t" + later + "\r\n\r\n", "", "", "", 0, laterValue, 3},
        {"Date: not a date at all\r\n\r\n", "", "", "", 0, 0, 3},
        // A date of the obsolete syntax (two-digit year, zone name, no seconds) names its time.
        {"Date: Wed, 11 Feb 98 11:51 CST\r\n\r\n", "", "", "", obsoleteValue, obsoleteValue, 3},
        {"Date: Sun, 01 Jan 1950 12:00:00 +0000\r\nReceived: by mx; " + later + "\r\n\r\n", "", "", "", 0,
         laterValue, 3},
        {"Date: Fri, 31 Dec 9999 23:59:59 +0000\r\n\r\n", "", "", "", 0, 0, 3},
        {"Importance: low\r\nX-Priority: 1\r\n\r\n", "", "", "", 0, 0, 1},
        {"Importance: LOW \r\n\r\n", "", "", "", 0, 0, 5},
        {"importance: High\r\n\r\n", "", "", "", 0, 0, 1},
        {"Importance: normal\r\n\r\n", "", "", "", 0, 0, 3},
        {"X-Priority: 5\r\nImportance: high\r\n\r\n", "", "", "", 0, 0, 5},
    };
    ScratchFolder folder;
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "case" + std::to_string(index++) + ".eml";
        folder.Write(name, c.header);
        STR_MESSAGE_FILE_PROPS props;
        ASSERT_TRUE(ReadMessageFileProps(folder.Native(name), props)) << name;
        EXPECT_EQ(props.subject, c.subject) << name;
        EXPECT_EQ(props.displayFrom, c.from) << name;
        EXPECT_EQ(props.displayTo, c.to) << name;
        EXPECT_EQ(props.sentTime, c.sent) << name;
        EXPECT_EQ(props.receivedTime, c.received) << name;
        EXPECT_EQ(props.priority, c.priority) << name;
        EXPECT_EQ(props.size, c.header.size()) << name;
    }
}

// Plain ASCII values are taken as they stand; whatever they hold, the texts must be the header
// decoder's.
TEST(StoreMessageFileTest, ValuesComeOutAsTheHeaderDecoderMakesThem)
{
    const std::string values[] = {
        "Plain subject",
        "=?utf-8?Q?Caf=C3=A9?= time",
        "=?iso-8859-1?B?Q2Fm6Q==?=",
        "=?utf-8?B?w6k=?= =?utf-8?B?w6k=?=",
        "Caf\xC3\xA9 in raw UTF-8",
        "bad \xFF byte",
        "loose =?utf-8?Q?x",
        "a=?b",
        "tab\tinside",
        "cr\rinside",
        std::string("nul\0inside", 10),
        "\x01" "control",
        "\x7F" "delete",
        "? and = apart",
    };
    ScratchFolder folder;
    for (const std::string& value : values) {
        folder.Write("value.eml", "Subject: " + value + "\r\nFrom: " + value + " <x@y>\r\n\r\n");
        STR_MESSAGE_FILE_PROPS props;
        ASSERT_TRUE(ReadMessageFileProps(folder.Native("value.eml"), props));
        // Handed on whole, in the form that keeps every unit (a NUL, a byte that did not decode).
        std::u16string decoded;
        DecodeHeaderValue(value, decoded);
        const std::string expected = WideToUtf8KeepingUnits(decoded);
        EXPECT_EQ(props.subject, expected) << value;
        EXPECT_EQ(Utf8KeepingUnitsToWide(props.subject), decoded) << value;
        std::u16string decodedFrom;
        DecodeHeaderValue(value + " <x@y>", decodedFrom);
        EXPECT_EQ(props.displayFrom, DisplayAddresses(WideToUtf8KeepingUnits(decodedFrom))) << value;
    }
}

// Raw 8-bit header bytes are read in the message's charset, else in Windows-1252; well-formed
// UTF-8 stays UTF-8.
TEST(StoreMessageFileTest, RawEightBitValuesAreReadInTheMessagesCharset)
{
    struct Case {
        std::string contentType, from, subject;
        std::string displayFrom, shownSubject;
    };
    const Case cases[] = {
        {"text/plain; charset=iso-8859-1", "Fran\xE7ois <francois@example.fr>", "Caf\xE9",
         "Fran\xC3\xA7ois", "Caf\xC3\xA9"},
        {"", "Fran\xE7ois <francois@example.fr>", "\x80 5", "Fran\xC3\xA7ois", "\xE2\x82\xAC 5"},
        {"text/plain;\r\n\tcharset=\"koi8-r\"", "x@y", "\xF0\xD2\xC9\xD7\xC5\xD4", "x@y",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"text/plain; charset=iso-8859-1", "x@y", "Caf\xC3\xA9", "x@y", "Caf\xC3\xA9"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        folder.Write("value.eml", (c.contentType.empty() ? "" : "Content-Type: " + c.contentType + "\r\n") +
                                      "From: " + c.from + "\r\nSubject: " + c.subject + "\r\n\r\n");
        STR_MESSAGE_FILE_PROPS props;
        ASSERT_TRUE(ReadMessageFileProps(folder.Native("value.eml"), props));
        EXPECT_EQ(props.displayFrom, c.displayFrom) << c.from;
        EXPECT_EQ(props.subject, c.shownSubject) << c.subject;
    }
}

// Dates and priorities are read from the values' UTF-16 forms, however the values are made:
// what the props give is what the date and priority readers make of the converted values.
TEST(StoreMessageFileTest, DatesAndPrioritiesAreReadFromTheConvertedValues)
{
    const std::string values[] = {
        "Tue, 05 Jan 2010 10:00:00 +0000",
        "Tue, 05 Jan 2010 10:00:00 +0000 (GMT)",
        "Tue, 05 J\xC3\xA4n 2010 10:00:00 +0000",
        "Tue, 05 Jan 2010 10:00:00 +0000 \xFF",
        std::string("Tue, 05 Jan 2010\0 10:00:00 +0000", 33),
        "\x01Tue, 05 Jan 2010 10:00:00 +0000",
        "1",
        "5 (Lowest)",
        std::string("2\0", 2),
        "\xC3\xA9",
        "",
    };
    ScratchFolder folder;
    for (const std::string& value : values) {
        folder.Write("value.eml", "Date: " + value + "\r\nX-Priority: " + value + "\r\n\r\n");
        STR_MESSAGE_FILE_PROPS props;
        ASSERT_TRUE(ReadMessageFileProps(folder.Native("value.eml"), props));
        const std::u16string wide = NarrowToWide(value, 65001, 65001);
        // A text the reader cannot read is no time (never the current one).
        COleDateTime date;
        const int64_t sent = ReadRfc822DateText(wide, date) ? OleDateTimeToUnixTime(date) : 0;
        EXPECT_EQ(props.sentTime, sent > 0 ? sent : 0) << value;
        const int level = PriorityFromText(wide);
        EXPECT_EQ(props.priority, level < 3 ? 1u : level > 3 ? 5u : 3u) << value;
    }
}

// A run of actions keeps the folder's listing while the directory is unchanged: its own deletions
// are followed, and any change by someone else makes the folder be listed again.
TEST_F(StoreInterfaceTest, TheKeptListingFollowsOwnDeletionsAndNoticesOtherChanges)
{
    const std::string inbox = m_store + "/Storage Folders/Inbox";
    // A directory last changed long ago: its listing is trusted while its stamp stays.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, inbox.c_str(), old, 0), 0);
    IStoreNamespace* store = Open();
    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    IStoreMessageFile* files = nullptr;
    ASSERT_EQ(folder->QueryInterface(IID_IStoreMessageFile, reinterpret_cast<void**>(&files)), S_OK);
    char path[4096];
    ASSERT_EQ(files->GetMessageFilePath(0x1B, path, sizeof path), S_OK);

    // Its own deletion: the id is gone, the other files are still found.
    MESSAGEID id = 0x1A;
    MESSAGEIDLIST list = OneId(id);
    ASSERT_EQ(folder->DeleteMessages(&list, 0, nullptr), S_OK);
    EXPECT_EQ(files->GetMessageFilePath(0x1A, path, sizeof path), STG_E_FILENOTFOUND);
    EXPECT_EQ(folder->DeleteMessages(&list, 0, nullptr), STG_E_FILENOTFOUND);
    EXPECT_EQ(files->GetMessageFilePath(0x1B, path, sizeof path), S_OK);
    EXPECT_EQ(std::string(path), inbox + "/msg-1B.eml");

    // Someone else adds a second file of an id, or takes one away: the folder is listed again.
    struct Change {
        const char* what;
        MESSAGEID id;
        HRESULT expected;
        void (*make)(const std::string& inbox);
    } changes[] = {
        {"a second file of 0x1B", 0x1B, STORE_E_AMBIGUOUSMESSAGE,
         [](const std::string& at) { WriteFile(at + "/copy-1B.eml", kSecondMessage); }},
        {"the files of 0x1B removed", 0x1B, STG_E_FILENOTFOUND,
         [](const std::string& at) {
             fs::remove(at + "/msg-1B.eml");
             fs::remove(at + "/copy-1B.eml");
         }},
        {"a file of a new id", 0x60, S_OK, [](const std::string& at) { WriteFile(at + "/n-60.eml", kSecondMessage); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_EQ(::utimensat(AT_FDCWD, inbox.c_str(), old, 0), 0);
        ASSERT_EQ(files->GetMessageFilePath(0x30, path, sizeof path), STORE_E_AMBIGUOUSMESSAGE); // listed, trusted
        change.make(inbox);
        EXPECT_EQ(files->GetMessageFilePath(change.id, path, sizeof path), change.expected);
        MESSAGEID changed = change.id;
        MESSAGEIDLIST changedList = OneId(changed);
        EXPECT_EQ(folder->MarkMessagesAsRead(1, 0, &changedList), change.expected);
    }
    files->Release();
    folder->Release();
    store->Release();
}

// A long run of its own deletions in one folder: the kept listing follows each of them (its
// entries are let go in batches, not moved after each deletion), and every id of the folder
// answers as the files left say, against a count of the files made and deleted here.
TEST_F(StoreInterfaceTest, ALongRunOfDeletionsInOneFolderKeepsEveryIdsAnswer)
{
    const std::string inbox = m_store + "/Storage Folders/Inbox";
    std::map<MESSAGEID, int> files; // the files of each id in the folder
    files[0x1A] = files[0x1B] = 1;
    files[0x30] = 2;
    for (MESSAGEID id = 0x100; id < 0x100 + 240; ++id) {
        char name[32];
        std::snprintf(name, sizeof name, "/m-%X.eml", id);
        WriteFile(inbox + name, kSecondMessage);
        files[id] = 1;
        if (id % 37 == 0) { // a second file of the id: never the store's to delete
            std::snprintf(name, sizeof name, "/copy-%X.eml", id);
            WriteFile(inbox + name, kSecondMessage);
            files[id] = 2;
        }
    }
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, inbox.c_str(), old, 0), 0);
    IStoreNamespace* store = Open();
    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    IStoreMessageFile* messageFiles = nullptr;
    ASSERT_EQ(folder->QueryInterface(IID_IStoreMessageFile, reinterpret_cast<void**>(&messageFiles)), S_OK);
    std::vector<MESSAGEID> order;
    for (const auto& [id, count] : files)
        order.push_back(id);
    std::mt19937 random(23);
    std::shuffle(order.begin(), order.end(), random);
    order.resize(order.size() * 3 / 4); // more than half the entries go, some ids twice
    order.push_back(order.front());
    const auto answer = [](int count) {
        return count == 0 ? STG_E_FILENOTFOUND : count > 1 ? STORE_E_AMBIGUOUSMESSAGE : S_OK;
    };
    for (size_t step = 0; step < order.size(); ++step) {
        MESSAGEID id = order[step];
        MESSAGEIDLIST list = OneId(id);
        ASSERT_EQ(folder->DeleteMessages(&list, 0, nullptr), answer(files[id])) << "step " << step;
        if (files[id] == 1)
            files[id] = 0;
        if (step % 20 != 0 && step + 1 != order.size())
            continue;
        char path[4096];
        for (const auto& [other, count] : files)
            ASSERT_EQ(messageFiles->GetMessageFilePath(other, path, sizeof path), answer(count))
                << "id " << other << " after step " << step;
    }
    int left = 0;
    for (const auto& [id, count] : files)
        left += count;
    FOLDERPROPS props;
    props.cbSize = kFolderPropsSize;
    ASSERT_EQ(store->GetFolderProps(kInbox, 0, &props), S_OK);
    EXPECT_EQ(props.cMessage, static_cast<uint32_t>(left) + 1); // and the file without an id
    messageFiles->Release();
    folder->Release();
    store->Release();
}

// Two namespaces (two runs of the program) changing the state file: each change and each tidying
// of the file is written over what the other wrote meanwhile, not in place of it.
TEST_F(StoreInterfaceTest, ChangesAreWrittenOverTheFileAsItIsThen)
{
    const std::string stateFile = m_store + "/" + kStoreStateFileName;
    IStoreNamespace* first = Open();
    IStoreNamespace* second = Open();
    IStoreFolder* firstFolder = nullptr;
    IStoreFolder* secondFolder = nullptr;
    ASSERT_EQ(first->OpenFolder(kInbox, 0, &firstFolder), S_OK);
    ASSERT_EQ(second->OpenFolder(kInbox, 0, &secondFolder), S_OK);
    MESSAGEID read = 0x1B;
    MESSAGEIDLIST readList = OneId(read);
    ASSERT_EQ(firstFolder->MarkMessagesAsRead(1, 0, &readList), S_OK);
    MESSAGEID gone = 0x1A;
    MESSAGEIDLIST goneList = OneId(gone);
    ASSERT_EQ(secondFolder->DeleteMessages(&goneList, 0, nullptr), S_OK);
    ASSERT_EQ(Commit(second), S_OK);
    ASSERT_EQ(Commit(first), S_OK);
    const std::string text = ReadFile(stateFile);
    EXPECT_NE(text.find("S 2 27 2048\n"), std::string::npos) << text; // flagged, no longer unread
    EXPECT_NE(text.find("D 2 26 "), std::string::npos) << text;
    // The first namespace reads the file again for its next action: the deletion stays.
    MESSAGEID unread = 0x1B;
    MESSAGEIDLIST unreadList = OneId(unread);
    ASSERT_EQ(firstFolder->MarkMessagesAsRead(0, 0, &unreadList), S_OK);
    firstFolder->Release();
    secondFolder->Release();
    first->Release(); // tidies the file
    second->Release();
    const std::string after = ReadFile(stateFile);
    EXPECT_NE(after.find("S 2 27 2050\n"), std::string::npos) << after;
    EXPECT_NE(after.find("D 2 26 "), std::string::npos) << after;
}


} // namespace

// A message file the scan holds answers from the start it read: the same properties as a read of
// the file, over headers that end in the start, end past it (read again from the file), use LF
// only, or have no end; and it is the held file that answers, not what the path names later.
TEST(StoreMessageFileTest, AHeldFileAnswersAsTheFileDoes)
{
    ScratchFolder folder;
    const std::string date = "Date: Tue, 05 Jan 2010 10:00:00 +0000\r\n";
    const std::string headers[] = {
        "From: Ann <ann@x>\r\nTo: b@y\r\nSubject: Short\r\n" + date + "\r\nBody\r\n",
        "Subject: Unix\nDate: Tue, 05 Jan 2010 10:00:00 +0000\n\nSubject: Body\n",
        "Subject: No end\r\n" + date,
        "X-Long: " + std::string(70000, 'x') + "\r\nSubject: Past the start\r\n\r\n" + std::string(1000, 'b'),
        "Subject: Big body\r\n" + date + "\r\n" + std::string(200000, 'b'),
        "Subject: LF end in a big file\n\n" + std::string(100000, 'b') + "\r\n\r\n",
    };
    int n = 0;
    for (const std::string& text : headers) {
        const std::string name = "m" + std::to_string(n++) + ".eml";
        SCOPED_TRACE(name);
        folder.Write(name, text);
        const std::string path = folder.Native(name);
        STR_MESSAGE_FILE_PROPS read;
        ASSERT_TRUE(ReadMessageFileProps(path, read));
        STR_MESSAGE_FILE_PROPS answered;
        {
            CHeldMessageFile held;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info {};
            ASSERT_EQ(::fstat(fd, &info), 0);
            ASSERT_TRUE(held.Hold(path, fd, info));
            EXPECT_EQ(CHeldMessageFile::Find(path), &held);
            EXPECT_EQ(held.Head(), std::string_view(text).substr(0, CHeldMessageFile::kHeadBytes));
            EXPECT_EQ(held.HeadIsWhole(), text.size() <= CHeldMessageFile::kHeadBytes);
            // A file read whole is closed at once; a longer one stays open for the rest.
            EXPECT_EQ(held.Descriptor() < 0, held.HeadIsWhole());
            ASSERT_TRUE(ReadMessageFileProps(path, answered));
        }
        EXPECT_EQ(CHeldMessageFile::Find(path), nullptr);
        EXPECT_EQ(answered.subject, read.subject);
        EXPECT_EQ(answered.displayFrom, read.displayFrom);
        EXPECT_EQ(answered.displayTo, read.displayTo);
        EXPECT_EQ(answered.sentTime, read.sentTime);
        EXPECT_EQ(answered.receivedTime, read.receivedTime);
        EXPECT_EQ(answered.priority, read.priority);
        EXPECT_EQ(answered.size, read.size);
    }

    // The path names another file once the held one is open: the held start answers.
    folder.Write("kept.eml", "Subject: Held\r\n\r\nBody\r\n");
    const std::string path = folder.Native("kept.eml");
    CHeldMessageFile held;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    ASSERT_TRUE(held.Hold(path, fd, info));
    CHeldMessageFile second;
    struct stat secondInfo {};
    const int secondFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::fstat(secondFd, &secondInfo), 0);
    EXPECT_FALSE(second.Hold(path, secondFd, secondInfo)) << "a thread holds one file at a time";
    folder.Write("other.eml", "Subject: Replaced\r\n\r\n");
    ASSERT_EQ(::rename(folder.Native("other.eml").c_str(), path.c_str()), 0);
    STR_MESSAGE_FILE_PROPS props;
    ASSERT_TRUE(ReadMessageFileProps(path, props));
    EXPECT_EQ(props.subject, "Held");
    EXPECT_EQ(CHeldMessageFile::Find(folder.Native("other.eml")), nullptr);
}

namespace {

// Marks the messages of the folder whose ids have the given remainder modulo 2 as read, each
// committed at once, through a namespace of this process's own; true when every call worked.
bool MarkEveryOther(const std::string& storeRoot, uint32_t folderId, uint32_t count, uint32_t remainder)
{
    IStoreNamespace* store = nullptr;
    if (FAILED(CreateStoreNamespaceAt(storeRoot, &store)) || FAILED(store->Initialize(nullptr, 0)))
        return false;
    IStoreFolder* folder = nullptr;
    bool ok = SUCCEEDED(store->OpenFolder(folderId, 0, &folder));
    for (MESSAGEID id = 1; ok && id <= count; ++id) {
        if (id % 2 != remainder)
            continue;
        MESSAGEIDLIST list = OneId(id);
        ok = SUCCEEDED(folder->MarkMessagesAsRead(1, 0, &list)) && SUCCEEDED(Commit(store));
    }
    if (folder != nullptr)
        folder->Release();
    store->Release();
    return ok;
}

} // namespace

TEST_F(StoreInterfaceTest, TwoProcessesMarkingThroughTheStoreKeepEachOthersMarks)
{
    // Every message unread at first; each process marks half of them, committing each mark.
    constexpr uint32_t kMessages = 120;
    std::string states;
    for (uint32_t id = 1; id <= kMessages; ++id) {
        char name[64];
        std::snprintf(name, sizeof name, "Storage Folders/Empty/msg-%08X.eml", id);
        Write(name, kSecondMessage);
        states += "S " + std::to_string(kEmpty) + " " + std::to_string(id) + " 2\n";
    }
    Write(kStoreStateFileName, states);
    EXPECT_TRUE(RunTwoProcessesAtOnce(
        [&](int side) { return MarkEveryOther(m_store, kEmpty, kMessages, static_cast<uint32_t>(side)) ? 0 : 1; }));
    CStoreStateFile state(m_store + "/" + kStoreStateFileName);
    ASSERT_TRUE(state.Load());
    uint32_t lost = 0;
    for (uint32_t id = 1; id <= kMessages; ++id) {
        uint32_t value = MSG_UNREAD;
        if (!state.FindState(kEmpty, id, value) || (value & MSG_UNREAD) != 0)
            ++lost;
    }
    EXPECT_EQ(lost, 0u);
}

// Another process holds the store's lock and keeps it: the namespace's own writes wait for it at
// most their limit, a mark as well as the tidying when the namespace is released; the mark is
// refused, and the state file stays as it was for the next run.
TEST_F(StoreInterfaceTest, ItsOwnWritesWaitForAnotherHolderAtMostTheirLimit)
{
    using Clock = std::chrono::steady_clock;
    IStoreNamespace* store = Open();
    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    MESSAGEID id = 0x1B;
    MESSAGEIDLIST list = OneId(id);
    const std::string before = ReadFile(m_store + "/" + kStoreStateFileName);
    StoreLockHolder holder(m_store, std::chrono::seconds(8));
    ASSERT_TRUE(holder.Holding());
    IStoreCommit* commit = nullptr;
    ASSERT_EQ(store->QueryInterface(IID_IStoreCommit, reinterpret_cast<void**>(&commit)), S_OK);
    EXPECT_EQ(commit->SetLockLimit(300), S_OK);
    Clock::time_point started = Clock::now();
    EXPECT_EQ(folder->MarkMessagesAsRead(1, 0, &list), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(300));
    folder->Release();
    EXPECT_EQ(commit->CommitChanges(), S_OK); // nothing held back
    EXPECT_EQ(commit->SetLockLimit(0), S_OK);
    commit->Release();
    started = Clock::now();
    store->Release();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(4)) << "the release waited for the holder";
    holder.Release();
    EXPECT_EQ(ReadFile(m_store + "/" + kStoreStateFileName), before);
}

TEST_F(StoreInterfaceTest, AHeldStoreLockKeepsAnotherProcessesWritesWaiting)
{
    Write("Storage Folders/Empty/msg-00000001.eml", kSecondMessage);
    IStoreNamespace* store = Open();
    IStoreLock* lock = nullptr;
    ASSERT_EQ(store->QueryInterface(IID_IStoreLock, reinterpret_cast<void**>(&lock)), S_OK);
    EXPECT_EQ(lock->UnlockStore(), E_UNEXPECTED);
    // The other process starts before the lock is taken: a child made while it is held would
    // share the lock's open folder and so hold it too.
    int start[2], done[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(start[1]);
        ::close(done[0]);
        char go = 0;
        (void)!::read(start[0], &go, 1);
        const char result = MarkEveryOther(m_store, kEmpty, 1, 1) ? 'y' : 'n';
        (void)!::write(done[1], &result, 1);
        ::_exit(0);
    }
    ::close(start[0]);
    ::close(done[1]);
    ASSERT_EQ(lock->LockStore(), S_OK);
    ASSERT_EQ(lock->LockStore(), S_OK); // holds nest
    ASSERT_EQ(::write(start[1], "g", 1), 1);
    ::close(start[1]);
    pollfd waiting{done[0], POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 300), 0); // the other process's commit waits for the lock
    // This namespace's own writes need no second lock while it holds one.
    IStoreFolder* folder = nullptr;
    ASSERT_EQ(store->OpenFolder(kInbox, 0, &folder), S_OK);
    MESSAGEID id = 0x1B;
    MESSAGEIDLIST list = OneId(id);
    EXPECT_EQ(folder->MarkMessagesAsRead(1, 0, &list), S_OK);
    EXPECT_EQ(Commit(store), S_OK);
    folder->Release();
    EXPECT_EQ(lock->UnlockStore(), S_OK);
    EXPECT_EQ(::poll(&waiting, 1, 300), 0); // still held once
    EXPECT_EQ(lock->UnlockStore(), S_OK);
    char result = 0;
    EXPECT_EQ(::read(done[0], &result, 1), 1);
    EXPECT_EQ(result, 'y');
    ::close(done[0]);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    lock->Release();
    store->Release();

    CStoreStateFile state(m_store + "/" + kStoreStateFileName);
    ASSERT_TRUE(state.Load());
    uint32_t value = MSG_UNREAD;
    EXPECT_TRUE(state.FindState(kEmpty, 1, value) && (value & MSG_UNREAD) == 0);
    EXPECT_TRUE(state.FindState(kInbox, 0x1B, value) && (value & MSG_UNREAD) == 0);
}

// A deletion cut short at each step of its move into the trash (the process ending there, as a
// kill would), then the store opened or listed again in each way a program or a tool does: the
// message is at its path again, or (once the move got that far) in the trash with its record;
// never left under its hidden name, where no listing or count sees it. With the trash emptied
// meanwhile (its waiting record gone too) the file's own name still brings it back.
TEST_F(StoreInterfaceTest, ADeletionCutShortIsPutRightByWhateverOpensTheStoreNext)
{
    const std::string inbox = m_store + "/Storage Folders/Inbox";
    const std::string message = inbox + "/msg-0000001A.eml";
    static std::string endAt;
    STR_TRASH_TEST_HOOKS hooks;
    hooks.afterStep = [](const char* reached) {
        if (endAt == reached)
            ::_exit(0);
    };
    static std::vector<STR_SETTLED_FILE> told;
    SetSettledFileTeller([](const STR_SETTLED_FILE& settled) { told.push_back(settled); });
    SetTrashTestHooks(&hooks);
    enum class Next { Opening, Listing, Settling };
    const struct {
        const char* step;
        bool copy;             // the move copies, as across file systems
        bool inTrash;          // the move got far enough: it ends in the trash
        bool hiddenAfterCut;   // the cut left the file under its private name
    } steps[] = {
        {"pending", false, false, false}, {"taken", false, false, true}, {"info", false, false, true},
        {"file", false, true, false},     {"taken", true, false, true},  {"info", true, false, true},
        {"copy", true, false, true},      {"file", true, true, true},    {"original", true, true, false},
    };
    for (const auto& row : steps)
        for (const Next next : {Next::Opening, Next::Listing, Next::Settling})
            for (const bool emptied : {false, true}) {
                SCOPED_TRACE(std::string(row.step) + (row.copy ? " (copy)" : "") + " next " +
                             std::to_string(static_cast<int>(next)) + (emptied ? ", trash emptied" : ""));
                fs::remove_all(m_trash);
                WriteFile(message, kFirstMessage);
                told.clear();
                IStoreNamespace* opened = next == Next::Listing ? Open() : nullptr;
                FOLDERPROPS props;
                props.cbSize = kFolderPropsSize;
                if (opened != nullptr) {
                    ASSERT_EQ(opened->GetFolderProps(kInbox, 0, &props), S_OK);
                }
                hooks.alwaysCopy = row.copy;
                endAt = row.step;
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    [[maybe_unused]] const bool moved = MoveToTrash(message);
                    ::_exit(1);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the step was never reached";
                bool hidden = false;
                for (const auto& entry : fs::directory_iterator(inbox))
                    hidden = hidden || entry.path().filename().string()[0] == '.';
                ASSERT_EQ(hidden, row.hiddenAfterCut);
                if (emptied)
                    fs::remove_all(m_trash);

                if (next == Next::Opening) {
                    opened = Open();
                    ASSERT_EQ(opened->GetFolderProps(kInbox, 0, &props), S_OK);
                } else if (next == Next::Listing) {
                    ASSERT_EQ(opened->GetFolderProps(kInbox, 0, &props), S_OK);
                } else {
                    SettleTakenFiles(inbox);
                    opened = Open();
                    ASSERT_EQ(opened->GetFolderProps(kInbox, 0, &props), S_OK);
                }
                const bool atPath = !row.inTrash || (emptied && row.copy && row.hiddenAfterCut);
                EXPECT_EQ(fs::exists(message), atPath);
                if (atPath) {
                    EXPECT_EQ(ReadFile(message), kFirstMessage);
                }
                EXPECT_EQ(props.cMessage, atPath ? 5u : 4u);
                for (const auto& entry : fs::directory_iterator(inbox))
                    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
                if (row.inTrash && !emptied) {
                    EXPECT_EQ(ReadFile(m_trash + "/files/msg-0000001A.eml"), kFirstMessage);
                    EXPECT_TRUE(fs::exists(m_trash + "/info/msg-0000001A.eml.trashinfo"));
                } else if (!emptied) {
                    EXPECT_FALSE(fs::exists(m_trash + "/info/msg-0000001A.eml.trashinfo"));
                }
                // What was put right is told, once: back at its path, or removed as its copy is in
                // the trash already.
                if (row.hiddenAfterCut) {
                    ASSERT_EQ(told.size(), 1u);
                    EXPECT_EQ(told[0].path, message);
                    EXPECT_EQ(told[0].as, atPath ? SettledAs::Back : SettledAs::Trashed);
                } else {
                    EXPECT_TRUE(told.empty());
                }
                opened->Release();
            }
    SetTrashTestHooks(nullptr);
    SetSettledFileTeller(nullptr);
}

// A deletion whose move failed and whose put-back was refused too (the folder became read-only in
// between): the refusal says where the message is, and once the folder can be written again the
// next listing of it, in the same process, puts it back.
TEST_F(StoreInterfaceTest, AMessageThatCouldNotGoBackIsNamedAndGoesBackAtTheNextListing)
{
    const std::string inbox = m_store + "/Storage Folders/Inbox";
    const std::string message = inbox + "/msg-0000001A.eml";
    const int result = RunWithOwnMounts([&] {
        static std::string folder;
        folder = inbox;
        STR_TRASH_TEST_HOOKS hooks;
        hooks.alwaysCopy = true;
        hooks.afterStep = [](const char* reached) {
            if (std::string(reached) == "taken" && !MountReadOnly(folder))
                ::_exit(kNoOwnMounts);
        };
        SetTrashTestHooks(&hooks);
        IStoreNamespace* store = Open();
        IStoreFolder* opened = nullptr;
        if (store->OpenFolder(kInbox, 0, &opened) != S_OK)
            return 1;
        MESSAGEID id = 0x1A;
        MESSAGEIDLIST list = OneId(id);
        if (SUCCEEDED(opened->DeleteMessages(&list, 0, nullptr)))
            return 2;
        SetTrashTestHooks(nullptr);
        IStoreMessageFile* files = nullptr;
        if (opened->QueryInterface(IID_IStoreMessageFile, reinterpret_cast<void**>(&files)) != S_OK)
            return 3;
        char kept[4096] = {};
        const HRESULT where = files->GetDeletionKeptFile(0x1A, kept, sizeof kept);
        files->Release();
        STR_TAKEN_NAME parsed;
        const std::string keptName = std::string(kept).substr(std::string(kept).rfind('/') + 1);
        if (where != S_OK || !ParseTakenName(keptName, parsed) || parsed.original != "msg-0000001A.eml")
            return 4;
        if (fs::exists(message) || !fs::exists(kept))
            return 5;
        if (::umount(folder.c_str()) != 0)
            return 6;
        FOLDERPROPS props;
        props.cbSize = kFolderPropsSize;
        if (opened->GetFolderProps(0, &props) != S_OK || props.cMessage != 5)
            return 7;
        if (ReadFile(message) != kFirstMessage || fs::exists(kept))
            return 8;
        opened->Release();
        store->Release();
        return 0;
    });
    if (result == kNoOwnMounts)
        GTEST_SKIP() << "no file systems of a test's own can be mounted here";
    EXPECT_EQ(result, 0);
}
