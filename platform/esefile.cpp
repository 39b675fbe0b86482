/*
 * Reads a database file without writing to it. Open checks the header, the page size and checksum,
 * and the clean-shutdown state, then walks the database root tree and the catalog to fill
 * m_tables. WalkTree reads pages through ReadPage and gives each live leaf entry to a visitor.
 * CheckTable walks a table's data tree and indexes its long-value tree by key. ReadLongValue then
 * joins the value's segments through ReadEntry's one-page cache. So Open must succeed before the
 * other calls, and CheckTable must run for a table before its long values can be read.
 */
#include "platform/esefile.h"

#include "platform/esevalue.h"
#include "text/block_file_reader.h"
#include "text/nocase.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// File header.
constexpr uint32_t kHeaderSignature = 0x89abcdef;
// The file type is compared at offset 12 of the header, and the state at offset 52.
constexpr uint32_t kFileTypeDatabase = 0;
constexpr uint32_t kStateCleanShutdown = 3;
// This many bytes are read first to check the signature and type, before the page size, read from
// offset 236, is known.
constexpr size_t kHeaderSize = 668;

// Trees every reader walks: the database's own root and the catalog.
constexpr uint32_t kDatabaseRootPage = 1;
constexpr uint32_t kDatabaseObjid = 1;
constexpr uint32_t kCatalogRootPage = 4;
constexpr uint32_t kCatalogObjid = 2;

// Pages. Pages of 16 and 32 KiB of later formats have a longer header, wider tags and the tag
// flags in the entry's first 16 bits; their checksum is not the XOR one and is not checked.
constexpr size_t kPageHeaderSize = 40;
constexpr size_t kLargePageHeaderSize = 80;
constexpr uint32_t kLargePageRevision = 0x11;
constexpr uint32_t kLargePage = 16384;
constexpr uint32_t kPageRoot = 0x0001;
constexpr uint32_t kPageLeaf = 0x0002;
// For small pages with this flag, the XOR runs from offset 8 and is seeded with the page number.
// Without it, the XOR runs from offset 4, is seeded with the header signature, and the page number
// must also be stored at offset 4.
constexpr uint32_t kPageXorFromPageNumber = 0x2000; // the checksum is seeded with the page number
// The tag count is the low 12 bits of the 16-bit field at page offset 34.
constexpr uint32_t kTagCountMask = 0x0fff;
constexpr unsigned kTagDefunct = 0x2;
constexpr unsigned kTagCommonKey = 0x4;

// Catalog records: fixed columns at fixed places, the name the first variable column.
constexpr uint16_t kCatalogTable = 1;
constexpr uint16_t kCatalogColumn = 2;
constexpr uint16_t kCatalogLongValue = 4;
constexpr size_t kCatalogFixedEnd = 26; // ObjidTable, Type, Id, ColtypOrPgnoFDP, SpaceUsage, Flags
// The record's last fixed column must be at least this one, or the Flags field would be absent.
constexpr unsigned kCatalogFlagsColumn = 6;
// Variable columns are numbered from 128, so a record whose last variable column is 130 has three
// of them.
constexpr unsigned kFirstVariableColumn = 128;

// 1 GiB; a long value claiming a larger total size is taken as damage.
constexpr uint64_t kLongValueLimit = uint64_t{1} << 30;

uint32_t Le16(std::string_view bytes, size_t offset)
{
    return static_cast<unsigned char>(bytes[offset]) | (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

uint32_t Le32(std::string_view bytes, size_t offset)
{
    return Le16(bytes, offset) | (Le16(bytes, offset + 2) << 16);
}

uint32_t Be32(std::string_view bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Each whole 4-byte word from the given offset onward is XORed in, and a trailing partial word is
// ignored.
uint32_t XorOfWords(std::string_view bytes, size_t from, uint32_t seed)
{
    uint32_t sum = seed;
    for (size_t offset = from; offset + 4 <= bytes.size(); offset += 4)
        sum ^= Le32(bytes, offset);
    return sum;
}

// pread is repeated until the buffer is full, and an interrupted call is retried. An end of file
// before the buffer is full gives false, so a short file fails.
bool ReadAt(int fd, std::string& buffer, uint64_t offset)
{
    size_t done = 0;
    while (done < buffer.size()) {
        ssize_t count =
            pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

} // namespace

// One page as read from the file, together with the layout facts ReadPage derives for it. Every
// tag and entry read takes its bounds from these fields.
struct CEseFile::Page
{
    uint32_t number = 0;
    uint32_t flags = 0;
    size_t headerSize = kPageHeaderSize;
    bool largeTags = false;
    size_t tagCount = 0;
    std::string bytes;

    // The bytes of tag i and its flags, checked to lie between the header and the tag array.
    JET_ERR Tag(size_t i, std::string_view& value, unsigned& tagFlags) const
    {
        if (i >= tagCount)
            return JET_errDatabaseCorrupted;
        // The tag array grows backward from the page's end, with tag i in the four bytes ending 4
        // × i bytes before the end. For an 8192-byte page with three tags, tag 1 sits at 8184 and
        // the array starts at 8180, so a tag's data must end by 8180.
        const size_t place = bytes.size() - 4 * (i + 1);
        const uint32_t sizeWord = Le16(bytes, place);
        const uint32_t offsetWord = Le16(bytes, place + 2);
        const uint32_t mask = largeTags ? 0x7fff : 0x1fff;
        const size_t size = sizeWord & mask;
        const size_t offset = offsetWord & mask;
        const size_t end = bytes.size() - 4 * tagCount;
        if (headerSize + offset + size > end)
            return JET_errDatabaseCorrupted;
        value = std::string_view(bytes).substr(headerSize + offset, size);
        // In small pages the three flag bits sit above the 13-bit offset. In large pages they are
        // the top three bits of the value's first 16 bits.
        tagFlags = largeTags ? (value.size() >= 2 ? Le16(value, 0) >> 13 : 0) : offsetWord >> 13;
        return JET_errSuccess;
    }

    // Entry i (from 1): its whole key (the common part taken from tag 0 of a page that is not
    // a root) and the data after the key.
    JET_ERR Entry(size_t i, std::string& key, std::string_view& data, unsigned& tagFlags) const
    {
        std::string_view value;
        JET_ERR result = Tag(i, value, tagFlags);
        if (result != JET_errSuccess)
            return result;
        // In large pages the tag flags take the top three bits of the first 16-bit field.
        const uint32_t firstMask = largeTags ? 0x1fff : 0xffff;
        size_t position = 0;
        size_t common = 0;
        // With a common key, the first 16 bits give how many leading bytes of tag 0 begin the key.
        // If tag 0 holds "abcd", a common length of 2 and a local key "xyz" give "abxyz".
        if (tagFlags & kTagCommonKey) {
            if (value.size() < 2)
                return JET_errDatabaseCorrupted;
            common = Le16(value, 0) & firstMask;
            position = 2;
        }
        if (value.size() - position < 2)
            return JET_errDatabaseCorrupted;
        // Only the value's first 16-bit field can carry large-page flag bits, so the mask applies
        // only when the local length comes first.
        const size_t local = Le16(value, position) & (position == 0 ? firstMask : 0xffff);
        position += 2;
        if (value.size() - position < local)
            return JET_errDatabaseCorrupted;
        key.clear();
        if (common) {
            std::string_view prefix;
            unsigned prefixFlags = 0;
            // Root pages use tag 0 as the root's header, not as a key prefix, so a common key on a
            // root page is damage.
            if ((flags & kPageRoot) || Tag(0, prefix, prefixFlags) != JET_errSuccess || common > prefix.size())
                return JET_errDatabaseCorrupted;
            key.assign(prefix.substr(0, common));
        }
        key.append(value.substr(position, local));
        data = value.substr(position + local);
        return JET_errSuccess;
    }
};

CEseFile::CEseFile() = default;
CEseFile::~CEseFile() = default;

JET_ERR CEseFile::Open(const std::string& path)
{
    // A named pipe at the path would hold a plain open for ever: only a regular file is opened.
    int64_t size = 0;
    // Only a regular file is opened, so a named pipe at the path cannot block the open.
    const int fd = OpenRegularFileForReading(path, &size);
    if (fd < 0) {
        // errno is saved before stat runs, because stat may overwrite it. A denied open of a
        // regular file is told apart from every other failure, which all count as not found.
        const int error = errno;
        struct stat status = {};
        const bool regular = ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        return error == EACCES && regular ? JET_errFileAccessDenied : JET_errFileNotFound;
    }
    m_fd = std::make_unique<UniqueFd>(fd);
    std::string header(kHeaderSize, '\0');
    if (!ReadAt(fd, header, 0))
        return JET_errDatabaseCorrupted;
    if (Le32(header, 4) != kHeaderSignature || Le32(header, 12) != kFileTypeDatabase)
        return JET_errDatabaseCorrupted;
    m_pageSize = Le32(header, 236);
    m_revision = Le32(header, 232);
    if (m_pageSize != 2048 && m_pageSize != 4096 && m_pageSize != 8192 && m_pageSize != 16384 &&
        m_pageSize != 32768)
        return JET_errDatabaseCorrupted;
    const uint64_t fileSize = static_cast<uint64_t>(size);
    // The numbered pages start after two page-sized blocks, with page n at (n + 1) × page size. A
    // file must hold at least 2 + 4 blocks so the catalog root page exists. For example, 8192-byte
    // pages need a file of at least 49152 bytes.
    if (fileSize / m_pageSize < 2 + kCatalogRootPage)
        return JET_errDatabaseCorrupted;
    // For that 49152-byte file, this gives 4 pages. The count is clamped to fit 32 bits.
    m_pageCount = static_cast<uint32_t>(std::min<uint64_t>(fileSize / m_pageSize - 2, UINT32_MAX));
    // The header fills the first page; its checksum covers the whole page.
    header.assign(m_pageSize, '\0');
    if (!ReadAt(fd, header, 0))
        return JET_errDatabaseCorrupted;
    // The checksum in the first word covers every other word of the first page, starting from the
    // header signature.
    if (XorOfWords(header, 4, kHeaderSignature) != Le32(header, 0))
        return JET_errReadVerifyFailure;
    if (Le32(header, 52) != kStateCleanShutdown)
        return JET_errDatabaseDirtyShutdown;
    // The root tree is walked only to check its pages and links; its entries are ignored.
    JET_ERR result = WalkTree(kDatabaseRootPage, kDatabaseObjid,
                              [](const Page&, uint32_t, const std::string&, std::string_view) { return 0; });
    if (result != JET_errSuccess)
        return result;
    return ReadCatalog();
}

JET_ERR CEseFile::ReadPage(uint32_t number, uint32_t objid, Page& page)
{
    if (number == 0 || number > m_pageCount)
        return JET_errDatabaseCorrupted;
    page.bytes.assign(m_pageSize, '\0');
    if (!ReadAt(m_fd->Get(), page.bytes, (static_cast<uint64_t>(number) + 1) * m_pageSize))
        return JET_errDatabaseCorrupted;
    page.number = number;
    page.flags = Le32(page.bytes, 36);
    // Large pages need both a page size of 16 KiB or more and a format revision of at least 0x11.
    // Their checksum is not checked.
    const bool large = m_pageSize >= kLargePage && m_revision >= kLargePageRevision;
    if (!large) {
        const bool holds = (page.flags & kPageXorFromPageNumber)
                               ? XorOfWords(page.bytes, 8, number) == Le32(page.bytes, 0)
                               : XorOfWords(page.bytes, 4, kHeaderSignature) == Le32(page.bytes, 0) &&
                                     Le32(page.bytes, 4) == number;
        if (!holds)
            return JET_errReadVerifyFailure;
    }
    page.headerSize = large ? kLargePageHeaderSize : kPageHeaderSize;
    page.largeTags = large;
    page.tagCount = Le16(page.bytes, 34) & kTagCountMask;
    // The page must belong to the tree being walked (object id at offset 24), its tag array must
    // fit in the page, and it must have at least tag 0.
    if (Le32(page.bytes, 24) != objid || page.headerSize + 4 * page.tagCount > m_pageSize ||
        page.tagCount == 0)
        return JET_errDatabaseCorrupted;
    // Tag 0, the page's key prefix or the root's header, is read by every reader of the page.
    std::string_view header;
    unsigned tagFlags = 0;
    // The bounds of tag 0 are checked here, so later readers can rely on it when they need the key
    // prefix.
    return page.Tag(0, header, tagFlags);
}

// Depth first over every page of the tree; a page met twice means the links are damaged.
JET_ERR CEseFile::WalkTree(uint32_t root, uint32_t objid, Visitor visitor)
{
    std::vector<uint32_t> pending{root};
    // The root is marked as seen too, so a child link back to it counts as damage.
    std::set<uint32_t> seen{root};
    Page page;
    std::string key;
    while (!pending.empty()) {
        const uint32_t number = pending.back();
        pending.pop_back();
        JET_ERR result = ReadPage(number, objid, page);
        if (result != JET_errSuccess)
            return result;
        const bool leaf = (page.flags & kPageLeaf) != 0;
        std::vector<uint32_t> children;
        for (size_t tag = 1; tag < page.tagCount; ++tag) {
            std::string_view data;
            unsigned tagFlags = 0;
            result = page.Entry(tag, key, data, tagFlags);
            if (result != JET_errSuccess)
                return result;
            // Leaf entries go to the visitor, except defunct ones, and a visitor error ends the
            // walk. Inner entries only give child page numbers.
            if (leaf) {
                if (tagFlags & kTagDefunct)
                    continue;
                result = visitor(page, static_cast<uint32_t>(tag), key, data);
                if (result != JET_errSuccess)
                    return result;
                continue;
            }
            if (data.size() < 4)
                return JET_errDatabaseCorrupted;
            // The first four bytes of an inner entry's data are the child page number.
            const uint32_t child = Le32(data, 0);
            if (!seen.insert(child).second)
                return JET_errDatabaseCorrupted;
            children.push_back(child);
        }
        // Children are pushed in reverse, so they come off the stack in page order and the walk
        // goes left to right, depth first.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return JET_errSuccess;
}

JET_ERR CEseFile::ReadCatalog()
{
    m_tables.clear();
    // Records of columns and long-value trees are gathered by their table's objid, then joined to
    // the tables once the walk is done.
    std::map<uint32_t, std::map<uint32_t, uint32_t>> columns;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> longValues; // table -> objid, root
    JET_ERR result =
        WalkTree(kCatalogRootPage, kCatalogObjid,
                 [&](const Page&, uint32_t, const std::string&, std::string_view record) -> JET_ERR {
                     if (record.size() < 4)
                         return JET_errDatabaseCorrupted;
                     // The record header holds the last fixed column id, the last variable column
                     // id, and the offset of the variable area's size array.
                     const unsigned lastFixed = static_cast<unsigned char>(record[0]);
                     const unsigned lastVariable = static_cast<unsigned char>(record[1]);
                     const size_t variableOffset = Le16(record, 2);
                     if (lastFixed < kCatalogFlagsColumn || record.size() < kCatalogFixedEnd)
                         return JET_errDatabaseCorrupted;
                     const uint32_t tableObjid = Le32(record, 4);
                     const uint32_t type = Le16(record, 8);
                     const uint32_t id = Le32(record, 10);
                     const uint32_t typeOrRoot = Le32(record, 14);
                     const uint32_t flags = Le32(record, 22);
                     if (type == kCatalogColumn) {
                         columns[tableObjid][id] = flags;
                     } else if (type == kCatalogLongValue) {
                         longValues[tableObjid] = {id, typeOrRoot};
                     } else if (type == kCatalogTable) {
                         // The name: the first variable column, its end offset first in the size array.
                         if (lastVariable < kFirstVariableColumn || variableOffset + 2 > record.size())
                             return JET_errDatabaseCorrupted;
                         // The size array holds 2 bytes per variable column, and the data follows
                         // it. For lastVariable 128, a variable offset of 26 and an end of 5, the
                         // name is record[28, 33).
                         const size_t variables = lastVariable - kFirstVariableColumn + 1;
                         const size_t dataStart = variableOffset + 2 * variables;
                         const uint32_t end = Le16(record, variableOffset);
                         // A size entry with the high bit set is refused, as is a name that runs
                         // past the record.
                         if (dataStart > record.size() || (end & 0x8000) || dataStart + end > record.size())
                             return JET_errDatabaseCorrupted;
                         // Tables are keyed by their own Id column. A second table record with the
                         // same id overwrites the name and root.
                         STR_ESE_TABLE_TREES& table = m_tables[id];
                         table.name.assign(record.substr(dataStart, end));
                         table.objid = id;
                         table.dataRoot = typeOrRoot;
                     }
                     return JET_errSuccess;
                 });
    if (result != JET_errSuccess)
        return result;
    for (auto& [objid, table] : m_tables) {
        // operator[] yields an empty flag map for a table with no column records. A table without
        // a long-value record keeps its default long-value fields.
        table.columnFlags = std::move(columns[objid]);
        auto longValue = longValues.find(objid);
        if (longValue != longValues.end()) {
            table.longValueObjid = longValue->second.first;
            table.longValueRoot = longValue->second.second;
        }
    }
    return JET_errSuccess;
}

const STR_ESE_TABLE_TREES* CEseFile::FindTable(const std::string& name) const
{
    // Tables are searched in objid order, and the first whose name matches under CompareNoCaseA is
    // returned.
    for (const auto& [objid, table] : m_tables)
        if (CompareNoCaseA(table.name, name) == 0)
            return &table;
    return nullptr;
}

JET_ERR CEseFile::CheckTable(uint32_t objid)
{
    auto table = m_tables.find(objid);
    if (table == m_tables.end())
        return JET_errObjectNotFound;
    JET_ERR result = WalkTree(table->second.dataRoot, objid,
                              [](const Page&, uint32_t, const std::string&, std::string_view) { return 0; });
    // A table with no long-value tree is done once its data tree is checked.
    if (result != JET_errSuccess || !table->second.longValueRoot)
        return result;
    std::map<std::string, Location> index;
    result = WalkTree(table->second.longValueRoot, table->second.longValueObjid,
                      [&index](const Page& page, uint32_t tag, const std::string& key, std::string_view) {
                          // Each live leaf of the long-value tree is indexed by its full key. The
                          // page and tag are kept so that ReadEntry can read the entry again
                          // later.
                          index[key] = Location{page.number, tag};
                          return JET_errSuccess;
                      });
    if (result != JET_errSuccess)
        return result;
    // The index is stored only after the whole walk succeeds, so a failed check leaves any earlier
    // index in place.
    m_longValues[objid] = std::move(index);
    return JET_errSuccess;
}

JET_ERR CEseFile::ReadEntry(Location location, uint32_t objid, std::string_view& data)
{
    if (!m_cached)
        m_cached = std::make_unique<Page>();
    // The cache is keyed by page number alone. Empty bytes mark it invalid after a failed read, so
    // a failed page is read again next time instead of being used.
    if (m_cached->number != location.page || m_cached->bytes.empty()) {
        m_cached->bytes.clear();
        JET_ERR result = ReadPage(location.page, objid, *m_cached);
        if (result != JET_errSuccess) {
            m_cached->bytes.clear();
            return result;
        }
    }
    std::string key;
    unsigned tagFlags = 0;
    // data points into the cached page, so it stays valid only until a ReadEntry for another page
    // replaces that page.
    return m_cached->Entry(location.tag, key, data, tagFlags);
}

JET_ERR CEseFile::ReadLongValue(uint32_t objid, std::string_view identifier, bool compressed,
                                std::string& value)
{
    value.clear();
    auto table = m_tables.find(objid);
    auto index = m_longValues.find(objid);
    if (table == m_tables.end() || index == m_longValues.end())
        return JET_errDatabaseCorrupted;
    // Without CheckTable for this table there is no index, and the read fails as damage. value may
    // hold the bytes gathered so far when a later step fails.
    if (identifier.size() != 4 && identifier.size() != 8)
        return JET_errDatabaseCorrupted;
    // The page key is the identifier's bytes in reverse order; a segment's key adds its offset.
    const std::string rootKey(identifier.rbegin(), identifier.rend());
    auto root = index->second.find(rootKey);
    if (root == index->second.end())
        return JET_errDatabaseCorrupted;
    const uint32_t lvObjid = table->second.longValueObjid;
    std::string_view data;
    JET_ERR result = ReadEntry(root->second, lvObjid, data);
    if (result != JET_errSuccess)
        return result;
    if (data.size() < 8)
        return JET_errDatabaseCorrupted;
    // The root entry's data holds the value's total size at bytes 4..8.
    const uint64_t size = Le32(data, 4);
    if (size > kLongValueLimit)
        return JET_errDatabaseCorrupted;
    value.reserve(static_cast<size_t>(size));
    std::string plain;
    // The map keeps keys sorted, and std::string compares bytes as unsigned, so big-endian segment
    // offsets follow the root in offset order. A size of 0 reads no segments.
    for (auto segment = std::next(root); segment != index->second.end() && value.size() < size; ++segment) {
        const std::string& key = segment->first;
        if (key.compare(0, rootKey.size(), rootKey) != 0)
            break;
        // Offsets count uncompressed bytes; each segment starts where the last one ended.
        if (key.size() != rootKey.size() + 4 || Be32(key, rootKey.size()) != value.size())
            return JET_errDatabaseCorrupted;
        result = ReadEntry(segment->second, lvObjid, data);
        if (result != JET_errSuccess)
            return result;
        if (!compressed) {
            value.append(data);
            continue;
        }
        // Each segment is decompressed on its own. An unknown compression is reported apart from
        // damaged data.
        EseDecodeResult decoded = DecompressEseValue(data, plain);
        if (decoded == EseDecodeResult::UnknownCompression)
            return JET_errDecompressionFailed;
        if (decoded != EseDecodeResult::Ok)
            return JET_errDatabaseCorrupted;
        value += plain;
    }
    if (value.size() < size)
        return JET_errDatabaseCorrupted;
    // The value is cut back to the declared size; if the segments gave less, the read failed as
    // damage above.
    value.resize(static_cast<size_t>(size));
    return JET_errSuccess;
}
