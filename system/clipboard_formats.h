#pragma once
// Clipboard format numbers and names, and the header of "HTML Format" clipboard data.

#include <cstdint>
#include <string>

constexpr uint32_t CF_TEXT = 1;
constexpr uint32_t CF_BITMAP = 2;
constexpr uint32_t CF_METAFILEPICT = 3;
constexpr uint32_t CF_OEMTEXT = 7;
constexpr uint32_t CF_DIB = 8;
constexpr uint32_t CF_UNICODETEXT = 13;
constexpr uint32_t CF_ENHMETAFILE = 14;
constexpr uint32_t CF_HDROP = 15;

// The number of a registered format (from 0xC000 on, the same for one name without regard to
// case); 0 for an empty name.
uint32_t RegisterClipboardFormat(const std::u16string& name);
// The registered name of a format number; empty when none.
std::u16string GetRegisteredClipboardFormatName(uint32_t format);

// The registered name of the format, else the standard name of its number, else "Unknown".
std::u16string GetClipboardFormatText(uint32_t format);

// The fields of an "HTML Format" header; numbers are -1 when missing.
struct HtmlClipboardHeader
{
    long startHtml = -1;
    long endHtml = -1;
    long startFragment = -1;
    long endFragment = -1;
    long startSelection = -1;
    long endSelection = -1;
    std::u16string sourceUrl;
};

// Reads the header from lines 2 to 8 of the text (lines end in CR LF).
HtmlClipboardHeader ParseHtmlClipboardHeader(const std::u16string& text);

// The text of "HTML Format" data: the fragment between the header's offsets when both are
// given and lie within the data, else the whole data; UTF-8 decoded.
std::u16string GetHtmlClipboardText(const std::string& data);
