/*
 * Computes the checksums of CChecksumCalculator, whose setters clamp and store the settings that
 * the compute calls read. ComputeChecksumText sends CRC-32 through ComputeCrc32 to the CRC helper,
 * and every other algorithm to DigestHex, which picks a nettle hash from the algorithm and SHA
 * width. DigestHex feeds that hash a file read in blocks, pumping through the hooks taken at
 * construction, or else the text converted with the ANSI code page. The lower-case hex result is
 * then spaced and cased by the format in m_work, and file failures stay in m_lastFileError.
 */
#include "text/checksum.h"

#include "text/block_file_reader.h"
#include "text/codepage.h"
#include "text/crc32.h"
#include "text/nocase.h"

#include <nettle/nettle-meta.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace {

// Block sizes for file reads: MD5 reads 2048 bytes at a time and the other digests 16000.
constexpr size_t kDigestFileBlock = 16000;
constexpr size_t kMd5FileBlock = 2048;

// Null for CRC-32 and any unknown algorithm, which makes DigestHex return empty text.
const nettle_hash* DigestOf(int algorithm, int shaBits)
{
    switch (algorithm) {
    case ChecksumGost:
        return &nettle_gosthash94;
    case ChecksumMd2:
        return &nettle_md2;
    case ChecksumMd4:
        return &nettle_md4;
    case ChecksumMd5:
        return &nettle_md5;
    case ChecksumSha1:
        return &nettle_sha1;
    case ChecksumSha2:
        // Any width but 512 or 384 gives SHA-256, matching SetShaBits' fallback.
        return shaBits == 512 ? &nettle_sha512 : shaBits == 384 ? &nettle_sha384 : &nettle_sha256;
    default:
        return nullptr;
    }
}

// Widens each byte to one UTF-16 unit, which is right for the ASCII hex digits passed here.
std::u16string AsciiToText(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

CChecksumCalculator::CChecksumCalculator() : m_hooks(GetFileBlockHooks()) {}

void CChecksumCalculator::SetAlgorithm(const int& algorithm) { m_algorithm = algorithm; }

void CChecksumCalculator::SetSource(const int& source)
{
    m_source = (source == ChecksumSourceText || source == ChecksumSourceFile) ? source : ChecksumSourceText;
}

void CChecksumCalculator::SetFormat(const int& format)
{
    m_format = (format >= ChecksumFormatLower && format <= ChecksumFormatUpperPairs) ? format : ChecksumFormatLower;
}

void CChecksumCalculator::SetShaBits(const int& bits)
{
    m_shaBits = (bits == 256 || bits == 384 || bits == 512) ? bits : 256;
}

void CChecksumCalculator::SetText(const std::u16string& text) { m_text = text; }
void CChecksumCalculator::SetFilePath(const std::u16string& path) { m_filePath = path; }
int CChecksumCalculator::GetAlgorithm() const { return m_algorithm; }
int CChecksumCalculator::GetSource() const { return m_source; }
int CChecksumCalculator::GetFormat() const { return m_format; }
int CChecksumCalculator::GetShaBits() const { return m_shaBits; }
std::u16string CChecksumCalculator::GetText() const { return m_text; }
std::u16string CChecksumCalculator::GetFilePath() const { return m_filePath; }
uint32_t CChecksumCalculator::GetLastFileError() const { return m_lastFileError; }

int32_t CChecksumCalculator::ComputeCrc32(const bool& nonNegative, const uint32_t& pauseMs, const int& loadLimit)
{
    // Stays -1 unless the algorithm is CRC-32.
    int32_t result = -1;
    if (m_algorithm == ChecksumCrc32) {
        CCrc32Static crc32;
        uint32_t crc = 0;
        m_lastFileError = 0;
        if (m_source == ChecksumSourceFile)
            m_lastFileError = crc32.CrcOfFile(m_filePath, crc, pauseMs, loadLimit);
        else
            crc32.CrcOfWideText(m_text.c_str(), crc);
        result = static_cast<int32_t>(crc);
    }
    // Negating INT32_MIN would overflow, so it is kept; for example CRC 0xFFFFFFFF reads as -1 and
    // becomes 1.
    if (nonNegative && result < 0 && result != INT32_MIN)
        result = -result;
    return result;
}

std::string CChecksumCalculator::DigestHex(uint32_t pauseMs, int loadLimit)
{
    const nettle_hash* digest = DigestOf(m_algorithm, m_shaBits);
    if (digest == nullptr)
        return {};
    // The hash state lives in a byte buffer sized by the descriptor and must be initialised before
    // any update.
    std::vector<uint8_t> context(digest->context_size);
    digest->init(context.data());

    if (m_source == ChecksumSourceFile) {
        if (m_filePath.empty())
            return {};
        const bool md5 = m_algorithm == ChecksumMd5;
        // GOST and MD2 read without pausing; MD5 only serves events; the rest also watch the load.
        const bool pumps = m_algorithm != ChecksumGost && m_algorithm != ChecksumMd2;
        uint64_t total = 0;
        m_lastFileError = ReadFileInBlocks(
            m_filePath, md5 ? kMd5FileBlock : kDigestFileBlock,
            [&](const uint8_t* data, size_t size) {
                digest->update(context.data(), size, data);
                total += size;
            },
            [&] {
                // The step callback runs between blocks; GOST and MD2 skip it, and MD5 passes
                // false where the others pass true.
                if (pumps)
                    RunFileBlockStep(m_hooks, !md5, pauseMs, loadLimit);
            });
        // An empty or unreadable file gives empty MD5 text, not the digest of no bytes; other
        // digests cover whatever was read.
        if (md5 && total == 0)
            return {};
    } else {
        // The text in the ANSI code page, every byte of it.
        const std::string bytes = WideToNarrow(m_text, GetACP(), kCodePageUtf8);
        digest->update(context.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    }

    std::vector<uint8_t> value(digest->digest_size);
    digest->digest(context.data(), value.size(), value.data());
    // Each byte becomes two digits, high nibble first: 0x3A gives "3a".
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(value.size() * 2);
    for (uint8_t b : value) {
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 0x0F]);
    }
    return hex;
}

std::u16string CChecksumCalculator::ComputeChecksumText(const uint32_t& pauseMs, const int& loadLimit)
{
    m_work.clear();
    try {
        if (m_algorithm == ChecksumCrc32) {
            const bool signedResult = false;
            // With the flag false the signed value keeps its bits, so the cast restores them: -1
            // prints as ffffffff.
            const auto crc = static_cast<uint32_t>(ComputeCrc32(signedResult, pauseMs, loadLimit));
            char buffer[9];
            std::snprintf(buffer, sizeof(buffer), "%08x", static_cast<unsigned>(crc));
            m_work = AsciiToText(buffer);
        } else {
            // Cleared here because DigestHex sets it only when it reads a file.
            m_lastFileError = 0;
            m_work = AsciiToText(DigestHex(pauseMs, loadLimit));
        }
    } catch (const std::exception&) {
        m_work.clear();
    }

    // A blank follows every second digit, trailing one included: "a1b2" becomes "a1 b2 ".
    if (m_format == ChecksumFormatPairs || m_format == ChecksumFormatUpperPairs) {
        std::u16string paired;
        paired.reserve(m_work.size() + m_work.size() / 2 + 1);
        for (size_t i = 0; i < m_work.size(); ++i) {
            paired.push_back(m_work[i]);
            if (i % 2 == 1)
                paired.push_back(u' ');
        }
        m_work = paired;
    }
    // Casing comes after pairing, so only the hex letters change.
    if (m_format == ChecksumFormatUpper || m_format == ChecksumFormatUpperPairs)
        for (auto& c : m_work)
            c = UpperAscii(c);
    return m_work;
}
