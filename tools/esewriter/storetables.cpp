/*
 * Builds the mail store's "Folders" and "Messages" tables for the ESE writer. Each Make function
 * returns a named table with its columns and no rows, and each Add function appends one row with
 * one value per column. A row field left empty becomes NULL, and a set one becomes the bytes the
 * value helpers make. So a table is made, filled with rows, then put into a database.
 */
#include "tools/esewriter/storetables.h"

namespace {

EseValue LongOrNull(const std::optional<int32_t>& value)
{
    return value ? EseLongValue(*value) : std::nullopt;
}

EseValue UnicodeOrNull(const std::optional<std::u16string>& value)
{
    return value ? EseUnicodeValue(*value) : std::nullopt;
}

} // namespace

STR_ESE_TABLE MakeFoldersTable()
{
    STR_ESE_TABLE table;
    table.name = "Folders";
    table.columns = {
        {"FLDCOL_ID", EseLong, 0, false},
        {"FLDCOL_PARENT", EseLong, 0, false},
        {"FLDCOL_NAMEW", EseLongText, kEseCodePageUnicode, false},
        {"FLDCOL_PATH", EseLongText, kEseCodePageUnicode, false},
        {"FLDCOL_ACCOUNTID", EseLongText, kEseCodePageUnicode, false},
    };
    return table;
}

void AddFolderRow(STR_ESE_TABLE& table, const STR_ESE_FOLDER_ROW& row)
{
    // Values go in column order (id, parent, name, path, account id), not in the field order of
    // STR_ESE_FOLDER_ROW; swapping two would put values under the wrong columns.
    table.rows.push_back({LongOrNull(row.id), LongOrNull(row.parentId), UnicodeOrNull(row.name),
                          UnicodeOrNull(row.path), UnicodeOrNull(row.accountId)});
}

STR_ESE_TABLE MakeMessagesTable()
{
    STR_ESE_TABLE table;
    table.name = "Messages";
    table.columns = {
        {"MSGCOL_ID", EseLong, 0, false},
        {"MSGCOL_FOLDERID", EseLong, 0, false},
        {"MSGCOL_FLAGS", EseLong, 0, false},
        {"MSGCOL_PRIORITY", EseLong, 0, false},
        {"MSGCOL_SIZE", EseLong, 0, false},
        {"MSGCOL_SUBJECT", EseLongText, kEseCodePageUnicode, false},
        {"MSGCOL_MESSAGEID", EseLongText, kEseCodePageAnsi, false},
    };
    return table;
}

void AddMessageRow(STR_ESE_TABLE& table, const STR_ESE_MESSAGE_ROW& row)
{
    table.rows.push_back({LongOrNull(row.id), LongOrNull(row.folderId), LongOrNull(row.flags),
                          LongOrNull(row.priority), LongOrNull(row.size), UnicodeOrNull(row.subject),
                          row.messageId ? EseAnsiValue(*row.messageId) : std::nullopt});
}
