// The version block of an executable: its named strings (of its first translation) and its
// numeric file and product versions.
#pragma once

#include <cstdint>
#include <string>

class CFileVersionInfo {
public:
    CFileVersionInfo() = default;
    ~CFileVersionInfo() { Close(); }
    CFileVersionInfo(const CFileVersionInfo&) = delete;
    CFileVersionInfo& operator=(const CFileVersionInfo&) = delete;

    // 1 when the block and its translation were loaded, else 0 (nothing loaded).
    int Open(const std::u16string& filePath);
    void Close();

    // The string of the given translation (language in the high 16 bits, code page in the low;
    // 0: the loaded one), or the empty text.
    std::u16string QueryString(const std::u16string& name, std::uint32_t translation = 0) const;
    std::u16string GetProductName() const { return QueryString(u"ProductName"); }
    std::u16string GetProductVersion() const { return QueryString(u"ProductVersion"); }
    std::u16string GetLegalCopyright() const { return QueryString(u"LegalCopyright"); }

    // Copies the 52-byte fixed file information; 1 when copied, else 0.
    int GetFixedInfo(void* destination) const;
    // "%u,%u,%u,%u" of the file (or product) version, most significant part first; empty when
    // the fixed information cannot be read.
    std::u16string GetFileVersionText() const;
    std::u16string GetProductVersionText() const;

private:
    std::u16string VersionText(int firstWord) const;

    std::string m_block;             // empty: none loaded
    std::uint32_t m_translation = 0; // language << 16 | code page
};
