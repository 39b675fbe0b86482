/*
 * Converts texts and buffers to and from Base64. UTF-16 texts pass through their UTF-8 bytes, and
 * every decode goes through DecodeStrict, which gives up on the whole input when the decoder
 * reports an error.
 */
#include "mailclient/base64_text.h"

#include "text/base64.h"
#include "text/base64_coder.h"
#include "text/codepage.h"

namespace {

// Strict decoding: false when a character is bad.
bool DecodeStrict(const char* chars, std::size_t count, std::string& bytes)
{
    // Leaves room for each full group of four characters plus one partial group. For example, 10
    // characters give 10 / 4 * 3 + 3 = 9 bytes, which are then cut to the decoded count.
    bytes.assign(count / 4 * 3 + 3, '\0');
    Base64Decoder decoder;
    std::size_t decoded = 0;
    if (decoder.Decode(chars, count, bytes.data(), decoded) != 0) {
        return false;
    }
    bytes.resize(decoded);
    return true;
}

} // namespace

std::u16string EncodeBase64Utf8(const std::u16string& text, int flags)
{
    const std::string bytes = WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
    return NarrowToWide(Base64EncodeText(bytes, flags), kCodePageUtf8, kCodePageUtf8);
}

std::u16string DecodeBase64Utf8(const std::u16string& text)
{
    const std::string chars = WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
    std::string bytes;
    if (!DecodeStrict(chars.data(), chars.size(), bytes)) {
        // A decode error gives an empty text.
        return {};
    }
    return NarrowToWide(bytes, kCodePageUtf8, kCodePageUtf8);
}

std::size_t CryptBase64Encode(const char* bytes, std::size_t count, char* output, std::size_t capacity)
{
    return Base64EncodeBuffer(bytes, count, output, capacity, kBase64NoLineBreaks);
}

std::size_t CryptBase64Decode(const char* chars, std::size_t count, std::string& output)
{
    if (chars == nullptr) {
        return 0;
    }
    std::string bytes;
    // A result with no bytes also counts as failure, so output is only replaced by a non-empty
    // result.
    if (!DecodeStrict(chars, count, bytes) || bytes.empty()) {
        return 0;
    }
    output = std::move(bytes);
    return output.size();
}
