/*
 * Reads the store database's Folders and Messages tables, read-only, through the Jet API into
 * STR_STORECOM_TABLES. ReadStoreTables opens an instance, a session and the database, then calls
 * WalkTable once per table. WalkTable visits each row in turn and hands a CTableReader to a
 * callback. The reader looks up each named column and turns its bytes into a number or into narrow
 * text. StoreFolderDirectory places each folder's stored path below the store root.
 */
#include "platform/storecom/storetables.h"

#include "platform/jet.h"
#include "text/codepage.h"

#include <cstring>

namespace {

// Column ids are looked up by name on every read, so one reader serves any row of its table.
class CTableReader
{
  public:
    CTableReader(IJetApi& jet, JET_SESID sesid, JET_TABLEID tableid) : m_jet(jet), m_sesid(sesid), m_tableid(tableid) {}

    // False when the column is unknown, the read fails or the column is null. Any non-negative
    // result other than a null counts as a value, and a value longer than the 520-byte buffer is
    // cut to it.
    bool Raw(const char* column, std::string& value)
    {
        JET_COLUMNDEF definition;
        definition.cbStruct = sizeof definition;
        if (m_jet.JetGetTableColumnInfo(m_sesid, m_tableid, column, &definition, sizeof definition, JET_ColInfo) !=
            JET_errSuccess)
            return false;
        char buffer[520] = {};
        unsigned long actual = 0;
        JET_ERR error = m_jet.JetRetrieveColumn(m_sesid, m_tableid, definition.columnid, buffer, sizeof buffer,
                                                &actual, 0, nullptr);
        if (error < 0 || error == JET_wrnColumnNull)
            return false;
        value.assign(buffer, std::min<unsigned long>(actual, sizeof buffer));
        return true;
    }

    // A value shorter than 4 bytes gives the fallback. Only its first 4 bytes are read, in host
    // byte order.
    uint32_t Number(const char* column, uint32_t fallback)
    {
        std::string value;
        if (!Raw(column, value) || value.size() < 4)
            return fallback;
        uint32_t number = 0;
        std::memcpy(&number, value.data(), 4); // little-endian, as the database stores it
        return number;
    }

    // Bytes are paired as UTF-16LE code units until the first zero unit, so an odd last byte is
    // dropped. A missing or null column gives an empty string.
    std::string Text(const char* column)
    {
        std::string value;
        if (!Raw(column, value))
            return std::string();
        std::u16string text;
        for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
            char16_t c = static_cast<char16_t>(static_cast<unsigned char>(value[i]) |
                                               (static_cast<unsigned char>(value[i + 1]) << 8));
            if (c == 0)
                break;
            text += c;
        }
        return WideToNarrow(text, 65001, 65001);
    }

  private:
    IJetApi& m_jet;
    JET_SESID m_sesid;
    JET_TABLEID m_tableid;
};

// False only when the table cannot be opened. The walk stops at the first move that does not
// succeed, and rows the callback cannot read still go through it.
template <typename RowFunction>
bool WalkTable(IJetApi& jet, JET_SESID sesid, JET_DBID dbid, const char* table, RowFunction row)
{
    JET_TABLEID tableid = 0;
    if (jet.JetOpenTable(sesid, dbid, table, nullptr, 0, JET_bitTableReadOnly, &tableid) != JET_errSuccess)
        return false;
    CTableReader reader(jet, sesid, tableid);
    for (JET_ERR move = jet.JetMove(sesid, tableid, JET_MoveFirst, 0); move == JET_errSuccess;
         move = jet.JetMove(sesid, tableid, JET_MoveNext, 0))
        row(reader);
    jet.JetCloseTable(sesid, tableid);
    return true;
}

} // namespace

// For example, root "/store/" and stored ".\Inbox\" give "./Inbox/" after the slash swap, then
// "Inbox" once the leading dots and slashes and the trailing slash go, and so "/store/Inbox". An
// empty result gives the root alone.
std::string StoreFolderDirectory(const std::string& storeRoot, const std::string& storedPath)
{
    std::string path = storedPath;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::size_t begin = path.find_first_not_of("./");
    path = begin == std::string::npos ? std::string() : path.substr(begin);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    std::string root = storeRoot;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return path.empty() ? root : root + "/" + path;
}

bool ReadStoreTables(const std::string& storeRoot, STR_STORECOM_TABLES& tables)
{
    tables = STR_STORECOM_TABLES();
    IJetApi& jet = GetJetApi();
    // The file name is joined without a separator, so storeRoot must end in "/".
    const std::string database = storeRoot + "Mail.MSMessageStore";
    JET_INSTANCE instance = 0;
    if (jet.JetCreateInstance(&instance, "StoreInterfaceInstance") != JET_errSuccess)
        return false;
    if (jet.JetInit(&instance) != JET_errSuccess)
        return false;
    JET_SESID sesid = 0;
    if (jet.JetBeginSession(instance, &sesid, nullptr, nullptr) != JET_errSuccess) {
        jet.JetTerm(instance);
        return false;
    }
    // Only the Folders walk decides the result.
    bool ok = false;
    if (jet.JetAttachDatabase(sesid, database.c_str(), JET_bitDbReadOnly) == JET_errSuccess) {
        JET_DBID dbid = 0;
        if (jet.JetOpenDatabase(sesid, database.c_str(), nullptr, &dbid, JET_bitDbReadOnly) == JET_errSuccess) {
            ok = WalkTable(jet, sesid, dbid, "Folders", [&](CTableReader& row) {
                STR_STORECOM_FOLDER folder;
                folder.folderId = row.Number("FLDCOL_ID", 0);
                folder.parentId = row.Number("FLDCOL_PARENT", 0);
                folder.name = row.Text("FLDCOL_NAMEW");
                folder.directory = StoreFolderDirectory(storeRoot, row.Text("FLDCOL_PATH"));
                tables.folders.push_back(std::move(folder));
            });
            // A Messages table that cannot be opened leaves messages empty, and the call still
            // succeeds. Rows are keyed by folder id and then message id, so a repeated pair keeps
            // its last row.
            WalkTable(jet, sesid, dbid, "Messages", [&](CTableReader& row) {
                STR_STORECOM_MESSAGE_ROW message;
                message.flags = row.Number("MSGCOL_FLAGS", 0);
                message.priority = row.Number("MSGCOL_PRIORITY", 3);
                tables.messages[{row.Number("MSGCOL_FOLDERID", 0), row.Number("MSGCOL_ID", 0)}] = message;
            });
            jet.JetCloseDatabase(sesid, dbid, 0);
        }
        jet.JetDetachDatabase(sesid, database.c_str());
    }
    jet.JetEndSession(sesid, 0);
    jet.JetTerm(instance);
    return ok;
}
