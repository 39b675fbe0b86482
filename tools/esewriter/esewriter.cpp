/*
 * Builds the byte image of a page-based database file from a description of tables, columns and
 * rows, and writes it to a path. Columns get identifiers and record offsets, and rows are encoded
 * into records keyed by a sequence number. Each table becomes a page tree, either one root leaf or
 * a root branch over linked leaves. A catalog tree describes the catalog itself, its copy and
 * every user table; it is built twice, first with placeholder page numbers to learn its size and
 * then with the real ones. The image holds two header copies and then pages numbered from 1: the
 * database root, two space pages, the catalog from page 4, zero pages, the copy from page 24 and
 * each user table, and each non-zero page gets its checksum last.
 */
#include "tools/esewriter/esewriter.h"

#include "platform/replacement_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

// File layout constants of the format as we write it: format 0x620 revision 9, the page
// checksum of that revision (XOR over the page, page number at offset 4).
constexpr uint32_t kFormatVersion = 0x620;
constexpr uint32_t kFormatRevision = 9;
constexpr uint32_t kSignature = 0x89abcdef;
// Bytes before the first tag value on a page; MakePage fills offsets 4 to 39 and SetChecksum fills
// offset 0.
constexpr uint32_t kPageHeaderSize = 40;
// Size of the root header, which is the first tag of every root page.
constexpr uint32_t kRootHeaderSize = 16;

// Page flag bits, combined with | in the MakePage calls.
constexpr uint32_t kPageRoot = 0x0001;
constexpr uint32_t kPageLeaf = 0x0002;
constexpr uint32_t kPageParent = 0x0004;
constexpr uint32_t kPageSpaceTree = 0x0020;

constexpr uint32_t kStateDirtyShutdown = 2;
constexpr uint32_t kStateCleanShutdown = 3;

// Object ids of the catalog and its copy; user tables get consecutive ids from kFirstTableObjid,
// in input order.
constexpr uint32_t kCatalogObjid = 2;
constexpr uint32_t kShadowObjid = 3;
constexpr uint32_t kFirstTableObjid = 8;
// First page of the catalog tree; with the copy fixed at kShadowRootPage, the catalog may take at
// most 20 pages.
constexpr uint32_t kCatalogRootPage = 4;
constexpr uint32_t kShadowRootPage = 24; // readers look for the catalog's copy here

// Little-endian writers into a buffer that must already reach offset plus the width; nothing grows
// the string.
void Put16(std::string& buffer, size_t offset, uint32_t value)
{
    buffer[offset] = static_cast<char>(value & 0xff);
    buffer[offset + 1] = static_cast<char>((value >> 8) & 0xff);
}

void Put32(std::string& buffer, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        buffer[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void Put64(std::string& buffer, size_t offset, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        buffer[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Reads a little-endian 32-bit word, the counterpart of Put32.
uint32_t Get32(const std::string& buffer, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(buffer[offset + i]);
    return value;
}

// Fresh little-endian byte strings, for appending.
std::string Le16(uint32_t value)
{
    std::string bytes(2, '\0');
    Put16(bytes, 0, value);
    return bytes;
}

std::string Le32(uint32_t value)
{
    std::string bytes(4, '\0');
    Put32(bytes, 0, value);
    return bytes;
}

// Big-endian, so that byte-wise string comparison orders keys by value: Be32(1), 00 00 00 01,
// sorts before Be32(256), 00 00 01 00, which little-endian bytes would reverse.
std::string Be32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * (3 - i))) & 0xff);
    return bytes;
}

// Size of a fixed column of the type; 0 for variable and tagged types, -1 for unknown types.
int FixedSize(uint32_t type)
{
    switch (type) {
    case EseBit:
    case EseUnsignedByte:
        return 1;
    case EseShort:
    case EseUnsignedShort:
        return 2;
    case EseLong:
    case EseIEEESingle:
    case EseUnsignedLong:
        return 4;
    case EseCurrency:
    case EseIEEEDouble:
    case EseDateTime:
    case EseLongLong:
        return 8;
    case EseGuid:
        return 16;
    case EseBinary:
    case EseText:
    case EseLongBinary:
    case EseLongText:
        return 0;
    default:
        return -1;
    }
}

// Only these two go to the variable area; the long types, also of size 0, go to the tagged area.
bool IsVariableType(uint32_t type)
{
    return type == EseBinary || type == EseText;
}

// Always returns false, so callers can return its result directly; the reason is dropped when
// error is null.
bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

// A column with its place in the record.
struct LaidColumn
{
    std::string name;
    uint32_t type = 0;
    uint32_t codePage = 0;
    bool notNull = false;
    // Set by LayOutColumns; its range decides where the value goes in a record.
    uint32_t id = 0;
    // Non-zero only for fixed columns, which is how EncodeRecord tells them apart.
    uint32_t fixedSize = 0;
    uint32_t recordOffset = 0; // fixed columns: offset from the start of the record
    size_t source = 0;         // index of the column in the caller's list
};

// Gives each column its identifier (fixed 1.., variable 128.., tagged 256..), sorted by it.
bool LayOutColumns(const std::vector<STR_ESE_COLUMN>& columns, std::vector<LaidColumn>& laid,
                   std::string* error)
{
    laid.clear();
    // Record offsets start at 4, past the two count bytes and the 16-bit offset that EncodeRecord
    // writes first.
    uint32_t nextFixed = 1, nextVariable = 128, nextTagged = 256, offset = 4;
    for (size_t i = 0; i < columns.size(); ++i) {
        const STR_ESE_COLUMN& column = columns[i];
        int size = FixedSize(column.type);
        if (size < 0)
            return Fail(error, "unsupported column type of column " + column.name);
        if (column.name.empty() || column.name.size() > 64)
            return Fail(error, "bad column name");
        LaidColumn entry;
        entry.name = column.name;
        entry.type = column.type;
        entry.codePage = column.codePage;
        entry.notNull = column.notNull;
        entry.source = i;
        // Fixed columns take offsets in input order, which is also their id order, so each offset
        // matches where EncodeRecord packs the value.
        if (size > 0) {
            entry.id = nextFixed++;
            entry.fixedSize = static_cast<uint32_t>(size);
            entry.recordOffset = offset;
            offset += entry.fixedSize;
        } else if (IsVariableType(column.type)) {
            entry.id = nextVariable++;
        } else {
            entry.id = nextTagged++;
        }
        laid.push_back(entry);
    }
    // Checked after the loop, so up to 127 fixed and 128 variable columns pass; tagged columns
    // have no limit here.
    if (nextFixed > 128 || nextVariable > 256)
        return Fail(error, "too many columns");
    // Ids are unique, so the order becomes fixed, then variable, then tagged columns, the order in
    // which EncodeRecord walks them.
    std::sort(laid.begin(), laid.end(), [](const LaidColumn& a, const LaidColumn& b) { return a.id < b.id; });
    return true;
}

// Encodes one row: header, fixed values with their NULL bitmap, variable sizes and values,
// then the tagged values with their offset array.
bool EncodeRecord(const std::vector<LaidColumn>& columns, const std::vector<EseValue>& values,
                  std::string& record, std::string* error)
{
    // First pass: the highest fixed and variable ids that hold a value, with 127 meaning no
    // variable column is stored. Columns of either kind after these are left out of the record.
    // values must hold one entry per caller column, indexed by source.
    uint32_t lastFixed = 0, lastVariable = 127;
    for (const LaidColumn& column : columns) {
        const EseValue& value = values[column.source];
        if (!value) {
            if (column.notNull)
                return Fail(error, "NULL in NOT NULL column " + column.name);
            continue;
        }
        if (column.fixedSize) {
            if (value->size() != column.fixedSize)
                return Fail(error, "wrong value size for column " + column.name);
            lastFixed = std::max(lastFixed, column.id);
        } else if (IsVariableType(column.type)) {
            if (value->size() > 255)
                return Fail(error, "value longer than 255 bytes in column " + column.name);
            lastVariable = std::max(lastVariable, column.id);
        }
    }
    // One bitmap bit per fixed column up to lastFixed: for lastFixed 3 with column 2 NULL it is
    // one byte that ends as 0xFA, with bit 1 for the NULL and bits 3 to 7 filled in below.
    std::string fixed, bitmap((lastFixed + 7) / 8, '\0'), sizes, variable, taggedHeader, taggedData;
    for (const LaidColumn& column : columns) {
        const EseValue& value = values[column.source];
        if (column.fixedSize) {
            if (column.id > lastFixed)
                continue;
            if (value) {
                fixed += *value;
            } else {
                fixed.append(column.fixedSize, '\0');
                // A NULL fixed column inside the range still takes its size in zeros and sets its
                // bit.
                bitmap[(column.id - 1) / 8] =
                    static_cast<char>(bitmap[(column.id - 1) / 8] | (1 << ((column.id - 1) % 8)));
            }
        } else if (IsVariableType(column.type)) {
            if (column.id > lastVariable)
                continue;
            if (value)
                variable += *value;
            // Each size entry is the end offset of the value in the variable area, with 0x8000
            // added for NULL: values "ab", NULL and "xyz" give 2, 0x8002 and 5.
            uint32_t end = static_cast<uint32_t>(variable.size());
            sizes += Le16(value ? end : (end | 0x8000));
        } else if (value) {
            // Tagged columns are stored only when they hold a value, each with a 4-byte entry of
            // id and offset.
            taggedHeader += Le16(column.id);
            taggedHeader += Le16(0); // offset, filled in below
            taggedData += *value;
        }
    }
    // Bits of the last bitmap byte past the last fixed column are set, as the engine writes them.
    for (uint32_t id = lastFixed + 1; id <= bitmap.size() * 8; ++id)
        bitmap[(id - 1) / 8] = static_cast<char>(bitmap[(id - 1) / 8] | (1 << ((id - 1) % 8)));
    // Offsets of the tagged values, relative to the start of the tagged area.
    uint32_t offset = static_cast<uint32_t>(taggedHeader.size());
    // Offsets start after the header, so the first value sits at 4 times the number of stored
    // tagged values. This walk repeats the order of the loop above, so entry matches each header
    // slot.
    size_t entry = 0;
    for (const LaidColumn& column : columns) {
        const EseValue& value = values[column.source];
        if (column.fixedSize || IsVariableType(column.type) || !value)
            continue;
        // A tagged value may not start at or beyond 0x2000 within the tagged area.
        if (offset >= 0x2000)
            return Fail(error, "row too large");
        Put16(taggedHeader, entry * 4 + 2, offset);
        offset += static_cast<uint32_t>(value->size());
        ++entry;
    }
    record.clear();
    // Header: the last stored fixed id, the last stored variable id and, counted from the record
    // start, where the variable sizes begin.
    record += static_cast<char>(lastFixed);
    record += static_cast<char>(lastVariable);
    record += Le16(static_cast<uint32_t>(4 + fixed.size() + bitmap.size()));
    record += fixed + bitmap + sizes + variable + taggedHeader + taggedData;
    return true;
}

// One page: header, the tag values packed after it, the tag array at the end.
std::string MakePage(uint32_t pageSize, uint32_t pageNumber, uint32_t objid, uint32_t flags,
                     uint32_t previous, uint32_t next, uint64_t dbTime, const std::vector<std::string>& tags)
{
    // A page of zeros. Callers must make sure that header, values and tag array fit, which
    // BuildTree checks with TagsSize.
    std::string page(pageSize, '\0');
    uint32_t offset = 0;
    for (size_t i = 0; i < tags.size(); ++i) {
        // Values sit back to back from the end of the header, and offset counts from there.
        page.replace(kPageHeaderSize + offset, tags[i].size(), tags[i]);
        // Tag i sits 4*(i+1) bytes from the end of the page: its size, then its offset.
        Put16(page, pageSize - 4 * (i + 1), static_cast<uint32_t>(tags[i].size()));
        Put16(page, pageSize - 4 * (i + 1) + 2, offset);
        offset += static_cast<uint32_t>(tags[i].size());
    }
    // Offsets 0 to 3 are left for SetChecksum.
    Put32(page, 4, pageNumber);
    Put64(page, 8, dbTime);
    Put32(page, 16, previous);
    Put32(page, 20, next);
    Put32(page, 24, objid);
    // Free bytes after header, values and tag array: with 4096 bytes and one 16-byte tag,
    // 4096-40-16-4 = 4036.
    Put16(page, 28, pageSize - kPageHeaderSize - offset - 4 * static_cast<uint32_t>(tags.size()));
    Put16(page, 30, 0);
    // Where a next value would go, relative to the end of the header.
    Put16(page, 32, offset);
    Put16(page, 34, static_cast<uint32_t>(tags.size()));
    Put32(page, 36, flags);
    return page;
}

std::string RootHeader(uint32_t initialPages, uint32_t parentPage, uint32_t multipleExtents,
                       uint32_t spaceTreePage)
{
    // Four little-endian words, kRootHeaderSize bytes in all.
    return Le32(initialPages) + Le32(parentPage) + Le32(multipleExtents) + Le32(spaceTreePage);
}

struct Entry
{
    std::string key;
    std::string data;
};

// Space the tags take on a page: their bytes plus a 4-byte tag array entry each.
size_t TagsSize(const std::vector<std::string>& tags)
{
    size_t size = 0;
    for (const std::string& tag : tags)
        size += tag.size() + 4;
    return size;
}

// Builds a tree of the entries (sorted by key) on consecutive pages from firstPage: one root
// leaf, or a root branch over leaves.
bool BuildTree(const std::vector<Entry>& entries, uint32_t objid, uint32_t firstPage, uint32_t parentPage,
               uint32_t pageSize, uint64_t dbTime, std::vector<std::string>& pages, std::string* error)
{
    // Room for tags after the page header.
    const size_t capacity = pageSize - kPageHeaderSize;
    std::vector<std::string> values;
    for (const Entry& entry : entries)
        values.push_back(Le16(static_cast<uint32_t>(entry.key.size())) + entry.key + entry.data);

    std::vector<std::string> single{std::string()};
    single.insert(single.end(), values.begin(), values.end());
    // Measured with a zero placeholder of the root header's size, which is the size of the real
    // header.
    single[0].assign(kRootHeaderSize, '\0');
    if (TagsSize(single) <= capacity) {
        single[0] = RootHeader(1, parentPage, 0, 0);
        pages.push_back(MakePage(pageSize, firstPage, objid, kPageRoot | kPageLeaf, 0, 0, dbTime, single));
        return true;
    }
    // Several leaves: pack greedily.
    std::vector<std::vector<std::string>> leaves;
    std::vector<size_t> firstEntry;
    for (size_t i = 0; i < values.size(); ++i) {
        // A value must fit a leaf beside the leaf's empty header tag: its own bytes plus two
        // 4-byte tag entries.
        if (values[i].size() + 8 > capacity)
            return Fail(error, "row too large for a page");
        // Greedy packing: a new leaf starts when the next value would overflow the current one, so
        // the leaves keep the input order.
        if (leaves.empty() || TagsSize(leaves.back()) + values[i].size() + 4 > capacity) {
            leaves.push_back({std::string()}); // empty leaf header
            firstEntry.push_back(i);
        }
        leaves.back().push_back(values[i]);
    }
    uint32_t pageCount = static_cast<uint32_t>(leaves.size() + 1);
    std::vector<std::string> branch{RootHeader(pageCount, parentPage, 0, 0)};
    for (size_t leaf = 0; leaf < leaves.size(); ++leaf) {
        // Each branch entry points at this leaf's page and holds the first key of the next leaf;
        // the last leaf gets an empty key.
        std::string separator = leaf + 1 < leaves.size() ? entries[firstEntry[leaf + 1]].key : std::string();
        branch.push_back(Le16(static_cast<uint32_t>(separator.size())) + separator +
                         Le32(firstPage + 1 + static_cast<uint32_t>(leaf)));
    }
    // There are only two levels, so the entries for all leaves must fit on the one branch page.
    if (TagsSize(branch) > capacity)
        return Fail(error, "too many rows in one table");
    pages.push_back(MakePage(pageSize, firstPage, objid, kPageRoot | kPageParent, 0, 0, dbTime, branch));
    // Leaves follow the branch on consecutive pages and are linked both ways, with 0 ending the
    // chain.
    for (size_t leaf = 0; leaf < leaves.size(); ++leaf) {
        uint32_t number = firstPage + 1 + static_cast<uint32_t>(leaf);
        uint32_t previous = leaf ? number - 1 : 0;
        uint32_t next = leaf + 1 < leaves.size() ? number + 1 : 0;
        pages.push_back(MakePage(pageSize, number, objid, kPageLeaf, previous, next, dbTime, leaves[leaf]));
    }
    return true;
}

// Number of pages BuildTree will use for the entries.
bool TreePageCount(const std::vector<Entry>& entries, uint32_t pageSize, uint32_t& count, std::string* error)
{
    // A dry run with placeholder object, pages and time. Page counts do not change with these
    // values, because every page number is a fixed-size field. Errors of the real build show up
    // here first.
    std::vector<std::string> pages;
    if (!BuildTree(entries, 0, 1, 1, pageSize, 0, pages, error))
        return false;
    count = static_cast<uint32_t>(pages.size());
    return true;
}

// Key of a catalog row: the object, the kind and the id, each as the engine normalises numbers.
std::string NormalisedLong(int32_t value)
{
    // The sign bit is flipped and the bytes are big-endian, so signed values sort by value as
    // strings: after the lead byte, -1 gives 7f ff ff ff and 0 gives 80 00 00 00.
    return std::string(1, '\x7f') + Be32(static_cast<uint32_t>(value) ^ 0x80000000u);
}

std::string NormalisedShort(int16_t value)
{
    // The same as NormalisedLong, for 16 bits.
    uint32_t flipped = (static_cast<uint16_t>(value) ^ 0x8000u) & 0xffff;
    std::string key(1, '\x7f');
    key += static_cast<char>(flipped >> 8);
    key += static_cast<char>(flipped & 0xff);
    return key;
}

const std::vector<STR_ESE_COLUMN>& CatalogColumns()
{
    // The catalog's own columns. CatalogEntry fills values by these indices, so the order is
    // fixed.
    static const std::vector<STR_ESE_COLUMN> columns = {
        {"ObjidTable", EseLong, 0, true},
        {"Type", EseShort, 0, true},
        {"Id", EseLong, 0, true},
        {"ColtypOrPgnoFDP", EseLong, 0, true},
        {"SpaceUsage", EseLong, 0, true},
        {"Flags", EseLong, 0, true},
        {"PagesOrLocale", EseLong, 0, true},
        {"RootFlag", EseBit, 0, false},
        {"RecordOffset", EseShort, 0, false},
        {"LCMapFlags", EseLong, 0, false},
        {"Name", EseText, kEseCodePageAnsi, true},
        {"Stats", EseBinary, 0, false},
        {"TemplateTable", EseText, kEseCodePageAnsi, false},
        {"DefaultValue", EseBinary, 0, false},
        {"KeyFldIDs", EseBinary, 0, false},
        {"VarSegMac", EseBinary, 0, false},
        {"ConditionalColumns", EseBinary, 0, false},
        {"TupleLimits", EseBinary, 0, false},
        {"CallbackData", EseLongBinary, 0, false},
        {"CallbackDependencies", EseLongBinary, 0, false},
    };
    return columns;
}

struct CatalogRow
{
    int32_t objid = 0;
    int16_t type = 0;
    int32_t id = 0;
    int32_t coltypOrPgnoFDP = 0;
    int32_t spaceUsage = 0;
    int32_t flags = 0;
    int32_t pagesOrLocale = 0;
    // Stored as one 0xff byte when true and as NULL when false.
    bool rootFlag = false;
    int16_t recordOffset = -1; // -1: NULL
    std::string name;
};

bool CatalogEntry(const CatalogRow& row, const std::vector<LaidColumn>& catalogColumns, Entry& entry,
                  std::string* error)
{
    // Columns left unset stay NULL; every NOT NULL column among these is filled below.
    std::vector<EseValue> values(CatalogColumns().size());
    values[0] = EseLongValue(row.objid);
    values[1] = EseShortValue(row.type);
    values[2] = EseLongValue(row.id);
    values[3] = EseLongValue(row.coltypOrPgnoFDP);
    values[4] = EseLongValue(row.spaceUsage);
    values[5] = EseLongValue(row.flags);
    values[6] = EseLongValue(row.pagesOrLocale);
    if (row.rootFlag)
        values[7] = std::string(1, '\xff');
    if (row.recordOffset >= 0)
        values[8] = EseShortValue(row.recordOffset);
    values[10] = row.name;
    // Sorted by this key, each object's type 1 row comes before its type 2 column rows, and the
    // columns come in id order.
    entry.key = NormalisedLong(row.objid) + NormalisedShort(row.type) + NormalisedLong(row.id);
    return EncodeRecord(catalogColumns, values, entry.data, error);
}

void AddTableRows(int32_t objid, int32_t fdpPage, int32_t pages, const std::string& name,
                  const std::vector<LaidColumn>& columns, std::vector<CatalogRow>& rows)
{
    CatalogRow table;
    table.objid = objid;
    // The type 1 row describes the table itself: its first page and its page count.
    table.type = 1;
    table.id = objid;
    table.coltypOrPgnoFDP = fdpPage;
    table.spaceUsage = 80;
    table.pagesOrLocale = pages;
    table.rootFlag = true;
    table.name = name;
    rows.push_back(table);
    for (const LaidColumn& column : columns) {
        CatalogRow row;
        row.objid = objid;
        // Type 2 rows, one per column: the type, the stored size (255 for variable and 0 for
        // tagged columns), the NOT NULL flag and the code page, which defaults to ANSI.
        row.type = 2;
        row.id = static_cast<int32_t>(column.id);
        row.coltypOrPgnoFDP = static_cast<int32_t>(column.type);
        row.spaceUsage = column.fixedSize ? static_cast<int32_t>(column.fixedSize)
                                          : (IsVariableType(column.type) ? 255 : 0);
        row.flags = column.notNull ? 1 : 0;
        row.pagesOrLocale = column.codePage ? static_cast<int32_t>(column.codePage) : kEseCodePageAnsi;
        // Only fixed columns record an offset; for the others it stays NULL.
        if (column.fixedSize) {
            row.rootFlag = true;
            row.recordOffset = static_cast<int16_t>(column.recordOffset);
        }
        row.name = column.name;
        rows.push_back(row);
    }
}

// LOGTIME: seconds, minutes, hours, day, month, years since 1900, two filler bytes.
std::string LogTime(std::time_t when)
{
    std::tm parts{};
    // The time is taken in UTC; bytes 6 and 7 stay zero.
    gmtime_r(&when, &parts);
    std::string bytes(8, '\0');
    bytes[0] = static_cast<char>(parts.tm_sec);
    bytes[1] = static_cast<char>(parts.tm_min);
    bytes[2] = static_cast<char>(parts.tm_hour);
    bytes[3] = static_cast<char>(parts.tm_mday);
    // tm_mon counts from 0; the stored month counts from 1.
    bytes[4] = static_cast<char>(parts.tm_mon + 1);
    bytes[5] = static_cast<char>(parts.tm_year);
    return bytes;
}

std::string Header(const STR_ESE_DATABASE& database, uint32_t lastObjid, uint64_t dbTime)
{
    // One page of zeros, filled at fixed offsets.
    std::string header(database.pageSize, '\0');
    std::time_t now = std::time(nullptr);
    std::string created = LogTime(now);
    std::random_device random;
    // Database signature: a random number, the creation time, a computer name.
    std::string signature = Le32(random()) + created + std::string("PARVEX").append(10, '\0');
    std::string position = Le16(0) + Le16(0) + Le32(1); // log position: generation 1
    Put32(header, 4, kSignature);
    Put32(header, 8, kFormatVersion);
    Put32(header, 12, 0); // a database, not a streaming file
    Put64(header, 16, dbTime);
    header.replace(24, signature.size(), signature);
    Put32(header, 52, database.cleanShutdown ? kStateCleanShutdown : kStateDirtyShutdown);
    // Only a clean state records these positions and times; offsets 72 and 80 are written in both
    // cases.
    if (database.cleanShutdown) {
        header.replace(56, 8, position);
        header.replace(64, 8, created);
        header.replace(88, 8, created);
        header.replace(96, 8, position);
    }
    header.replace(72, 8, created);
    header.replace(80, 8, position);
    Put32(header, 104, 1); // database id
    // The same signature is repeated at 108.
    header.replace(108, signature.size(), signature);
    // The highest object id in use, passed in by BuildEseDatabase.
    Put32(header, 212, lastObjid);
    Put32(header, 216, 6);
    Put32(header, 220, 1);
    Put32(header, 224, 7601);
    Put32(header, 228, 1);
    Put32(header, 232, kFormatRevision);
    Put32(header, 236, database.pageSize);
    // The format version and revision are repeated here.
    Put32(header, 340, kFormatVersion);
    Put32(header, 344, kFormatRevision);
    return header;
}

// XOR checksum of the page from offset 4, seeded with the signature.
void SetChecksum(std::string& page)
{
    // Every 32-bit word from offset 4 to the end is folded in, page number included. It must run
    // after the page is complete, since any later change leaves the stored sum wrong.
    uint32_t sum = kSignature;
    for (size_t offset = 4; offset + 4 <= page.size(); offset += 4)
        sum ^= Get32(page, offset);
    Put32(page, 0, sum);
}

} // namespace

// Values in the byte form that records store: little-endian numbers, UTF-16 units as two bytes
// each, and ANSI text unchanged.
EseValue EseLongValue(int32_t value)
{
    return Le32(static_cast<uint32_t>(value));
}

EseValue EseShortValue(int16_t value)
{
    return Le16(static_cast<uint16_t>(value));
}

EseValue EseLongLongValue(int64_t value)
{
    std::string bytes(8, '\0');
    Put64(bytes, 0, static_cast<uint64_t>(value));
    return bytes;
}

// Two bytes per code unit, low byte first.
EseValue EseUnicodeValue(const std::u16string& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text)
        bytes += Le16(unit);
    return bytes;
}

EseValue EseAnsiValue(const std::string& text)
{
    return text;
}

bool BuildEseDatabase(const STR_ESE_DATABASE& database, std::string& image, std::string* error)
{
    // Exceptions from the standard library, such as a failed allocation, end as a false return
    // carrying their message.
    try {
        const uint32_t pageSize = database.pageSize;
        if (pageSize != 4096 && pageSize != 8192)
            return Fail(error, "page size must be 4096 or 8192");
        std::vector<LaidColumn> catalogColumns;
        if (!LayOutColumns(CatalogColumns(), catalogColumns, error))
            return false;

        // User tables: their rows as tree entries, keyed by a sequence number.
        struct TablePlan
        {
            std::vector<LaidColumn> columns;
            std::vector<Entry> entries;
            uint32_t pages = 0;
            uint32_t firstPage = 0;
            uint32_t objid = 0;
        };
        std::vector<TablePlan> plans(database.tables.size());
        for (size_t t = 0; t < database.tables.size(); ++t) {
            const STR_ESE_TABLE& table = database.tables[t];
            // Table names must be 1 to 64 bytes and unique under exact comparison.
            if (table.name.empty() || table.name.size() > 64)
                return Fail(error, "bad table name");
            for (size_t other = 0; other < t; ++other)
                if (database.tables[other].name == table.name)
                    return Fail(error, "duplicate table " + table.name);
            TablePlan& plan = plans[t];
            if (!LayOutColumns(table.columns, plan.columns, error))
                return false;
            uint32_t sequence = 0;
            for (const std::vector<EseValue>& row : table.rows) {
                // Each row needs exactly one value per column, since EncodeRecord indexes values
                // by column position.
                if (row.size() != table.columns.size())
                    return Fail(error, "row of table " + table.name + " has the wrong number of values");
                Entry entry;
                // Sequence keys from 1 upward, big-endian, keep the entries in key order without a
                // sort.
                entry.key = Be32(++sequence);
                if (!EncodeRecord(plan.columns, row, entry.data, error))
                    return false;
                plan.entries.push_back(std::move(entry));
            }
            // Counts the table's pages now; their numbers are assigned once the catalog size is
            // known.
            if (!TreePageCount(plan.entries, pageSize, plan.pages, error))
                return false;
            plan.objid = kFirstTableObjid + static_cast<uint32_t>(t);
        }

        // The catalog's size depends on the page numbers it records only through fixed-size
        // numbers, so it can be laid out with placeholders first.
        auto catalogRows = [&](uint32_t catalogPages, uint32_t shadowFirst, std::vector<Entry>& entries) {
            // Rows for the catalog at page 4, for its copy at shadowFirst (both given catalogPages
            // pages and described by the catalog's own columns), then for every user table. The
            // entries are sorted by key, as BuildTree needs.
            std::vector<CatalogRow> rows;
            AddTableRows(kCatalogObjid, kCatalogRootPage, static_cast<int32_t>(catalogPages), "MSysObjects",
                         catalogColumns, rows);
            AddTableRows(kShadowObjid, static_cast<int32_t>(shadowFirst), static_cast<int32_t>(catalogPages),
                         "MSysObjectsShadow", catalogColumns, rows);
            for (size_t t = 0; t < plans.size(); ++t)
                AddTableRows(static_cast<int32_t>(plans[t].objid), static_cast<int32_t>(plans[t].firstPage),
                             static_cast<int32_t>(plans[t].pages), database.tables[t].name, plans[t].columns,
                             rows);
            entries.clear();
            for (const CatalogRow& row : rows) {
                Entry entry;
                if (!CatalogEntry(row, catalogColumns, entry, error))
                    return false;
                entries.push_back(std::move(entry));
            }
            std::sort(entries.begin(), entries.end(),
                      [](const Entry& a, const Entry& b) { return a.key < b.key; });
            return true;
        };
        std::vector<Entry> catalog;
        uint32_t catalogPages = 0;
        // First pass with placeholder counts and pages, only to learn how many pages the catalog
        // takes.
        if (!catalogRows(1, 0, catalog) || !TreePageCount(catalog, pageSize, catalogPages, error))
            return false;
        // The catalog must end before its copy starts: at most 20 pages, 4 to 23.
        if (kCatalogRootPage + catalogPages > kShadowRootPage)
            return Fail(error, "too many tables and columns");
        const uint32_t shadowFirst = kShadowRootPage;
        uint32_t next = shadowFirst + catalogPages;
        // User tables follow the copy back to back, in input order.
        for (TablePlan& plan : plans) {
            plan.firstPage = next;
            next += plan.pages;
        }
        const uint32_t lastPage = next - 1;
        // Second pass with the real numbers. Row sizes are unchanged, so catalogPages still holds.
        if (!catalogRows(catalogPages, shadowFirst, catalog))
            return false;

        // One time value, stamped on every page and in the header.
        const uint64_t dbTime = lastPage + 16;
        std::vector<std::string> pages;
        // Page 1: the database's root; pages 2 and 3: its owned and available space.
        pages.push_back(
            MakePage(pageSize, 1, 1, kPageRoot | kPageLeaf, 0, 0, dbTime, {RootHeader(lastPage, 0, 1, 2)}));
        // Owned space: one entry keyed by the last page number, big-endian, with the run length
        // lastPage as data, which covers pages 1 to lastPage.
        pages.push_back(
            MakePage(pageSize, 2, 1, kPageRoot | kPageLeaf | kPageSpaceTree, 0, 0, dbTime,
                     {std::string(kRootHeaderSize, '\0'), Le16(4) + Be32(lastPage) + Le32(lastPage)}));
        // The pages between the catalog and its copy are free.
        const uint32_t firstFree = kCatalogRootPage + catalogPages;
        // Available space: the free run between the catalog and its copy, keyed by its last page
        // and holding its length. With one catalog page the run is pages 5 to 23, giving key 23
        // and length 19; with 20 catalog pages the run is empty and no entry is added.
        std::vector<std::string> available{std::string(kRootHeaderSize, '\0')};
        if (firstFree < shadowFirst)
            available.push_back(Le16(4) + Be32(shadowFirst - 1) + Le32(shadowFirst - firstFree));
        pages.push_back(
            MakePage(pageSize, 3, 1, kPageRoot | kPageLeaf | kPageSpaceTree, 0, 0, dbTime, available));
        if (!BuildTree(catalog, kCatalogObjid, kCatalogRootPage, 1, pageSize, dbTime, pages, error))
            return false;
        // Free pages are all zeros and keep their places, so that each page number stays its index
        // plus one.
        for (uint32_t number = firstFree; number < shadowFirst; ++number)
            pages.push_back(std::string(pageSize, '\0'));
        if (!BuildTree(catalog, kShadowObjid, shadowFirst, 1, pageSize, dbTime, pages, error))
            return false;
        for (const TablePlan& plan : plans)
            if (!BuildTree(plan.entries, plan.objid, plan.firstPage, 1, pageSize, dbTime, pages, error))
                return false;
        // Page n sits at index n-1, so the count must equal the last page number.
        if (pages.size() != lastPage)
            return Fail(error, "page allocation mismatch");

        // The highest object id handed out.
        uint32_t lastObjid = plans.empty() ? kShadowObjid : plans.back().objid;
        std::string header = Header(database, lastObjid, dbTime);
        SetChecksum(header);
        image.clear();
        // Room for two header copies and lastPage pages.
        image.reserve(static_cast<size_t>(lastPage + 2) * pageSize);
        image += header;
        image += header; // the shadow copy of the header
        for (std::string& page : pages) {
            if (page.find_first_not_of('\0') != std::string::npos)
                SetChecksum(page); // free pages stay zero
            image += page;
        }
        return true;
    } catch (const std::exception& exception) {
        return Fail(error, exception.what());
    }
}

bool WriteEseDatabase(const std::string& path, const STR_ESE_DATABASE& database, std::string* error)
{
    std::string image;
    // Nothing is written when the build fails; its error text is kept.
    if (!BuildEseDatabase(database, image, error))
        return false;
    // In one piece beside the target, renamed over it (or over what a link there names).
    if (!ReplaceFileContent(path, image))
        return Fail(error, "cannot write " + path);
    return true;
}
