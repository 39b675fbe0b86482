#pragma once
// Byte counts as texts for the user and as rounded units.

#include <cstdint>
#include <string>

// "Zero bytes"; up to 1024 "n bytes"; then KB (1024 bytes), MB (1,024,000 bytes) or GB
// (1,024,000,000 bytes) with one decimal (".0" dropped), followed by " [n bytes]" unless
// the flag is set.
std::u16string FormatFileSize(double size, bool withoutByteCount);

// "n Bytes" below 1024; KB, MB and GB in binary units with 2 decimals (MB: precision 3 or
// 4, GB: 3 to 6), trailing zeros removed.
std::u16string FormatByteCount(uint32_t count, int16_t precision);

// "n bytes", "n KB" or "n MB" rounded up; the count is replaced by the number shown.
std::u16string FormatSizeRounded(int32_t& count);

// Rounded-up units (1024 each).
int32_t BytesToKilobytes(int32_t count);
int32_t BytesToMegabytes(int32_t count);
int32_t BytesToGigabytes(int32_t count);
int32_t KilobytesToMegabytes(int32_t kilobytes);
// The smallest byte count that BytesToKilobytes maps to the kilobytes (32-bit arithmetic).
int32_t KilobytesToBytes(int32_t kilobytes);

double BytesToKilobytesReal(double bytes);
double BytesToMegabytesReal(double bytes);
double BytesToGigabytesReal(double bytes);
double MegabytesToBytesReal(int32_t megabytes);
