// Numbers as text and text as numbers, in the C locale's forms whatever the process locale: decimal with
// a point, no grouping; hexadecimal only where named.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// --- Text to number ---------------------------------------------------------------------------------
// Unless said otherwise the text is trimmed of white space first, an empty text or one that starts with
// no number gives 0, values out of range saturate, and abs makes the result non-negative.

// Optional sign and decimal digits up to the first other character.
int TextToInt(const std::u16string& text, bool abs = false);
long TextToLong(const std::u16string& text, bool abs = false);
// Base 10 as the C library reads unsigned numbers: a leading minus negates modulo the type's range.
unsigned long TextToULong(const std::u16string& text);
unsigned int TextToUInt(const std::u16string& text);
// The low 16 bits of the number read (minus one gives 65535); with abs a result whose top bit is set is
// negated (65535 gives 1).
unsigned short TextToUShort(const std::u16string& text, bool abs = false);
// Trimmed of spaces (0x20) only.
long TextToLongA(const std::string& text, bool abs = false);
int TextToIntA(const std::string& text, bool abs = false);
// Not trimmed: leading white space is skipped, then a decimal floating-point number ("inf" and "nan"
// included) up to the first other character.
float TextToFloatA(const std::string& text, bool abs = false);
float TextToFloatW(const std::u16string& text, bool abs = false);
double TextToDouble(const std::u16string& text, bool abs = false);
// Not trimmed: optional leading white space, an optional 0x or 0X, hexadecimal digits (more than eight
// keep the low 32 bits). True with the value when a number was read; false with value 0 when not;
// false with value untouched for a null or empty text.
bool HexTextToInt(const char16_t* text, int& value);
// The character whose code is the hexadecimal number in the text (the character 0 when there is none).
std::u16string HexTextToChar(const std::u16string& text);
// Each character doubles the value and "1" adds one (only the last 32 count); hexText receives "0x" and
// the value in at least four lower-case hexadecimal digits.
int BinaryTextToInt(const std::string& text, std::string& hexText);

// --- Number to text ---------------------------------------------------------------------------------
// With spell, a one-character result (a single digit) is spelt out in English: "Seven" with capitalise,
// "seven" without.
std::u16string ShortToText(short value, bool spell = false, bool capitalise = false);
std::u16string IntToText(int value, bool spell = false, bool capitalise = false);
std::u16string LongToText(long value, bool spell = false, bool capitalise = false);
std::u16string UIntToText(unsigned int value, bool spell = false, bool capitalise = false);
std::u16string ULongToText(unsigned long value, bool spell = false, bool capitalise = false);
std::string IntToTextA(int value, bool spell = false, bool capitalise = false);
std::string LongToTextA(long value, bool spell = false, bool capitalise = false);
std::string UShortToTextA(unsigned short value);
// Fixed-point with 0, 1, 3, 4, 5, 6, 7 or 8 decimals; any other count gives 2.
std::u16string DoubleToText(double value, short decimals);
// Upper-case hexadecimal of the value's 32 bits, no prefix, no padding.
std::string IntToHexA(int value);
std::u16string IntToHexW(int value);
// Binary digits of the magnitude, most significant first; empty for 0.
void IntToBinaryTextA(int value, std::string& text);

// --- Bits and bytes -----------------------------------------------------------------------------------

// Element i stands for bit i; it counts as set when it equals 1.
using BitFlagArray = std::array<std::uint8_t, 8>;

void FillBitFlags(BitFlagArray& flags, bool set);
// Eight characters "0" or "1", bit 0 first.
std::u16string ByteToBitText(int value);
std::u16string BitFlagsToText(const BitFlagArray& flags);
void ByteToBitFlags(int value, BitFlagArray& flags);
std::uint8_t BitFlagsToByte(const BitFlagArray& flags);
std::uint16_t SwapBytes16(std::uint32_t value);
std::uint32_t SwapBytes32(std::uint32_t value);
bool IsEven(int value);
