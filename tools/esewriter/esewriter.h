// Writes small ESE database files: the catalog and the tables you give, each row a list of
// raw column values. Used by tests and by the demo store to make "Mail.MSMessageStore" files
// that our database reader (and libesedb's tools) can open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Column types, numbered as the database engine numbers them.
enum EseColumnType : uint32_t {
    EseBit = 1,
    EseUnsignedByte = 2,
    EseShort = 3,
    EseLong = 4,
    EseCurrency = 5,
    EseIEEESingle = 6,
    EseIEEEDouble = 7,
    EseDateTime = 8,
    EseBinary = 9,      // variable, at most 255 bytes
    EseText = 10,       // variable, at most 255 bytes
    EseLongBinary = 11, // tagged
    EseLongText = 12,   // tagged
    EseUnsignedLong = 14,
    EseLongLong = 15,
    EseGuid = 16,
    EseUnsignedShort = 17,
};

constexpr uint32_t kEseCodePageUnicode = 1200;
constexpr uint32_t kEseCodePageAnsi = 1252;

struct STR_ESE_COLUMN
{
    std::string name;
    uint32_t type = EseLong;
    uint32_t codePage = 0; // text columns: 1200 (UTF-16) or 1252
    bool notNull = false;
};

// One column value: raw bytes as the column stores them, or no value (NULL).
using EseValue = std::optional<std::string>;

struct STR_ESE_TABLE
{
    std::string name;
    std::vector<STR_ESE_COLUMN> columns;
    std::vector<std::vector<EseValue>> rows; // each row has one value per column
};

struct STR_ESE_DATABASE
{
    std::vector<STR_ESE_TABLE> tables;
    bool cleanShutdown = true; // false: the header says the database was not shut down cleanly
    uint32_t pageSize = 8192;  // 4096 or 8192
};

// Writes the database to the path (through a temporary file beside it, then renamed, so a
// failure never leaves a half-written file). On failure returns false and, when asked, a reason.
bool WriteEseDatabase(const std::string& path, const STR_ESE_DATABASE& database,
                      std::string* error = nullptr);

// Builds the database image in memory (what WriteEseDatabase writes).
bool BuildEseDatabase(const STR_ESE_DATABASE& database, std::string& image, std::string* error = nullptr);

// Value helpers: little-endian numbers and texts as the columns store them.
EseValue EseLongValue(int32_t value);
EseValue EseShortValue(int16_t value);
EseValue EseLongLongValue(int64_t value);
EseValue EseUnicodeValue(const std::u16string& text); // UTF-16 little-endian, no terminator
EseValue EseAnsiValue(const std::string& text);       // bytes as given, no terminator
