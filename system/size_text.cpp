/*
 * Turns byte counts into display texts and rounded unit counts. Numbers are printed through
 * to_chars, so the decimal point never follows the locale. They are then widened byte by byte,
 * which suits their ASCII text.
 */
#include "system/size_text.h"

#include <charconv>

namespace {

std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The number with a fixed count of decimals, independent of the locale ("%.Nf").
std::string Fixed(double value, int decimals)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

std::string Integer(long long value)
{
    return std::to_string(value);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // Searching resumes after the inserted text, so a replacement is never scanned again.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Rounded-up division by 1024 without overflow.
int32_t RoundUpKilo(int64_t count)
{
    // The sum is taken in 64 bits, so a count near INT32_MAX does not wrap; 1025 gives 2 and 1024
    // gives 1.
    return static_cast<int32_t>((count + 1023) / 1024);
}

} // namespace

std::u16string FormatFileSize(double size, bool withoutByteCount)
{
    if (size == 0)
        return u"Zero bytes";
    const std::string suffix = " [" + Fixed(size, 0) + " bytes]";
    std::string unit;
    double number = size;
    bool showSuffix = true;
    // 1536 bytes gives 1.5 and so "1.5 KB [1536 bytes]"; 2048 gives "2.0", trimmed to "2 KB [2048
    // bytes]"; counts up to 1024 never show the suffix.
    if (size <= 1024) {
        unit = "bytes";
        showSuffix = false;
    } else if (size <= 1024000) {
        unit = "KB";
        number = size / 1024;
    } else if (size <= 1024000000) {
        unit = "MB";
        number = size / 1024000;
    } else {
        unit = "GB";
        number = size / 1024000000;
    }
    std::string text = Fixed(number, 1);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.erase(text.size() - 2);
    text += " " + unit;
    if (showSuffix && !withoutByteCount)
        text += suffix;
    return Widen(text);
}

std::u16string FormatByteCount(uint32_t count, int16_t precision)
{
    std::string text;
    if (count < 1024) {
        text = Integer(count) + " Bytes";
    } else if (count < 1048576) {
        text = Fixed(count / 1024.0, 2) + " KB";
    } else if (count < 1073741824) {
        const int decimals = (precision == 3 || precision == 4) ? precision : 2;
        text = Fixed(count / 1024.0 / 1024.0, decimals) + " MB";
    } else {
        const int decimals = (precision >= 3 && precision <= 6) ? precision : 2;
        text = Fixed(count / 1024.0 / 1024.0 / 1024.0, decimals) + " GB";
    }
    // Only texts with decimals are trimmed: "10.00 KB" loses one zero at a time down to "10. KB",
    // then the bare point goes, giving "10 KB"; "1.50 KB" becomes "1.5 KB".
    if (text.find('.') != std::string::npos) {
        while (text.find("0 ") != std::string::npos)
            ReplaceAll(text, "0 ", " ");
        ReplaceAll(text, ". ", " ");
    }
    return Widen(text);
}

std::u16string FormatSizeRounded(int32_t& count)
{
    if (count <= 1023)
        return Widen(Integer(count) + " bytes");
    if (count <= 1048575) {
        // 1500 bytes gives 2 KB and the count becomes 2; 2,000,000 bytes is 1954 KB rounded up,
        // which rounds up again to 2 MB.
        count = BytesToKilobytes(count);
        return Widen(Integer(count) + " KB");
    }
    count = BytesToMegabytes(count);
    return Widen(Integer(count) + " MB");
}

int32_t BytesToKilobytes(int32_t count)
{
    return RoundUpKilo(count);
}

int32_t BytesToMegabytes(int32_t count)
{
    return RoundUpKilo(BytesToKilobytes(count));
}

int32_t BytesToGigabytes(int32_t count)
{
    return RoundUpKilo(BytesToMegabytes(count));
}

int32_t KilobytesToMegabytes(int32_t kilobytes)
{
    return RoundUpKilo(kilobytes);
}

int32_t KilobytesToBytes(int32_t kilobytes)
{
    // The product is formed in unsigned 32-bit arithmetic; 2 gives 2048 − 1023 = 1025, the least
    // count that BytesToKilobytes maps to 2.
    return static_cast<int32_t>(static_cast<uint32_t>(kilobytes) * 1024u - 1023u);
}

double BytesToKilobytesReal(double bytes)
{
    return bytes / 1024;
}

double BytesToMegabytesReal(double bytes)
{
    return bytes / 1024 / 1024;
}

double BytesToGigabytesReal(double bytes)
{
    return bytes / 1024 / 1024 / 1024;
}

double MegabytesToBytesReal(int32_t megabytes)
{
    return megabytes * 1048576.0;
}
