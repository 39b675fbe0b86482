// The code-page module: Windows code-page numbers mapped to ICU converters.
#include "text/codepage.h"

#include <algorithm>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

struct CodePageRow
{
    int codePage;
    const char* converter;
};

// Where two code pages share a converter, the one a name look-up should give comes first.
constexpr CodePageRow kCodePages[] = {
    {65001, "UTF-8"},         {65000, "UTF-7"},
    {1200, "UTF-16LE"},       {1201, "UTF-16BE"},
    {12000, "UTF-32LE"},      {12001, "UTF-32BE"},
    {20127, "US-ASCII"},      {1250, "windows-1250"},
    {1251, "windows-1251"},   {1252, "windows-1252"},
    {1253, "windows-1253"},   {1254, "windows-1254"},
    {1255, "windows-1255"},   {1256, "windows-1256"},
    {1257, "windows-1257"},   {1258, "windows-1258"},
    {874, "windows-874"},     {932, "windows-932"},
    {936, "windows-936"},     {949, "windows-949"},
    {950, "windows-950"},     {54936, "GB18030"},
    {28591, "ISO-8859-1"},    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},   {38598, "ISO-8859-8"},
    {708, "ISO-8859-6"},      {20866, "KOI8-R"},
    {21866, "KOI8-U"},        {50220, "ISO-2022-JP"},
    {50221, "ISO-2022-JP"},   {50222, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"},   {50227, "ISO-2022-CN"},
    {51932, "EUC-JP"},        {20932, "EUC-JP"},
    {51936, "GB2312"},        {20936, "GB2312"},
    {51949, "EUC-KR"},        {52936, "HZ"},
    {437, "ibm-437"},         {720, "ibm-720"},
    {737, "ibm-737"},         {775, "ibm-775"},
    {850, "ibm-850"},         {852, "ibm-852"},
    {855, "ibm-855"},         {857, "ibm-857"},
    {858, "ibm-858"},         {860, "ibm-860"},
    {861, "ibm-861"},         {862, "ibm-862"},
    {863, "ibm-863"},         {864, "ibm-864"},
    {865, "ibm-865"},         {866, "ibm-866"},
    {869, "ibm-869"},         {37, "ibm-37"},
    {500, "ibm-500"},         {870, "ibm-870"},
    {875, "ibm-875"},         {1026, "ibm-1026"},
    {1047, "ibm-1047"},       {1140, "ibm-1140"},
    {1141, "ibm-1141"},       {1142, "ibm-1142"},
    {1143, "ibm-1143"},       {1144, "ibm-1144"},
    {1145, "ibm-1145"},       {1146, "ibm-1146"},
    {1147, "ibm-1147"},       {1148, "ibm-1148"},
    {1149, "ibm-1149"},       {20273, "ibm-273"},
    {20277, "ibm-277"},       {20278, "ibm-278"},
    {20280, "ibm-280"},       {20284, "ibm-284"},
    {20285, "ibm-285"},       {20290, "ibm-290"},
    {20297, "ibm-297"},       {20420, "ibm-420"},
    {20424, "ibm-424"},       {20871, "ibm-871"},
    {21025, "ibm-1025"},      {10000, "macintosh"},
    {10006, "x-mac-greek"},   {10007, "x-mac-cyrillic"},
    {10029, "x-mac-centraleurroman"}, {10081, "x-mac-turkish"},
};

bool IsUnicodeCodePage(int codePage)
{
    switch (codePage) {
    case kCodePageUtf7:
    case kCodePageUtf8:
    case kCodePageUtf16LE:
    case kCodePageUtf16BE:
    case kCodePageUtf32LE:
    case kCodePageUtf32BE:
        return true;
    default:
        return false;
    }
}

// The converters that ICU can open, with ICU's own name of each, found once per process.
struct ValidCodePages
{
    std::unordered_map<int, const char*> converter;
    std::vector<std::pair<int, std::string>> internalNames; // in table order
};

const ValidCodePages& Valid()
{
    // Never destroyed: objects destroyed at exit (the registry's hives write their files then)
    // still convert texts.
    static const ValidCodePages* valid = new ValidCodePages([] {
        ValidCodePages v;
        for (const auto& row : kCodePages) {
            UErrorCode status = U_ZERO_ERROR;
            UConverter* cnv = ucnv_open(row.converter, &status);
            if (U_FAILURE(status) || cnv == nullptr)
                continue;
            const char* name = ucnv_getName(cnv, &status);
            if (U_SUCCESS(status) && name != nullptr) {
                v.converter.emplace(row.codePage, row.converter);
                v.internalNames.emplace_back(row.codePage, name);
            }
            ucnv_close(cnv);
        }
        return v;
    }());
    return *valid;
}

// Undecodable input becomes U+FFFD, also where ICU would write U+001A for a single-byte code page.
void ToUnicodeReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        *status = U_ZERO_ERROR;
        static const UChar replacement = 0xFFFD;
        ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
    }
}

// Undecodable input keeps its bytes: each becomes the unit U+DC00 + byte, a unit no decoded
// character uses, so that texts differing in such bytes stay different.
void ToUnicodeKeepingBytes(const void*, UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
                           UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        *status = U_ZERO_ERROR;
        for (int32_t i = 0; i < length && U_SUCCESS(*status); ++i) {
            const UChar unit = static_cast<UChar>(kKeptByteBase + static_cast<unsigned char>(codeUnits[i]));
            ucnv_cbToUWriteUChars(args, &unit, 1, 0, status);
        }
    }
}

struct ConverterDeleter
{
    void operator()(UConverter* cnv) const { ucnv_close(cnv); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterDeleter>;

// Converters are kept per thread, reset before each use.
UConverter* ConverterFor(int codePage)
{
    thread_local std::unordered_map<int, ConverterPtr> cache;
    auto found = cache.find(codePage);
    if (found != cache.end()) {
        ucnv_reset(found->second.get());
        return found->second.get();
    }
    const char* name = CodePageConverterName(codePage);
    if (name == nullptr)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr cnv(ucnv_open(name, &status));
    if (U_FAILURE(status) || !cnv)
        return nullptr;
    ucnv_setToUCallBack(cnv.get(), ToUnicodeReplacement, nullptr, nullptr, nullptr, &status);
    const UChar substitute = IsUnicodeCodePage(codePage) ? 0xFFFD : u'?';
    ucnv_setSubstString(cnv.get(), &substitute, 1, &status);
    if (U_FAILURE(status))
        return nullptr;
    UConverter* raw = cnv.get();
    cache.emplace(codePage, std::move(cnv));
    return raw;
}

// Runs convert(buffer, capacity, status), which returns the units it produced or needs, into out; grows
// the buffer once when ICU asks for more room. False, with out emptied, on any failure.
template <typename String, typename Convert>
bool ConvertInto(String& out, int32_t capacity, Convert convert)
{
    try {
        for (int attempt = 0; attempt < 2; ++attempt) {
            out.resize(static_cast<std::size_t>(capacity));
            UErrorCode status = U_ZERO_ERROR;
            const int32_t produced = convert(out.data(), capacity, status);
            if (status == U_BUFFER_OVERFLOW_ERROR && produced > capacity) {
                capacity = produced + 1;
                continue;
            }
            if (U_FAILURE(status) || produced < 0 || produced > capacity)
                break;
            out.resize(static_cast<std::size_t>(produced));
            return true;
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    out.clear();
    return false;
}

// Widens ASCII bytes unit by unit into out; false when a byte is not ASCII (out then holds junk).
bool WidenAscii(std::string_view bytes, std::u16string& out)
{
    out.resize(bytes.size());
    char16_t* units = out.data();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    constexpr std::size_t kBlock = 32;
    std::size_t at = 0;
    for (; at + kBlock <= size; at += kBlock) {
        // A copy of the block that the stores cannot touch, so that the loops run in vector registers.
        unsigned char block[kBlock];
        std::memcpy(block, data + at, kBlock);
        unsigned char high = 0;
        for (std::size_t i = 0; i < kBlock; ++i)
            high |= block[i];
        if (high >= 0x80)
            return false;
        for (std::size_t i = 0; i < kBlock; ++i)
            units[at + i] = block[i];
    }
    unsigned char high = 0;
    for (; at < size; ++at) {
        high |= data[at];
        units[at] = data[at];
    }
    return high < 0x80;
}

// Narrows ASCII units unit by unit into out (their UTF-8 form is the same bytes); false when a
// unit is not ASCII (out then holds junk).
bool NarrowAscii(std::u16string_view text, std::string& out)
{
    out.resize(text.size());
    char* bytes = out.data();
    const char16_t* units = text.data();
    const std::size_t size = text.size();
    constexpr std::size_t kBlock = 32;
    std::size_t at = 0;
    for (; at + kBlock <= size; at += kBlock) {
        char16_t block[kBlock];
        std::memcpy(block, units + at, sizeof block);
        char16_t high = 0;
        for (std::size_t i = 0; i < kBlock; ++i)
            high |= block[i];
        if (high >= 0x80)
            return false;
        for (std::size_t i = 0; i < kBlock; ++i)
            bytes[at + i] = static_cast<char>(block[i]);
    }
    char16_t high = 0;
    for (; at < size; ++at) {
        high |= units[at];
        bytes[at] = static_cast<char>(units[at]);
    }
    return high < 0x80;
}

bool FitsInt32(std::size_t n)
{
    return n <= static_cast<std::size_t>(INT32_MAX / 4);
}

} // namespace

// Korean Johab (Windows code page 1361), which ICU has no converter for: read here, never written.
constexpr int kCodePageJohab = 1361;

bool IsValidCodePage(int codePage)
{
    return codePage == kCodePageJohab || CodePageConverterName(codePage) != nullptr;
}

bool IsSingleByteCodePage(int codePage)
{
    if (!IsValidCodePage(codePage))
        return false;
    UConverter* cnv = ConverterFor(codePage);
    if (cnv == nullptr)
        return false;
    switch (ucnv_getType(cnv)) {
    case UCNV_SBCS:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
        return true;
    default:
        return false;
    }
}

bool ReadsAsciiAsItself(int codePage)
{
    if (codePage == kCodePageUtf8)
        return true;
    if (!IsSingleByteCodePage(codePage))
        return false;
    // A single-byte code page decodes each byte alone: its answer for the 128 bytes in one text
    // is its answer for them anywhere. Found once per code page and thread.
    thread_local std::unordered_map<int, bool> known;
    const auto found = known.find(codePage);
    if (found != known.end())
        return found->second;
    std::string ascii(0x80, '\0');
    std::u16string expected(0x80, u'\0');
    for (std::size_t unit = 0; unit < 0x80; ++unit) {
        ascii[unit] = static_cast<char>(unit);
        expected[unit] = static_cast<char16_t>(unit);
    }
    std::u16string decoded;
    const bool itself = DecodeCodePageKeepingBytes(codePage, ascii, decoded) && decoded == expected;
    known.emplace(codePage, itself);
    return itself;
}

bool IsAsciiBytes(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
#ifdef __SSE2__
    for (; at + 64 <= size; at += 64) {
        const auto load = [data, at](std::size_t offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + offset));
        };
        const __m128i any = _mm_or_si128(_mm_or_si128(load(0), load(16)), _mm_or_si128(load(32), load(48)));
        if (_mm_movemask_epi8(any) != 0)
            return false;
    }
#endif
    unsigned char high = 0;
    for (; at < size; ++at)
        high |= data[at];
    return high < 0x80;
}

void WidenBytes(std::string_view bytes, char16_t* out)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; at + 16 <= size; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(block, zero));
    }
#endif
    for (; at < size; ++at)
        out[at] = data[at];
}

int GetACP()
{
    return kCodePageUtf8;
}

namespace {

const char* LookUpConverterName(int codePage)
{
    const auto& map = Valid().converter;
    auto found = map.find(codePage);
    return found == map.end() ? nullptr : found->second;
}

} // namespace

const char* CodePageConverterName(int codePage)
{
    // UTF-8 is named on nearly every conversion: its answer is looked up once.
    if (codePage == kCodePageUtf8) {
        static const char* const utf8 = LookUpConverterName(kCodePageUtf8);
        return utf8;
    }
    return LookUpConverterName(codePage);
}

int CodePageFromConverterName(std::string_view name)
{
    if (name.empty())
        return 0;
    std::string owned(name);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(owned.c_str(), &status);
    if (U_FAILURE(status) || cnv == nullptr)
        return 0;
    std::string internal;
    if (const char* n = ucnv_getName(cnv, &status); U_SUCCESS(status) && n != nullptr)
        internal = n;
    ucnv_close(cnv);
    for (const auto& [codePage, known] : Valid().internalNames)
        if (known == internal)
            return codePage;
    return 0;
}

namespace {

// The converter's decoding of the bytes (with keepBytes its lossless form), into out.
bool DecodeWithConverter(int codePage, std::string_view bytes, std::u16string& out, bool keepBytes)
{
    const auto length = static_cast<int32_t>(bytes.size());
    UConverter* cnv = ConverterFor(codePage);
    if (cnv == nullptr)
        return false;
    UConverterToUCallback previous = nullptr;
    const void* previousContext = nullptr;
    if (keepBytes) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(cnv, ToUnicodeKeepingBytes, nullptr, &previous, &previousContext, &status);
        if (U_FAILURE(status))
            return false;
    }
    const int64_t most = static_cast<int64_t>(length) * 2 + 2;
    const bool converted = ConvertInto(out, most > INT32_MAX ? INT32_MAX : static_cast<int32_t>(most),
                                       [&](char16_t* buffer, int32_t capacity, UErrorCode& status) {
        ucnv_reset(cnv);
        return ucnv_toUChars(cnv, reinterpret_cast<UChar*>(buffer), capacity, bytes.data(), length, &status);
    });
    if (keepBytes) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(cnv, previous, previousContext, nullptr, nullptr, &status);
    }
    return converted;
}

// Texts of a single-byte code page from this many bytes on are decoded through a table of what
// its converter gives for each byte alone: such a converter keeps no state, so a text's units are
// its bytes' units one after another.
constexpr std::size_t kSingleByteTableBytes = 64;

struct SingleByteUnits
{
    char16_t unit[256];
};

// The table of a single-byte code page (with keepBytes, of its lossless form), made once per
// thread; null when a byte alone does not decode to exactly one unit.
const SingleByteUnits* SingleByteUnitsFor(int codePage, bool keepBytes)
{
    thread_local std::unordered_map<int, std::unique_ptr<SingleByteUnits>> known[2];
    std::unordered_map<int, std::unique_ptr<SingleByteUnits>>& tables = known[keepBytes ? 1 : 0];
    const auto found = tables.find(codePage);
    if (found != tables.end())
        return found->second.get();
    auto table = std::make_unique<SingleByteUnits>();
    std::u16string units;
    for (int byte = 0; byte < 256 && table; ++byte) {
        const char one = static_cast<char>(byte);
        if (DecodeWithConverter(codePage, std::string_view(&one, 1), units, keepBytes) && units.size() == 1)
            table->unit[byte] = units[0];
        else
            table.reset();
    }
    return tables.emplace(codePage, std::move(table)).first->second.get();
}

// One Johab character of two bytes, or 0 when the pair is none. Hangul (lead 0x84-0xD3) packs
// its initial, medial and final into five bits each; a syllable lacking its final is still one,
// a lone letter is its compatibility jamo. Symbols and hanja (lead 0xD9-0xDE, 0xE0-0xF9) are the
// KS X 1001 characters (as code page 949 reads them), their rows and cells folded two to a lead
// byte.
char16_t JohabCharacter(unsigned char lead, unsigned char trail)
{
    if (lead >= 0x84 && lead <= 0xD3) {
        const int code = (lead << 8) | trail;
        const int initial = (code >> 10) & 0x1F;
        const int medial = (code >> 5) & 0x1F;
        const int final = code & 0x1F;
        const int l = initial >= 2 && initial <= 20 ? initial - 2 : initial == 1 ? -1 : -2;
        static constexpr signed char kMedial[32] = {-2, -2, -1, 0,  1,  2,  3,  4,  -2, -2, 5,  6,  7,  8,  9,  10,
                                                    -2, -2, 11, 12, 13, 14, 15, 16, -2, -2, 17, 18, 19, 20, -2, -2};
        const int v = kMedial[medial];
        const int t = final == 1 ? 0 : final >= 2 && final <= 17 ? final - 1 : final >= 19 && final <= 29 ? final - 2 : -2;
        if (l == -2 || v == -2 || t == -2)
            return 0;
        if (l >= 0 && v >= 0)
            return static_cast<char16_t>(0xAC00 + (l * 21 + v) * 28 + t);
        static constexpr char16_t kInitialJamo[19] = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                                      0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                                      0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
        static constexpr char16_t kFinalJamo[28] = {0,      0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136,
                                                    0x3137, 0x3139, 0x313A, 0x313B, 0x313C, 0x313D, 0x313E,
                                                    0x313F, 0x3140, 0x3141, 0x3142, 0x3144, 0x3145, 0x3146,
                                                    0x3147, 0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
        if (l >= 0 && v == -1 && t == 0)
            return kInitialJamo[l];
        if (l == -1 && v >= 0 && t == 0)
            return static_cast<char16_t>(0x314F + v);
        if (l == -1 && v == -1 && t > 0)
            return kFinalJamo[t];
        if (l == -1 && v == -1 && t == 0)
            return 0x3000;
        return 0;
    }
    if ((lead >= 0xD9 && lead <= 0xDE) || (lead >= 0xE0 && lead <= 0xF9)) {
        if (!((trail >= 0x31 && trail <= 0x7E) || (trail >= 0x91 && trail <= 0xFE)))
            return 0;
        // KS X 1001's row of letters is no Johab: its letters are Hangul codes here.
        if (lead == 0xDA && trail >= 0xA1 && trail <= 0xD3)
            return 0;
        int row = lead < 0xE0 ? 2 * (lead - 0xD9) : 2 * lead - 0x197;
        int cell = trail < 0x91 ? trail - 0x31 : trail - 0x43;
        row += (cell < 0x5E ? 0 : 1) + 0x21;
        cell = (cell < 0x5E ? cell : cell - 0x5E) + 0x21;
        const char pair[2] = {static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
        std::u16string unit;
        if (DecodeWithConverter(949, std::string_view(pair, 2), unit, true) && unit.size() == 1 &&
            (unit[0] < kKeptByteBase || unit[0] > kKeptByteBase + 0xFF) && unit[0] != 0xFFFD)
            return unit[0];
    }
    return 0;
}

// Johab text: ASCII bytes are themselves; a pair that is no character, or a lone byte, becomes
// U+FFFD (with keepBytes each of its bytes stays as kKeptByteBase + byte).
void DecodeJohab(std::string_view bytes, std::u16string& out, bool keepBytes)
{
    out.reserve(bytes.size());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size();) {
        if (in[at] < 0x80) {
            out += static_cast<char16_t>(in[at++]);
            continue;
        }
        const char16_t character = at + 1 < bytes.size() ? JohabCharacter(in[at], in[at + 1]) : 0;
        if (character != 0) {
            out += character;
            at += 2;
        } else {
            out += keepBytes ? static_cast<char16_t>(kKeptByteBase + in[at]) : u'\uFFFD';
            ++at;
        }
    }
}

// DecodeCodePage, and with keepBytes its lossless form.
bool DecodeBytes(int codePage, std::string_view bytes, std::u16string& out, bool keepBytes)
{
    out.clear();
    if (!IsValidCodePage(codePage) || !FitsInt32(bytes.size()))
        return false;
    if (bytes.empty())
        return true;
    if (codePage == kCodePageJohab) {
        DecodeJohab(bytes, out, keepBytes);
        return true;
    }
    const auto length = static_cast<int32_t>(bytes.size());
    if (codePage == kCodePageUtf8) {
        // ASCII bytes are their own units: most message texts take this way, without the converter.
        // The bytes are widened while they are checked; the first non-ASCII block sends them on.
        if (WidenAscii(bytes, out))
            return true;
        // UTF-8 never needs more units than bytes. Bytes that do not decode send a lossless
        // decoding on through the converter that keeps them.
        int32_t substitutions = 0;
        const bool converted = ConvertInto(out, length, [&](char16_t* buffer, int32_t capacity, UErrorCode& status) {
            int32_t produced = 0;
            u_strFromUTF8WithSub(reinterpret_cast<UChar*>(buffer), capacity, &produced, bytes.data(), length,
                                 0xFFFD, &substitutions, &status);
            return produced;
        });
        if (!keepBytes || (converted && substitutions == 0))
            return converted;
    } else if (bytes.size() >= kSingleByteTableBytes && IsSingleByteCodePage(codePage)) {
        if (const SingleByteUnits* table = SingleByteUnitsFor(codePage, keepBytes)) {
            out.resize(bytes.size());
            const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
            for (std::size_t at = 0; at < bytes.size(); ++at)
                out[at] = table->unit[in[at]];
            return true;
        }
    }
    return DecodeWithConverter(codePage, bytes, out, keepBytes);
}

} // namespace

int ByteOrderOfText(int codePage, std::string_view bytes)
{
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (codePage == kCodePageUtf32LE || codePage == kCodePageUtf32BE) {
        if (starts(std::string_view("\xFF\xFE\0\0", 4)))
            return kCodePageUtf32LE;
        if (starts(std::string_view("\0\0\xFE\xFF", 4)))
            return kCodePageUtf32BE;
    } else if (codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE) {
        if (starts("\xFF\xFE"))
            return kCodePageUtf16LE;
        if (starts("\xFE\xFF"))
            return kCodePageUtf16BE;
    }
    return codePage;
}

bool IsWideUnicodeCodePage(int codePage)
{
    return codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE || codePage == kCodePageUtf32LE ||
           codePage == kCodePageUtf32BE;
}

bool MayBeWideUnicodeText(std::string_view bytes)
{
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    return starts("\xFE\xFF") || starts("\xFF\xFE") || starts(std::string_view("\0\0\xFE\xFF", 4)) ||
           bytes.find('\0') != std::string_view::npos;
}

std::string WideUnicodeTextToUtf8(std::string_view bytes, int codePage)
{
    std::u16string text;
    std::string utf8;
    if (!DecodeCodePage(ByteOrderOfText(codePage, bytes), bytes, text))
        return utf8;
    const std::u16string_view withoutMark =
        !text.empty() && text.front() == u'\uFEFF' ? std::u16string_view(text).substr(1) : std::u16string_view(text);
    if (!EncodeCodePage(kCodePageUtf8, withoutMark, utf8))
        utf8.clear();
    return utf8;
}

STR_TEXT_FILE_FORM DetectTextFileForm(std::string_view bytes)
{
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xEF\xBB\xBF"))
        return {kCodePageUtf8, 3};
    if (starts("\xFF\xFE"))
        return {kCodePageUtf16LE, 2};
    if (starts("\xFE\xFF"))
        return {kCodePageUtf16BE, 2};
    // Without a mark: the NULs of ASCII characters, all in one half of the units.
    constexpr std::size_t kLookedAtUnits = 32768;
    const std::size_t units = std::min(bytes.size() / 2, kLookedAtUnits);
    std::size_t lowNul = 0;  // "A\0": little-endian
    std::size_t highNul = 0; // "\0A": big-endian
    for (std::size_t i = 0; i < units; ++i) {
        const bool first = bytes[2 * i] == '\0';
        const bool second = bytes[2 * i + 1] == '\0';
        if (first && second)
            return {}; // a NUL character is no text's
        lowNul += !first && second;
        highNul += first && !second;
    }
    // UTF-8 text holds no NUL at all; UTF-16 of the other byte order holds one in this half only
    // for the characters U+xx00, which no text is mostly made of.
    if (units > 0 && lowNul * 2 >= units && highNul * 8 < lowNul)
        return {kCodePageUtf16LE, 0};
    if (units > 0 && highNul * 2 >= units && lowNul * 8 < highNul)
        return {kCodePageUtf16BE, 0};
    return {};
}

bool TextFileToUtf8(std::string_view bytes, std::string& utf8, STR_TEXT_FILE_FORM* form)
{
    const STR_TEXT_FILE_FORM found = DetectTextFileForm(bytes);
    if (form != nullptr)
        *form = found;
    bytes.remove_prefix(found.markBytes);
    if (found.codePage == kCodePageUtf8) {
        utf8.assign(bytes);
        return true;
    }
    const bool little = found.codePage == kCodePageUtf16LE;
    std::u16string text;
    text.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto one = static_cast<unsigned char>(bytes[i]);
        const auto other = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<char16_t>(little ? one | (other << 8) : (one << 8) | other);
    }
    bool whole = bytes.size() % 2 == 0;
    if (!whole)
        text += u'\uFFFD';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            text[i] = u'\uFFFD';
            whole = false;
        }
    }
    if (!EncodeCodePage(kCodePageUtf8, text, utf8)) {
        utf8.clear();
        return false;
    }
    return whole;
}

int WideUnicodeTextToKeptBytes(std::string_view bytes, int codePage, std::string& out)
{
    out.clear();
    codePage = ByteOrderOfText(codePage, bytes);
    std::u16string text;
    if (!DecodeCodePageKeepingBytes(codePage, bytes, text))
        return codePage;
    std::size_t from = !text.empty() && text.front() == u'\uFEFF' ? 1 : 0;
    // A unit kKeptByteBase + byte that is no low half of a pair stands for a byte that did not decode.
    const auto kept = [&text](std::size_t at) {
        return text[at] >= kKeptByteBase && text[at] <= kKeptByteBase + 0xFF &&
               (at == 0 || text[at - 1] < 0xD800 || text[at - 1] > 0xDBFF);
    };
    std::u16string ended;
    ended.reserve(text.size() - from + 16);
    bool keptAny = false;
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == u'\n' && (ended.empty() || ended.back() != u'\r'))
            ended.push_back(u'\r');
        ended.push_back(text[at]);
        keptAny = keptAny || kept(at);
    }
    if (!keptAny) {
        if (!EncodeCodePage(kCodePageUtf8, ended, out))
            out.clear();
        return kCodePageUtf8;
    }
    const bool wide32 = codePage == kCodePageUtf32LE || codePage == kCodePageUtf32BE;
    const bool bigEndian = codePage == kCodePageUtf16BE || codePage == kCodePageUtf32BE;
    const auto put = [&out, wide32, bigEndian](char32_t value) {
        const int count = wide32 ? 4 : 2;
        for (int i = 0; i < count; ++i) {
            const int shift = 8 * (bigEndian ? count - 1 - i : i);
            out.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    };
    out.reserve(ended.size() * (wide32 ? 4 : 2));
    for (std::size_t at = 0; at < ended.size(); ++at) {
        const char16_t unit = ended[at];
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && at + 1 < ended.size() && ended[at + 1] >= 0xDC00 &&
                          ended[at + 1] <= 0xDFFF;
        if (pair) {
            if (wide32) {
                put(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (ended[at + 1] - 0xDC00));
            } else {
                put(unit);
                put(ended[at + 1]);
            }
            ++at;
        } else if (unit >= kKeptByteBase && unit <= kKeptByteBase + 0xFF) {
            out.push_back(static_cast<char>(unit - kKeptByteBase));
        } else {
            put(unit);
        }
    }
    return codePage;
}

bool DecodeCodePage(int codePage, std::string_view bytes, std::u16string& out)
{
    return DecodeBytes(codePage, bytes, out, false);
}

bool DecodeCodePageKeepingBytes(int codePage, std::string_view bytes, std::u16string& out)
{
    return DecodeBytes(codePage, bytes, out, true);
}

bool IsWholeUtf8(std::string_view bytes)
{
    if (IsAsciiBytes(bytes))
        return true;
    std::u16string text;
    return DecodeCodePageWhole(kCodePageUtf8, bytes, text);
}

bool DecodeCodePageWhole(int codePage, std::string_view bytes, std::u16string& out)
{
    if (!DecodeCodePageKeepingBytes(codePage, bytes, out))
        return false;
    // A byte that does not decode is a low surrogate of its own; one after a high surrogate
    // belongs to a character.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] >= 0xD800 && out[i] < 0xDC00 && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] < 0xE000)
            ++i;
        else if (out[i] >= kKeptByteBase && out[i] <= kKeptByteBase + 0xFF)
            return false;
    }
    return true;
}

bool EncodeCodePage(int codePage, std::u16string_view text, std::string& out)
{
    out.clear();
    if (!IsValidCodePage(codePage) || !FitsInt32(text.size()))
        return false;
    if (text.empty())
        return true;
    const auto length = static_cast<int32_t>(text.size());
    const auto* units = reinterpret_cast<const UChar*>(text.data());
    if (codePage == kCodePageUtf8) {
        // Paths, names and most header texts are ASCII: they need no converter.
        if (NarrowAscii(text, out))
            return true;
        // Up to three bytes a unit, within what one conversion takes (a longer text fails).
        const int64_t most = static_cast<int64_t>(length) * 3;
        return ConvertInto(out, most > INT32_MAX ? INT32_MAX : static_cast<int32_t>(most),
                           [&](char* buffer, int32_t capacity, UErrorCode& status) {
            int32_t produced = 0;
            u_strToUTF8WithSub(buffer, capacity, &produced, units, length, 0xFFFD, nullptr, &status);
            return produced;
        });
    }
    UConverter* cnv = ConverterFor(codePage);
    if (cnv == nullptr)
        return false;
    const int64_t estimate = static_cast<int64_t>(length) * ucnv_getMaxCharSize(cnv) + 16;
    return ConvertInto(out, estimate > INT32_MAX ? INT32_MAX : static_cast<int32_t>(estimate),
                       [&](char* buffer, int32_t capacity, UErrorCode& status) {
                           ucnv_reset(cnv);
                           return ucnv_fromUChars(cnv, buffer, capacity, units, length, &status);
                       });
}
