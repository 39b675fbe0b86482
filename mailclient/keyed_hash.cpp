/*
 * Computes keyed hashes of text as lowercase hex digits, using HMAC with MD5 or SHA-1 from Nettle,
 * and scrambles text reversibly with a key. Wide strings are converted to UTF-8 bytes before
 * hashing, and an unrecognised algorithm yields an empty string. Scrambling reverses the UTF-16
 * units and XORs each with a single value derived from the key. It can then write the result as
 * dash-separated decimal codes, which UnscrambleText parses back.
 */
#include "mailclient/keyed_hash.h"

#include "text/codepage.h"

#include <nettle/hmac.h>

#include <algorithm>

namespace {

std::u16string ToHex(const uint8_t* digest, size_t length)
{
    // Each byte becomes two digits, high nibble first, so 0x3C gives "3c".
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string hex;
    hex.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

const uint8_t* Bytes(std::string_view text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Sets the key, feeds the whole text in one update, then writes DigestSize bytes, so the digest
// length passed always matches the result buffer.
template <typename Context, size_t DigestSize>
std::u16string Hmac(void (*setKey)(Context*, size_t, const uint8_t*), void (*update)(Context*, size_t, const uint8_t*),
                    void (*digest)(Context*, size_t, uint8_t*), std::string_view text, std::string_view key)
{
    Context context;
    setKey(&context, key.size(), Bytes(key));
    update(&context, text.size(), Bytes(text));
    uint8_t result[DigestSize];
    digest(&context, DigestSize, result);
    return ToHex(result, DigestSize);
}

// Sums the key's units modulo 65536: "ab" gives 0x61 + 0x62 = 0xC3. An empty key gives 0, which
// leaves every unit unchanged by the XOR.
char16_t KeyValue(const std::u16string& key)
{
    uint32_t sum = 0;
    for (const char16_t unit : key)
        sum += unit;
    return static_cast<char16_t>(sum & 0xFFFF);
}

} // namespace

std::u16string ComputeKeyedHashHex(const std::u16string& text, const std::u16string& key, uint32_t algorithm)
{
    return ComputeKeyedHashHexBytes(WideToNarrow(text, kCodePageUtf8, kCodePageUtf8),
                                    WideToNarrow(key, kCodePageUtf8, kCodePageUtf8), algorithm);
}

std::u16string ComputeKeyedHashHexBytes(std::string_view textBytes, std::string_view keyBytes, uint32_t algorithm)
{
    if (algorithm == CALG_MD5)
        return Hmac<hmac_md5_ctx, MD5_DIGEST_SIZE>(hmac_md5_set_key, hmac_md5_update, hmac_md5_digest, textBytes,
                                                   keyBytes);
    if (algorithm == CALG_SHA1)
        return Hmac<hmac_sha1_ctx, SHA1_DIGEST_SIZE>(hmac_sha1_set_key, hmac_sha1_update, hmac_sha1_digest, textBytes,
                                                     keyBytes);
    // Any other algorithm value returns an empty string rather than an error.
    return {};
}

std::u16string ScrambleText(const std::u16string& text, const std::u16string& key, bool decimal)
{
    const char16_t k = KeyValue(key);
    // Reversal and XOR with one fixed value each undo themselves, so unscrambling repeats the same
    // two steps.
    std::u16string scrambled(text.rbegin(), text.rend());
    for (char16_t& unit : scrambled)
        unit = static_cast<char16_t>(unit ^ k);
    if (!decimal)
        return scrambled;
    std::u16string codes;
    // With key "ab", "A" (0x41) XOR 0xC3 = 0x82, which is written as "130".
    for (const char16_t unit : scrambled) {
        if (!codes.empty())
            codes += u'-';
        for (const char digit : std::to_string(static_cast<unsigned>(unit)))
            codes += static_cast<char16_t>(digit);
    }
    return codes;
}

std::u16string UnscrambleText(const std::u16string& text, const std::u16string& key, bool decimal)
{
    std::u16string scrambled;
    if (decimal) {
        size_t start = 0;
        // Empty groups from doubled or trailing dashes are skipped. Digits stop at the first
        // non-digit, and only the low 16 bits of each code are kept.
        while (start <= text.size()) {
            size_t end = text.find(u'-', start);
            if (end == std::u16string::npos)
                end = text.size();
            if (end > start) {
                uint32_t code = 0;
                for (size_t i = start; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i)
                    code = (code * 10 + static_cast<uint32_t>(text[i] - u'0')) & 0xFFFFFu;
                scrambled += static_cast<char16_t>(code & 0xFFFF);
            }
            start = end + 1;
        }
    } else {
        scrambled = text;
    }
    const char16_t k = KeyValue(key);
    std::u16string plain(scrambled.rbegin(), scrambled.rend());
    for (char16_t& unit : plain)
        unit = static_cast<char16_t>(unit ^ k);
    return plain;
}
