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
constexpr std::size_t kStepBytes = 64;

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
    // For a loop that keeps its writing point in a local: once the point is past Full, the loop
    // hands it back with Reached and asks for Room again.
    void Reached(const char* point) { m_fill = static_cast<std::size_t>(point - m_buffer); }
    const char* Full() const { return m_buffer + kGatherBytes; }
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

bool HasAvx512Vbmi2()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
    return has;
}

// The value of every character below 0x80, 0x80 for those outside the alphabet.
struct alignas(64) SevenBitValues
{
    std::uint8_t value[128];
};
constexpr SevenBitValues kSevenBitValues = [] {
    SevenBitValues table{};
    for (std::size_t c = 0; c < 128; ++c)
        table.value[c] = kBase64Classes[c] < 64 ? kBase64Classes[c] : 0x80;
    return table;
}();

// Byte places 0 to 63, and for each of the 16 groups of a 64-byte block its three bytes (the low
// three of its 32-bit lane, highest first), one after another.
struct alignas(64) BytePlaces
{
    std::uint8_t index[64];
};
constexpr BytePlaces kPlaces = [] {
    BytePlaces places{};
    for (std::size_t byte = 0; byte < 64; ++byte)
        places.index[byte] = static_cast<std::uint8_t>(byte);
    return places;
}();
constexpr BytePlaces kGroupBytes = [] {
    BytePlaces order{};
    for (std::size_t byte = 0; byte < 48; ++byte)
        order.index[byte] = static_cast<std::uint8_t>(byte / 3 * 4 + 2 - byte % 3);
    return order;
}();

// The 48 bytes of 64 values: four 6-bit values to one 24-bit value per 32-bit lane, then its three
// bytes in order.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i DecodeValues(__m512i values, __m512i order)
{
    const __m512i merged =
        _mm512_madd_epi16(_mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140)), _mm512_set1_epi32(0x00011000));
    return _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, order, merged);
}

// Takes the characters 64 at a time, from a group's start: every character outside the
// alphabet (a NUL among them) is skipped wherever it stands, so the
// alphabet characters' values are packed together (the line breaks dropped) and gathered, and
// every 64 of them make 48 bytes. Returns the characters taken; the values left over after the
// last whole group (up to three) are handed back in group and groupChars, as the one-by-one
// decoder holds an unfinished group.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2"))) std::size_t DecodePackedRuns(
    const unsigned char* in, std::size_t count, CDecodedBytes& bytes, std::uint32_t& group, int& groupChars)
{
    const __m512i lowValues = _mm512_load_si512(kSevenBitValues.value);
    const __m512i highValues = _mm512_load_si512(kSevenBitValues.value + 64);
    const __m512i places = _mm512_load_si512(kPlaces.index);
    const __m512i order = _mm512_load_si512(kGroupBytes.index);

    std::size_t taken = 0;
    char* out = bytes.Room();
    __m512i gathered = _mm512_setzero_si512(); // the first `pending` bytes are values
    std::size_t pending = 0;
    while (count - taken >= 64)
    {
        const __m512i chars = _mm512_loadu_si512(in + taken);
        const __m512i values = _mm512_permutex2var_epi8(lowValues, chars, highValues);
        const std::uint64_t inside = ~_mm512_movepi8_mask(_mm512_or_si512(values, chars));
        const __m512i packed = _mm512_maskz_compress_epi8(inside, values);
        const auto added = static_cast<std::size_t>(__builtin_popcountll(inside));
        // The packed values go after those gathered: byte i takes packed[i - pending].
        const __m512i pendingCount = _mm512_set1_epi8(static_cast<char>(pending));
        gathered = _mm512_mask_permutexvar_epi8(gathered, ~std::uint64_t{0} << pending,
                                                _mm512_sub_epi8(places, pendingCount), packed);
        taken += 64;
        if (pending + added < 64)
        {
            pending += added;
            continue;
        }
        if (out > bytes.Full())
        {
            bytes.Reached(out);
            out = bytes.Room();
        }
        _mm512_storeu_si512(out, DecodeValues(gathered, order));
        out += 48;
        // The packed values that did not fit begin the next gathering: byte i takes
        // packed[i + 64 - pending].
        gathered = _mm512_maskz_permutexvar_epi8(
            ~std::uint64_t{0}, _mm512_add_epi8(places, _mm512_set1_epi8(static_cast<char>(64 - pending))), packed);
        pending = pending + added - 64;
    }
    if (pending >= 4)
    {
        if (out > bytes.Full())
        {
            bytes.Reached(out);
            out = bytes.Room();
        }
        _mm512_storeu_si512(out, DecodeValues(gathered, order));
        out += pending / 4 * 3;
    }
    bytes.Reached(out);
    alignas(64) std::uint8_t left[64];
    _mm512_store_si512(left, gathered);
    for (std::size_t at = pending / 4 * 4; at < pending; ++at)
    {
        group = (group << 6) | left[at];
        ++groupChars;
    }
    return taken;
}

// Takes runs of whole groups 32 characters at a time while all of them are in the alphabet, and
// the whole groups before the first character that is not; where that character starts a group,
// the characters outside the alphabet from there (the line breaks) are skipped, as a group that
// has not begun skips them, and the runs go on after them. Returns the characters taken: it stops
// inside a group, for the caller to go on one by one.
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
    char* out = bytes.Room();
    while (count - taken >= 32)
    {
        if (out > bytes.Full())
        {
            bytes.Reached(out);
            out = bytes.Room();
        }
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
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
            out += run / 4 * 3;
            taken += run;
        }
        if (first == 32)
            continue;
        if (first != run)
            break;
        // A character outside the alphabet where a group starts: it and those that follow it in
        // the block are skipped up to the next alphabet character.
        // The outside characters from the first on; the zero bits past the block's end stop the count.
        const std::uint64_t rest = std::uint64_t{~inside} >> first;
        taken += static_cast<std::size_t>(__builtin_ctzll(~rest));
    }
    bytes.Reached(out);
    return taken;
}
#endif

void Decode(const unsigned char* in, std::size_t count, CDecodedBytes& bytes, Base64Instructions instructions)
{
#if defined(__x86_64__) || defined(__i386__)
    const bool widest = instructions == Base64Instructions::Avx512 && HasAvx512Vbmi2();
    const bool wide = instructions != Base64Instructions::Plain && HasAvx2();
#else
    (void)instructions;
#endif
    std::uint32_t group = 0;
    int taken = 0;
    std::size_t i = 0;
    while (i < count)
    {
        if (taken == 0)
        {
#if defined(__x86_64__) || defined(__i386__)
            if (widest)
                i += DecodePackedRuns(in + i, count - i, bytes, group, taken);
            if (wide && taken == 0)
                i += DecodeGroupRuns(in + i, count - i, bytes);
#endif
            // Four alphabet characters in a row make three bytes; any other character (its
            // class is 64 or more) ends the run and is taken one by one below, as is an
            // unfinished group the packed runs left.
            while (taken == 0 && count - i >= 4)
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

std::size_t DecodeBase64BodyWith(Base64Instructions instructions, std::string_view chars, std::string& output)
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
        Decode(in, chars.size(), gathered, instructions);
        output = std::move(bytes);
        return output.size();
    }
    output.clear();
    output.reserve(most);
    CDecodedBytes gathered(output);
    Decode(in, chars.size(), gathered, instructions);
    return output.size();
}

std::size_t DecodeBase64Body(std::string_view chars, std::string& output)
{
    return DecodeBase64BodyWith(Base64Instructions::Avx512, chars, output);
}
