/*
 * Reads PE files through one PeFile per call, which seeks in a file stream and decodes
 * little-endian fields. ReadHeaders must succeed first, because it fills the PE offset, section
 * count, magic and section table position that every later lookup uses. Resource lookups then walk
 * the tree by type, name and language: ResourceDirectory gives the tree's RVA, FileOffset maps
 * RVAs to file offsets, DirectoryEntry and DirectoryEntryAt pick entries, and ResourceData returns
 * a leaf's bytes. ReadPeIconResource rebuilds an .ico file from a group icon and its pictures.
 */
#include "platform/peimage.h"
#include "text/block_file_reader.h"

#include <fstream>
#include <vector>

#include "text/native_path.h"

namespace {

constexpr std::uint32_t kResourceIcon = 3;
constexpr std::uint32_t kResourceGroupIcon = 14;
constexpr std::uint32_t kResourceVersion = 16;
// Upper limit for a version resource or an icon group read through ResourceData.
constexpr std::size_t kMaxBlock = 0xFFFF;
constexpr std::size_t kMaxIconBytes = std::size_t{16} << 20; // all pictures of one icon together

class PeFile {
public:
    explicit PeFile(const std::string& path) { OpenRegularFileStream(m_in, path, kAnyFileSize); }

    bool Read(std::uint64_t offset, void* out, std::size_t size)
    {
        if (!m_in)
            return false;
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
        return m_in.gcount() == static_cast<std::streamsize>(size);
    }

    bool Read16(std::uint64_t offset, std::uint16_t& value)
    {
        unsigned char bytes[2];
        if (!Read(offset, bytes, 2))
            return false;
        // Little-endian, as PE fields are stored: the bytes 0x4D 0x5A give 0x5A4D.
        value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
        return true;
    }

    bool Read32(std::uint64_t offset, std::uint32_t& value)
    {
        unsigned char bytes[4];
        if (!Read(offset, bytes, 4))
            return false;
        value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
        return true;
    }

    // The PE headers: where the optional header is, its magic and the section table.
    bool ReadHeaders()
    {
        std::uint16_t mz = 0;
        std::uint32_t signature = 0;
        // Checks the 0x5A4D mark at the start, reads the PE header offset stored at 0x3C, and
        // checks the 0x00004550 signature at that offset.
        if (!Read16(0, mz) || mz != 0x5A4D || !Read32(0x3C, m_peOffset) || !Read32(m_peOffset, signature) ||
            signature != 0x00004550)
            return false;
        std::uint16_t optionalSize = 0;
        // Offsets counted from the signature: section count at +6, optional header size at +20,
        // and the optional header, beginning with its magic, at +24.
        if (!Read16(m_peOffset + 6, m_sectionCount) || !Read16(m_peOffset + 20, optionalSize) ||
            !Read16(m_peOffset + 24, m_magic))
            return false;
        // The section table follows the optional header directly, so the size stated in the file
        // header is used rather than a fixed size.
        m_sectionTable = m_peOffset + 24 + optionalSize;
        // Only the 0x10B and 0x20B magics are accepted; GetBinaryTypeW maps them to its 32-bit and
        // 64-bit kinds.
        return m_magic == 0x10B || m_magic == 0x20B;
    }

    std::uint16_t Magic() const { return m_magic; }

    bool ResourceDirectory(std::uint32_t& rva)
    {
        std::uint64_t optional = m_peOffset + 24;
        std::uint32_t count = 0;
        // The count of data directories sits 92 bytes into a 0x10B optional header and 108 bytes
        // into a 0x20B one; the 8-byte directories follow it.
        std::uint64_t countAt = optional + (m_magic == 0x20B ? 108 : 92);
        if (!Read32(countAt, count) || count < 3)
            return false;
        std::uint32_t size = 0;
        // Directory index 2 holds the resource table's RVA and size. A count below 3 means the
        // directory is absent, and a zero RVA or size means there are no resources.
        return Read32(countAt + 4 + 2 * 8, rva) && Read32(countAt + 4 + 2 * 8 + 4, size) && rva != 0 && size != 0;
    }

    bool FileOffset(std::uint32_t rva, std::uint64_t& offset)
    {
        // Each section header is 40 bytes; at most 96 are scanned whatever the count claims, which
        // bounds the reads on a damaged header.
        for (std::uint16_t i = 0; i < m_sectionCount && i < 96; ++i) {
            std::uint64_t at = m_sectionTable + 40ull * i;
            std::uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawPointer = 0;
            if (!Read32(at + 8, virtualSize) || !Read32(at + 12, virtualAddress) || !Read32(at + 16, rawSize) ||
                !Read32(at + 20, rawPointer))
                return false;
            // A section covers RVAs up to the larger of its virtual and raw sizes. Example:
            // virtual address 0x3000, raw pointer 0x2400 and RVA 0x3010 give file offset 0x2410.
            std::uint32_t extent = virtualSize > rawSize ? virtualSize : rawSize;
            if (rva >= virtualAddress && rva - virtualAddress < extent) {
                offset = std::uint64_t{rawPointer} + (rva - virtualAddress);
                return true;
            }
        }
        return false;
    }

    // The entry at the position of a resource directory (named entries first, as stored); its
    // offset as DirectoryEntry gives it.
    bool DirectoryEntryAt(std::uint64_t directory, std::uint32_t position, std::uint32_t& target)
    {
        std::uint16_t named = 0, ids = 0;
        // The named and id counts sit at +12 and +14 of the 16-byte directory header. The 8-byte
        // entries follow, with the offset as their second word, so position runs across both
        // kinds.
        return Read16(directory + 12, named) && Read16(directory + 14, ids) &&
               position < std::uint32_t{named} + ids && Read32(directory + 20 + 8ull * position, target);
    }

    // The bytes of a resource: target is the name level's entry of it (a sub-directory of
    // languages, whose first is taken); false when the layout is wrong or the data is larger than
    // maxSize.
    bool ResourceData(std::uint64_t base, std::uint32_t target, std::size_t maxSize, std::string& data)
    {
        std::uint32_t language = 0;
        // The name entry must point to a sub-directory (high bit set), and that directory's first
        // language entry must be a data entry (high bit clear).
        if (!(target & 0x80000000u) || !DirectoryEntry(base + (target & 0x7FFFFFFFu), 0, language) ||
            (language & 0x80000000u))
            return false;
        std::uint32_t dataRva = 0, size = 0;
        std::uint64_t dataOffset = 0;
        // A data entry holds the data's RVA and then its size; an oversized resource is refused
        // before anything is allocated.
        if (!Read32(base + language, dataRva) || !Read32(base + language + 4, size) || size > maxSize ||
            !FileOffset(dataRva, dataOffset))
            return false;
        data.assign(size, '\0');
        return Read(dataOffset, data.data(), size);
    }

    // The first entry of a resource directory (the one with the given id when id != 0); its
    // offset from the resource section's start, with the high bit telling a sub-directory.
    bool DirectoryEntry(std::uint64_t directory, std::uint32_t id, std::uint32_t& target)
    {
        std::uint16_t named = 0, ids = 0;
        if (!Read16(directory + 12, named) || !Read16(directory + 14, ids))
            return false;
        std::uint32_t total = std::uint32_t{named} + ids;
        // Each entry is a name word followed by an offset word, and at most 4096 are scanned. With
        // id 0 the first entry wins; otherwise a named entry (high bit set) never matches, only an
        // equal id does.
        for (std::uint32_t i = 0; i < total && i < 4096; ++i) {
            std::uint32_t name = 0;
            if (!Read32(directory + 16 + 8ull * i, name) || !Read32(directory + 20 + 8ull * i, target))
                return false;
            if (id == 0 || (!(name & 0x80000000u) && name == id))
                return true;
        }
        return false;
    }

private:
    std::ifstream m_in;
    std::uint32_t m_peOffset = 0;
    std::uint16_t m_sectionCount = 0;
    std::uint16_t m_magic = 0;
    std::uint64_t m_sectionTable = 0;
};

} // namespace

// Only the headers are checked, and *type is written only when they read as a PE file.
bool GetBinaryTypeW(const char16_t* fileName, std::uint32_t* type)
{
    if (fileName == nullptr || type == nullptr)
        return false;
    PeFile file(ToNativePath(fileName));
    if (!file.ReadHeaders())
        return false;
    *type = file.Magic() == 0x20B ? SCS_64BIT_BINARY : SCS_32BIT_BINARY;
    return true;
}

std::string ReadPeVersionResource(const std::string& path)
{
    PeFile file(path);
    std::uint32_t rva = 0;
    std::uint64_t base = 0;
    // The resource tree's file offset becomes the base from which all entry offsets in the tree
    // are counted.
    if (!file.ReadHeaders() || !file.ResourceDirectory(rva) || !file.FileOffset(rva, base))
        return {};
    // Type (version), name (the first), language (the first).
    std::uint32_t type = 0, name = 0;
    std::string block;
    // The type entry must be a sub-directory; its first name entry goes to ResourceData, which
    // takes that name's first language. A block under 6 bytes is refused.
    if (!file.DirectoryEntry(base, kResourceVersion, type) || !(type & 0x80000000u) ||
        !file.DirectoryEntry(base + (type & 0x7FFFFFFFu), 0, name) || !file.ResourceData(base, name, kMaxBlock, block) ||
        block.size() < 6)
        return {};
    return block;
}

std::string ReadPeIconResource(const std::string& path, std::uint32_t index)
{
    PeFile file(path);
    std::uint32_t rva = 0;
    std::uint64_t base = 0;
    if (!file.ReadHeaders() || !file.ResourceDirectory(rva) || !file.FileOffset(rva, base))
        return {};
    std::uint32_t groups = 0, icons = 0, name = 0;
    std::string group;
    // Both the group-icon and the icon type entries must be sub-directories; index picks a group
    // by its position, not by its id.
    if (!file.DirectoryEntry(base, kResourceGroupIcon, groups) || !(groups & 0x80000000u) ||
        !file.DirectoryEntry(base, kResourceIcon, icons) || !(icons & 0x80000000u) ||
        !file.DirectoryEntryAt(base + (groups & 0x7FFFFFFFu), index, name) ||
        !file.ResourceData(base, name, kMaxBlock, group) || group.size() < 6)
        return {};
    auto get16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(group[at]) |
                                          (static_cast<unsigned char>(group[at + 1]) << 8));
    };
    // The group's header and entries (14 bytes each, the last two the icon's id) become an icon
    // file's header and entries (16 bytes each, the last four the picture's offset in the file).
    const std::size_t count = get16(4);
    // The group header holds reserved, type and count, 2 bytes each; type must be 1, and the group
    // must really hold count 14-byte entries.
    if (get16(2) != 1 || count == 0 || group.size() < 6 + 14 * count)
        return {};
    std::string header = group.substr(0, 6);
    std::string pictures;
    std::size_t total = 0;
    // Pictures start after the .ico header and its 16-byte entries. With 2 pictures of 296 and 744
    // bytes, the first lies at 38 and the second at 334.
    const std::size_t start = 6 + 16 * count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14 * i;
        std::uint32_t id = get16(entry + 12), target = 0;
        std::string picture;
        // Each picture is looked up among the icon resources by the id in its entry's last two
        // bytes; a missing or empty picture fails the whole icon.
        if (id == 0 || !file.DirectoryEntry(base + (icons & 0x7FFFFFFFu), id, target) ||
            !file.ResourceData(base, target, kMaxIconBytes, picture) || picture.empty())
            return {};
        // The running total bounds the icon as a whole, not only each picture.
        total += picture.size();
        if (total > kMaxIconBytes)
            return {};
        // The entry's first 8 bytes carry over unchanged; the size and offset follow as 4-byte
        // little-endian values, with the size taken from the picture actually read.
        header += group.substr(entry, 8);
        for (std::uint64_t value : {std::uint64_t{picture.size()}, std::uint64_t{start + pictures.size()}})
            for (int shift = 0; shift < 32; shift += 8)
                header += static_cast<char>((value >> shift) & 0xFF);
        pictures += picture;
    }
    return header + pictures;
}
