// Numbers as text, without the process locale.
#include "text/numbers.h"

#include "text/nocase.h"

#include <charconv>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

// White space as the C locale defines it: space, tab, line feed, vertical tab, form feed and
// carriage return.
template <typename Char>
bool IsWhiteSpace(Char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

template <typename Char>
bool IsDigit(Char c)
{
    return c >= '0' && c <= '9';
}

template <typename Char>
int HexDigit(Char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An optional sign and decimal digits, after leading white space.
struct Decimal
{
    // Set once at least one digit has been read; without a digit the reading is zero.
    bool found = false;
    bool negative = false;
    bool overflow = false;       // the digits name more than 64 bits hold
    std::uint64_t magnitude = 0; // saturated
};

// Reading stops at the first unit that is not a digit and ignores the rest: "  -12ab" gives
// negative 12.
template <typename Char>
Decimal ReadDecimal(std::basic_string_view<Char> text)
{
    Decimal d;
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        d.negative = text[i++] == '-';
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        d.found = true;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // magnitude * 10 + digit fits exactly when magnitude <= (max - digit) / 10; once the
        // reading is over the limit, every further digit keeps the saturated maximum.
        if (d.overflow || d.magnitude > (kMax - digit) / 10) {
            d.overflow = true;
            d.magnitude = kMax;
        } else {
            d.magnitude = d.magnitude * 10 + digit;
        }
    }
    // A sign without digits reads as plain zero.
    if (!d.found)
        d.negative = false;
    return d;
}

// The signed value of a reading, saturated to the type's range, optionally made non-negative.
template <typename Int>
Int Signed(const Decimal& d, bool abs)
{
    // Magnitudes above the type's maximum saturate. For a minus this includes one past the
    // maximum, so for a 32-bit int "-2147483648" gives INT_MIN through the min branch.
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    Int value;
    if (!d.negative)
        value = d.magnitude > kMax ? std::numeric_limits<Int>::max() : static_cast<Int>(d.magnitude);
    else if (d.magnitude > kMax)
        value = std::numeric_limits<Int>::min();
    else
        value = static_cast<Int>(-static_cast<Int>(d.magnitude));
    // The minimum has no positive counterpart, so abs turns it into the maximum.
    if (abs && value < 0)
        value = value == std::numeric_limits<Int>::min() ? std::numeric_limits<Int>::max() : -value;
    return value;
}

// The C library's unsigned reading: saturated to the range (whatever the sign), else negated modulo the
// range for a minus.
template <typename UInt>
UInt Unsigned(const Decimal& d)
{
    // Negation is modulo 2^N, as in strtoul: "-1" gives the type's maximum, and "-0" gives 0.
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<UInt>::max());
    if (d.overflow || d.magnitude > kMax)
        return std::numeric_limits<UInt>::max();
    const auto value = static_cast<UInt>(d.magnitude);
    return d.negative ? static_cast<UInt>(-value) : value;
}

template <typename Char>
std::basic_string_view<Char> Trimmed(std::basic_string_view<Char> text)
{
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Trims spaces only, unlike Trimmed, which also takes tabs and line breaks.
std::string_view TrimmedSpaces(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The ASCII characters of a text as bytes, up to the first other character.
std::string AsciiPrefix(std::u16string_view text)
{
    // from_chars reads bytes, so the number is taken from the ASCII run: "1.5" followed by any
    // non-ASCII unit reads as 1.5, and a NUL ends the text.
    std::string out;
    for (char16_t c : text) {
        if (c == 0 || c > 0x7F)
            break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// The decimal order of magnitude of a number that from_chars found out of range: above zero it overflowed.
long long OrderOfMagnitude(std::string_view number)
{
    // "1.5e400" has exponent 400 and its first nonzero digit just before the point (position 1),
    // so 400 + 0 > 0, an overflow. "0.001e-400" gives -400 - 3, an underflow.
    const auto e = number.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
        const Decimal d = ReadDecimal(number.substr(e + 1));
        // The exponent is capped at 2^30, so its sum with the digit position stays in range.
        exponent = static_cast<long long>(std::min<std::uint64_t>(d.magnitude, 1u << 30));
        if (d.negative)
            exponent = -exponent;
        number = number.substr(0, e);
    }
    const auto point = std::min(number.find('.'), number.size());
    const auto first = number.find_first_of("123456789");
    // No nonzero digit means zero, which cannot overflow.
    if (first == std::string_view::npos)
        return -1;
    const auto position = static_cast<long long>(point) - static_cast<long long>(first);
    return exponent + (position > 0 ? position - 1 : position);
}

// Leading white space, then what from_chars reads; a leading "+" is allowed as the C library allows it.
double ReadDouble(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // from_chars itself accepts a minus, so without this test "--5" would read as -5 and then be
    // negated to 5. A second sign means no number, read as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: give what the C library gives.
        const std::string_view number = text.substr(i, static_cast<std::size_t>(result.ptr - (text.data() + i)));
        // Gives HUGE_VAL for an overflow and 0 for an underflow; the sign is put on below.
        value = OrderOfMagnitude(number) > 0 ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

// Narrowed without undefined behaviour: beyond the float range lies infinity.
float ToFloat(double value)
{
    // Infinities and NaN fail isfinite and pass through the cast; only finite values past the
    // float maximum become an infinity of their sign.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

template <typename Float>
Float WithAbs(Float value, bool abs)
{
    return abs ? std::fabs(value) : value;
}

// Hexadecimal digits as "%X" reads them; count is the number of digits (a lone "0x" counts its 0).
template <typename Char>
bool ReadHex(std::basic_string_view<Char> text, std::uint32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;
    bool found = false;
    // A "0x" prefix is skipped and counts as found by itself, so "0x" alone reads 0 and returns
    // true.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        found = true;
        i += 2;
    }
    value = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        found = true;
        // Each digit shifts in four bits, and digits past the eighth push the earliest ones out,
        // so "123456789" reads 0x23456789.
        value = (value << 4) | static_cast<std::uint32_t>(HexDigit(text[i]));
    }
    return found;
}

const char* const kDigitNames[] = {"zero", "one", "two", "three", "four",
                                   "five", "six", "seven", "eight", "nine"};

std::string SpellDigit(std::string text, bool spell, bool capitalise)
{
    // Only a text of exactly one digit is spelt, so "12" and "-5" stay as digits; kDigitNames is
    // indexed by that digit.
    if (!spell || text.size() != 1 || !IsDigit(text[0]))
        return text;
    std::string name = kDigitNames[text[0] - '0'];
    if (capitalise)
        name[0] = UpperAscii(name[0]);
    return name;
}

template <typename Int>
std::string DecimalText(Int value)
{
    // 32 bytes hold any 64-bit integer in decimal: 20 digits and a sign.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::u16string Widen(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

template <typename Int>
std::u16string NumberText(Int value, bool spell, bool capitalise)
{
    return Widen(SpellDigit(DecimalText(value), spell, capitalise));
}

std::string UpperHex(std::uint32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string text(buffer, result.ptr);
    // to_chars writes lower-case hex digits, so they are raised here: 255 gives "FF".
    for (char& c : text)
        c = UpperAscii(c);
    return text;
}

} // namespace

int TextToInt(const std::u16string& text, bool abs)
{
    return Signed<int>(ReadDecimal(Trimmed(std::u16string_view(text))), abs);
}

long TextToLong(const std::u16string& text, bool abs)
{
    return Signed<long>(ReadDecimal(Trimmed(std::u16string_view(text))), abs);
}

unsigned long TextToULong(const std::u16string& text)
{
    return Unsigned<unsigned long>(ReadDecimal(Trimmed(std::u16string_view(text))));
}

unsigned int TextToUInt(const std::u16string& text)
{
    return Unsigned<unsigned int>(ReadDecimal(Trimmed(std::u16string_view(text))));
}

unsigned short TextToUShort(const std::u16string& text, bool abs)
{
    // "70000" gives 70000 - 65536 = 4464. "-1" gives 0xFFFF, and with abs its set top bit makes it
    // 0 - 0xFFFF, which is 1 in 16 bits.
    const Decimal d = ReadDecimal(Trimmed(std::u16string_view(text)));
    // "%hu" reads as the unsigned long conversion does, then keeps the low 16 bits.
    const unsigned long wide = Unsigned<unsigned long>(d);
    auto value = static_cast<std::uint16_t>(wide);
    if (abs && (value & 0x8000) != 0)
        value = static_cast<std::uint16_t>(0u - value);
    return value;
}

long TextToLongA(const std::string& text, bool abs)
{
    // Only spaces are trimmed here, but ReadDecimal still skips any leading white space.
    return Signed<long>(ReadDecimal(TrimmedSpaces(text)), abs);
}

int TextToIntA(const std::string& text, bool abs)
{
    return Signed<int>(ReadDecimal(TrimmedSpaces(text)), abs);
}

float TextToFloatA(const std::string& text, bool abs)
{
    return WithAbs(ToFloat(ReadDouble(text)), abs);
}

float TextToFloatW(const std::u16string& text, bool abs)
{
    return WithAbs(ToFloat(ReadDouble(AsciiPrefix(text))), abs);
}

double TextToDouble(const std::u16string& text, bool abs)
{
    return WithAbs(ReadDouble(AsciiPrefix(text)), abs);
}

bool HexTextToInt(const char16_t* text, int& value)
{
    if (text == nullptr || *text == 0)
        return false;
    std::uint32_t read = 0;
    const bool found = ReadHex(std::u16string_view(text), read);
    // A text with neither digits nor a prefix yields 0 and false.
    value = found ? static_cast<int>(read) : 0;
    return found;
}

std::u16string HexTextToChar(const std::u16string& text)
{
    std::uint32_t code = 0;
    // Without digits the code stays 0, giving one NUL unit; only the low 16 bits of the read value
    // are kept.
    ReadHex(Trimmed(std::u16string_view(text)), code);
    return std::u16string(1, static_cast<char16_t>(code & 0xFFFF));
}

int BinaryTextToInt(const std::string& text, std::string& hexText)
{
    std::uint32_t value = 0;
    // Every character other than '1' counts as a 0 bit, and more than 32 characters push the first
    // ones out.
    for (char c : text)
        value = (value << 1) | (c == '1' ? 1u : 0u);
    std::string digits = UpperHex(value);
    for (char& c : digits)
        c = LowerAscii(c);
    // The digits are lower case and padded to at least four: "101" gives 5 and hexText "0x0005".
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    hexText = "0x" + digits;
    return static_cast<int>(value);
}

std::u16string ShortToText(short value, bool spell, bool capitalise)
{
    return NumberText(value, spell, capitalise);
}

std::u16string IntToText(int value, bool spell, bool capitalise)
{
    return NumberText(value, spell, capitalise);
}

std::u16string LongToText(long value, bool spell, bool capitalise)
{
    return NumberText(value, spell, capitalise);
}

std::u16string UIntToText(unsigned int value, bool spell, bool capitalise)
{
    return NumberText(value, spell, capitalise);
}

std::u16string ULongToText(unsigned long value, bool spell, bool capitalise)
{
    return NumberText(value, spell, capitalise);
}

std::string IntToTextA(int value, bool spell, bool capitalise)
{
    return SpellDigit(DecimalText(value), spell, capitalise);
}

std::string LongToTextA(long value, bool spell, bool capitalise)
{
    return SpellDigit(DecimalText(value), spell, capitalise);
}

std::string UShortToTextA(unsigned short value)
{
    return DecimalText(value);
}

std::u16string DoubleToText(double value, short decimals)
{
    int precision = 2;
    // Any other count of decimals falls back to 2, so 9 or -1 also give two decimals.
    if (decimals == 0 || decimals == 1 || (decimals >= 3 && decimals <= 8))
        precision = decimals;
    // The fixed form of the largest double has 309 integer digits, so 400 bytes hold it with a
    // sign, a point and eight decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc())
        return {};
    return Widen(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::string IntToHexA(int value)
{
    return UpperHex(static_cast<std::uint32_t>(value));
}

std::u16string IntToHexW(int value)
{
    return Widen(UpperHex(static_cast<std::uint32_t>(value)));
}

void IntToBinaryTextA(int value, std::string& text)
{
    text.clear();
    // Writes the binary digits of the magnitude, most significant first, with no sign. -5 gives
    // "101" because its remainders of -1 are nonzero; 0 gives an empty text.
    for (long long rest = value; rest != 0; rest /= 2)
        text.insert(text.begin(), (rest % 2 != 0) ? '1' : '0');
}

void FillBitFlags(BitFlagArray& flags, bool set)
{
    flags.fill(set ? 1 : 0);
}

std::u16string ByteToBitText(int value)
{
    std::u16string text;
    // Least significant bit first: 6 gives "01100000".
    for (int bit = 0; bit < 8; ++bit)
        text.push_back((value >> bit) & 1 ? u'1' : u'0');
    return text;
}

std::u16string BitFlagsToText(const BitFlagArray& flags)
{
    std::u16string text;
    // Only a flag of exactly 1 is written as '1'; any other value gives '0'.
    for (auto flag : flags)
        text.push_back(flag == 1 ? u'1' : u'0');
    return text;
}

void ByteToBitFlags(int value, BitFlagArray& flags)
{
    // Flag n holds bit n of the value.
    for (std::size_t bit = 0; bit < flags.size(); ++bit)
        flags[bit] = (value >> bit) & 1 ? 1 : 0;
}

std::uint8_t BitFlagsToByte(const BitFlagArray& flags)
{
    std::uint8_t value = 0;
    // Only flags equal to 1 set their bit.
    for (std::size_t bit = 0; bit < flags.size(); ++bit)
        if (flags[bit] == 1)
            value = static_cast<std::uint8_t>(value | (1u << bit));
    return value;
}

std::uint16_t SwapBytes16(std::uint32_t value)
{
    // Only the low 16 bits are swapped: 0x1234 gives 0x3412, and higher bits are ignored.
    return static_cast<std::uint16_t>(((value & 0xFF) << 8) | ((value >> 8) & 0xFF));
}

std::uint32_t SwapBytes32(std::uint32_t value)
{
    // 0x12345678 gives 0x78563412.
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

bool IsEven(int value)
{
    // A negative odd value leaves -1, which is still nonzero, so it counts as odd too.
    return value % 2 == 0;
}
