/*
 * Builds the META lines for the head of an HTML document from a code page and a browser version.
 */
#include "platform/mshtml/meta_header.h"

#include "text/charsets.h"
#include "text/numbers.h"

std::u16string BuildMetaHeader(const int& codePage, const int& browserVersion, const bool& compatibilityLine)
{
    std::u16string header;
    if (compatibilityLine && browserVersion > 6)
        header += u"<META http-equiv=\"X-UA-Compatible\" content=\"IE=" + IntToText(browserVersion) + u"\" />\r\n";
    std::u16string charset, description;
    std::uint8_t gdiCharset = 0;
    // Only the charset name is used here; the description and GDI charset are filled but left.
    DescribeCodePage(codePage, charset, description, gdiCharset);
    header += u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + u"\" />";
    return header;
}
