/*
 * Checks a JET-style reader made by CreateEsedbJetApi against databases written by the in-tree
 * writer and against gzip-packed samples that the engine itself produced. The fixture keeps one
 * API object and the instance, session, database and table handles. Open fills those handles in
 * order, and Column and Retrieve then act on the current row of m_tableid. Tests that open several
 * files, or damaged copies, replace m_api so each file goes through a fresh API object. Damage is
 * made by flipping single bytes or by rewriting a page with a recomputed checksum, and most cases
 * then check that the restored file reads as before.
 */
#include "platform/jet.h"
#include "support/scratch_folder.h"
#include "tools/esewriter/storetables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class JetTest : public ::testing::Test
{
  protected:
    // A new API object is made before every test; tests that need a fresh engine partway through
    // assign m_api again.
    void SetUp() override { m_api = CreateEsedbJetApi(); }

    // Every file a test writes, unpacks or expects to be missing is named inside the test's
    // scratch folder.
    std::string Path(const std::string& name) const { return m_scratch.Native(name); }

    // A writer failure is only a non-fatal expectation carrying the writer's error text; the path
    // is still returned, so the test goes on and fails later when it opens the file.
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
        // The sample name includes its extension, so "text.edb" is unpacked from "<data
        // dir>/ese-samples/text.edb.gz" into the scratch folder under the same name.
        std::string source = std::string(PRVX_TEST_DATA_DIR) + "/ese-samples/" + name + ".gz";
        std::string target = Path(name);
        // gzip -dc decompresses to standard output, which the shell redirects over the target;
        // unpacking the same sample again replaces any damaged copy with fresh bytes.
        std::string command = "gzip -dc '" + source + "' > '" + target + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return target;
    }

    // Opens instance, session, database and table; false when any step fails.
    JET_ERR Open(const std::string& path, const char* table)
    {
        // Each step runs only while every earlier step returned exactly 0, so the first nonzero
        // code is returned, warnings included, and the later handles keep their previous values.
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

    // Looks up a column id by name on the open table. A failed lookup is reported with the name
    // but does not stop the test.
    JET_COLUMNID Column(const char* name)
    {
        JET_COLUMNDEF definition;
        EXPECT_EQ(m_api->JetGetTableColumnInfo(m_sesid, m_tableid, name, &definition, sizeof definition,
                                               JET_ColInfo),
                  0)
            << name;
        return definition.columnid;
    }

    // Reads the column of the current row into a bufferSize-byte buffer and returns only the bytes
    // copied. An itagSequence of 0 passes no JET_RETINFO, which the tests treat as the first
    // value; 1, 2, … pick that value of a multi-valued column. The status is stored through result
    // when one is given.
    std::string Retrieve(const char* name, JET_ERR* result = nullptr, unsigned long bufferSize = 4096,
                         unsigned long itagSequence = 0)
    {
        std::string buffer(bufferSize, '\0');
        unsigned long actual = 0;
        JET_RETINFO info;
        info.cbStruct = sizeof info;
        info.itagSequence = itagSequence;
        JET_ERR status = m_api->JetRetrieveColumn(m_sesid, m_tableid, Column(name), buffer.data(), bufferSize,
                                                  &actual, 0, itagSequence ? &info : nullptr);
        if (result)
            *result = status;
        // actual is the value's full size and can exceed the buffer when truncated, so it is
        // clamped: a 600-byte value read into 520 bytes keeps 520. A null column leaves actual at
        // 0 and gives "".
        buffer.resize(std::min<unsigned long>(actual, bufferSize));
        return buffer;
    }

    // Opens the table in a fresh engine and reads the columns of every row: the first error,
    // or success and the values read.
    JET_ERR ReadTable(const std::string& path, const char* table, const std::vector<const char*>& columns,
                      std::string& values)
    {
        // A fresh API object each time, so handles from an earlier Open or ReadTable are never
        // reused. values is cleared so only this read is returned.
        m_api = CreateEsedbJetApi();
        values.clear();
        JET_ERR result = Open(path, table);
        if (result != 0)
            return result;
        // Any nonzero move result ends the walk, normally JET_errNoCurrentRecord after the last
        // row. With an empty column list, this only checks that the table opens and its rows can
        // be walked.
        for (JET_ERR move = m_api->JetMove(m_sesid, m_tableid, JET_MoveFirst, 0); move == 0;
             move = m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0)) {
            for (const char* column : columns) {
                // Each value is followed by '|', so two rows of columns A and B give
                // "a1|b1|a2|b2|", and a value moving between columns changes the string. Reads use
                // a 64 KiB buffer. Only negative codes (errors) stop the read; warnings such as
                // JET_wrnColumnNull add an empty field.
                values += Retrieve(column, &result, 1 << 16) + '|';
                if (result < 0)
                    return result;
            }
        }
        return JET_errSuccess;
    }

    // Owns the folder that Path resolves names into.
    ScratchFolder m_scratch;
    std::unique_ptr<IJetApi> m_api;
    // Handles start at 0 and are overwritten by Open or by direct API calls; tests that loop over
    // cases reuse these same members.
    JET_INSTANCE m_instance = 0;
    JET_SESID m_sesid = 0;
    JET_DBID m_dbid = 0;
    JET_TABLEID m_tableid = 0;
};

// The byte form the writer stores for a wide text value, so Unicode columns compare as raw bytes.
std::string Utf16(const std::u16string& text)
{
    return *EseUnicodeValue(text);
}

uint64_t FileSize(const std::string& path)
{
    return std::filesystem::file_size(path);
}

// Toggles bit 0x20 of the byte at offset in place; a second call at the same offset restores the
// original, which the damage tests rely on. The seekp between get and put is needed to switch the
// shared stream from reading to writing.
void FlipByte(const std::string& path, uint64_t offset)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    char byte = 0;
    file.get(byte);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(static_cast<char>(byte ^ 0x20));
}

// Two rows: the second has a 300-character name, which is 600 bytes in UTF-16, and no path. They
// serve the truncation and null checks.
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
    // Only column name lookup ignores case; the comparisons that follow still check the exact
    // stored bytes.
    EXPECT_EQ(Retrieve("fldcol_path"), Utf16(u".\\Inbox")); // column names compare without case
    ASSERT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0), 0);
    JET_ERR result = 0;
    // A null column gives no bytes and a positive warning rather than an error.
    EXPECT_EQ(Retrieve("FLDCOL_PATH", &result), "");
    EXPECT_EQ(result, JET_wrnColumnNull);
    // A value longer than the buffer: the buffer is filled, the full size is reported.
    std::string buffer(520, '\0');
    unsigned long actual = 0;
    EXPECT_EQ(m_api->JetRetrieveColumn(m_sesid, m_tableid, Column("FLDCOL_NAMEW"), buffer.data(), 520,
                                       &actual, 0, nullptr),
              JET_wrnBufferTruncated);
    // actual reports the full 600 bytes even though only 520 were copied; 520 bytes are the first
    // 260 UTF-16 characters.
    EXPECT_EQ(actual, 600u);
    EXPECT_EQ(buffer, Utf16(std::u16string(260, u'n')));
    // Moving past the last row leaves no current record, so the retrieve after it fails with the
    // same error.
    EXPECT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0), JET_errNoCurrentRecord);
    EXPECT_EQ(m_api->JetRetrieveColumn(m_sesid, m_tableid, Column("FLDCOL_ID"), buffer.data(), 4, &actual, 0,
                                       nullptr),
              JET_errNoCurrentRecord);
}

TEST_F(JetTest, WalksATableThatSpansManyPages)
{
    // The same 1500 rows are written at both page sizes so the table's tree spans many pages
    // either way; subject lengths vary with i % 50, so rows differ in size.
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
        // The swap hands the previous API object to api, which is destroyed at the end of the
        // iteration, so each page size is read by a fresh reader.
        m_api.swap(api);
        ASSERT_EQ(Open(path, "Messages"), 0);
        int rows = 0;
        for (JET_ERR result = m_api->JetMove(m_sesid, m_tableid, JET_MoveFirst, 0); result == 0;
             result = m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0)) {
            // Rows must come back in ID order: the n-th row visited holds ID n.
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
    // rfind with position 0 matches only at the start, so this is a starts-with check on the long
    // value.
    EXPECT_EQ(longText.rfind("Long ASCII text aaaa", 0), 0u);
    // Long values whose page keys share a prefix with the entry before them, which libesedb
    // does not find.
    std::string longUnicode = Retrieve("LongUnicode", &result, 1 << 16);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(longUnicode, Utf16(u"Long Unicode text \U0001F98A " + std::u16string(1024, u'a')));
    EXPECT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0), JET_errNoCurrentRecord);
}

// Each compressed column of the engine's samples holds what its uncompressed sibling holds,
// with "compressed " (or "c ") added to the text: stored as 7-bit ASCII, 7-bit Unicode or
// Xpress, inline or in long values, single or multi-valued.
TEST_F(JetTest, CompressedColumnsReadLikeTheirUncompressedSiblings)
{
    // Each case names the table (equal to the sample's base name), a compressed column and its
    // uncompressed sibling; wide marks UTF-16 text, so the marker is searched for in UTF-16.
    struct Case
    {
        const char* sample;
        const char* compressed;
        const char* sibling;
        bool wide;
        int rows; // rows compared from the first
    } cases[] = {
        {"binary", "LongCompressedBinary", "LongBinary", false, 1},
        {"binary", "MaxLongCompressedBinary", "MaxLongBinary", false, 1},
        {"text", "LongCompressedASCII", "LongASCII", false, 1},
        {"text", "LongCompressedUnicode", "LongUnicode", true, 1},
        {"text", "LongTinyCompressedASCII", "LongTinyASCII", false, 1},
        {"text", "LongTinyCompressedUnicode", "LongTinyUnicode", true, 1},
        {"text", "MaxLongCompressedASCII", "MaxLongASCII", false, 1},
        {"text", "MaxLongCompressedUnicode", "MaxLongUnicode", true, 1},
        {"multi", "LongCompressedBinary", "LongBinary", false, 2},
        {"multi", "LongCompressedASCII", "LongASCII", false, 1},
        {"multi", "LongCompressedUnicode", "LongUnicode", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.compressed);
        m_api = CreateEsedbJetApi();
        ASSERT_EQ(Open(Sample(std::string(c.sample) + ".edb"), c.sample), 0);
        int values = 0;
        JET_ERR move = m_api->JetMove(m_sesid, m_tableid, JET_MoveFirst, 0);
        // The move result is checked at the top of each row, so a table with fewer rows than
        // c.rows fails here.
        for (int row = 0; row < c.rows; ++row, move = m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0)) {
            ASSERT_EQ(move, 0);
            // Values are read from sequence 1 upward until the compressed column reports null;
            // both columns must give the same status, so differing value counts fail at the
            // assert.
            for (unsigned long itag = 1;; ++itag) {
                JET_ERR result = 0, siblingResult = 0;
                std::string value = Retrieve(c.compressed, &result, 1 << 16, itag);
                std::string expected = Retrieve(c.sibling, &siblingResult, 1 << 16, itag);
                ASSERT_EQ(result, siblingResult) << "row " << row << " value " << itag;
                if (result == JET_wrnColumnNull)
                    break;
                ASSERT_EQ(result, 0);
                // Removes the first marker found, trying "compressed " before "c ". In wide text a
                // match must start at an even offset to fall on a character boundary; an
                // odd-offset match is left in place.
                for (const char* added : {"compressed ", "c "}) {
                    std::string text =
                        c.wide ? Utf16(std::u16string(added, added + std::strlen(added))) : added;
                    size_t at = value.find(text);
                    if (at != std::string::npos && (!c.wide || at % 2 == 0)) {
                        value.erase(at, text.size());
                        break;
                    }
                }
                EXPECT_EQ(value, expected) << "row " << row << " value " << itag;
                ++values;
            }
        }
        // At least one value must have been compared, so a case whose first value is null cannot
        // pass without checking anything.
        EXPECT_GT(values, 0);
    }
}

TEST_F(JetTest, ReadsEachValueOfAMultiValuedColumn)
{
    ASSERT_EQ(Open(Sample("multi.edb"), "multi"), 0);
    ASSERT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveFirst, 0), 0);
    // Two values in the short layout; no sequence number is the first value.
    EXPECT_EQ(Retrieve("Bit"), std::string(1, '\0'));
    // The second value is read with sequence 2; a 16-byte buffer suffices for these short values.
    EXPECT_EQ(Retrieve("Bit", nullptr, 16, 2), "\xff");
    JET_ERR result = 0;
    EXPECT_EQ(Retrieve("Bit", &result, 16, 3), "");
    EXPECT_EQ(result, JET_wrnColumnNull);
    // Only the first value of a compressed multi-value is stored compressed (7-bit here).
    ASSERT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveNext, 0), 0);
    // The three values have different lengths (41, 40 and 35 bytes), so a value read from the
    // wrong slot shows in its size as well as its letter.
    EXPECT_EQ(Retrieve("LongCompressedASCII", nullptr, 4096, 1), std::string(41, 'a'));
    EXPECT_EQ(Retrieve("LongCompressedASCII", nullptr, 4096, 2), std::string(40, 'b'));
    EXPECT_EQ(Retrieve("LongCompressedASCII", nullptr, 4096, 3), std::string(35, 'c'));
    EXPECT_EQ(Retrieve("LongCompressedUnicode", nullptr, 4096, 2),
              Utf16(std::u16string(41, u'b') + u" \U0001F98A\U0001F98A"));
    Retrieve("LongCompressedASCII", &result, 4096, 4);
    EXPECT_EQ(result, JET_wrnColumnNull);
    // A column that is not multi-valued has only a first value.
    Retrieve("Id", &result, 16, 2);
    EXPECT_EQ(result, JET_wrnColumnNull);
}

TEST_F(JetTest, AttachRefusesWhatTheEngineWouldRefuse)
{
    STR_ESE_DATABASE dirty = FoldersDatabase();
    // The writer marks the header as not cleanly shut down, which attach must refuse.
    dirty.cleanShutdown = false;
    std::string dirtyPath = WriteDatabase(dirty, "dirty.edb");
    std::string garbagePath = Path("garbage.edb");
    // 20000 bytes of one repeated character and a 3-byte file: both exist and open, but neither
    // holds a valid header.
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
        {"", JET_errDatabaseInvalidPath},          {Path("pipe.edb"), JET_errFileNotFound}, // refused at once
        {Path(""), JET_errFileNotFound},            // a folder
    };
    // The FIFO is made just before attaching. Opening a FIFO for reading blocks until a writer
    // appears, so it has to be refused without being opened or the test would hang.
    ASSERT_EQ(::mkfifo(Path("pipe.edb").c_str(), 0600), 0);
    // JetInit is not called here; these cases only need a session to attach through.
    ASSERT_EQ(m_api->JetCreateInstance(&m_instance, "test"), 0);
    ASSERT_EQ(m_api->JetBeginSession(m_instance, &m_sesid, nullptr, nullptr), 0);
    for (const Case& c : cases)
        EXPECT_EQ(m_api->JetAttachDatabase(m_sesid, c.path.c_str(), JET_bitDbReadOnly), c.expected) << c.path;
    // No failed attach may leave a database counted as attached.
    EXPECT_EQ(GetJetOpenCounts(*m_api).attached, 0u);
}

// A changed byte in the header, the catalog or the table is refused with the checksum error
// before libesedb parses the page: on attaching for the header and the catalog, on opening the
// table for its own pages and its long values.
TEST_F(JetTest, ADamagedPageIsRefusedBeforeLibesedbReadsIt)
{
    // The test writes one database and unpacks one sample, and then all the cases reuse these two
    // files; restoring each flipped byte is what keeps the cases independent.
    const std::string written = WriteDatabase(FoldersDatabase(), "written.edb");
    const uint64_t writtenPage = 8192;
    const std::string sample = Sample("text.edb");
    const uint64_t samplePage = 4096;
    struct Case
    {
        const char* name;
        std::string path;
        const char* table;
        uint64_t offset;
        // onAttach marks damage that attach must catch; the rest must pass attach and fail at
        // JetOpenTable.
        bool onAttach;
    } cases[] = {
        {"our header", written, "Folders", 100, true},
        {"our catalog", written, "Folders", 5 * writtenPage + 60, true},
        {"our folder table", written, "Folders", FileSize(written) - writtenPage + 60, false},
        {"the engine's header", sample, "text", 52, true},
        {"the engine's catalog root", sample, "text", 5 * samplePage + 3000, true},
        {"the engine's catalog leaf", sample, "text", 14 * samplePage + 2000, true},
        {"the engine's table", sample, "text", 34 * samplePage + 100, false},
        {"the engine's long values", sample, "text", 44 * samplePage + 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlipByte(c.path, c.offset);
        m_api = CreateEsedbJetApi();
        ASSERT_EQ(m_api->JetCreateInstance(&m_instance, "test"), 0);
        ASSERT_EQ(m_api->JetBeginSession(m_instance, &m_sesid, nullptr, nullptr), 0);
        // The header and catalog are checked during attach, while table and long-value pages are
        // checked only when the table opens.
        JET_ERR attached = m_api->JetAttachDatabase(m_sesid, c.path.c_str(), JET_bitDbReadOnly);
        if (c.onAttach) {
            EXPECT_EQ(attached, JET_errReadVerifyFailure);
        } else {
            ASSERT_EQ(attached, 0);
            ASSERT_EQ(m_api->JetOpenDatabase(m_sesid, c.path.c_str(), nullptr, &m_dbid, JET_bitDbReadOnly),
                      0);
            EXPECT_EQ(m_api->JetOpenTable(m_sesid, m_dbid, c.table, nullptr, 0, 0, &m_tableid),
                      JET_errReadVerifyFailure);
            // A refused table open must not leave a table handle counted as open.
            EXPECT_EQ(GetJetOpenCounts(*m_api).tables, 0u);
        }
        // Restores the byte, then a read with no columns confirms the file opens and walks again,
        // so the next case starts from an undamaged file.
        FlipByte(c.path, c.offset);
        std::string values;
        EXPECT_EQ(ReadTable(c.path, c.table, {}, values), 0) << "restored";
    }
}

// A byte changed in any page of the file gives the checksum error or, where no reader looks
// (space trees, the copies of the header and the catalog), the same values as before; never a
// read out of bounds (the address sanitizer's build runs this too).
TEST_F(JetTest, AByteChangedAnywhereIsRefusedOrHarmless)
{
    struct Case
    {
        std::string path;
        const char* table;
        std::vector<const char*> columns;
        uint64_t pageSize;
    } cases[] = {
        {WriteDatabase(FoldersDatabase(), "written.edb"),
         "Folders",
         {"FLDCOL_ID", "FLDCOL_NAMEW", "FLDCOL_PATH", "FLDCOL_ACCOUNTID", "FLDCOL_PARENT"},
         8192},
        {Sample("text.edb"),
         "text",
         {"Id", "ASCII", "Unicode", "LongASCII", "LongUnicode", "LongCompressedASCII",
          "MaxLongCompressedASCII", "MaxLongCompressedUnicode", "LongTinyCompressedUnicode"},
         4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string expected;
        // The undamaged values are read first; every read of a damaged copy that is not refused
        // must match them exactly.
        ASSERT_EQ(ReadTable(c.path, c.table, c.columns, expected), 0);
        // The whole file is read once before any damage and used only to find pages that are all
        // zero; a trailing partial page is not visited.
        std::string image(FileSize(c.path), '\0');
        std::ifstream(c.path, std::ios::binary).read(image.data(), static_cast<std::streamsize>(image.size()));
        int refused = 0;
        for (uint64_t page = 0; page < image.size() / c.pageSize; ++page) {
            // Pages never written are in no tree; a changed byte there is harmless by design.
            if (image.find_first_not_of('\0', page * c.pageSize) >= (page + 1) * c.pageSize)
                continue;
            // Two positions per page: for an 8192-byte page these are offsets 4103 and 8189 within
            // it.
            for (uint64_t within : {c.pageSize / 2 + 7, c.pageSize - 3}) {
                const uint64_t offset = page * c.pageSize + within;
                FlipByte(c.path, offset);
                std::string values;
                JET_ERR result = ReadTable(c.path, c.table, c.columns, values);
                // The byte is restored before the result is checked, so a failing expectation
                // leaves the file intact for the remaining offsets.
                FlipByte(c.path, offset);
                if (result == JET_errReadVerifyFailure) {
                    ++refused;
                    continue;
                }
                EXPECT_EQ(result, 0) << "offset " << offset;
                EXPECT_EQ(values, expected) << "offset " << offset;
            }
        }
        // More than four refusals show that the checksum check actually ran on several pages, not
        // just that nothing broke.
        EXPECT_GT(refused, 4);
    }
}

// A page whose checksum holds but whose structure does not fit it is refused too.
TEST_F(JetTest, APageWhoseTagsLeaveThePageIsRefused)
{
    const std::string path = WriteDatabase(FoldersDatabase());
    // The catalog is page 5 of the writer's 8192-byte pages, as in the damage test above.
    const uint64_t catalog = 5 * 8192;
    std::string page(8192, '\0');
    {
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(catalog));
        in.read(page.data(), 8192);
    }
    // The first entry's offset, far past the page; then the checksum of our writer's format.
    page[8192 - 8 + 2] = static_cast<char>(0xff);
    page[8192 - 8 + 3] = static_cast<char>(0x1f);
    // The checksum is the seed XORed with every 4-byte word from offset 4, stored in the first 4
    // bytes, so the page passes the checksum and only its structure can be refused.
    uint32_t sum = 0x89abcdef;
    for (size_t offset = 4; offset < page.size(); offset += 4) {
        uint32_t word = 0;
        std::memcpy(&word, page.data() + offset, 4);
        sum ^= word;
    }
    std::memcpy(page.data(), &sum, 4);
    {
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(catalog));
        out.write(page.data(), 8192);
    }
    ASSERT_EQ(m_api->JetCreateInstance(&m_instance, "test"), 0);
    ASSERT_EQ(m_api->JetBeginSession(m_instance, &m_sesid, nullptr, nullptr), 0);
    // Because the checksum holds, the expected error is corruption rather than
    // JET_errReadVerifyFailure.
    EXPECT_EQ(m_api->JetAttachDatabase(m_sesid, path.c_str(), JET_bitDbReadOnly), JET_errDatabaseCorrupted);
}

// A value whose header names a compression we do not know is an error, never its raw bytes:
// inline in the record and in a long value's segment.
TEST_F(JetTest, AnUnknownCompressionIsAnError)
{
    struct Case
    {
        const char* column;
        uint32_t page;
        std::string stored; // the value's first stored bytes, its header first
    } cases[] = {
        {"MaxLongCompressedASCII", 33, "\x0b\xcd\x30\x1e\xc4\x7e"},
        {"LongCompressedASCII", 43, "\x18\x1b\x04\x0f\x00"},
    };
    const uint64_t pageSize = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // A fresh copy of the sample for each case, so the previous case's change is gone.
        const std::string path = Sample("text.edb");
        std::string page(pageSize, '\0');
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Page n of the engine's numbering is read from file page n + 1.
        file.seekg(static_cast<std::streamoff>((c.page + 1) * pageSize));
        file.read(page.data(), static_cast<std::streamsize>(pageSize));
        // The stored bytes locate the value inside the page, and the value's first byte is then
        // overwritten.
        size_t at = page.find(c.stored);
        ASSERT_NE(at, std::string::npos);
        page[at] = '\x28'; // a later compression scheme
        // The page checksum of the engine's format: XOR of the words from offset 8, seeded with
        // the page number.
        uint32_t sum = c.page;
        // The loop starts at offset 8, so bytes 4 to 7 are left out of the sum and left unchanged.
        for (size_t offset = 8; offset < page.size(); offset += 4) {
            uint32_t word = 0;
            std::memcpy(&word, page.data() + offset, 4);
            sum ^= word;
        }
        std::memcpy(page.data(), &sum, 4);
        file.seekp(static_cast<std::streamoff>((c.page + 1) * pageSize));
        file.write(page.data(), static_cast<std::streamsize>(pageSize));
        // Closing flushes the rewritten page before the reader opens the file.
        file.close();

        m_api = CreateEsedbJetApi();
        ASSERT_EQ(Open(path, "text"), 0);
        ASSERT_EQ(m_api->JetMove(m_sesid, m_tableid, JET_MoveFirst, 0), 0);
        JET_ERR result = 0;
        // The damaged value yields no bytes and an error rather than its raw stored bytes.
        EXPECT_EQ(Retrieve(c.column, &result, 1 << 16), "");
        EXPECT_EQ(result, JET_errDecompressionFailed);
        EXPECT_EQ(Retrieve("LongASCII", &result, 1 << 16).size(), 1040u); // the rest still reads
    }
}

TEST_F(JetTest, ReportsMissingObjectsAndBadHandles)
{
    std::string path = WriteDatabase(FoldersDatabase());
    // Every step before JetOpenTable succeeded, so the session and database handles stay valid for
    // the calls below.
    EXPECT_EQ(Open(path, "NoSuchTable"), JET_errObjectNotFound);
    // Table names match without regard to case.
    EXPECT_EQ(m_api->JetOpenTable(m_sesid, m_dbid, "folders", nullptr, 0, 0, &m_tableid), 0);
    JET_COLUMNDEF definition;
    EXPECT_EQ(
        m_api->JetGetTableColumnInfo(m_sesid, m_tableid, "NOPE", &definition, sizeof definition, JET_ColInfo),
        JET_errColumnNotFound);
    // A 4-byte buffer is smaller than JET_COLUMNDEF, so the call is refused rather than filling
    // part of it.
    EXPECT_EQ(m_api->JetGetTableColumnInfo(m_sesid, m_tableid, "FLDCOL_ID", &definition, 4, JET_ColInfo),
              JET_errInvalidParameter);
    // An id 100 past the open table was never issued.
    EXPECT_EQ(m_api->JetMove(m_sesid, m_tableid + 100, JET_MoveFirst, 0), JET_errInvalidTableId);
    // other.edb was never attached, so it cannot be opened.
    EXPECT_EQ(m_api->JetOpenDatabase(m_sesid, Path("other.edb").c_str(), nullptr, &m_dbid, 0),
              JET_errDatabaseNotFound);
    // Attaching the same path again is a positive warning, not an error.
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
    // Parameters are set with no instance and kept as text; the numeric page size is reported back
    // as "8192".
    EXPECT_EQ(m_api->JetSetSystemParameter(nullptr, JET_sesidNil, JET_paramRecovery, 0, "Off"), 0);
    EXPECT_EQ(m_api->JetSetSystemParameter(nullptr, JET_sesidNil, JET_paramDatabasePageSize, 8192, nullptr),
              0);
    ASSERT_EQ(Open(path, "Folders"), 0);
    STR_JET_OPEN_COUNTS open = GetJetOpenCounts(*m_api);
    // One of each kind is open after Open: table, database, attachment, session and instance.
    EXPECT_EQ(open.tables + open.databases + open.attached + open.sessions + open.instances, 5u);
    // Detaching a database that is still open fails; the order of release matters.
    EXPECT_EQ(m_api->JetDetachDatabase(m_sesid, path.c_str()), JET_errDatabaseInUse);
    // Release runs in reverse order of opening: table, database, attachment, session, instance.
    EXPECT_EQ(m_api->JetCloseTable(m_sesid, m_tableid), 0);
    EXPECT_EQ(m_api->JetCloseDatabase(m_sesid, m_dbid, 0), 0);
    EXPECT_EQ(m_api->JetDetachDatabase(m_sesid, path.c_str()), 0);
    EXPECT_EQ(m_api->JetEndSession(m_sesid, 0), 0);
    EXPECT_EQ(m_api->JetTerm(m_instance), 0);
    open = GetJetOpenCounts(*m_api);
    EXPECT_EQ(open.tables + open.databases + open.attached + open.sessions + open.instances, 0u);
    // The parameters set before Open are still reported after JetTerm.
    auto parameters = GetJetParameters(*m_api);
    EXPECT_EQ(parameters[JET_paramRecovery], "Off");
    EXPECT_EQ(parameters[JET_paramDatabasePageSize], "8192");
}

TEST_F(JetTest, TermReleasesWhatIsStillOpen)
{
    ASSERT_EQ(Open(WriteDatabase(FoldersDatabase()), "Folders"), 0);
    // JetTerm alone must close the table, database, attachment and session that are still open.
    EXPECT_EQ(m_api->JetTerm(m_instance), 0);
    STR_JET_OPEN_COUNTS open = GetJetOpenCounts(*m_api);
    EXPECT_EQ(open.tables + open.databases + open.attached + open.sessions + open.instances, 0u);
}

TEST_F(JetTest, AttachWithoutReadOnlyGivesReadOnlyAccess)
{
    std::string path = WriteDatabase(FoldersDatabase());
    ASSERT_EQ(m_api->JetCreateInstance(&m_instance, "test"), 0);
    ASSERT_EQ(m_api->JetBeginSession(m_instance, &m_sesid, nullptr, nullptr), 0);
    // Without JET_bitDbReadOnly the attach still succeeds, returning a positive warning that the
    // file was opened read-only.
    EXPECT_EQ(m_api->JetAttachDatabase(m_sesid, path.c_str(), 0), JET_wrnFileOpenReadOnly);
}

} // namespace
