// MIME charset names and code pages: the program's own name tables, code-page descriptions,
// language tables, and a guess of the code page of text that names none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The code page of a charset name, compared whole and without case with the program's
// table; an empty or unknown name gives the default, itself replaced by the ANSI code page
// when it is not valid.
int CharsetToCodePage(const std::u16string& name, int defaultCodePage);
// The same for a name in UTF-8.
int CharsetToCodePageA(const std::string& name, int defaultCodePage);
// The code page of a charset name as CharsetToCodePage finds it; 0 for an empty name or one that
// no table and no converter knows ("unknown-8bit", "x-user-defined", a misspelt name).
int KnownCharsetCodePage(const std::u16string& name);
int KnownCharsetCodePageA(const std::string& name);
// The code page of the "charset" parameter of a Content-Type value: a value the writer left
// blanks around or a comment after ("iso-8859-2 ; format=flowed", "koi8-r (Cyrillic)") names
// its charset all the same.
int ContentTypeCodePageA(const std::string& contentType, int defaultCodePage);

// Charset name, description and GDI character set of a code page. A code page outside the
// table leaves name and description as they were and gives GDI character set 0; the ANSI
// code page's description gets " [ANSI Default]".
void DescribeCodePageA(int codePage, std::string& charsetName, std::string& description, std::uint8_t& gdiCharset);
// The same as UTF-16 texts (empty for a code page outside the table).
void DescribeCodePage(int codePage, std::u16string& charsetName, std::u16string& description, std::uint8_t& gdiCharset);

// The default ANSI code page of a Windows language id; the ANSI code page for any other id.
int LanguageIdToCodePage(int languageId);

// Charset name and language name of a language tag ("en", "zh-tw", ...), compared whole
// and without case; empty for an unknown tag.
std::u16string LanguageTagToCharset(const std::u16string& tag);
std::u16string LanguageTagToLanguageName(const std::u16string& tag);

// Guesses the code page of text; 0 when the text is empty or nothing usable is found.
// Pure 7-bit text reads as UTF-8. The COM flag is kept for callers; nothing needs COM here.
int DetectCodePage(std::string_view text, bool initializeCom);
