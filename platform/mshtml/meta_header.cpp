#include "platform/mshtml/meta_header.h"

#include "text/codepage.h"

namespace {

std::u16string CharsetNameOfCodePage(int codePage)
{
    if (codePage == kCodePageUtf8)
        return u"utf-8";
    return {};
}

std::u16string Decimal(int value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string BuildMetaHeader(const int& codePage, const int& browserVersion, const bool& compatibilityLine)
{
    std::u16string header;
    if (compatibilityLine && browserVersion > 6)
        header += u"<META http-equiv=\"X-UA-Compatible\" content=\"IE=" + Decimal(browserVersion) + u"\" />\r\n";
    header += u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=" + CharsetNameOfCodePage(codePage) +
              u"\" />";
    return header;
}
