/*
 * Loads the version block of an executable through the platform's version calls and answers every
 * later query from that copy. Open fills m_block and takes the first translation. QueryString,
 * GetFixedInfo and the two version texts read only m_block, so each gives empty text or 0 until
 * Open has succeeded, and again after Close.
 */
#include "system/file_version_info.h"

#include <cstring>

#include "platform/fileversion.h"
#include "platform/versionblock.h"
#include "text/numbers.h"

int CFileVersionInfo::Open(const std::u16string& filePath)
{
    // A size of 0 returns before Close, so a block that is already loaded stays loaded.
    std::uint32_t size = GetFileVersionInfoSizeW(filePath.c_str());
    if (size == 0)
        return 0;
    Close();
    m_block.assign(size, '\0');
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (!GetFileVersionInfoW(filePath.c_str(), size, m_block.data()) ||
        !VerQueryValueW(m_block.data(), u"\\VarFileInfo\\Translation", &value, &length) || length < 4) {
        Close();
        return 0;
    }
    // Only the first translation is read, copied with memcpy so the value needs no alignment. Its
    // first 16-bit word becomes the high half of m_translation and its second word the low half.
    std::uint16_t pair[2];
    std::memcpy(pair, value, 4);
    m_translation = (std::uint32_t{pair[0]} << 16) | pair[1];
    return 1;
}

void CFileVersionInfo::Close()
{
    m_block.clear();
    m_translation = 0;
}

std::u16string CFileVersionInfo::QueryString(const std::u16string& name, std::uint32_t translation) const
{
    if (m_block.empty())
        return {};
    if (translation == 0)
        translation = m_translation;
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string path = u"\\StringFileInfo\\";
    // The translation becomes eight lowercase hex digits, high nibble first: 0x12AB0001 gives
    // "\StringFileInfo\12ab0001\" before the name.
    for (int shift = 28; shift >= 0; shift -= 4)
        path += kHex[(translation >> shift) & 15];
    path += u'\\';
    path += name;
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (!VerQueryValueW(m_block.data(), path.c_str(), &value, &length))
        return {};
    const auto* text = static_cast<const char16_t*>(value);
    // The length is taken in char16_t units. The text is cut at the first NUL, so a terminator
    // counted in that length is dropped.
    std::u16string out(text, length);
    std::size_t nul = out.find(u'\0');
    if (nul != std::u16string::npos)
        out.resize(nul);
    return out;
}

int CFileVersionInfo::GetFixedInfo(void* destination) const
{
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (destination == nullptr || m_block.empty() || !VerQueryValueW(m_block.data(), u"\\", &value, &length) ||
        length < 52)
        return 0;
    std::memcpy(destination, value, 52);
    return 1;
}

std::u16string CFileVersionInfo::VersionText(int firstWord) const
{
    std::uint32_t fixed[13];
    if (!GetFixedInfo(fixed))
        return {};
    // The fixed information is read as 13 32-bit words, and each word is split into 16-bit halves.
    // For example, a high word of 0x00020001 and a low word of 0x00030004 give "2,1,3,4".
    std::uint32_t high = fixed[firstWord];
    std::uint32_t low = fixed[firstWord + 1];
    return UIntToText(high >> 16) + u"," + UIntToText(high & 0xFFFF) + u"," + UIntToText(low >> 16) + u"," +
           UIntToText(low & 0xFFFF);
}

std::u16string CFileVersionInfo::GetFileVersionText() const
{
    return VersionText(2);
}

std::u16string CFileVersionInfo::GetProductVersionText() const
{
    return VersionText(4);
}
