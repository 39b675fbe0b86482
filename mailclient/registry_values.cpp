/*
 * Reads string values from the registry as UTF-16 text. QueryRegistryText asks for the value's
 * size first and then reads a value of any length; ReadRegistryString opens a subkey and reads
 * into a fixed 510-byte buffer. Both pass the raw bytes to TextOfBytes.
 */
#include "mailclient/registry_values.h"

#include <vector>

namespace {

constexpr uint32_t kStringBufferBytes = 510;

std::u16string TextOfBytes(const std::vector<uint8_t>& data, uint32_t size)
{
    // Byte pairs are read little-endian, an odd last byte is dropped, and the text ends at the
    // first NUL. For example, the six bytes 61 00 62 00 00 00 give "ab".
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const size_t nul = text.find(u'\0');
    if (nul != std::u16string::npos)
        text.resize(nul);
    return text;
}

} // namespace

bool QueryRegistryText(HKEY key, const std::u16string& name, std::u16string& text)
{
    uint32_t size = 0;
    // With no buffer, this first query only reports the value's size in bytes, and that size is
    // then passed to the second query.
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    std::vector<uint8_t> data(size + 2, 0);
    if (RegQueryValueExW(key, name.c_str(), nullptr, data.data(), &size) != ERROR_SUCCESS)
        return false;
    text = TextOfBytes(data, size);
    return true;
}

std::u16string ReadRegistryString(HKEY root, const std::u16string& subKey, const std::u16string& name)
{
    HKEY key{};
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    std::vector<uint8_t> data(kStringBufferBytes, 0);
    uint32_t size = kStringBufferBytes;
    const long status = RegQueryValueExW(key, name.c_str(), nullptr, data.data(), &size);
    // The key is closed before the bytes are converted, so it is closed on success and on failure
    // alike.
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? TextOfBytes(data, size) : std::u16string();
}
