/*
 * Sorts a file into a DOS, 16-bit NE, 32-bit PE or 64-bit PE executable. It reads the 64-byte "MZ"
 * header, follows its 32-bit pointer at 0x3c to the newer header, and reads the PE signature, the
 * file header and the optional header's magic number. It reports DOS whenever the pointer or the
 * signature leads nowhere.
 */
#include "platform/binarytype.h"

#include "text/codepage.h"

#include <fstream>

namespace {

constexpr uint16_t kOptionalHeader32 = 0x10b;
constexpr uint16_t kOptionalHeader64 = 0x20b;

uint32_t Read16(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8);
}

uint32_t Read32(const unsigned char* bytes)
{
    return Read16(bytes) | (static_cast<uint32_t>(Read16(bytes + 2)) << 16);
}

bool ReadAt(std::ifstream& file, uint64_t offset, unsigned char* buffer, std::streamsize size)
{
    // A short read earlier leaves the stream in a failed state, and a failed stream would ignore
    // the seek and the read. Clearing it first lets each ReadAt start fresh.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(buffer), size);
    return file.gcount() == size;
}

} // namespace

bool GetBinaryTypeW(const std::u16string& path, uint32_t* binaryType)
{
    if (!binaryType || path.empty())
        return false;
    std::ifstream file(WideToNarrow(path, 65001, 65001), std::ios::binary);
    if (!file)
        return false;
    unsigned char dos[64] = {};
    if (!ReadAt(file, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return false;
    // The 32-bit little-endian offset of the newer header, stored at 0x3c of the DOS header.
    uint32_t newHeader = Read32(dos + 0x3c);
    // Signature, file header (20 bytes) and the optional header's magic number.
    unsigned char header[26] = {};
    // An offset that points back into the DOS header, or past the file's end, means no newer
    // header, so the file counts as a DOS program.
    if (newHeader < sizeof dos || !ReadAt(file, newHeader, header, 2)) {
        *binaryType = SCS_DOS_BINARY;
        return true;
    }
    if (header[0] == 'N' && header[1] == 'E') {
        *binaryType = SCS_WOW_BINARY;
        return true;
    }
    if (header[0] != 'P' || header[1] != 'E') {
        *binaryType = SCS_DOS_BINARY;
        return true;
    }
    // The signature must be "PE" followed by two zero bytes; any other bytes after "PE" mean it is
    // not an executable.
    if (!ReadAt(file, newHeader, header, sizeof header) || header[2] != 0 || header[3] != 0)
        return false;
    // The file header starts after the 4-byte signature, and the optional header's size is at
    // offset 16 in it. The magic number is the optional header's first field, at 4 + 20 = 24. A
    // size under 2 leaves no room for the magic.
    uint32_t optionalSize = Read16(header + 4 + 16);
    uint32_t magic = Read16(header + 24);
    if (optionalSize < 2)
        return false;
    if (magic == kOptionalHeader32) {
        *binaryType = SCS_32BIT_BINARY;
        return true;
    }
    if (magic == kOptionalHeader64) {
        *binaryType = SCS_64BIT_BINARY;
        return true;
    }
    return false;
}
