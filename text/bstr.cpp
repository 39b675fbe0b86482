// The BSTR stand-in and its conversions.
#include "text/bstr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// When this is true, SysAllocStringLen returns null before allocating; it is atomic so a test may
// set it from any thread.
std::atomic<bool> allocationFails{false};

} // namespace

void SetBstrAllocationFailsForTesting(bool fail)
{
    allocationFails = fail;
}

BSTR SysAllocStringLen(const char16_t* text, unsigned int length)
{
    // The cap keeps length * 2 within 32 bits with room to spare, so the byte count stored in the
    // prefix never wraps.
    constexpr std::size_t kMaxUnits = (std::numeric_limits<std::uint32_t>::max() - 8) / 2;
    if (allocationFails || length > kMaxUnits)
        return nullptr;
    const auto bytes = static_cast<std::uint32_t>(length) * 2;
    // The block is laid out as a four-byte byte count, then the units, then one NUL unit; for
    // length 3 that is 4 + 6 + 2 = 12 bytes.
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(char16_t)));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* units = reinterpret_cast<char16_t*>(block + sizeof(std::uint32_t));
    if (text != nullptr)
        std::memcpy(units, text, bytes);
    else
        std::memset(units, 0, bytes);
    units[length] = 0;
    // The caller gets the address of the first unit; SysFreeString and SysStringLen step back four
    // bytes from it.
    return units;
}

BSTR SysAllocString(const char16_t* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t n = std::char_traits<char16_t>::length(text);
    if (n > std::numeric_limits<unsigned int>::max())
        return nullptr;
    return SysAllocStringLen(text, static_cast<unsigned int>(n));
}

void SysFreeString(BSTR text)
{
    if (text != nullptr)
        std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

unsigned int SysStringLen(BSTR text)
{
    if (text == nullptr)
        return 0;
    std::uint32_t bytes = 0;
    // memcpy reads the prefix without an aligned or typed access.
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof bytes, sizeof bytes);
    return bytes / 2;
}

std::u16string BstrToCString(BSTR text)
{
    if (text == nullptr || SysStringLen(text) == 0)
        return {};
    const std::u16string_view all(text, SysStringLen(text));
    // A BSTR may hold NULs; only the units before the first one are kept.
    return std::u16string(all.substr(0, all.find(u'\0')));
}

void BstrToCStringRelease(BSTR text, std::u16string& out)
{
    out = BstrToCString(text);
    SysFreeString(text);
}

BSTR CStringToBstr(const std::u16string& text, BSTR& out)
{
    // c_str is passed as a C string, so units after an embedded NUL are not copied.
    out = SysAllocString(text.c_str());
    return out;
}

HRESULT CopyCStringToBstr(const std::u16string& text, BSTR* out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    *out = SysAllocString(text.c_str());
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}
