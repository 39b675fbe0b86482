/*
 * Tests CMailStore::ReadDatabase first against a FakeJet that records every engine call, then
 * against the real engine over database files that WriteEseDatabase writes. The fake checks the
 * order of the opening calls, that whatever was opened is released in reverse order on success and
 * after each possible failure, which failures are logged, and how column bytes become folder and
 * message records. The real-engine tests check the same records end to end and that no instance,
 * session, database or table is left open.
 */
#include "store/mailstore.h"

#include "mailstore_fakes.h"
#include "support/scratch_folder.h"
#include "tools/esewriter/storetables.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Encodes a 32-bit value as column bytes, the form the writer tool uses for long columns, so the
// fake returns what a real table would hold.
std::string LongBytes(int32_t value)
{
    return *EseLongValue(value);
}

// The columns the fake's table reports; removing one from a copy makes that column's info lookup
// fail.
const std::vector<std::string> kFolderColumns = {"FLDCOL_ID", "FLDCOL_NAMEW", "FLDCOL_PATH",
                                                 "FLDCOL_ACCOUNTID"};

// One fake row keyed by column name: the id as long bytes and each text as UTF-16 bytes.
FakeJet::Row FolderRow(int32_t id, const std::u16string& name, const std::u16string& path,
                       const std::u16string& account)
{
    return {{"FLDCOL_ID", LongBytes(id)},
            {"FLDCOL_NAMEW", Utf16Bytes(name)},
            {"FLDCOL_PATH", Utf16Bytes(path)},
            {"FLDCOL_ACCOUNTID", Utf16Bytes(account)}};
}

// Each test gets a fresh FakeJet installed as the engine; SetUp keeps the engine it replaced and
// TearDown puts it back, so a later test that uses GetJetApi sees the real one again. The single
// listed file is the database ReadDatabase looks for under the root.
class StoreFoldersTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_jet = std::make_shared<FakeJet>();
        m_jet->columns = kFolderColumns;
        m_previous = SetJetApi(m_jet);
        m_services.storeRoot = u"/store";
        m_services.files = {u"/store/Mail.MSMessageStore"};
    }
    void TearDown() override { SetJetApi(m_previous); }

    FakeServices m_services;
    std::shared_ptr<FakeJet> m_jet;
    std::shared_ptr<IJetApi> m_previous;
};

using Calls = std::vector<std::string>;

// The opening calls in the order ReadDatabase makes them; the system parameter call appears twice
// because it is made twice.
const Calls kOpening = {
    "JetSetSystemParameter1", "JetSetSystemParameter2", "JetCreateInstance", "JetInit",
    "JetBeginSession",        "JetAttachDatabase",      "JetOpenDatabase",   "JetOpenTable"};

// The calls expected when the call named last fails: the opening calls through that one, then the
// given release calls. For example, Upto("JetBeginSession", {"JetTerm"}) gives the first five
// opening calls followed by JetTerm.
Calls Upto(const std::string& last, const Calls& release)
{
    Calls calls;
    for (const std::string& call : kOpening) {
        calls.push_back(call);
        if (call == last)
            break;
    }
    calls.insert(calls.end(), release.begin(), release.end());
    return calls;
}

// Folder paths are resolved under the store root with backslashes turned to slashes and a trailing
// slash added: ".\\Inbox" and "\\news\\alt.test" both land under "/store/". An account text of
// "LOCAL STORE" counts as local, so the comparison ignores case.
TEST_F(StoreFoldersTest, ReadsTheFolderRowsAndReleasesInReverseOrder)
{
    m_jet->rows = {FolderRow(1, u"Inbox", u".\\Inbox", u"LOCAL STORE"),
                   FolderRow(9, u"News", u"\\news\\alt.test", u"account-1")};
    CMailStore store(&m_services);
    store.ReadDatabase(0);
    ASSERT_EQ(store.m_folders.size(), 2u);
    EXPECT_EQ(store.m_folders[0].folderId, 1);
    EXPECT_EQ(store.m_folders[0].name, u"Inbox");
    EXPECT_EQ(store.m_folders[0].directoryPath, u"/store/Inbox/");
    EXPECT_EQ(store.m_folders[0].directoryName, u"Inbox");
    EXPECT_EQ(store.m_folders[0].localStore, 1);
    EXPECT_EQ(store.m_folders[1].directoryPath, u"/store/news/alt.test/");
    EXPECT_EQ(store.m_folders[1].directoryName, u"alt.test");
    EXPECT_EQ(store.m_folders[1].localStore, 0);
    Calls expected = kOpening;
    expected.insert(expected.end(),
                    {"JetCloseTable", "JetCloseDatabase", "JetDetachDatabase", "JetEndSession", "JetTerm"});
    EXPECT_EQ(m_jet->calls, expected);
    // The two system parameters, recorded by the fake as id=value in the order they are set.
    EXPECT_EQ(m_jet->parameters, (Calls{"34=Off", "64=8192"}));
    EXPECT_EQ(m_jet->instanceName, "JetDatabaseInstance");
    EXPECT_EQ(m_jet->attachedPath, "/store/Mail.MSMessageStore");
    // The database is attached read-only and the table opened deny-write.
    EXPECT_EQ(m_jet->attachFlags, JET_bitDbReadOnly);
    EXPECT_EQ(m_jet->tableName, "Folders");
    EXPECT_EQ(m_jet->tableFlags, JET_bitTableDenyWrite);
    // A complete read logs nothing.
    EXPECT_TRUE(m_services.log.empty());

    // A second read replaces the records.
    store.ReadDatabase(0);
    // Still two records, so a second read does not append to the first.
    EXPECT_EQ(store.m_folders.size(), 2u);
    STR_STORE_FOLDER found;
    // The lookup ignores case and fills the out record on a match.
    EXPECT_EQ(store.FindFolderByPath(u"/STORE/inbox/", found), 1);
    EXPECT_EQ(found.name, u"Inbox");
    STR_STORE_FOLDER untouched;
    untouched.name = u"keep";
    // Without the trailing slash the path does not match: the result is 0 and the out record keeps
    // its old contents.
    EXPECT_EQ(store.FindFolderByPath(u"/store/Inbox", untouched), 0);
    EXPECT_EQ(untouched.name, u"keep");
}

// Each case makes one call fail and expects only what was already opened to be released. A failure
// before the session opens releases nothing; from the attach on the failure is logged by name, a
// warning code counts as failure too, and a code without a known name is logged as "Unknown".
TEST_F(StoreFoldersTest, EveryFailureReleasesWhatWasOpened)
{
    const Calls closeSession = {"JetEndSession", "JetTerm"};
    struct Case
    {
        std::string failing;
        JET_ERR error;
        Calls expected;
        std::string report;
    } cases[] = {
        {"JetSetSystemParameter1", -1, Upto("JetSetSystemParameter1", {}), ""},
        {"JetSetSystemParameter2", -1, Upto("JetSetSystemParameter2", {}), ""},
        {"JetCreateInstance", -1, Upto("JetCreateInstance", {}), ""},
        {"JetInit", -1, Upto("JetInit", {}), ""},
        {"JetBeginSession", -1, Upto("JetBeginSession", {"JetTerm"}), ""},
        {"JetAttachDatabase", JET_errDatabaseLocked, Upto("JetAttachDatabase", closeSession),
         "JET BLUE ERROR # JetAttachDatabase: JET_errDatabaseLocked"},
        {"JetAttachDatabase", JET_wrnDatabaseAttached, Upto("JetAttachDatabase", closeSession),
         "JET BLUE ERROR # JetAttachDatabase: JET_wrnDatabaseAttached"},
        {"JetAttachDatabase", JET_errDatabaseDirtyShutdown, Upto("JetAttachDatabase", closeSession),
         "JET BLUE ERROR # JetAttachDatabase: Unknown"},
        {"JetOpenDatabase", JET_errInvalidDatabase,
         Upto("JetOpenDatabase", {"JetDetachDatabase", "JetEndSession", "JetTerm"}),
         "JET BLUE ERROR # JetOpenDatabase: JET_errInvalidDatabase"},
        {"JetOpenTable", JET_errObjectNotFound,
         Upto("JetOpenTable", {"JetCloseDatabase", "JetDetachDatabase", "JetEndSession", "JetTerm"}),
         "JET BLUE ERROR # JetOpenTable: JET_errObjectNotFound"},
    };
    // The fake's call records and the log are reset for each case, and a new store is used so its
    // folder list starts empty; the row is present so that an empty list shows that nothing was
    // read after the failure.
    for (const Case& c : cases) {
        m_jet->calls.clear();
        m_jet->parameters.clear();
        m_jet->failures = {{c.failing, c.error}};
        m_jet->rows = {FolderRow(1, u"Inbox", u"Inbox", u"Local Store")};
        m_services.log.clear();
        CMailStore store(&m_services);
        store.ReadDatabase(0);
        EXPECT_TRUE(store.m_folders.empty()) << c.failing;
        EXPECT_EQ(m_jet->calls, c.expected) << c.failing;
        EXPECT_EQ(m_services.log, c.report.empty() ? Calls{} : Calls{c.report}) << c.failing;
    }
}

// With the database file absent, ReadDatabase stops before its first engine call.
TEST_F(StoreFoldersTest, MissingDatabaseFileMakesNoEngineCall)
{
    m_services.files.clear();
    CMailStore store(&m_services);
    store.ReadDatabase(0);
    EXPECT_TRUE(m_jet->calls.empty());
    EXPECT_TRUE(store.m_folders.empty());
}

// With one column missing, the row is still read and only that column's fields stay empty or 0.
// The name, path and id columns log their info failure; a missing account column is not logged and
// reads as not local.
TEST_F(StoreFoldersTest, UnreadableColumnsLeaveTheirFieldsEmpty)
{
    struct Case
    {
        std::string missing;
        Calls reports;
    } cases[] = {
        {"FLDCOL_NAMEW", {"JET BLUE ERROR # JetGetTableColumnInfo: JET_errColumnNotFound"}},
        {"FLDCOL_PATH", {"JET BLUE ERROR # JetGetTableColumnInfo: JET_errColumnNotFound"}},
        {"FLDCOL_ACCOUNTID", {}},
        {"FLDCOL_ID", {"JET BLUE ERROR # JetGetTableColumnInfo: JET_errColumnNotFound"}},
    };
    for (const Case& c : cases) {
        m_jet->columns = kFolderColumns;
        m_jet->columns.erase(std::find(m_jet->columns.begin(), m_jet->columns.end(), c.missing));
        m_jet->rows = {FolderRow(5, u"Inbox", u"Inbox", u"Local Store")};
        m_services.log.clear();
        CMailStore store(&m_services);
        store.ReadDatabase(0);
        ASSERT_EQ(store.m_folders.size(), 1u) << c.missing;
        const STR_STORE_FOLDER& folder = store.m_folders[0];
        EXPECT_EQ(folder.name.empty(), c.missing == "FLDCOL_NAMEW");
        EXPECT_EQ(folder.directoryPath.empty(), c.missing == "FLDCOL_PATH");
        EXPECT_EQ(folder.directoryName.empty(), c.missing == "FLDCOL_PATH");
        EXPECT_EQ(folder.localStore, c.missing == "FLDCOL_ACCOUNTID" ? 0 : 1);
        EXPECT_EQ(folder.folderId, c.missing == "FLDCOL_ID" ? 0 : 5);
        EXPECT_EQ(m_services.log, c.reports) << c.missing;
    }
    // A failed retrieval reads as empty text or 0.
    m_jet->columns = kFolderColumns;
    // Every column exists here, but retrieving the id and the name fails.
    m_jet->failingRetrievals = {"FLDCOL_ID", "FLDCOL_NAMEW"};
    CMailStore store(&m_services);
    store.ReadDatabase(0);
    ASSERT_EQ(store.m_folders.size(), 1u);
    EXPECT_EQ(store.m_folders[0].folderId, 0);
    EXPECT_EQ(store.m_folders[0].name, u"");
}

// A 300-unit name is cut to 260 units. The account text holds 13 units with a NUL after "Local
// Store", and it still reads as local.
TEST_F(StoreFoldersTest, TextsFillAtMostTheirBuffers)
{
    m_jet->rows = {FolderRow(1, std::u16string(300, u'n'), u"Inbox", std::u16string(u"Local Store\0x", 13))};
    CMailStore store(&m_services);
    store.ReadDatabase(0);
    ASSERT_EQ(store.m_folders.size(), 1u);
    EXPECT_EQ(store.m_folders[0].name, std::u16string(260, u'n'));
    EXPECT_EQ(store.m_folders[0].localStore, 1); // the text ends at its first NUL
}

// With the move failing after two rows of three, the two rows already read are kept, and the
// release sequence still runs through JetTerm.
TEST_F(StoreFoldersTest, AFailedMoveKeepsTheRowsReadSoFar)
{
    m_jet->rows = {FolderRow(1, u"A", u"A", u""), FolderRow(2, u"B", u"B", u""),
                   FolderRow(3, u"C", u"C", u"")};
    m_jet->failMoveAt = 2;
    CMailStore store(&m_services);
    store.ReadDatabase(0);
    EXPECT_EQ(store.m_folders.size(), 2u);
    EXPECT_EQ(m_jet->calls.back(), "JetTerm");
}

// Passing 1 reads the Messages table into m_messages and empties m_folders, as the three
// placeholder folders show. The priority column is missing, so its info lookup fails and the
// priority is left at 3; the 300-byte message id is cut to 260 characters.
TEST_F(StoreFoldersTest, ReadsTheMessagesTableWhenAsked)
{
    m_jet->columns = {"MSGCOL_ID",   "MSGCOL_FOLDERID", "MSGCOL_FLAGS",
                      "MSGCOL_SIZE", "MSGCOL_SUBJECT",  "MSGCOL_MESSAGEID"};
    m_jet->rows = {{{"MSGCOL_ID", LongBytes(7)},
                    {"MSGCOL_FOLDERID", LongBytes(1)},
                    {"MSGCOL_FLAGS", LongBytes(0x20)},
                    {"MSGCOL_SIZE", LongBytes(1234)},
                    {"MSGCOL_SUBJECT", Utf16Bytes(u"Hello")},
                    {"MSGCOL_MESSAGEID", std::string(300, 'm')}}};
    CMailStore store(&m_services);
    store.m_folders.resize(3);
    store.ReadDatabase(1);
    EXPECT_EQ(m_jet->tableName, "Messages");
    EXPECT_TRUE(store.m_folders.empty());
    ASSERT_EQ(store.m_messages.size(), 1u);
    const STR_STORE_MESSAGE& message = store.m_messages[0];
    EXPECT_EQ(message.messageId, 7);
    EXPECT_EQ(message.folderId, 1);
    EXPECT_EQ(message.flags, 0x20);
    EXPECT_EQ(message.priority, 3); // its column info failed
    EXPECT_EQ(message.size, 1234);
    EXPECT_EQ(message.subject, u"Hello");
    EXPECT_EQ(message.internetMessageId, std::string(260, 'm'));
    // A failed retrieval stores 0, even in the priority.
    m_jet->columns.push_back("MSGCOL_PRIORITY");
    m_jet->failingRetrievals = {"MSGCOL_PRIORITY"};
    store.ReadDatabase(1);
    ASSERT_EQ(store.m_messages.size(), 1u);
    EXPECT_EQ(store.m_messages[0].priority, 0);
}

// The real engine over databases the writer makes.
class StoreDatabaseTest : public ::testing::Test
{
  protected:
    // The root is given with a trailing backslash, and the expected paths below show it reduced to
    // a single slash.
    void SetUp() override
    {
        m_services.storeRoot = std::u16string(m_root.begin(), m_root.end()) + u"\\";
        m_services.files = {std::u16string(m_root.begin(), m_root.end()) + u"/Mail.MSMessageStore"};
    }

    // Writes the database file to the path listed in the services; on failure ASSERT returns only
    // from this helper, with the writer's error text attached.
    void Write(STR_ESE_DATABASE database)
    {
        std::string error;
        ASSERT_TRUE(WriteEseDatabase(m_root + "/Mail.MSMessageStore", database, &error)) << error;
    }

    // m_root refers to the scratch folder's path, so m_scratch has to be declared before it.
    ScratchFolder m_scratch;
    const std::string& m_root = m_scratch.Path();
    FakeServices m_services;
};

// Four folder rows: a path starting ".\\", one ending in doubled backslashes, a row whose path and
// account columns are null, and a 400-unit name whose path starts "..\\"; the account texts differ
// in case. One message row follows. A false clean flag writes a database that was not shut down
// cleanly.
STR_ESE_DATABASE StoreDatabase(bool clean)
{
    STR_ESE_DATABASE database;
    database.cleanShutdown = clean;
    STR_ESE_TABLE folders = MakeFoldersTable();
    AddFolderRow(folders, {1, u"Inbox", u".\\Inbox", u"Local Store", 0});
    AddFolderRow(folders, {2, u"Sent Items", u"\\Sent Items\\\\", u"local store", 0});
    AddFolderRow(folders, {3, u"Root", std::nullopt, std::nullopt, std::nullopt});
    AddFolderRow(folders, {4, std::u16string(400, u'L'), u"..\\Deep\\Folder", u"mail-account", 1});
    database.tables.push_back(folders);
    STR_ESE_TABLE messages = MakeMessagesTable();
    AddMessageRow(messages, {10, 1, 1, 5, 2048, u"Re: hello", "<a@b>"});
    database.tables.push_back(messages);
    return database;
}

// Expected results: trailing backslashes collapse into one slash, "..\\" is dropped, a null path
// gives the root itself with its own last component as the directory name, null and other accounts
// read as not local, and the long name is cut to 260 units.
TEST_F(StoreDatabaseTest, GeneratedDatabaseGivesTheFolderRecords)
{
    Write(StoreDatabase(true));
    CMailStore store(&m_services);
    store.ReadDatabase(0);
    std::u16string root(m_root.begin(), m_root.end());
    ASSERT_EQ(store.m_folders.size(), 4u);
    struct Expected
    {
        int32_t id;
        std::u16string name, path, directoryName;
        uint8_t local;
    } expected[] = {
        {1, u"Inbox", root + u"/Inbox/", u"Inbox", 1},
        {2, u"Sent Items", root + u"/Sent Items/", u"Sent Items", 1},
        {3, u"Root", root + u"/", fs::path(m_root).filename().u16string(), 0},
        {4, std::u16string(260, u'L'), root + u"/Deep/Folder/", u"Folder", 0},
    };
    for (size_t i = 0; i < 4; ++i) {
        const STR_STORE_FOLDER& folder = store.m_folders[i];
        EXPECT_EQ(folder.folderId, expected[i].id);
        EXPECT_EQ(folder.name, expected[i].name);
        EXPECT_EQ(folder.directoryPath, expected[i].path);
        EXPECT_EQ(folder.directoryName, expected[i].directoryName);
        EXPECT_EQ(folder.localStore, expected[i].local);
    }
    store.ReadDatabase(1);
    ASSERT_EQ(store.m_messages.size(), 1u);
    EXPECT_EQ(store.m_messages[0].subject, u"Re: hello");
    EXPECT_EQ(store.m_messages[0].internetMessageId, "<a@b>");
    EXPECT_EQ(store.m_messages[0].priority, 5);
    // After both reads every instance, session, attachment, database and table the engine opened
    // has been released.
    STR_JET_OPEN_COUNTS open = GetJetOpenCounts(GetJetApi());
    EXPECT_EQ(open.instances + open.sessions + open.attached + open.databases + open.tables, 0u);
}

// The database that was not shut down cleanly fails at the attach and is logged as "Unknown"; the
// same store then reads an empty Folders table as no records, and again nothing remains open.
TEST_F(StoreDatabaseTest, DirtyOrEmptyDatabaseGivesNoFolders)
{
    Write(StoreDatabase(false));
    CMailStore store(&m_services);
    store.ReadDatabase(0);
    EXPECT_TRUE(store.m_folders.empty());
    EXPECT_EQ(m_services.log, std::vector<std::string>{"JET BLUE ERROR # JetAttachDatabase: Unknown"});

    STR_ESE_DATABASE empty;
    empty.tables.push_back(MakeFoldersTable());
    Write(empty);
    store.ReadDatabase(0);
    EXPECT_TRUE(store.m_folders.empty());
    STR_JET_OPEN_COUNTS open = GetJetOpenCounts(GetJetApi());
    EXPECT_EQ(open.instances + open.sessions + open.attached + open.databases + open.tables, 0u);
}

} // namespace
