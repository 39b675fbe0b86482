#include "platform/peimage.h"

#include <fstream>
#include <vector>

#include "platform/utf8names.h"

namespace {

constexpr std::uint32_t kResourceVersion = 16;
constexpr std::size_t kMaxBlock = 0xFFFF;

class PeFile {
public:
    explicit PeFile(const std::string& path) : m_in(path, std::ios::binary) {}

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
        if (!Read16(0, mz) || mz != 0x5A4D || !Read32(0x3C, m_peOffset) || !Read32(m_peOffset, signature) ||
            signature != 0x00004550)
            return false;
        std::uint16_t optionalSize = 0;
        if (!Read16(m_peOffset + 6, m_sectionCount) || !Read16(m_peOffset + 20, optionalSize) ||
            !Read16(m_peOffset + 24, m_magic))
            return false;
        m_sectionTable = m_peOffset + 24 + optionalSize;
        return m_magic == 0x10B || m_magic == 0x20B;
    }

    std::uint16_t Magic() const { return m_magic; }

    bool ResourceDirectory(std::uint32_t& rva)
    {
        std::uint64_t optional = m_peOffset + 24;
        std::uint32_t count = 0;
        std::uint64_t countAt = optional + (m_magic == 0x20B ? 108 : 92);
        if (!Read32(countAt, count) || count < 3)
            return false;
        std::uint32_t size = 0;
        return Read32(countAt + 4 + 2 * 8, rva) && Read32(countAt + 4 + 2 * 8 + 4, size) && rva != 0 && size != 0;
    }

    bool FileOffset(std::uint32_t rva, std::uint64_t& offset)
    {
        for (std::uint16_t i = 0; i < m_sectionCount && i < 96; ++i) {
            std::uint64_t at = m_sectionTable + 40ull * i;
            std::uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawPointer = 0;
            if (!Read32(at + 8, virtualSize) || !Read32(at + 12, virtualAddress) || !Read32(at + 16, rawSize) ||
                !Read32(at + 20, rawPointer))
                return false;
            std::uint32_t extent = virtualSize > rawSize ? virtualSize : rawSize;
            if (rva >= virtualAddress && rva - virtualAddress < extent) {
                offset = std::uint64_t{rawPointer} + (rva - virtualAddress);
                return true;
            }
        }
        return false;
    }

    // The first entry of a resource directory (the one with the given id when id != 0); its
    // offset from the resource section's start, with the high bit telling a sub-directory.
    bool DirectoryEntry(std::uint64_t directory, std::uint32_t id, std::uint32_t& target)
    {
        std::uint16_t named = 0, ids = 0;
        if (!Read16(directory + 12, named) || !Read16(directory + 14, ids))
            return false;
        std::uint32_t total = std::uint32_t{named} + ids;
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

bool GetBinaryTypeW(const char16_t* fileName, std::uint32_t* type)
{
    if (fileName == nullptr || type == nullptr)
        return false;
    PeFile file(NameToUtf8(fileName));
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
    if (!file.ReadHeaders() || !file.ResourceDirectory(rva) || !file.FileOffset(rva, base))
        return {};
    // Three levels: type (version), name (the first), language (the first).
    std::uint32_t entry = 0;
    std::uint64_t directory = base;
    for (std::uint32_t level = 0; level < 3; ++level) {
        if (!file.DirectoryEntry(directory, level == 0 ? kResourceVersion : 0, entry))
            return {};
        bool subDirectory = (entry & 0x80000000u) != 0;
        if (subDirectory != (level < 2))
            return {};
        directory = base + (entry & 0x7FFFFFFFu);
    }
    std::uint32_t dataRva = 0, size = 0;
    std::uint64_t dataOffset = 0;
    if (!file.Read32(directory, dataRva) || !file.Read32(directory + 4, size) || size < 6 || size > kMaxBlock ||
        !file.FileOffset(dataRva, dataOffset))
        return {};
    std::string block(size, '\0');
    if (!file.Read(dataOffset, block.data(), size))
        return {};
    return block;
}
