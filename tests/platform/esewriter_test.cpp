/*
 * Checks the ESE database writer by building tables in memory, writing them with WriteEseDatabase
 * and reading the file back. The readback goes through the engine calls that CreateEsedbJetApi
 * returns, or through the libesedb command-line tools when they are installed. MixedTable supplies
 * one table with a column of each kind used here, and each test starts from a fresh copy of it in
 * a ScratchFolder. ReadColumn opens the file read-only and returns one column's values in row
 * order, with NULL given as the text "NULL". The rejection test spoils the table in one way per
 * case and requires an error message and no file left behind.
 */
#include "platform/jet.h"
#include "support/scratch_folder.h"
#include "tools/esewriter/storetables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Two rows that between them give a value and a NULL to each nullable column: row one fills Small,
// Name, Big and Blob and leaves Note NULL, and row two fills only Big and Note. Big is the only
// column built with true in the fourth field, and it has a value in both rows, which the NOT NULL
// rejection case relies on.
STR_ESE_TABLE MixedTable()
{
    STR_ESE_TABLE table;
    table.name = "Mixed";
    table.columns = {{"Small", EseShort, 0, false},
                     {"Name", EseText, kEseCodePageAnsi, false},
                     {"Big", EseLongLong, 0, true},
                     {"Blob", EseLongBinary, 0, false},
                     {"Note", EseText, kEseCodePageUnicode, false}};
    // 1LL << 40 needs more than 32 bits, so reading it back shows whether the long long column
    // keeps all eight bytes. The blob is built with an explicit length of 3 because it starts with
    // a zero byte, where a plain literal would end.
    table.rows.push_back({EseShortValue(-2), EseAnsiValue("first"), EseLongLongValue(1LL << 40),
                          std::string("\0\1\2", 3), std::nullopt});
    table.rows.push_back(
        {std::nullopt, std::nullopt, EseLongLongValue(-1), std::nullopt, EseUnicodeValue(u"n\u00f6te")});
    return table;
}

// Values of one column of every row, read through the engine calls.
std::vector<std::string> ReadColumn(const std::string& path, const char* table, const char* column)
{
    // The handles stay zero until each call fills them. The first failing call in the open chain
    // returns the still empty vector, so a test sees a mismatch rather than a crash.
    auto api = CreateEsedbJetApi();
    JET_INSTANCE instance = 0;
    JET_SESID sesid = 0;
    JET_DBID dbid = 0;
    JET_TABLEID tableid = 0;
    std::vector<std::string> values;
    if (api->JetCreateInstance(&instance, "t") || api->JetBeginSession(instance, &sesid, nullptr, nullptr) ||
        api->JetAttachDatabase(sesid, path.c_str(), JET_bitDbReadOnly) ||
        api->JetOpenDatabase(sesid, path.c_str(), nullptr, &dbid, 0) ||
        api->JetOpenTable(sesid, dbid, table, nullptr, 0, 0, &tableid))
        return values;
    // The column is looked up by name once to get the column id that every retrieve call below
    // needs.
    JET_COLUMNDEF definition;
    if (api->JetGetTableColumnInfo(sesid, tableid, column, &definition, sizeof definition, JET_ColInfo))
        return values;
    // JetMove returns zero while it lands on a record; the first nonzero result, at the end of the
    // table or on an empty one, ends the loop.
    for (JET_ERR result = api->JetMove(sesid, tableid, JET_MoveFirst, 0); result == 0;
         result = api->JetMove(sesid, tableid, JET_MoveNext, 0)) {
        // 600 bytes is more than any value MixedTable stores. The length goes into actual, so zero
        // bytes inside a value, such as the blob's, survive the copy into the string.
        char buffer[600] = {};
        unsigned long actual = 0;
        JET_ERR status = api->JetRetrieveColumn(sesid, tableid, definition.columnid, buffer, sizeof buffer,
                                                &actual, 0, nullptr);
        // A NULL column comes back as the JET_wrnColumnNull status, which becomes the text NULL so
        // that it can sit in the same vector as real values.
        values.push_back(status == JET_wrnColumnNull ? "NULL" : std::string(buffer, actual));
    }
    api->JetTerm(instance);
    return values;
}

// Each expected vector lists row one, then row two. Fixed-size expectations use the same Ese*Value
// helpers the writer was fed, so the checks do not depend on byte order.
TEST(EseWriterTest, EveryKindOfColumnReadsBack)
{
    ScratchFolder folder;
    STR_ESE_DATABASE database;
    database.tables.push_back(MixedTable());
    std::string path = folder.Path() + "/mixed.edb";
    std::string error;
    ASSERT_TRUE(WriteEseDatabase(path, database, &error)) << error;

    // libesedb does not tell a NULL fixed value from zeros.
    EXPECT_EQ(ReadColumn(path, "Mixed", "Small"),
              (std::vector<std::string>{*EseShortValue(-2), std::string(2, '\0')}));
    EXPECT_EQ(ReadColumn(path, "Mixed", "Name"), (std::vector<std::string>{"first", "NULL"}));
    EXPECT_EQ(ReadColumn(path, "Mixed", "Big"),
              (std::vector<std::string>{*EseLongLongValue(1LL << 40), *EseLongLongValue(-1)}));
    EXPECT_EQ(ReadColumn(path, "Mixed", "Blob"),
              (std::vector<std::string>{std::string("\0\1\2", 3), "NULL"}));
    EXPECT_EQ(ReadColumn(path, "Mixed", "Note"),
              (std::vector<std::string>{"NULL", *EseUnicodeValue(u"n\u00f6te")}));
}

// Each case changes one thing in a fresh MixedTable, so only that change can explain the failure.
// Columns are indexed by position in MixedTable: 0 is Small, a two-byte short, so a three-byte
// string is the wrong size; 1 is Name; 2 is Big; 3 is Blob.
TEST(EseWriterTest, RejectsWhatItCannotStoreAndWritesNothing)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because none of the lambdas capture anything.
        void (*spoil)(STR_ESE_DATABASE&);
    } cases[] = {
        {"wrong fixed size", [](STR_ESE_DATABASE& d) { d.tables[0].rows[0][0] = std::string("abc"); }},
        {"NULL in NOT NULL", [](STR_ESE_DATABASE& d) { d.tables[0].rows[0][2] = std::nullopt; }},
        {"too few values", [](STR_ESE_DATABASE& d) { d.tables[0].rows[0].pop_back(); }},
        {"variable value too long",
         [](STR_ESE_DATABASE& d) { d.tables[0].rows[0][1] = std::string(256, 'x'); }},
        {"unknown type", [](STR_ESE_DATABASE& d) { d.tables[0].columns[0].type = 99; }},
        {"duplicate table", [](STR_ESE_DATABASE& d) { d.tables.push_back(d.tables[0]); }},
        {"row larger than a page",
         [](STR_ESE_DATABASE& d) { d.tables[0].rows[0][3] = std::string(9000, 'x'); }},
        {"bad page size", [](STR_ESE_DATABASE& d) { d.pageSize = 1000; }},
    };
    // Every case writes to the same path in one folder, so a leftover from any case would also
    // fail the emptiness check after the loop.
    ScratchFolder folder;
    for (const Case& c : cases) {
        STR_ESE_DATABASE database;
        database.tables.push_back(MixedTable());
        c.spoil(database);
        std::string path = folder.Path() + "/bad.edb", error;
        EXPECT_FALSE(WriteEseDatabase(path, database, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(fs::exists(path)) << c.what;
    }
    // fs::is_empty also catches a file of any other name, not only bad.edb.
    EXPECT_TRUE(fs::is_empty(folder.Path()));
    STR_ESE_DATABASE database;
    // An empty database aimed at a folder that does not exist must also fail, here with no error
    // string passed.
    EXPECT_FALSE(WriteEseDatabase(folder.Path() + "/no/such/folder/x.edb", database));
}

// The sample databases' own tools read what the writer writes.
TEST(EseWriterTest, LibesedbToolsAcceptTheFile)
{
    // Both tools must be on the PATH; without them the test is skipped rather than failed.
    if (std::system("command -v esedbexport >/dev/null 2>&1 && command -v esedbinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "libesedb tools not installed";
    ScratchFolder folder;
    STR_ESE_DATABASE database;
    STR_ESE_TABLE folders = MakeFoldersTable();
    AddFolderRow(folders, {1, u"Inbox", u"\\Inbox", u"Local Store", 0});
    AddFolderRow(folders, {7, u"Sent Items", u".\\Sent Items", u"Local Store", 0});
    database.tables.push_back(folders);
    STR_ESE_TABLE messages = MakeMessagesTable();
    // Ids 0 to 399, each with its own message id text; the export must carry every one, one line
    // each.
    for (int i = 0; i < 400; ++i)
        AddMessageRow(messages, {i, 1, 0, 3, i * 10, u"Subject", "<m" + std::to_string(i) + "@x>"});
    database.tables.push_back(messages);
    std::string path = folder.Path() + "/Mail.MSMessageStore";
    ASSERT_TRUE(WriteEseDatabase(path, database));
    std::string quiet = " >/dev/null 2>&1";
    // Only esedbinfo's exit status counts; its output is thrown away.
    ASSERT_EQ(std::system(("esedbinfo -v '" + path + "'" + quiet).c_str()), 0);
    ASSERT_EQ(std::system(("esedbexport -t '" + folder.Path() + "/out' '" + path + "'" + quiet).c_str()), 0);
    // esedbexport writes into the -t name plus .export, one file per table, here Folders.2 and
    // Messages.3. The expected text has tabs between fields and each backslash doubled.
    std::ifstream exported(folder.Path() + "/out.export/Folders.2");
    std::stringstream text;
    text << exported.rdbuf();
    EXPECT_EQ(text.str(), "FLDCOL_ID\tFLDCOL_PARENT\tFLDCOL_NAMEW\tFLDCOL_PATH\tFLDCOL_ACCOUNTID\n"
                          "1\t0\tInbox\t\\\\Inbox\tLocal Store\n"
                          "7\t0\tSent Items\t.\\\\Sent Items\tLocal Store\n");
    std::ifstream exportedMessages(folder.Path() + "/out.export/Messages.3");
    int lines = 0;
    for (std::string line; std::getline(exportedMessages, line);)
        ++lines;
    // A header line plus one line for each of the 400 messages.
    EXPECT_EQ(lines, 401);
}

} // namespace
