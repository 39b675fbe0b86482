#include "text/crc32.h"

#include "text/block_file_reader.h"
#include "text/file_block_hooks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr size_t kSlices = 16;
constexpr size_t kFileBlockSize = 4096;

using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

// Table 0 is the classic byte table; table k advances a byte k more positions, so that
// sixteen bytes are folded in one step ("slicing by 16").
constexpr CrcTables MakeTables()
{
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (c >> 1) ^ kPolynomial : c >> 1;
        tables[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < kSlices; ++k)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFFu];
    return tables;
}

constexpr CrcTables kTables = MakeTables();

inline uint32_t LoadLittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

void CCrc32Static::UpdateCrc(uint8_t byte, uint32_t& crc)
{
    crc = (crc >> 8) ^ kTables[0][(crc ^ byte) & 0xFFu];
}

void CCrc32Static::UpdateCrcBlock(const void* data, size_t size, uint32_t& crc)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = crc;
    while (size >= kSlices) {
        const uint32_t a = LoadLittleEndian32(p) ^ c;
        const uint32_t b = LoadLittleEndian32(p + 4);
        const uint32_t d = LoadLittleEndian32(p + 8);
        const uint32_t e = LoadLittleEndian32(p + 12);
        c = kTables[15][a & 0xFF] ^ kTables[14][(a >> 8) & 0xFF] ^ kTables[13][(a >> 16) & 0xFF] ^
            kTables[12][a >> 24] ^ kTables[11][b & 0xFF] ^ kTables[10][(b >> 8) & 0xFF] ^
            kTables[9][(b >> 16) & 0xFF] ^ kTables[8][b >> 24] ^ kTables[7][d & 0xFF] ^
            kTables[6][(d >> 8) & 0xFF] ^ kTables[5][(d >> 16) & 0xFF] ^ kTables[4][d >> 24] ^
            kTables[3][e & 0xFF] ^ kTables[2][(e >> 8) & 0xFF] ^ kTables[1][(e >> 16) & 0xFF] ^
            kTables[0][e >> 24];
        p += kSlices;
        size -= kSlices;
    }
    while (size-- > 0)
        c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFFu];
    crc = c;
}

uint32_t CCrc32Static::CrcOfBytes(const void* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    UpdateCrcBlock(data, size, crc);
    return ~crc;
}

uint32_t CCrc32Static::CrcOfLowBytes(std::u16string_view text)
{
    // The low bytes are gathered in chunks so that the sliced step does the work; a chunk is
    // gathered whole and tested for a zero unit in the same pass, which the compiler can do
    // many units at a time.
    uint32_t crc = 0xFFFFFFFFu;
    uint8_t chunk[1024];
    for (size_t done = 0; done < text.size();) {
        size_t count = std::min(sizeof(chunk), text.size() - done);
        bool zero = false;
        for (size_t i = 0; i < count; ++i) {
            chunk[i] = static_cast<uint8_t>(text[done + i] & 0xFFu);
            zero |= text[done + i] == 0;
        }
        if (zero)
            count = text.substr(done, count).find(char16_t{0});
        UpdateCrcBlock(chunk, count, crc);
        if (zero)
            break;
        done += count;
    }
    return ~crc;
}

uint32_t CCrc32Static::CrcOfWideText(const char16_t* text, uint32_t& crc) const
{
    uint32_t result = 0;
    crc = 0xFFFFFFFFu;
    try {
        if (text != nullptr) {
            crc = ~CrcOfLowBytes(std::u16string_view(text));
        }
    } catch (const std::exception&) {
        result = kErrorCrc;
    }
    crc = ~crc;
    return result;
}

uint32_t CCrc32Static::CrcOfFile(const std::u16string& path, uint32_t& crc, uint32_t pauseMs, int loadLimit) const
{
    uint32_t result = 0;
    uint32_t running = 0xFFFFFFFFu;
    try {
        // The load is read from the process-wide meter behind the hooks; no meter is made
        // per file, so the scan's own samples are never held back by a file checksum.
        const FileBlockHooks hooks = GetFileBlockHooks();
        result = ReadFileInBlocks(
            path, kFileBlockSize, [&](const uint8_t* data, size_t size) { UpdateCrcBlock(data, size, running); },
            [&] { RunFileBlockStep(hooks, true, pauseMs, loadLimit); });
    } catch (const std::exception&) {
        result = kErrorCrc;
    }
    crc = ~running;
    return result;
}

int CCrc32Static::QueryFileSize(int fileDescriptor, uint64_t& size) const
{
    struct stat info {};
    if (fileDescriptor < 0 || ::fstat(fileDescriptor, &info) != 0 || info.st_size < 0) {
        size = 0;
        return 0;
    }
    size = static_cast<uint64_t>(info.st_size);
    return 1;
}
