// The mail store's "Folders" and "Messages" tables, for writing test and demo databases.
#pragma once

#include "tools/esewriter/esewriter.h"

#include <cstdint>
#include <optional>
#include <string>

// One "Folders" row; a value left empty (std::nullopt) is stored as NULL.
struct STR_ESE_FOLDER_ROW
{
    std::optional<int32_t> id;
    std::optional<std::u16string> name;      // FLDCOL_NAMEW
    std::optional<std::u16string> path;      // FLDCOL_PATH, as the client stores it ("\" separators)
    std::optional<std::u16string> accountId; // FLDCOL_ACCOUNTID, "Local Store" for local folders
    std::optional<int32_t> parentId;         // FLDCOL_PARENT
};

// One "Messages" row.
struct STR_ESE_MESSAGE_ROW
{
    std::optional<int32_t> id;
    std::optional<int32_t> folderId;
    std::optional<int32_t> flags;
    std::optional<int32_t> priority;
    std::optional<int32_t> size;
    std::optional<std::u16string> subject;
    std::optional<std::string> messageId; // byte text
};

// An empty "Folders" table with its columns; AddFolderRow appends rows to it.
STR_ESE_TABLE MakeFoldersTable();
void AddFolderRow(STR_ESE_TABLE& table, const STR_ESE_FOLDER_ROW& row);

// An empty "Messages" table with its columns; AddMessageRow appends rows to it.
STR_ESE_TABLE MakeMessagesTable();
void AddMessageRow(STR_ESE_TABLE& table, const STR_ESE_MESSAGE_ROW& row);
