#include "platform/jet.h"
#include "support/scratch_folder.h"
#include "tools/esewriter/storetables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class JetTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_api = CreateEsedbJetApi(); }

    std::string Path(const std::string& name) const { return m_scratch.Native(name); }

    std::string WriteDatabase(const STR_ESE_DATABASE& database, const std::string& name = "test.edb")
    {
        std::string error;
        std::string path = Path(name);
        EXPECT_TRUE(WriteEseDatabase(path, database, &error)) << error;
        return path;
    }

    // A sample database made by the engine itself, unpacked into the test's folder.
    std::string Sample(const std::string& name)
    {
        std::string source = std::string(PRVX_TEST_DATA_DIR) + "/ese-samples/" + name + ".gz";
        std::string target = Path(name);
        std::string command = "gzip -dc '" + source + "' > '" + target + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return target;
    }

    // Opens instance, session, database and table; false when any step fails.
    JET_ERR Open(const std::string& path, const char* table)
    {
        JET_ERR result = m_api->JetCreateInstance(&m_instance, "test");
        if (result == 0)
            result = m_api->JetInit(&m_instance);
        if (result == 0)
            result = m_api->JetBeginSession(m_instance, &m_sesid, nullptr, nullptr);
        if (result == 0)
            result = m_api->JetAttachDatabase(m_sesid, path.c_str(), JET_bitDbReadOnly);
        if (result == 0)
            result = m_api->JetOpenDatabase(m_sesid, path.c_str(), nullptr, &m_dbid, JET_bitDbReadOnly);
        if (result == 0)
            result =
                m_api->JetOpenTable(m_sesid, m_dbid, table, nullptr, 0, JET_bitTableDenyWrite, &m_tableid);
        return result;
    }

    JET_COLUMNID Column(const char* name)
    {
        JET_COLUMNDEF definition;
        EXPECT_EQ(m_api->JetGetTableColumnInfo(m_sesid, m_tableid, name, &definition, sizeof definition,
                                               JET_ColInfo),
                  0)
            << name;
        return definition.columnid;
    }

    std::string Retrieve(const char* name, JET_ERR* result = nullptr, unsigned long bufferSize = 4096)
    {
        std::string buffer(bufferSize, '\0');
        unsigned long actual = 0;
        JET_ERR status = m_api->JetRetrieveColumn(m_sesid, m_tableid, Column(name), buffer.data(), bufferSize,
                                                  &actual, 0, nullptr);
        if (result)
            *result = status;
        buffer.resize(std::min<unsigned long>(actual, bufferSize));
        return buffer;
    }

    ScratchFolder m_scratch;
    std::unique_ptr<IJetApi> m_api;
    JET_INSTANCE m_instance = 0;
    JET_SESID m_sesid = 0;
    JET_DBID m_dbid = 0;
    JET_TABLEID m_tableid = 0;
};

std::string Utf16(const std::u16string& text)
{
    return *EseUnicodeValue(text);
}

STR_ESE_DATABASE FoldersDatabase()
{
    STR_ESE_DATABASE database;
    STR_ESE_TABLE folders = MakeFoldersTable();
    AddFolderRow(folders, {1, u"Inbox", u".\\Inbox", u"Local Store", 0});
    AddFolderRow(folders, {2, std::u16string(300, u'n'), std::nullopt, u"account", 1});
    database.tables.push_back(folders);
    return database;
}

TEST_F(JetTest, ReadsTheRowsTheWriterWrote)
{
    std::string path = WriteDatabase(FoldersDatabase());
    ASSERT_EQ(Open(path, "Folders"), 0);
    ASSERT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveFirst, 0), 0);
    EXPECT_EQ(Retrieve("FLDCOL_ID"), *EseLongValue(1));
    EXPECT_EQ(Retrieve("FLDCOL_NAMEW"), Utf16(u"Inbox"));
    EXPECT_EQ(Retrieve("fldcol_path"), Utf16(u".\\Inbox")); // column names compare without case
    ASSERT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0), 0);
    JET_ERR result = 0;
    EXPECT_EQ(Retrieve("FLDCOL_PATH", &result), "");
    EXPECT_EQ(result, JET_wrnColumnNull);
    // A value longer than the buffer: the buffer is filled, the full size is reported.
    std::string buffer(520, '\0');
    unsigned long actual = 0;
    EXPECT_EQ(m_api->JetRetrieveColumn(m_sesid, m_tableid, Column("FLDCOL_NAMEW"), buffer.data(), 520,
                                       &actual, 0, nullptr),
              JET_wrnBufferTruncated);
    EXPECT_EQ(actual, 600u);
    EXPECT_EQ(buffer, Utf16(std::u16string(260, u'n')));
    EXPECT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0), JET_errNoCurrentRecord);
    EXPECT_EQ(m_api->JetRetrieveColumn(m_sesid, m_tableid, Column("FLDCOL_ID"), buffer.data(), 4, &actual, 0,
                                       nullptr),
              JET_errNoCurrentRecord);
}

TEST_F(JetTest, WalksATableThatSpansManyPages)
{
    for (uint32_t pageSize : {4096u, 8192u}) {
        STR_ESE_DATABASE database;
        database.pageSize = pageSize;
        STR_ESE_TABLE messages = MakeMessagesTable();
        for (int i = 0; i < 1500; ++i)
            AddMessageRow(messages, {i, 1, 0, 3, 100 + i, u"Subject " + std::u16string(i % 50, u's'),
                                     "<" + std::to_string(i) + "@example.com>"});
        database.tables.push_back(messages);
        std::string path = WriteDatabase(database, "many" + std::to_string(pageSize) + ".edb");
        auto api = CreateEsedbJetApi();
        m_api.swap(api);
        ASSERT_EQ(Open(path, "Messages"), 0);
        int rows = 0;
        for (JET_ERR result = m_api->JetMove(m_sesid, m_tableid, JET_MoveFirst, 0); result == 0;
             result = m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0)) {
            ASSERT_EQ(Retrieve("MSGCOL_ID"), *EseLongValue(rows));
            ASSERT_EQ(Retrieve("MSGCOL_MESSAGEID"), "<" + std::to_string(rows) + "@example.com>");
            ++rows;
        }
        EXPECT_EQ(rows, 1500) << pageSize;
    }
}

TEST_F(JetTest, ReadsADatabaseTheEngineWrote)
{
    std::string path = Sample("text.edb");
    ASSERT_EQ(Open(path, "text"), 0);
    ASSERT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveFirst, 0), 0);
    EXPECT_EQ(Retrieve("Id"), *EseLongValue(1));
    EXPECT_EQ(Retrieve("ASCII"), "Simple ASCII text");
    EXPECT_EQ(Retrieve("Unicode"), Utf16(u"Simple Unicode text \U0001F98A"));
    EXPECT_EQ(Retrieve("TaggedASCII"), "Tagged ASCII text");
    JET_ERR result = 0;
    Retrieve("NullableASCII", &result);
    EXPECT_EQ(result, JET_wrnColumnNull);
    // A value kept in the table's long-value tree.
    std::string longText = Retrieve("LongASCII", &result, 1 << 16);
    EXPECT_EQ(result, 0);
    EXPECT_GT(longText.size(), 1000u);
    EXPECT_EQ(longText.rfind("Long ASCII text aaaa", 0), 0u);
    EXPECT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0), JET_errNoCurrentRecord);
}

TEST_F(JetTest, AttachRefusesWhatTheEngineWouldRefuse)
{
    STR_ESE_DATABASE dirty = FoldersDatabase();
    dirty.cleanShutdown = false;
    std::string dirtyPath = WriteDatabase(dirty, "dirty.edb");
    std::string garbagePath = Path("garbage.edb");
    std::ofstream(garbagePath) << std::string(20000, 'x');
    std::string truncatedPath = Path("short.edb");
    std::ofstream(truncatedPath) << "abc";

    struct Case
    {
        std::string path;
        JET_ERR expected;
    } cases[] = {
        {dirtyPath, JET_errDatabaseDirtyShutdown}, {Path("missing.edb"), JET_errFileNotFound},
        {garbagePath, JET_errDatabaseCorrupted},   {truncatedPath, JET_errDatabaseCorrupted},
        {"", JET_errDatabaseInvalidPath},
    };
    ASSERT_EQ(m_api->JetCreateInstance(&m_instance, "test"), 0);
    ASSERT_EQ(m_api->JetBeginSession(m_instance, &m_sesid, nullptr, nullptr), 0);
    for (const Case& c : cases)
        EXPECT_EQ(m_api->JetAttachDatabase(m_sesid, c.path.c_str(), JET_bitDbReadOnly), c.expected) << c.path;
    EXPECT_EQ(GetJetOpenCounts(*m_api).attached, 0u);
}

TEST_F(JetTest, ReportsMissingObjectsAndBadHandles)
{
    std::string path = WriteDatabase(FoldersDatabase());
    EXPECT_EQ(Open(path, "NoSuchTable"), JET_errObjectNotFound);
    EXPECT_EQ(m_api->JetOpenTable(m_sesid, m_dbid, "folders", nullptr, 0, 0, &m_tableid), 0);
    JET_COLUMNDEF definition;
    EXPECT_EQ(
        m_api->JetGetTableColumnInfo(m_sesid, m_tableid, "NOPE", &definition, sizeof definition, JET_ColInfo),
        JET_errColumnNotFound);
    EXPECT_EQ(m_api->JetGetTableColumnInfo(m_sesid, m_tableid, "FLDCOL_ID", &definition, 4, JET_ColInfo),
              JET_errInvalidParameter);
    EXPECT_EQ(m_api->JetMove(m_sesid, m_tableid + 100, JET_MoveFirst, 0), JET_errInvalidTableId);
    EXPECT_EQ(m_api->JetOpenDatabase(m_sesid, Path("other.edb").c_str(), nullptr, &m_dbid, 0),
              JET_errDatabaseNotFound);
    EXPECT_EQ(m_api->JetAttachDatabase(m_sesid, path.c_str(), JET_bitDbReadOnly), JET_wrnDatabaseAttached);
    EXPECT_EQ(m_api->JetBeginSession(m_instance + 1000, &m_sesid, nullptr, nullptr), JET_errInvalidInstance);
}

TEST_F(JetTest, EmptyTableHasNoFirstRow)
{
    STR_ESE_DATABASE database;
    database.tables.push_back(MakeFoldersTable());
    ASSERT_EQ(Open(WriteDatabase(database), "Folders"), 0);
    EXPECT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveFirst, 0), JET_errNoCurrentRecord);
}

TEST_F(JetTest, ReleasesEverythingInReverseOrder)
{
    std::string path = WriteDatabase(FoldersDatabase());
    EXPECT_EQ(m_api->JetSetSystemParameter(nullptr, JET_sesidNil, JET_paramRecovery, 0, "Off"), 0);
    EXPECT_EQ(m_api->JetSetSystemParameter(nullptr, JET_sesidNil, JET_paramDatabasePageSize, 8192, nullptr),
              0);
    ASSERT_EQ(Open(path, "Folders"), 0);
    STR_JET_OPEN_COUNTS open = GetJetOpenCounts(*m_api);
    EXPECT_EQ(open.tables + open.databases + open.attached + open.sessions + open.instances, 5u);
    // Detaching a database that is still open fails; the order of release matters.
    EXPECT_EQ(m_api->JetDetachDatabase(m_sesid, path.c_str()), JET_errDatabaseInUse);
    EXPECT_EQ(m_api->JetCloseTable(m_sesid, m_tableid), 0);
    EXPECT_EQ(m_api->JetCloseDatabase(m_sesid, m_dbid, 0), 0);
    EXPECT_EQ(m_api->JetDetachDatabase(m_sesid, path.c_str()), 0);
    EXPECT_EQ(m_api->JetEndSession(m_sesid, 0), 0);
    EXPECT_EQ(m_api->JetTerm(m_instance), 0);
    open = GetJetOpenCounts(*m_api);
    EXPECT_EQ(open.tables + open.databases + open.attached + open.sessions + open.instances, 0u);
    auto parameters = GetJetParameters(*m_api);
    EXPECT_EQ(parameters[JET_paramRecovery], "Off");
    EXPECT_EQ(parameters[JET_paramDatabasePageSize], "8192");
}

TEST_F(JetTest, TermReleasesWhatIsStillOpen)
{
    ASSERT_EQ(Open(WriteDatabase(FoldersDatabase()), "Folders"), 0);
    EXPECT_EQ(m_api->JetTerm(m_instance), 0);
    STR_JET_OPEN_COUNTS open = GetJetOpenCounts(*m_api);
    EXPECT_EQ(open.tables + open.databases + open.attached + open.sessions + open.instances, 0u);
}

TEST_F(JetTest, AttachWithoutReadOnlyGivesReadOnlyAccess)
{
    std::string path = WriteDatabase(FoldersDatabase());
    ASSERT_EQ(m_api->JetCreateInstance(&m_instance, "test"), 0);
    ASSERT_EQ(m_api->JetBeginSession(m_instance, &m_sesid, nullptr, nullptr), 0);
    EXPECT_EQ(m_api->JetAttachDatabase(m_sesid, path.c_str(), 0), JET_wrnFileOpenReadOnly);
}

} // namespace
