#include "platform/mshtml/url_helpers.h"

#include "text/nocase.h"
#include "text/trim.h"

#include <array>

std::u16string BuildUrlBase(const STR_URL_PARTS& parts)
{
    static constexpr std::array<const char16_t*, 14> kPrefixes = {
        u"ftp://", u"http://", u"https://", u"gopher://", u"file://", u"mailto://", u"news://",
        u"nntp://", u"telnet://", u"wais://", u"mid://", u"cid://", u"prospero://", u"afc://"};
    std::u16string base;
    if (parts.schemeCode >= 0 && parts.schemeCode < static_cast<int>(kPrefixes.size()))
        base = kPrefixes[static_cast<size_t>(parts.schemeCode)];
    return base + parts.server;
}

bool LooksLikeMailAddress(const std::u16string& text)
{
    return text.find(u'@') != std::u16string::npos && text.find(u'.') != std::u16string::npos;
}

bool UrlMatchesPrefixList(const std::u16string& text, const std::vector<std::u16string>& prefixes)
{
    std::u16string url = text;
    if (CompareNoCaseW(LeftW(url, 5), u"data:") == 0)
        url.erase(0, 5);
    for (const auto& prefix : prefixes) {
        if (url.size() >= prefix.size() && CompareNoCaseW(LeftW(url, prefix.size()), prefix) == 0)
            return true;
    }
    return false;
}
