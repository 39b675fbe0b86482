#include "text/charsets.h"

#include "text/codepage.h"
#include "text/header_values.h"
#include "text/nocase.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

struct CharsetName {
    std::u16string_view name;
    int codePage;
};

constexpr CharsetName kCharsetNames[] = {
    {u"windows-874", 874},
    {u"windows-932", 932},
    {u"iso-2022-jp", 50220},
    {u"csISO2022JP", 50221},
    {u"windows-936", 936},
    {u"windows-949", 949},
    {u"iso-2022-kr", 50225},
    {u"windows-950", 950},
    {u"windows-1200", 1200},
    {u"windows-1250", 1250},
    {u"windows-1251", 1251},
    {u"windows-1252", 1252},
    {u"windows-1253", 1253},
    {u"windows-1254", 1254},
    {u"windows-1255", 1255},
    {u"windows-1256", 1256},
    {u"windows-1257", 1257},
    {u"cp1025", 21025},
    {u"koi8-r", 20866},
    {u"koi8", 20866},
    {u"koi8-u", 21866},
    {u"iso-8859-1", 28591},
    {u"iso-8859-2", 28592},
    {u"iso-8859-3", 28593},
    {u"iso-8859-4", 28594},
    {u"iso-8859-5", 28595},
    {u"iso-8859-6", 28596},
    {u"iso-8859-7", 28597},
    {u"iso-8859-8", 28598},
    {u"iso-8859-9", 28599},
    {u"iso-8859-13", 28603},
    {u"iso-8859-15", 28605},
    {u"utf-7", 65000},
    {u"utf-8", 65001},
    {u"us-ascii", 20127},
};

// Names that mail readers take for a code page whose converter bears another name (ICU's "cp949"
// is IBM's table, not Windows'), or that no converter bears under this name at all. "utf-16" and
// "utf-32" are big-endian unless the text's byte-order mark says otherwise (the decoder reads
// the mark); "big5-hkscs" and "iso-2022-jp-2" are read by their common part.
constexpr CharsetName kReaderCharsetNames[] = {
    {u"utf-16", 1201},
    {u"utf-32", 12001},
    {u"cp949", 949},
    {u"cp950", 950},
    {u"cp874", 874},
    {u"big5-hkscs", 950},
    {u"iso-2022-jp-2", 50220},
    {u"johab", 1361},
};

struct CodePageDescription {
    int codePage;
    std::string_view charsetName;
    std::string_view description;
    std::uint8_t gdiCharset;
};

constexpr CodePageDescription kCodePageDescriptions[] = {
    {874, "windows-874 / iso-8859-11", "Thai", 222},
    {932, "windows-932", "Japanese", 128},
    {50220, "iso-2022-jp", "Japanese", 128},
    {50221, "csISO2022JP", "Japanese (Allow 1-byte Kana)", 128},
    {936, "windows-936", "Chinese", 134},
    {949, "windows-949", "Korean", 130},
    {50225, "iso-2022-kr", "Korean", 130},
    {950, "windows-950", "Chinese", 136},
    {1200, "windows-1200", "Unicode (BMP of ISO 10646)", 1},
    {1250, "windows-1250", "Latin - Central European", 238},
    {1251, "windows-1251", "Cyrillic - Eastern European", 204},
    {1252, "windows-1252", "Latin - Western European", 0},
    {1253, "windows-1253", "Greek", 161},
    {1254, "windows-1254", "Latin - Turkish", 162},
    {1255, "windows-1255", "Hebrew", 177},
    {1256, "windows-1256", "Arabic", 178},
    {1257, "windows-1257", "Baltic", 186},
    {21025, "cp1025", "IBM EBCDIC Cyrillic Serbian-Bulgarian", 0},
    {20866, "koi8-r", "Cyrillic - Russian", 204},
    {21866, "koi8-u", "Cyrillic - Ukrainian", 204},
    {28591, "iso-8859-1", "Latin - Western European", 0},
    {28592, "iso-8859-2", "Latin - Central European", 238},
    {28593, "iso-8859-3", "Latin - Southern European", 238},
    {28594, "iso-8859-4", "Latin - Northern European", 186},
    {28595, "iso-8859-5", "Cyrillic - Eastern European", 204},
    {28596, "iso-8859-6", "Arabic", 178},
    {28597, "iso-8859-7", "Greek", 161},
    {28598, "iso-8859-8", "Hebrew", 177},
    {28599, "iso-8859-9", "Latin - Turkish", 162},
    {28603, "iso-8859-13", "Estonian", 186},
    {28605, "iso-8859-15", "Latin 9", 238},
    {65000, "utf-7", "Unicode", 1},
    {65001, "utf-8", "Unicode", 1},
    {20127, "us-ascii", "US-ASCII (7-bit)", 0},
};

struct LanguageCodePage {
    int languageId;
    int codePage;
};

// The default ANSI code page of each Windows language id that has one.
constexpr LanguageCodePage kLanguageCodePages[] = {
    {1052, 1250}, {1050, 1250}, {1029, 1250}, {1038, 1250}, {1045, 1250}, {1048, 1250}, {2074, 1250},
    {1051, 1250}, {1060, 1250}, {2092, 1251}, {1059, 1251}, {1026, 1251}, {1071, 1251}, {1087, 1251},
    {1088, 1251}, {1104, 1251}, {1049, 1251}, {3098, 1251}, {1092, 1251}, {1058, 1251}, {2115, 1251},
    {1078, 1252}, {1069, 1252}, {1027, 1252}, {1030, 1252}, {2067, 1252}, {1043, 1252}, {6156, 1252},
    {2110, 1252}, {4103, 1252}, {13324, 1252}, {2064, 1252}, {5132, 1252}, {1036, 1252}, {1040, 1252},
    {1057, 1252}, {2060, 1252}, {1039, 1252}, {2055, 1252}, {1035, 1252}, {5127, 1252}, {9228, 1252},
    {1080, 1252}, {1031, 1252}, {1033, 1252}, {3084, 1252}, {3079, 1252}, {2057, 1252}, {11273, 1252},
    {1110, 1252}, {7177, 1252}, {5129, 1252}, {4108, 1252}, {13321, 1252}, {6153, 1252}, {7180, 1252},
    {8201, 1252}, {9225, 1252}, {10252, 1252}, {16393, 1252}, {4105, 1252}, {14348, 1252}, {10249, 1252},
    {3081, 1252}, {12300, 1252}, {2068, 1252}, {1046, 1252}, {12297, 1252}, {1044, 1252}, {2070, 1252},
    {2077, 1252}, {1089, 1252}, {1072, 1252}, {1053, 1252}, {8202, 1252}, {1034, 1252}, {14346, 1252},
    {15370, 1252}, {3082, 1252}, {20490, 1252}, {10250, 1252}, {18442, 1252}, {6154, 1252}, {2058, 1252},
    {7178, 1252}, {19466, 1252}, {4106, 1252}, {5130, 1252}, {17418, 1252}, {12298, 1252}, {9226, 1252},
    {13322, 1252}, {11274, 1252}, {16394, 1252}, {1032, 1253}, {1068, 1254}, {1055, 1254}, {1091, 1254},
    {1037, 1255}, {5121, 1256}, {15361, 1256}, {3073, 1256}, {2049, 1256}, {11265, 1256}, {13313, 1256},
    {12289, 1256}, {4097, 1256}, {6145, 1256}, {8193, 1256}, {16385, 1256}, {1025, 1256}, {10241, 1256},
    {7169, 1256}, {14337, 1256}, {9217, 1256}, {1056, 1256}, {1065, 1256}, {1061, 1257}, {1062, 1257},
    {1063, 1257}, {1066, 1258}, {1028, 950}, {3076, 950}, {5124, 950}, {2052, 936}, {4100, 936}, {1054, 874},
    {1041, 932}, {1042, 949},
};

struct LanguageTag {
    std::u16string_view tag;
    std::u16string_view charsetName;
    std::u16string_view languageName;
};

constexpr LanguageTag kLanguageTags[] = {
    {u"zh-cn", u"windows-936", u"Chinese (Simplified)"},
    {u"zh-tw", u"windows-950", u"Chinese (Traditional)"},
    {u"af", u"windows-1252", u"Afrikaans"},
    {u"sq", u"windows-1250", u"Albanian"},
    {u"eu", u"windows-1252", u"Basque"},
    {u"be", u"windows-1251", u"Belarusian"},
    {u"bg", u"windows-1251", u"Bulgarian"},
    {u"ca", u"windows-1252", u"Catalan"},
    {u"hr", u"windows-1250", u"Croatian"},
    {u"cs", u"windows-1250", u"Czech"},
    {u"da", u"windows-1252", u"Danish"},
    {u"nl", u"windows-1252", u"Dutch"},
    {u"en", u"windows-1252", u"English"},
    {u"et", u"windows-1257", u"Estonian"},
    {u"fo", u"windows-1252", u"Faeroese"},
    {u"fi", u"windows-1252", u"Finnish"},
    {u"fr", u"windows-1252", u"French"},
    {u"gl", u"windows-1252", u"Galician"},
    {u"gd", u"windows-1252", u"Gaelic"},
    {u"de", u"windows-1252", u"German"},
    {u"el", u"windows-1253", u"Greek"},
    {u"hu", u"windows-1250", u"Hungarian"},
    {u"is", u"windows-1252", u"Icelandic"},
    {u"in", u"windows-1252", u"Indonesian"},
    {u"ga", u"windows-1252", u"Irish"},
    {u"it", u"windows-1252", u"Italian"},
    {u"ja", u"windows-932", u"Japanese"},
    {u"ko", u"windows-949", u"Korean"},
    {u"mk", u"windows-1251", u"Macedonian"},
    {u"no", u"windows-1252", u"Norwegian"},
    {u"pl", u"windows-1250", u"Polish"},
    {u"pt", u"windows-1252", u"Portuguese"},
    {u"ro", u"windows-1250", u"Romanian"},
    {u"ru", u"windows-1251", u"Russian"},
    {u"sr", u"windows-1250", u"Serbian"},
    {u"sk", u"windows-1250", u"Slovak"},
    {u"sl", u"windows-1250", u"Slovenian"},
    {u"es", u"windows-1252", u"Spanish"},
    {u"sv", u"windows-1252", u"Swedish"},
    {u"tr", u"windows-1254", u"Turkish"},
    {u"uk", u"windows-1251", u"Ukrainian"},
};

const LanguageTag* FindLanguageTag(const std::u16string& tag)
{
    if (tag.size() < 2) {
        return nullptr;
    }
    for (const auto& row : kLanguageTags) {
        if (CompareNoCaseW(tag, std::u16string(row.tag)) == 0) {
            return &row;
        }
    }
    return nullptr;
}

// The code pages that can stand for each name of the charset detector, best first.
struct DetectedCharset {
    std::string_view name;
    std::array<int, 2> codePages;
};

constexpr DetectedCharset kDetectedCharsets[] = {
    {"UTF-8", {65001, 0}},
    {"UTF-16BE", {1201, 0}},
    {"UTF-16LE", {1200, 0}},
    {"UTF-32BE", {12001, 0}},
    {"UTF-32LE", {12000, 0}},
    {"Shift_JIS", {932, 0}},
    {"ISO-2022-JP", {50220, 50221}},
    {"ISO-2022-CN", {50227, 0}},
    {"ISO-2022-KR", {50225, 0}},
    {"GB18030", {54936, 936}},
    {"EUC-JP", {51932, 20932}},
    {"EUC-KR", {51949, 949}},
    {"Big5", {950, 0}},
    {"ISO-8859-1", {28591, 1252}},
    {"ISO-8859-2", {28592, 1250}},
    {"ISO-8859-5", {28595, 1251}},
    {"ISO-8859-6", {28596, 1256}},
    {"ISO-8859-7", {28597, 1253}},
    {"ISO-8859-8", {28598, 1255}},
    {"ISO-8859-8-I", {38598, 28598}},
    {"ISO-8859-9", {28599, 1254}},
    {"windows-1250", {1250, 0}},
    {"windows-1251", {1251, 0}},
    {"windows-1252", {1252, 0}},
    {"windows-1253", {1253, 0}},
    {"windows-1254", {1254, 0}},
    {"windows-1255", {1255, 0}},
    {"windows-1256", {1256, 0}},
    {"KOI8-R", {20866, 0}},
    {"IBM420_rtl", {20420, 0}},
    {"IBM420_ltr", {20420, 0}},
    {"IBM424_rtl", {20424, 0}},
    {"IBM424_ltr", {20424, 0}},
};

// A valid code page for a name of the detector, 0 when none.
int CodePageOfDetectedCharset(std::string_view name)
{
    for (const auto& row : kDetectedCharsets) {
        if (row.name == name) {
            for (int codePage : row.codePages) {
                if (codePage != 0 && IsValidCodePage(codePage)) {
                    return codePage;
                }
            }
            return 0;
        }
    }
    return CodePageFromConverterName(name);
}

bool IsSevenBitText(std::string_view text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte == 0x1B || byte == 0) { // ESC starts the ISO-2022 shifts
            return false;
        }
    }
    return true;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsWellFormedUtf8(std::string_view text)
{
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = at + text.size();
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int trail = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end - at <= trail || at[1] < low || at[1] > high)
            return false;
        for (int i = 2; i <= trail; ++i)
            if (at[i] < 0x80 || at[i] > 0xBF)
                return false;
        at += trail + 1;
    }
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Whether a detector's candidate fits the bytes as a mail reader would read them. A UTF-16 or
// UTF-32 text without a byte-order mark shows itself by its NUL bytes; without either it is
// 8-bit text, whose pairs of letters only happen to form CJK signs. An EBCDIC text spaces its
// words with 0x40, not 0x20, and holds few bytes that are ASCII letters; a text that reads as
// ASCII is not EBCDIC. UTF-8 must be well-formed.
bool FitsTheBytes(std::string_view name, std::string_view text)
{
    if (name == "UTF-8")
        return IsWellFormedUtf8(text);
    if (StartsWith(name, "UTF-16") || StartsWith(name, "UTF-32"))
        return MayBeWideUnicodeText(text);
    if (StartsWith(name, "IBM42")) {
        std::size_t ebcdicSpaces = 0;
        std::size_t asciiSpaces = 0;
        std::size_t asciiLetters = 0;
        std::size_t high = 0;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            ebcdicSpaces += byte == 0x40;
            asciiSpaces += byte == 0x20;
            asciiLetters += (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
            high += byte >= 0x80;
        }
        return ebcdicSpaces > asciiSpaces && high > asciiLetters;
    }
    return true;
}

// Whether the bytes can be Windows-1252 text: that code page leaves five bytes unassigned.
bool CanBeWindows1252(std::string_view text)
{
    return text.find_first_of(std::string_view("\x81\x8D\x8F\x90\x9D")) == std::string_view::npos;
}

// Whether the detector's guess of a single-byte code page other than the Western ones may be
// taken for a text that Windows-1252 can read. The detector picks its language from a handful
// of letters: "o\xF9 na" (French "ou na" with a grave accent) is Czech to it with a confidence of 98, and
// short French, Spanish and Portuguese lines come out as ISO-8859-2 with their letters changed.
// Such a guess stands only with a good confidence drawn from enough 8-bit letters.
// A code page whose letters all stand above 0x7F (Cyrillic, Greek, Hebrew, Arabic, Thai): a
// text of its script spells nearly every word in 8-bit bytes.
bool WritesLettersAboveAscii(int codePage)
{
    switch (codePage) {
    case 874: case 1251: case 1253: case 1255: case 1256: case 20866: case 21866: case 28595: case 28596:
    case 28597: case 28598: case 866: case 855: case 10007:
        return true;
    default:
        return false;
    }
}
// Calls visit with each run of three and more 8-bit bytes of the text.
template <typename Visit>
void ForEachRunAboveAscii(std::string_view text, Visit visit)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
            ++end;
        if (end - at >= 3)
            visit(text.substr(at, end - at));
        at = end == at ? at + 1 : end;
    }
}

bool MayReadOtherThanWestern(int codePage, int32_t confidence, std::string_view text)
{
    constexpr int32_t kSureConfidence = 40;
    constexpr std::size_t kSureHighBytes = 8;
    const bool western = codePage == 1252 || codePage == 28591 || codePage == 28605;
    if (western || !IsSingleByteCodePage(codePage) || !ReadsAsciiAsItself(codePage) || !CanBeWindows1252(text))
        return true;
    const auto high = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    if (confidence >= kSureConfidence && high >= kSureHighBytes)
        return true;
    // A text whose 8-bit bytes stand in words of their own (runs of three and more) is no Western
    // text, whose accented letters stand one or two among plain ones: a guess of a script written
    // wholly above ASCII stands for it with the confidence the detector gives natural text of that
    // script (Russian comes at 28 to 30), English words beside it or not.
    std::size_t inWords = 0;
    ForEachRunAboveAscii(text, [&inWords](std::string_view run) { inWords += run.size(); });
    return WritesLettersAboveAscii(codePage) && inWords >= 2 * kSureHighBytes && inWords * 4 >= high * 3;
}

// The bytes of a text's runs of three and more 8-bit bytes, a blank after each: the words of a
// script written wholly above ASCII, without the ASCII text around them.
std::string WordsAboveAscii(std::string_view text)
{
    std::string words;
    ForEachRunAboveAscii(text, [&words](std::string_view run) {
        words.append(run);
        words.push_back(' ');
    });
    return words;
}

// The detector's choice for the text: the first of its candidates, most confident first (at most
// five are looked at), that is confident, fits the bytes and maps to a valid code page, a
// single-byte one other than the Western ones only where the detector is sure of it; 0 when
// none is.
int FirstFittingCandidate(std::string_view text, std::string_view judged)
{
    // Below this the detector has only seen bytes that parse, not text that reads.
    constexpr int32_t kMinConfidence = 25;
    constexpr std::size_t kMaxInput = 0x7FFFFFFF;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_FAILURE(status) || detector == nullptr) {
        return 0;
    }
    int codePage = 0;
    ucsdet_setText(detector, text.data(), static_cast<int32_t>(std::min(text.size(), kMaxInput)), &status);
    int32_t found = 0;
    const UCharsetMatch** matches = U_SUCCESS(status) ? ucsdet_detectAll(detector, &found, &status) : nullptr;
    if (U_SUCCESS(status) && matches != nullptr) {
        for (int32_t i = 0; i < found && i < 5 && codePage == 0; ++i) {
            UErrorCode matchStatus = U_ZERO_ERROR;
            const char* name = ucsdet_getName(matches[i], &matchStatus);
            const int32_t confidence = ucsdet_getConfidence(matches[i], &matchStatus);
            if (U_SUCCESS(matchStatus) && name != nullptr && confidence >= kMinConfidence &&
                FitsTheBytes(name, judged)) {
                const int candidate = CodePageOfDetectedCharset(name);
                if (MayReadOtherThanWestern(candidate, confidence, judged))
                    codePage = candidate;
            }
        }
    }
    ucsdet_close(detector);
    return codePage;
}

// The code page of an 8-bit text that names none. Well-formed UTF-8 is UTF-8. Otherwise the
// detector's choice (FirstFittingCandidate). The detector weighs every byte: in English with a
// few lines of Russian the English decides, and Russian comes out Western; so where it takes a
// Western code page for a text whose 8-bit bytes stand in words of their own, the words alone
// are looked at again, and a script written wholly above ASCII that they are sure of stands.
// The detector guesses wildly on short texts ("Caf\xE9" is UTF-8 to it, "Ni\xF1o" UTF-16):
// where none is taken, the text is read as Windows-1252, as mail readers read unlabelled 8-bit
// mail.
int DetectWithIcu(std::string_view text)
{
    constexpr int kWhenUnsure = 1252;
    if (IsWellFormedUtf8(text))
        return kCodePageUtf8;
    const int codePage = FirstFittingCandidate(text, text);
    if (codePage == 0 || codePage == 1252 || codePage == 28591 || codePage == 28605) {
        const std::string words = WordsAboveAscii(text);
        const int script = words.empty() ? 0 : FirstFittingCandidate(words, text);
        if (WritesLettersAboveAscii(script))
            return script;
    }
    return codePage != 0 ? codePage : kWhenUnsure;
}

// The code page of a charset name that the converters know (a name or an alias), 0 when none
// does. Only names of letters, digits and "-_.:" are looked up (the converters read options
// after other characters); the answers are kept per thread.
int CodePageOfAlias(const std::u16string& name)
{
    constexpr std::size_t kMaxNameLength = 64;
    constexpr std::size_t kMaxKeptNames = 256;
    const auto allowed = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'_' || c == u'.' || c == u':';
    };
    if (name.size() > kMaxNameLength || !std::all_of(name.begin(), name.end(), allowed)) {
        return 0;
    }
    std::string ascii;
    for (const char16_t c : name) {
        ascii.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c));
    }
    thread_local std::unordered_map<std::string, int> known;
    if (const auto found = known.find(ascii); found != known.end()) {
        return found->second;
    }
    const int codePage = CodePageFromConverterName(ascii);
    if (known.size() < kMaxKeptNames) {
        known.emplace(std::move(ascii), codePage);
    }
    return codePage;
}

} // namespace

int KnownCharsetCodePage(const std::u16string& name)
{
    if (name.empty()) {
        return 0;
    }
    for (const auto& row : kCharsetNames) {
        if (EqualsNoCaseW(name, row.name)) {
            return row.codePage;
        }
    }
    // A name the table does not know ("gb2312", "big5", "shift_jis", ...) is looked up among
    // the names mail readers know, then the converters' own names and aliases.
    for (const auto& row : kReaderCharsetNames) {
        if (EqualsNoCaseW(name, row.name) && IsValidCodePage(row.codePage)) {
            return row.codePage;
        }
    }
    return CodePageOfAlias(name);
}

int KnownCharsetCodePageA(const std::string& name)
{
    return KnownCharsetCodePage(NarrowToWideKeepingBytes(name, kCodePageUtf8, kCodePageUtf8));
}

int CharsetToCodePage(const std::u16string& name, int defaultCodePage)
{
    if (!IsValidCodePage(defaultCodePage)) {
        defaultCodePage = GetACP();
    }
    const int codePage = KnownCharsetCodePage(name);
    return codePage != 0 ? codePage : defaultCodePage;
}

int CharsetToCodePageA(const std::string& name, int defaultCodePage)
{
    return CharsetToCodePage(NarrowToWideKeepingBytes(name, kCodePageUtf8, kCodePageUtf8), defaultCodePage);
}

int ContentTypeCodePageA(const std::string& contentType, int defaultCodePage)
{
    // A charset name holds no blank: what follows one (a comment) is no part of it.
    const std::string value = GetHeaderParameterA(contentType, "charset");
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos)
        return CharsetToCodePageA({}, defaultCodePage);
    const size_t end = value.find_first_of(" \t(", first);
    return CharsetToCodePageA(value.substr(first, end == std::string::npos ? std::string::npos : end - first),
                              defaultCodePage);
}

void DescribeCodePageA(int codePage, std::string& charsetName, std::string& description, std::uint8_t& gdiCharset)
{
    gdiCharset = 0;
    for (const auto& row : kCodePageDescriptions) {
        if (row.codePage == codePage) {
            charsetName = row.charsetName;
            description = row.description;
            gdiCharset = row.gdiCharset;
            break;
        }
    }
    if (codePage == GetACP()) {
        description += " [ANSI Default]";
    }
}

void DescribeCodePage(int codePage, std::u16string& charsetName, std::u16string& description, std::uint8_t& gdiCharset)
{
    std::string name;
    std::string text;
    DescribeCodePageA(codePage, name, text, gdiCharset);
    charsetName = NarrowToWide(name, kCodePageUtf8, kCodePageUtf8);
    description = NarrowToWide(text, kCodePageUtf8, kCodePageUtf8);
}

int LanguageIdToCodePage(int languageId)
{
    for (const auto& row : kLanguageCodePages) {
        if (row.languageId == languageId) {
            return row.codePage;
        }
    }
    return GetACP();
}

std::u16string LanguageTagToCharset(const std::u16string& tag)
{
    const LanguageTag* row = FindLanguageTag(tag);
    return row != nullptr ? std::u16string(row->charsetName) : std::u16string();
}

std::u16string LanguageTagToLanguageName(const std::u16string& tag)
{
    const LanguageTag* row = FindLanguageTag(tag);
    return row != nullptr ? std::u16string(row->languageName) : std::u16string();
}

int DetectCodePage(std::string_view text, bool /*initializeCom*/)
{
    if (text.empty()) {
        return 0;
    }
    if (IsSevenBitText(text)) {
        return kCodePageUtf8;
    }
    try {
        return DetectWithIcu(text);
    } catch (...) {
        return 0;
    }
}
