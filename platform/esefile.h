// Page-level reading of a database file, our own and independent of libesedb: the file
// header, the page checksums, the B-trees of the catalog and of a table, and the table's long
// values. The Jet layer checks with it every page libesedb is about to read, so a damaged file
// is refused with an error instead of being parsed, and reads long values through it.
//
// Life cycle: Open checks the header and the catalog and learns the tables; CheckTable checks
// one table's trees and indexes its long values; ReadLongValue then reads them.
#pragma once

#include "platform/fd_io.h"
#include "platform/function_ref.h"
#include "platform/jet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// A column flag as the catalog stores it (not the flag of the calls that create a column): the
// column's values may be stored compressed.
constexpr uint32_t kEseColumnCompressed = 0x00001000;

struct STR_ESE_TABLE_TREES
{
    std::string name;
    uint32_t objid = 0;
    uint32_t dataRoot = 0;
    uint32_t longValueObjid = 0;
    uint32_t longValueRoot = 0;               // 0: the table has no long-value tree
    std::map<uint32_t, uint32_t> columnFlags; // by column identifier
};

class CEseFile
{
  public:
    CEseFile();
    ~CEseFile();
    CEseFile(const CEseFile&) = delete;
    CEseFile& operator=(const CEseFile&) = delete;

    // Opens the file and checks its header (a database, shut down cleanly, a known page size,
    // its checksum) and every page of the database's root and of the catalog.
    // JET_errFileNotFound, JET_errFileAccessDenied, JET_errDatabaseCorrupted (a structure that
    // does not fit its page), JET_errReadVerifyFailure (a page checksum that does not hold),
    // JET_errDatabaseDirtyShutdown.
    JET_ERR Open(const std::string& path);

    // The catalog's table of that name, compared without case; null when there is none.
    const STR_ESE_TABLE_TREES* FindTable(const std::string& name) const;

    // Checks every page of the table's data and long-value trees and indexes its long values.
    JET_ERR CheckTable(uint32_t objid);

    // The long value whose identifier the record holds (4 or 8 bytes, little-endian), put
    // together from its segments, each decompressed when `compressed`. The table must have
    // been checked. JET_errDecompressionFailed for a compression this reader does not know.
    JET_ERR ReadLongValue(uint32_t objid, std::string_view identifier, bool compressed, std::string& value);

    uint32_t PageSize() const { return m_pageSize; }

  private:
    struct Page;
    struct Location
    {
        uint32_t page = 0;
        uint32_t tag = 0;
    };
    // Called for each leaf entry of a tree: the page, the entry's tag, its whole key, its data.
    using Visitor = FunctionRef<JET_ERR(const Page&, uint32_t, const std::string&, std::string_view)>;

    JET_ERR ReadPage(uint32_t number, uint32_t objid, Page& page);
    JET_ERR WalkTree(uint32_t root, uint32_t objid, Visitor visitor);
    JET_ERR ReadCatalog();
    JET_ERR ReadEntry(Location location, uint32_t objid, std::string_view& data);

    std::unique_ptr<UniqueFd> m_fd;
    uint32_t m_pageSize = 0;
    uint32_t m_revision = 0;
    uint32_t m_pageCount = 0;
    std::map<uint32_t, STR_ESE_TABLE_TREES> m_tables;                 // by object identifier
    std::map<uint32_t, std::map<std::string, Location>> m_longValues; // by table, then page key
    std::unique_ptr<Page> m_cached;                                   // the page ReadEntry read last
};
