/*
 * Builds a header-only Windows executable in memory and writes it to a file, filling a zeroed
 * buffer with little-endian fields through Put16 and Put32.
 */
#include "tools/stubexe/stubexe.h"

#include <fstream>

namespace {

void Put16(std::string& bytes, size_t offset, unsigned value)
{
    bytes[offset] = static_cast<char>(value & 0xff);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xff);
}

void Put32(std::string& bytes, size_t offset, unsigned value)
{
    Put16(bytes, offset, value & 0xffff);
    Put16(bytes, offset + 2, value >> 16);
}

} // namespace

std::string MakeStubExecutable(bool is64Bit)
{
    const size_t peOffset = 64;
    const unsigned optionalSize = is64Bit ? 240 : 224;
    // DOS header, then PE signature and file header, then optional header: a 64-bit stub is
    // 64+24+240 = 328 bytes.
    std::string bytes(peOffset + 24 + optionalSize, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Offset 0x3c tells where the PE header starts.
    Put32(bytes, 0x3c, peOffset);
    bytes.replace(peOffset, 4, std::string("PE\0\0", 4));
    Put16(bytes, peOffset + 4, is64Bit ? 0x8664 : 0x014c); // machine
    Put16(bytes, peOffset + 20, optionalSize);
    Put16(bytes, peOffset + 22,
          is64Bit ? 0x0022 : 0x0102); // executable image (and large-address aware / 32-bit)
    Put16(bytes, peOffset + 24, is64Bit ? 0x20b : 0x10b); // optional header magic
    return bytes;
}

bool WriteStubExecutable(const std::string& path, bool is64Bit)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::string bytes = MakeStubExecutable(is64Bit);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write also leaves the stream failed, so this returns false.
    return static_cast<bool>(file.flush());
}
