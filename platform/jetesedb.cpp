// The database engine's calls over libesedb, read-only.
#include "platform/jet.h"

#include "platform/esefile.h"
#include "platform/esevalue.h"
#include "text/nocase.h"

#include <libesedb.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace {

// A tagged value's flag beside libesedb's: the multi-value holds exactly two values.
constexpr uint8_t kValueTwoValues = 0x10;

// One column as ReadColumns reads it when the table is opened. Callers find it by name in
// JetGetTableColumnInfo and by id in JetRetrieveColumn. The compressed flag comes from the checked
// tree data's column flags, not from libesedb.
struct Column
{
    std::string name;
    JET_COLUMNID id = 0;
    JET_COLTYP type = 0;
    int index = 0;           // place of the column in libesedb's record values
    bool compressed = false; // its long values may be stored compressed
};

// The state behind one table handle: the libesedb table, the row position, and the record of the
// current row. The record is fetched only when a column is first read on that row.
struct Table
{
    JET_SESID sesid = 0;
    JET_DBID dbid = 0;
    // Shared with the Attached it came from, so long values can still be read through it. objid
    // names this table to ReadLongValue.
    std::shared_ptr<CEseFile> pages;
    uint32_t objid = 0;
    libesedb_table_t* table = nullptr;
    // Freed by every JetMove and fetched again by JetRetrieveColumn, so when set it is always the
    // record at current.
    libesedb_record_t* record = nullptr;
    std::vector<Column> columns;
    // The record count libesedb gives at open. Valid positions run from 0 to count - 1.
    int count = 0;
    int current = -1; // -1 before the first row, count after the last
};

// One attached file, read two ways: libesedb's handle for records and columns, and CEseFile for
// checks and long values.
struct Attached
{
    libesedb_file_t* file = nullptr;
    std::shared_ptr<CEseFile> pages; // our own reading of the same file: checks and long values
};

// An opened database id. path is the key into its session's attached map, exactly as it was given.
struct Database
{
    JET_SESID sesid = 0;
    std::string path;
};

// attached is keyed by the path string as passed, so one file named by two different spellings is
// attached twice.
struct Session
{
    JET_INSTANCE instance = 0;
    std::map<std::string, Attached> attached;
};

// The handle is passed by address so libesedb can clear it. JetRetrieveColumn's null check relies
// on that to know a record must be fetched again.
void FreeRecord(Table& table)
{
    if (table.record)
        libesedb_record_free(&table.record, nullptr);
}

// The record goes before the table it was fetched from.
void FreeTable(Table& table)
{
    FreeRecord(table);
    if (table.table)
        libesedb_table_free(&table.table, nullptr);
}

// Only the libesedb handle is released here; the shared CEseFile goes when the last Attached or
// Table holding it is destroyed.
void FreeAttached(Attached& attached)
{
    if (attached.file) {
        libesedb_file_close(attached.file, nullptr);
        libesedb_file_free(&attached.file, nullptr);
    }
}

// A read-only IJetApi in which instances, sessions, databases and tables are entries in maps.
// Their handles all come from one counter. Every public call takes m_mutex for its whole run.
class CEsedbJetApi final : public IJetApi
{
  public:
    // Releases the libesedb handles of tables and attachments still open at destruction.
    ~CEsedbJetApi() override
    {
        for (auto& [id, table] : m_tables)
            FreeTable(table);
        for (auto& [id, session] : m_sessions)
            for (auto& [path, attached] : session.attached)
                FreeAttached(attached);
    }

    // A string parameter is stored as given; otherwise lParam is stored as decimal text. A later
    // call with the same paramid overwrites the earlier one. Only Parameters reads these back.
    JET_ERR JetSetSystemParameter(JET_INSTANCE* /*instance*/, JET_SESID /*sesid*/, unsigned long paramid,
                                  JET_API_PTR lParam, const char* szParam) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_parameters[paramid] = szParam ? std::string(szParam) : std::to_string(lParam);
        return JET_errSuccess;
    }

    // The handle comes from the counter shared by all kinds. For example, on a fresh object this
    // returns 1, and a following JetBeginSession returns 2.
    JET_ERR JetCreateInstance(JET_INSTANCE* instance, const char* szInstanceName) override
    {
        if (!instance)
            return JET_errInvalidParameter;
        std::lock_guard<std::mutex> lock(m_mutex);
        *instance = ++m_lastHandle;
        m_instances[*instance] = szInstanceName ? szInstanceName : "";
        return JET_errSuccess;
    }

    // Only checks that the instance exists; there is nothing to start.
    JET_ERR JetInit(JET_INSTANCE* instance) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!instance || !m_instances.count(*instance))
            return JET_errInvalidInstance;
        return JET_errSuccess;
    }

    // The user name and password are ignored; the session is tied only to its instance.
    JET_ERR JetBeginSession(JET_INSTANCE instance, JET_SESID* sesid, const char* /*szUserName*/,
                            const char* /*szPassword*/) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_instances.count(instance))
            return JET_errInvalidInstance;
        if (!sesid)
            return JET_errInvalidParameter;
        *sesid = ++m_lastHandle;
        m_sessions[*sesid].instance = instance;
        return JET_errSuccess;
    }

    // A path already attached in this session returns a warning and opens nothing again.
    JET_ERR JetAttachDatabase(JET_SESID sesid, const char* szFilename, JET_GRBIT grbit) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto session = m_sessions.find(sesid);
        if (session == m_sessions.end())
            return JET_errInvalidSesid;
        if (!szFilename || !*szFilename)
            return JET_errDatabaseInvalidPath;
        std::string path(szFilename);
        if (session->second.attached.count(path))
            return JET_wrnDatabaseAttached;
        // Every page libesedb reads on opening is checked first.
        Attached attached;
        attached.pages = std::make_shared<CEseFile>();
        // CEseFile opens and checks the file before libesedb sees it; its own error is returned on
        // failure.
        JET_ERR result = attached.pages->Open(path);
        if (result != JET_errSuccess)
            return result;
        if (libesedb_file_initialize(&attached.file, nullptr) != 1)
            return JET_errOutOfCursors;
        if (libesedb_file_open(attached.file, szFilename, LIBESEDB_OPEN_READ, nullptr) != 1) {
            libesedb_file_free(&attached.file, nullptr);
            return JET_errDatabaseCorrupted;
        }
        // The map now owns the libesedb handle; the local copy is not freed.
        session->second.attached[path] = attached;
        // Everything here is read-only: a request to write is granted as read-only access.
        return (grbit & JET_bitDbReadOnly) ? JET_errSuccess : JET_wrnFileOpenReadOnly;
    }

    // Requires an earlier attach of the same path string in the same session. Each call gives a
    // new id, so opening one file twice yields two database ids.
    JET_ERR JetOpenDatabase(JET_SESID sesid, const char* szFilename, const char* /*szConnect*/,
                            JET_DBID* dbid, JET_GRBIT /*grbit*/) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto session = m_sessions.find(sesid);
        if (session == m_sessions.end())
            return JET_errInvalidSesid;
        if (!szFilename || !dbid)
            return JET_errInvalidParameter;
        if (!session->second.attached.count(szFilename))
            return JET_errDatabaseNotFound;
        *dbid = static_cast<JET_DBID>(++m_lastHandle);
        m_databases[*dbid] = Database{sesid, szFilename};
        return JET_errSuccess;
    }

    JET_ERR JetOpenTable(JET_SESID sesid, JET_DBID dbid, const char* szTableName,
                         const void* /*pvParameters*/, unsigned long /*cbParameters*/, JET_GRBIT /*grbit*/,
                         JET_TABLEID* tableid) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_sessions.count(sesid))
            return JET_errInvalidSesid;
        auto database = m_databases.find(dbid);
        if (database == m_databases.end() || database->second.sesid != sesid)
            return JET_errInvalidDatabaseId;
        if (!szTableName || !tableid)
            return JET_errInvalidParameter;
        // The entry is always there: JetDetachDatabase refuses while a database with this path is
        // open, so operator[] inserts nothing.
        const Attached& attached = m_sessions[sesid].attached[database->second.path];
        const STR_ESE_TABLE_TREES* trees = attached.pages->FindTable(szTableName);
        if (!trees)
            return JET_errObjectNotFound;
        // The table's pages are checked before libesedb reads its records.
        JET_ERR checked = attached.pages->CheckTable(trees->objid);
        if (checked != JET_errSuccess)
            return checked;
        Table table;
        table.sesid = sesid;
        table.dbid = dbid;
        table.pages = attached.pages;
        table.objid = trees->objid;
        if (!FindTable(attached.file, szTableName, table.table))
            return JET_errObjectNotFound;
        // On failure, FreeTable releases the libesedb table that FindTable handed over.
        if (!ReadColumns(table, *trees) ||
            libesedb_table_get_number_of_records(table.table, &table.count, nullptr) != 1) {
            FreeTable(table);
            return JET_errDatabaseCorrupted;
        }
        *tableid = ++m_lastHandle;
        m_tables[*tableid] = table;
        return JET_errSuccess;
    }

    // JET_MoveFirst and JET_MoveLast are matched before cRow is treated as an offset. With count 3
    // and current 2, cRow 1 gives target 3: current becomes 3 and the call fails; a later cRow -1
    // lands on row 2 again. On an empty table, MoveFirst leaves current at 0 (= count), and
    // MoveLast leaves it at -1.
    JET_ERR JetMove(JET_SESID sesid, JET_TABLEID tableid, long cRow, JET_GRBIT /*grbit*/) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Table* table = FindOpenTable(sesid, tableid);
        if (!table)
            return JET_errInvalidTableId;
        // Freed even when the move fails, so no record of an old row survives.
        FreeRecord(*table);
        // A long long holds current + cRow without overflow for any long cRow.
        long long target;
        if (cRow == JET_MoveFirst)
            target = 0;
        else if (cRow == JET_MoveLast)
            target = table->count - 1;
        else
            target = static_cast<long long>(table->current) + cRow;
        if (target < 0 || target >= table->count) {
            table->current = target < 0 ? -1 : table->count;
            return JET_errNoCurrentRecord;
        }
        table->current = static_cast<int>(target);
        return JET_errSuccess;
    }

    // Only JET_ColInfo is served, and only cbStruct, columnid and coltyp are set. Names match
    // without case, and the first match in libesedb's column order wins.
    JET_ERR JetGetTableColumnInfo(JET_SESID sesid, JET_TABLEID tableid, const char* szColumnName,
                                  void* pvResult, unsigned long cbMax, unsigned long InfoLevel) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Table* table = FindOpenTable(sesid, tableid);
        if (!table)
            return JET_errInvalidTableId;
        if (InfoLevel != JET_ColInfo || !pvResult || cbMax < sizeof(JET_COLUMNDEF) || !szColumnName)
            return JET_errInvalidParameter;
        for (const Column& column : table->columns) {
            if (CompareNoCaseA(column.name, szColumnName) != 0)
                continue;
            JET_COLUMNDEF definition;
            definition.cbStruct = sizeof(JET_COLUMNDEF);
            definition.columnid = column.id;
            definition.coltyp = column.type;
            std::memcpy(pvResult, &definition, sizeof definition);
            return JET_errSuccess;
        }
        return JET_errColumnNotFound;
    }

    // Checks run in order: table, buffer, column, row. With cbData 0 and pvData null, the call
    // only reports the size through pcbActual.
    JET_ERR JetRetrieveColumn(JET_SESID sesid, JET_TABLEID tableid, JET_COLUMNID columnid, void* pvData,
                              unsigned long cbData, unsigned long* pcbActual, JET_GRBIT /*grbit*/,
                              JET_RETINFO* pretinfo) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Table* table = FindOpenTable(sesid, tableid);
        if (!table)
            return JET_errInvalidTableId;
        if (cbData && !pvData)
            return JET_errInvalidParameter;
        auto column = std::find_if(table->columns.begin(), table->columns.end(),
                                   [columnid](const Column& c) { return c.id == columnid; });
        if (column == table->columns.end())
            return JET_errColumnNotFound;
        if (table->current < 0 || table->current >= table->count)
            return JET_errNoCurrentRecord;
        if (!table->record &&
            libesedb_table_get_record(table->table, table->current, &table->record, nullptr) != 1) {
            // Cleared so the next call tries the fetch again.
            table->record = nullptr;
            return JET_errDatabaseCorrupted;
        }
        std::string value;
        // An itagSequence of 0, or no pretinfo at all, reads the first value.
        const unsigned long itagSequence = pretinfo && pretinfo->itagSequence ? pretinfo->itagSequence : 1;
        JET_ERR read = ReadValue(*table, *column, itagSequence, value);
        if (read != JET_errSuccess)
            return read;
        // ibLongValue drops bytes from the front. For example, 3 on a 10-byte value leaves 7; an
        // offset past the end leaves nothing, which then reports as null.
        if (pretinfo)
            value.erase(0, std::min<size_t>(pretinfo->ibLongValue, value.size()));
        if (pcbActual)
            *pcbActual = static_cast<unsigned long>(value.size());
        if (value.empty())
            return JET_wrnColumnNull;
        // With a 10-byte value and cbData 4, four bytes are copied, pcbActual reads 10, and the
        // result is JET_wrnBufferTruncated.
        size_t copied = std::min<size_t>(value.size(), cbData);
        if (copied)
            std::memcpy(pvData, value.data(), copied);
        return copied < value.size() ? JET_wrnBufferTruncated : JET_errSuccess;
    }

    JET_ERR JetCloseTable(JET_SESID sesid, JET_TABLEID tableid) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Table* table = FindOpenTable(sesid, tableid);
        if (!table)
            return JET_errInvalidTableId;
        FreeTable(*table);
        m_tables.erase(tableid);
        return JET_errSuccess;
    }

    // Closes every table opened through this database id before the id itself goes.
    JET_ERR JetCloseDatabase(JET_SESID sesid, JET_DBID dbid, JET_GRBIT /*grbit*/) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto database = m_databases.find(dbid);
        if (database == m_databases.end() || database->second.sesid != sesid)
            return JET_errInvalidDatabaseId;
        CloseTables([dbid](const Table& table) { return table.dbid == dbid; });
        m_databases.erase(database);
        return JET_errSuccess;
    }

    // Refused while this session has a database open on the path. Since JetCloseDatabase closes
    // tables first, no table of the file can then be open.
    JET_ERR JetDetachDatabase(JET_SESID sesid, const char* szFilename) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto session = m_sessions.find(sesid);
        if (session == m_sessions.end())
            return JET_errInvalidSesid;
        if (!szFilename)
            return JET_errInvalidParameter;
        auto attached = session->second.attached.find(szFilename);
        if (attached == session->second.attached.end())
            return JET_errDatabaseNotFound;
        for (const auto& [id, database] : m_databases)
            if (database.sesid == sesid && database.path == szFilename)
                return JET_errDatabaseInUse;
        FreeAttached(attached->second);
        session->second.attached.erase(attached);
        return JET_errSuccess;
    }

    JET_ERR JetEndSession(JET_SESID sesid, JET_GRBIT /*grbit*/) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_sessions.count(sesid))
            return JET_errInvalidSesid;
        EndSession(sesid);
        return JET_errSuccess;
    }

    // Session ids are gathered first, because EndSession erases from m_sessions.
    JET_ERR JetTerm(JET_INSTANCE instance) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_instances.count(instance))
            return JET_errInvalidInstance;
        std::vector<JET_SESID> sessions;
        for (const auto& [id, session] : m_sessions)
            if (session.instance == instance)
                sessions.push_back(id);
        for (JET_SESID sesid : sessions)
            EndSession(sesid);
        m_instances.erase(instance);
        return JET_errSuccess;
    }

    // A snapshot of the open handles of each kind; attached sums over every session.
    STR_JET_OPEN_COUNTS Counts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        STR_JET_OPEN_COUNTS counts;
        counts.instances = m_instances.size();
        counts.sessions = m_sessions.size();
        for (const auto& [id, session] : m_sessions)
            counts.attached += session.attached.size();
        counts.databases = m_databases.size();
        counts.tables = m_tables.size();
        return counts;
    }

    // A copy taken under the lock.
    std::map<unsigned long, std::string> Parameters()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_parameters;
    }

  private:
    // A table id belongs to the session that opened it; another session's id is refused. The
    // caller already holds m_mutex.
    Table* FindOpenTable(JET_SESID sesid, JET_TABLEID tableid)
    {
        auto table = m_tables.find(tableid);
        if (table == m_tables.end() || table->second.sesid != sesid)
            return nullptr;
        return &table->second;
    }

    // erase returns the following iterator, which keeps the walk valid while entries are removed.
    template <typename Which> void CloseTables(Which which)
    {
        for (auto it = m_tables.begin(); it != m_tables.end();) {
            if (which(it->second)) {
                FreeTable(it->second);
                it = m_tables.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Ends a session: closes its tables and databases and detaches what it attached.
    void EndSession(JET_SESID sesid)
    {
        // Tables go first and the attached files last: each table's libesedb handle was taken from
        // the attached file.
        CloseTables([sesid](const Table& table) { return table.sesid == sesid; });
        // Erase-or-advance keeps the iterator valid.
        for (auto it = m_databases.begin(); it != m_databases.end();)
            it = it->second.sesid == sesid ? m_databases.erase(it) : std::next(it);
        // The session exists here because both callers checked it first.
        for (auto& [path, attached] : m_sessions[sesid].attached)
            FreeAttached(attached);
        m_sessions.erase(sesid);
    }

    // Table names compare without case, as the engine compares them.
    static bool FindTable(libesedb_file_t* file, const char* name, libesedb_table_t*& found)
    {
        // A table that cannot be fetched is skipped, not treated as an error. Each handle that
        // does not match is freed; the matching handle passes to the caller through found.
        found = nullptr;
        int count = 0;
        if (libesedb_file_get_number_of_tables(file, &count, nullptr) != 1)
            return false;
        for (int i = 0; i < count; ++i) {
            libesedb_table_t* table = nullptr;
            if (libesedb_file_get_table(file, i, &table, nullptr) != 1)
                continue;
            std::string tableName;
            if (ReadName(table, tableName) && CompareNoCaseA(tableName, name) == 0) {
                found = table;
                return true;
            }
            libesedb_table_free(&table, nullptr);
        }
        return false;
    }

    static bool ReadName(libesedb_table_t* table, std::string& name)
    {
        size_t size = 0;
        // A name of size zero counts as unreadable, and the table is then never matched.
        if (libesedb_table_get_utf8_name_size(table, &size, nullptr) != 1 || size == 0)
            return false;
        std::string buffer(size, '\0');
        if (libesedb_table_get_utf8_name(table, reinterpret_cast<uint8_t*>(buffer.data()), size, nullptr) !=
            1)
            return false;
        // Assigning through c_str stops at the first zero byte, so a terminator counted in size is
        // not kept in the name.
        name.assign(buffer.c_str());
        return true;
    }

    // Any column that cannot be read fails the whole open, which JetOpenTable reports as
    // corruption. i is kept as the column's index, its place in the record values.
    static bool ReadColumns(Table& table, const STR_ESE_TABLE_TREES& trees)
    {
        int count = 0;
        if (libesedb_table_get_number_of_columns(table.table, &count, 0, nullptr) != 1)
            return false;
        for (int i = 0; i < count; ++i) {
            libesedb_column_t* handle = nullptr;
            if (libesedb_table_get_column(table.table, i, &handle, 0, nullptr) != 1)
                return false;
            Column column;
            column.index = i;
            uint32_t identifier = 0, type = 0;
            size_t size = 0;
            bool ok = libesedb_column_get_identifier(handle, &identifier, nullptr) == 1 &&
                      libesedb_column_get_type(handle, &type, nullptr) == 1 &&
                      libesedb_column_get_utf8_name_size(handle, &size, nullptr) == 1 && size > 0;
            if (ok) {
                std::string buffer(size, '\0');
                ok = libesedb_column_get_utf8_name(handle, reinterpret_cast<uint8_t*>(buffer.data()), size,
                                                   nullptr) == 1;
                column.name.assign(buffer.c_str());
            }
            // Freed whether or not reading succeeded.
            libesedb_column_free(&handle, nullptr);
            if (!ok)
                return false;
            column.id = identifier;
            column.type = type;
            auto flags = trees.columnFlags.find(identifier);
            // A column missing from the tree's flags is taken as not compressed.
            column.compressed = flags != trees.columnFlags.end() && (flags->second & kEseColumnCompressed);
            table.columns.push_back(column);
        }
        return true;
    }

    // The value as the column holds it: the stored bytes, decompressed, or the long value
    // they name; of a multi-valued column the one at itagSequence (from 1). No value: empty.
    static JET_ERR ReadValue(const Table& table, const Column& column, unsigned long itagSequence,
                             std::string& value)
    {
        value.clear();
        uint8_t flags = 0;
        size_t size = 0;
        // A size of zero skips the data read, leaving stored empty.
        if (libesedb_record_get_value_data_flags(table.record, column.index, &flags, nullptr) != 1 ||
            libesedb_record_get_value_data_size(table.record, column.index, &size, nullptr) != 1)
            return JET_errDatabaseCorrupted;
        std::string stored(size, '\0');
        if (size &&
            libesedb_record_get_value_data(table.record, column.index,
                                           reinterpret_cast<uint8_t*>(stored.data()), size, nullptr) != 1)
            return JET_errDatabaseCorrupted;
        const bool compressed = (flags & LIBESEDB_VALUE_FLAG_COMPRESSED) != 0;
        // A single-valued column has only sequence 1. Any later sequence yields an empty value,
        // which the caller reports as null.
        if (!(flags & LIBESEDB_VALUE_FLAG_MULTI_VALUE)) {
            if (itagSequence > 1)
                return JET_errSuccess;
            return ReadStored(table, column, stored, (flags & LIBESEDB_VALUE_FLAG_LONG_VALUE) != 0,
                              compressed, value);
        }
        std::vector<STR_ESE_MULTI_ITEM> items;
        if (!SplitEseMultiValue(
                stored, (flags & kValueTwoValues) ? EseMultiLayout::TwoValues : EseMultiLayout::Offsets,
                items))
            return JET_errDatabaseCorrupted;
        // For example, with 3 items, sequence 4 yields nothing and sequence 2 reads items[1].
        if (itagSequence > items.size())
            return JET_errSuccess;
        const STR_ESE_MULTI_ITEM& item = items[itagSequence - 1];
        // Of a compressed multi-value only the first value is stored compressed.
        return ReadStored(table, column, item.bytes, item.separated, compressed && itagSequence == 1, value);
    }

    // A separated value holds a long value's reference, which CEseFile resolves under the table's
    // objid. It is decompressed when either the value's flag or the column's flag says so.
    static JET_ERR ReadStored(const Table& table, const Column& column, std::string_view stored,
                              bool separated, bool compressed, std::string& value)
    {
        if (separated)
            return table.pages->ReadLongValue(table.objid, stored, compressed || column.compressed, value);
        if (!compressed) {
            value.assign(stored);
            return JET_errSuccess;
        }
        // UnknownCompression maps to JET_errDecompressionFailed. Damaged, or any other result,
        // falls through to JET_errDatabaseCorrupted.
        switch (DecompressEseValue(stored, value)) {
        case EseDecodeResult::Ok:
            return JET_errSuccess;
        case EseDecodeResult::UnknownCompression:
            return JET_errDecompressionFailed;
        case EseDecodeResult::Damaged:
            break;
        }
        return JET_errDatabaseCorrupted;
    }

    // Guards every map below and the handle counter.
    std::mutex m_mutex;
    // One counter for instances, sessions, databases and tables, so no two live handles of any
    // kind are equal.
    JET_API_PTR m_lastHandle = 0;
    std::map<unsigned long, std::string> m_parameters;
    std::map<JET_INSTANCE, std::string> m_instances;
    std::map<JET_SESID, Session> m_sessions;
    std::map<JET_DBID, Database> m_databases;
    std::map<JET_TABLEID, Table> m_tables;
};

// Guards only g_override; it is separate from each API object's own mutex.
std::mutex g_apiMutex;
std::shared_ptr<IJetApi> g_override;

} // namespace

// Returns the override when one is set; otherwise returns one object built on the first call.
IJetApi& GetJetApi()
{
    static CEsedbJetApi real;
    std::lock_guard<std::mutex> lock(g_apiMutex);
    return g_override ? *g_override : real;
}

// Installs api and hands back the previous override; passing null restores the built-in object.
std::shared_ptr<IJetApi> SetJetApi(std::shared_ptr<IJetApi> api)
{
    std::lock_guard<std::mutex> lock(g_apiMutex);
    std::swap(g_override, api);
    return api;
}

// A separate object with its own handles and maps, independent of the one GetJetApi returns.
std::unique_ptr<IJetApi> CreateEsedbJetApi()
{
    return std::make_unique<CEsedbJetApi>();
}

// Only this implementation keeps counts; any other IJetApi gets a default-constructed result.
STR_JET_OPEN_COUNTS GetJetOpenCounts(IJetApi& api)
{
    auto* esedb = dynamic_cast<CEsedbJetApi*>(&api);
    return esedb ? esedb->Counts() : STR_JET_OPEN_COUNTS{};
}

// Any other IJetApi gets an empty map.
std::map<unsigned long, std::string> GetJetParameters(IJetApi& api)
{
    auto* esedb = dynamic_cast<CEsedbJetApi*>(&api);
    return esedb ? esedb->Parameters() : std::map<unsigned long, std::string>{};
}
