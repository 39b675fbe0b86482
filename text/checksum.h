// The checksum calculator: CRC-32 (as an integer or text) and message digests (as text) of a
// text or of a file, configured by setters and then asked.
#pragma once

#include "text/file_block_hooks.h"

#include <cstdint>
#include <string>

enum ChecksumAlgorithm : int {
    ChecksumCrc32 = 1,
    ChecksumGost = 2,  // GOST R 34.11-94 with the standard's test parameter set
    ChecksumMd2 = 3,
    ChecksumMd4 = 4,
    ChecksumMd5 = 5,
    ChecksumSha1 = 6,
    ChecksumSha2 = 7,
};

enum ChecksumSource : int {
    ChecksumSourceText = 1,
    ChecksumSourceFile = 2,
};

enum ChecksumFormat : int {
    ChecksumFormatLower = 1,         // lower-case hexadecimal
    ChecksumFormatPairs = 2,         // a blank after every second character
    ChecksumFormatUpper = 3,         // upper case
    ChecksumFormatUpperPairs = 4,    // both
};

class CChecksumCalculator {
public:
    CChecksumCalculator();

    void SetAlgorithm(const int& algorithm);  // stored unchecked
    void SetSource(const int& source);        // 1 or 2, else 1
    void SetFormat(const int& format);        // 1 to 4, else 1
    void SetShaBits(const int& bits);         // 256, 384 or 512, else 256
    void SetText(const std::u16string& text);
    void SetFilePath(const std::u16string& path);

    int GetAlgorithm() const;
    int GetSource() const;
    int GetFormat() const;
    int GetShaBits() const;
    std::u16string GetText() const;
    std::u16string GetFilePath() const;

    // The CRC-32 of the source read as a signed integer; -1 for any algorithm but 1. With the
    // non-negative flag a negative result is negated (-2147483648 stays as it is). A file that
    // cannot be read gives 0; GetLastFileError tells why.
    int32_t ComputeCrc32(const bool& nonNegative, const uint32_t& pauseMs, const int& loadLimit);

    // The checksum of the source as text in the output format.
    std::u16string ComputeChecksumText(const uint32_t& pauseMs, const int& loadLimit);

    // After a computation from a file: 0 when the whole file was read, else the system error
    // code of the open or read that failed (the checksum then covers what was read, or is 0).
    uint32_t GetLastFileError() const;

private:
    std::string DigestHex(uint32_t pauseMs, int loadLimit);

    FileBlockHooks m_hooks;  // the process-wide load meter and event pump, taken at construction
    std::u16string m_text;
    int m_algorithm = ChecksumSha1;
    std::u16string m_filePath;
    int m_format = ChecksumFormatLower;
    int m_source = ChecksumSourceText;
    int m_shaBits = 256;
    std::u16string m_work;
    uint32_t m_lastFileError = 0;
};
