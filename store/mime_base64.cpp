#include "store/mime_base64.h"

#include "text/base64_alphabet.h"

#include <cstdint>
#include <functional>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// The decoded bytes gather in a buffer on the stack and go to the output a block at a time: the
// output is reserved once and written once, never filled with zeros first. A step of the decoder
// writes up to kStepBytes at the gathering point (those past the bytes it decoded are junk that
// the next step writes over).
constexpr std::size_t kGatherBytes = 8192;
constexpr std::size_t kStepBytes = 32;

class CDecodedBytes
{
public:
    explicit CDecodedBytes(std::string& output) : m_output(output) {}
    CDecodedBytes(const CDecodedBytes&) = delete;
    CDecodedBytes& operator=(const CDecodedBytes&) = delete;

    // Where the next step writes: room for kStepBytes at least.
    char* Room()
    {
        if (m_fill > kGatherBytes)
            Flush();
        return m_buffer + m_fill;
    }
    void Took(std::size_t count) { m_fill += count; }
    void Flush()
    {
        m_output.append(m_buffer, m_fill);
        m_fill = 0;
    }

private:
    std::string& m_output;
    std::size_t m_fill = 0;
    char m_buffer[kGatherBytes + kStepBytes];
};

#if defined(__x86_64__) || defined(__i386__)
bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Takes runs of whole groups 32 characters at a time while all of them are in the alphabet, and
// the whole groups before the first character that is not; where that character starts a group,
// the characters outside the alphabet from there (the line breaks) are skipped, as a group that
// has not begun skips them, and the runs go on after them. Returns the characters taken: it stops
// at a group's start before a NUL, or inside a group, for the caller to go on one by one.
// Each character is classed by its two halves (a table of the low half and one of the high half
// give a bit in common for every byte outside the alphabet) and turned into its value by an offset
// chosen by its high half ('/' shares its high half with '+' and gets its own).
__attribute__((target("avx2"))) std::size_t DecodeGroupRuns(const unsigned char* in, std::size_t count,
                                                               CDecodedBytes& bytes)
{
    const __m256i lowClasses = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13,
                                                0x1A, 0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highClasses = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10,
                                                 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08,
                                                 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i offsets = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                                             -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // Four 6-bit values to one 24-bit value per 32-bit lane, then its three bytes in order.
    const __m256i pairs = _mm256_set1_epi32(0x01400140);
    const __m256i quads = _mm256_set1_epi32(0x00011000);
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4,
                                           10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);

    std::size_t taken = 0;
    while (count - taken >= 32)
    {
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + taken));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), nibble);
        const __m256i low = _mm256_and_si256(chars, nibble);
        const __m256i outside = _mm256_and_si256(_mm256_shuffle_epi8(lowClasses, low),
                                                 _mm256_shuffle_epi8(highClasses, high));
        const auto inside =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(outside, _mm256_setzero_si256())));
        // The characters in the alphabet before the first one that is not, and those in whole groups.
        const std::size_t first = inside == 0xFFFFFFFFu ? 32 : static_cast<std::size_t>(__builtin_ctz(~inside));
        const std::size_t run = first & ~std::size_t{3};
        if (run != 0)
        {
            const __m256i shift =
                _mm256_shuffle_epi8(offsets, _mm256_add_epi8(_mm256_cmpeq_epi8(chars, slash), high));
            const __m256i values = _mm256_add_epi8(chars, shift);
            const __m256i merged = _mm256_madd_epi16(_mm256_maddubs_epi16(values, pairs), quads);
            const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(merged, order), lanes);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes.Room()), packed);
            bytes.Took(run / 4 * 3);
            taken += run;
        }
        if (first == 32)
            continue;
        if (first != run)
            break;
        // A character outside the alphabet where a group starts: it and those that follow it are
        // skipped up to the next alphabet character; a NUL among them (it ends the input) is
        // left to the caller.
        while (taken < count && in[taken] != 0 && kBase64Classes[in[taken]] >= 64)
            ++taken;
        if (taken < count && in[taken] == 0)
            break;
    }
    return taken;
}
#endif

void Decode(const unsigned char* in, std::size_t count, CDecodedBytes& bytes)
{
#if defined(__x86_64__) || defined(__i386__)
    const bool wide = HasAvx2();
#endif
    std::uint32_t group = 0;
    int taken = 0;
    std::size_t i = 0;
    while (i < count)
    {
        if (taken == 0)
        {
#if defined(__x86_64__) || defined(__i386__)
            if (wide)
                i += DecodeGroupRuns(in + i, count - i, bytes);
#endif
            // Four alphabet characters in a row make three bytes; any other character (its
            // class is 64 or more) ends the run and is taken one by one below.
            while (count - i >= 4)
            {
                const std::uint32_t a = kBase64Classes[in[i]];
                const std::uint32_t b = kBase64Classes[in[i + 1]];
                const std::uint32_t c = kBase64Classes[in[i + 2]];
                const std::uint32_t d = kBase64Classes[in[i + 3]];
                if (((a | b | c | d) & ~std::uint32_t{63}) != 0)
                    break;
                const std::uint32_t whole = a << 18 | b << 12 | c << 6 | d;
                char* out = bytes.Room();
                out[0] = static_cast<char>(whole >> 16);
                out[1] = static_cast<char>(whole >> 8);
                out[2] = static_cast<char>(whole);
                bytes.Took(3);
                i += 4;
            }
            if (i == count)
                break;
        }
        const unsigned char c = in[i++];
        if (c == 0 && taken == 0)
            break;
        const std::uint8_t value = kBase64Classes[c];
        if (value >= 64)
            continue;
        group = (group << 6) | value;
        if (++taken == 4)
        {
            char* out = bytes.Room();
            out[0] = static_cast<char>(group >> 16);
            out[1] = static_cast<char>(group >> 8);
            out[2] = static_cast<char>(group);
            bytes.Took(3);
            group = 0;
            taken = 0;
        }
    }
    // An unfinished group of n characters gives n * 6 / 8 bytes.
    char* out = bytes.Room();
    if (taken == 2)
    {
        out[0] = static_cast<char>(group >> 4);
        bytes.Took(1);
    }
    else if (taken == 3)
    {
        out[0] = static_cast<char>(group >> 10);
        out[1] = static_cast<char>(group >> 2);
        bytes.Took(2);
    }
    bytes.Flush();
}

} // namespace

std::size_t DecodeBase64Body(std::string_view chars, std::string& output)
{
    const auto* in = reinterpret_cast<const unsigned char*>(chars.data());
    const std::size_t most = chars.size() / 4 * 3 + 3;
    // Characters that lie in the output's own storage are decoded into a string of its own first.
    const char* from = chars.data();
    const char* storage = output.data();
    if (!chars.empty() && std::less_equal<const char*>()(storage, from) &&
        std::less<const char*>()(from, storage + output.capacity()))
    {
        std::string bytes;
        bytes.reserve(most);
        CDecodedBytes gathered(bytes);
        Decode(in, chars.size(), gathered);
        output = std::move(bytes);
        return output.size();
    }
    output.clear();
    output.reserve(most);
    CDecodedBytes gathered(output);
    Decode(in, chars.size(), gathered);
    return output.size();
}
