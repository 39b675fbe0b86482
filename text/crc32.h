// CRC-32 of texts and files: the reflected CRC-32 with polynomial 0xEDB88320 (the CRC of
// zlib and PNG); "123456789" gives 0xCBF43926.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CCrc32Static {
public:
    CCrc32Static() = default;
    CCrc32Static(const CCrc32Static&) = default;
    CCrc32Static& operator=(const CCrc32Static&) = default;
    virtual ~CCrc32Static() = default;

    // CRC of the low byte of every UTF-16 unit up to the first unit that is zero as a whole
    // (U+0100 feeds a zero byte and goes on). 0, or 23 when the text could not be read.
    uint32_t CrcOfWideText(const char16_t* text, uint32_t& crc) const;

    // The same over a text of known length: the low byte of every unit up to the first zero
    // unit or the end, started and complemented.
    static uint32_t CrcOfLowBytes(std::u16string_view text);

    // CRC of a file read in 4096-byte blocks; after each block the installed file-block hooks
    // pump pending events and pause (capped at 10 s) while the load is above loadLimit and
    // pauseMs is not 0. Returns 0 when the whole file was read, else the system error code
    // of the open or of the read that failed. A file that cannot be opened gives the CRC 0; a
    // failed read gives the CRC of the bytes read before it.
    uint32_t CrcOfFile(const std::u16string& path, uint32_t& crc, uint32_t pauseMs, int loadLimit) const;

    // One table step: crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF].
    static void UpdateCrc(uint8_t byte, uint32_t& crc);

    // The table step over a whole buffer (a running CRC, neither started nor complemented here).
    static void UpdateCrcBlock(const void* data, size_t size, uint32_t& crc);

    // The CRC-32 of a byte buffer, started and complemented.
    static uint32_t CrcOfBytes(const void* data, size_t size);

    // The size of an open file (a descriptor); 1, or 0 with the size 0 when it cannot be read.
    int QueryFileSize(int fileDescriptor, uint64_t& size) const;
};
