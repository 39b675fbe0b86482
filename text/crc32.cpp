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
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <wmmintrin.h>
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

#if defined(__x86_64__) || defined(__i386__)
// Blocks of 64 bytes and more are folded with carry-less multiplications, sixteen bytes to a step,
// on processors that have them: the same CRC as the tables give, many times faster.
constexpr size_t kFoldBytes = 16;

bool HasCarrylessMultiply()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return has;
}

// A lane multiplied on by the keys, and the next sixteen bytes added.
__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i lane, __m128i keys, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, keys, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, keys, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// After the lanes x1 to x4 have taken every whole 64 bytes: the lanes folded into one, the
// remaining 16-byte blocks (size of them, a multiple of 16) folded in, and the CRC of the whole.
// The constants are powers of x modulo the reflected polynomial: x^(128+32) and x^(128-32) fold
// one lane on by 16 bytes, x^64 takes 96 bits to 64, and the last two are the polynomial and its
// Barrett quotient.
__attribute__((target("pclmul,sse2"))) uint32_t FinishFold(__m128i x1, __m128i x2, __m128i x3, __m128i x4,
                                                           const uint8_t* p, size_t size)
{
    const auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    const __m128i oneLane = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i toSixtyFour = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i polynomial = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

    x1 = Fold(x1, oneLane, x2);
    x1 = Fold(x1, oneLane, x3);
    x1 = Fold(x1, oneLane, x4);
    for (; size >= 16; p += 16, size -= 16)
        x1 = Fold(x1, oneLane, load(p));

    // 128 bits to 64, then the Barrett reduction to 32.
    __m128i x2r = _mm_clmulepi64_si128(x1, oneLane, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
    x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), toSixtyFour, 0x00);
    x1 = _mm_xor_si128(x1, x2r);
    x2r = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), polynomial, 0x10);
    x2r = _mm_clmulepi64_si128(_mm_and_si128(x2r, low32), polynomial, 0x00);
    x1 = _mm_xor_si128(x1, x2r);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

// The running CRC c (not inverted at the end) over size bytes, size a multiple of 16 and at
// least 64. x^(4*128+32) and x^(4*128-32) fold four lanes on by 64 bytes.
__attribute__((target("pclmul,sse2"))) uint32_t FoldCrc(const uint8_t* p, size_t size, uint32_t c)
{
    const auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    const __m128i fourLanes = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    size -= 64;
    for (; size >= 64; p += 64, size -= 64) {
        x1 = Fold(x1, fourLanes, load(p));
        x2 = Fold(x2, fourLanes, load(p + 16));
        x3 = Fold(x3, fourLanes, load(p + 32));
        x4 = Fold(x4, fourLanes, load(p + 48));
    }
    return FinishFold(x1, x2, x3, x4, p, size);
}

// Blocks of 256 bytes and more, on processors with the carry-less multiplication of 512-bit
// registers: the same four lanes, each 512-bit register holding four of them side by side.
constexpr size_t kWideFoldBytes = 256;

bool HasWideCarrylessMultiply()
{
    static const bool has = HasCarrylessMultiply() && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("vpclmulqdq");
    return has;
}

__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i FoldWide(__m512i lanes, __m512i keys, __m512i next)
{
    const __m512i low = _mm512_clmulepi64_epi128(lanes, keys, 0x00);
    const __m512i high = _mm512_clmulepi64_epi128(lanes, keys, 0x11);
    return _mm512_xor_si512(_mm512_xor_si512(high, low), next);
}

// FoldCrc for size at least kWideFoldBytes: four registers of four lanes fold on by 256 bytes
// (x^(2048+32) and x^(2048-32)), then into one register by 64 bytes at a time, whose lanes are
// the four lanes FoldCrc keeps.
__attribute__((target("avx512f,vpclmulqdq,pclmul,sse2"))) uint32_t FoldCrcWide(const uint8_t* p, size_t size,
                                                                               uint32_t c)
{
    const __m512i fourRegisters = _mm512_set_epi64(0x01322d1430, 0x011542778a, 0x01322d1430, 0x011542778a,
                                                   0x01322d1430, 0x011542778a, 0x01322d1430, 0x011542778a);
    const __m512i oneRegister = _mm512_set_epi64(0x01c6e41596, 0x0154442bd4, 0x01c6e41596, 0x0154442bd4,
                                                 0x01c6e41596, 0x0154442bd4, 0x01c6e41596, 0x0154442bd4);

    __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(c))));
    __m512i z1 = _mm512_loadu_si512(p + 64);
    __m512i z2 = _mm512_loadu_si512(p + 128);
    __m512i z3 = _mm512_loadu_si512(p + 192);
    p += kWideFoldBytes;
    size -= kWideFoldBytes;
    for (; size >= kWideFoldBytes; p += kWideFoldBytes, size -= kWideFoldBytes) {
        z0 = FoldWide(z0, fourRegisters, _mm512_loadu_si512(p));
        z1 = FoldWide(z1, fourRegisters, _mm512_loadu_si512(p + 64));
        z2 = FoldWide(z2, fourRegisters, _mm512_loadu_si512(p + 128));
        z3 = FoldWide(z3, fourRegisters, _mm512_loadu_si512(p + 192));
    }
    __m512i z = FoldWide(z0, oneRegister, z1);
    z = FoldWide(z, oneRegister, z2);
    z = FoldWide(z, oneRegister, z3);
    for (; size >= 64; p += 64, size -= 64)
        z = FoldWide(z, oneRegister, _mm512_loadu_si512(p));
    alignas(64) __m128i lanes[4];
    _mm512_store_si512(lanes, z);
    return FinishFold(lanes[0], lanes[1], lanes[2], lanes[3], p, size);
}
#endif

} // namespace

void CCrc32Static::UpdateCrc(uint8_t byte, uint32_t& crc)
{
    crc = (crc >> 8) ^ kTables[0][(crc ^ byte) & 0xFFu];
}

void CCrc32Static::UpdateCrcBlock(const void* data, size_t size, uint32_t& crc)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = crc;
#if defined(__x86_64__) || defined(__i386__)
    if (size >= kWideFoldBytes && HasWideCarrylessMultiply()) {
        const size_t folded = size & ~(kFoldBytes - 1);
        c = FoldCrcWide(p, folded, c);
        p += folded;
        size -= folded;
    } else if (size >= kFoldBytes * 4 && HasCarrylessMultiply()) {
        const size_t folded = size & ~(kFoldBytes - 1);
        c = FoldCrc(p, folded, c);
        p += folded;
        size -= folded;
    }
#endif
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
            // The CRC ends before the first zero unit; the units gathered are those before i.
            count = text.substr(done, count).find(char16_t{0});
            for (size_t j = i; j < count; ++j)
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
