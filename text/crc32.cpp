#include "text/crc32.h"

#include "text/block_file_reader.h"
#include "text/file_block_hooks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    // gathered whole and tested for a zero unit in the same pass, sixteen units at a time where
    // the processor has the vector instructions for it.
    uint32_t crc = 0xFFFFFFFFu;
    uint8_t chunk[1024];
    for (size_t done = 0; done < text.size();) {
        size_t count = std::min(sizeof(chunk), text.size() - done);
        const char16_t* units = text.data() + done;
        bool zero = false;
        size_t i = 0;
#ifdef __SSE2__
        const __m128i lowByte = _mm_set1_epi16(0x00FF);
        const __m128i none = _mm_setzero_si128();
        for (; i + 16 <= count; i += 16) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
            const __m128i zeros = _mm_or_si128(_mm_cmpeq_epi16(first, none), _mm_cmpeq_epi16(second, none));
            if (_mm_movemask_epi8(zeros) != 0) {
                zero = true;
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(chunk + i),
                             _mm_packus_epi16(_mm_and_si128(first, lowByte), _mm_and_si128(second, lowByte)));
        }
#endif
        for (; i < count && !zero; ++i) {
            zero = units[i] == 0;
            chunk[i] = static_cast<uint8_t>(units[i] & 0xFFu);
        }
        if (zero) {
            // The CRC ends before the first zero unit.
            count = text.substr(done, count).find(char16_t{0});
            for (size_t j = 0; j < count; ++j)
                chunk[j] = static_cast<uint8_t>(units[j] & 0xFFu);
        }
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
