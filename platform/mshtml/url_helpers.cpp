#include "platform/mshtml/url_helpers.h"

#include "text/nocase.h"
#include "text/trim.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<const char16_t*, 14> kSchemes = {u"ftp",    u"http", u"https", u"gopher",   u"file",
                                                      u"mailto", u"news", u"nntp",  u"telnet",   u"wais",
                                                      u"mid",    u"cid",  u"prospero", u"afs"};
// Default ports by scheme code (0: none).
constexpr std::array<std::uint16_t, 14> kDefaultPorts = {21, 80, 443, 70, 0, 0, 119, 119, 23, 210, 0, 0, 1525, 0};

bool IsSchemeUnit(char16_t c, bool first)
{
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first)
        return letter;
    return letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// Length of the scheme before ":", 0 when the text does not start with one.
size_t SchemeLength(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSchemeUnit(text[i], i == 0))
        ++i;
    // At least two scheme units and at least one unit after ":" are required, so "c:\dir" and
    // "http:" both give 0.
    return (i >= 2 && i + 1 < text.size() && text[i] == u':') ? i : 0;
}

// The "scheme://server[:port]/object" form; false for any other.
bool ParseHierarchicalUrl(const std::u16string& text, STR_URL_PARTS& parts)
{
    const size_t schemeLength = SchemeLength(text);
    if (text.compare(schemeLength, 3, u"://") != 0)
        return false;
    // The value 14 marks an unknown scheme; schemes are compared without regard to case.
    int code = 14;
    const std::u16string scheme = text.substr(0, schemeLength);
    for (size_t i = 0; i < kSchemes.size(); ++i) {
        if (CompareNoCaseW(scheme, kSchemes[i]) == 0)
            code = static_cast<int>(i);
    }
    const size_t authorityStart = schemeLength + 3;
    size_t authorityEnd = text.find_first_of(u"/?#", authorityStart);
    if (authorityEnd == std::u16string::npos)
        authorityEnd = text.size();
    std::u16string authority = text.substr(authorityStart, authorityEnd - authorityStart);
    // User information up to the last "@" is dropped, so "user:pw@host:8080" leaves "host:8080".
    const size_t at = authority.rfind(u'@');
    if (at != std::u16string::npos)
        authority.erase(0, at + 1);
    std::uint16_t port = code < 14 ? kDefaultPorts[static_cast<size_t>(code)] : 0;
    const size_t colon = authority.rfind(u':');
    // A ":" followed by "]" lies inside a bracketed IPv6 address, as in "[::1]", so it does not
    // start a port.
    if (colon != std::u16string::npos && authority.find(u']', colon) == std::u16string::npos) {
        unsigned value = 0;
        for (size_t i = colon + 1; i < authority.size(); ++i) {
            // The bound is checked before each multiply, so the value can't wrap; "host:70000" and
            // "host:8x" make the whole parse fail.
            if (authority[i] < u'0' || authority[i] > u'9' || value > 65535)
                return false;
            value = value * 10 + static_cast<unsigned>(authority[i] - u'0');
        }
        if (value > 65535)
            return false;
        // An empty port, as in "host:", keeps the default port, while the colon is still cut off.
        if (colon + 1 < authority.size())
            port = static_cast<std::uint16_t>(value);
        authority.resize(colon);
    }
    parts.schemeCode = code;
    parts.server = authority;
    // With nothing after the authority, the object path is "/".
    parts.objectPath = authorityEnd < text.size() ? text.substr(authorityEnd) : std::u16string(u"/");
    parts.port = port;
    return true;
}

} // namespace

// Trims leading and trailing units up to and including space, and drops tabs, CR and LF inside; "
// a\tb \n" gives "ab".
std::u16string UrlTextAsParsed(const std::u16string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    std::u16string out;
    out.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        if (text[i] != u'\t' && text[i] != u'\n' && text[i] != u'\r')
            out += text[i];
    }
    return out;
}

bool PathIsUrl(const std::u16string& text)
{
    return SchemeLength(text) > 0;
}

bool ParseUrl(const std::u16string& text, STR_URL_PARTS& parts)
{
    if (text.empty() || !PathIsUrl(text))
        return false;
    parts.url = text;
    parts.server.clear();
    parts.objectPath.clear();
    parts.prefixAndServer.clear();
    if (!ParseHierarchicalUrl(text, parts)) {
        const size_t slashes = text.find(u"//");
        parts.server = slashes == std::u16string::npos ? text : text.substr(slashes + 2);
        parts.objectPath = parts.server;
        const size_t slash = parts.server.find(u'/');
        if (slash != std::u16string::npos) {
            parts.objectPath = parts.server.substr(slash);
            parts.server.resize(slash);
        }
    }
    parts.prefixAndServer = BuildUrlBase(parts);
    return true;
}

std::u16string BuildUrlBase(const STR_URL_PARTS& parts)
{
    static constexpr std::array<const char16_t*, 14> kPrefixes = {
        u"ftp://", u"http://", u"https://", u"gopher://", u"file://", u"mailto://", u"news://",
        u"nntp://", u"telnet://", u"wais://", u"mid://", u"cid://", u"prospero://", u"afc://"};
    std::u16string base;
    // A code outside the table, such as 14, gives no prefix, only the server.
    if (parts.schemeCode >= 0 && parts.schemeCode < static_cast<int>(kPrefixes.size()))
        base = kPrefixes[static_cast<size_t>(parts.schemeCode)];
    return base + parts.server;
}

bool LooksLikeMailAddress(const std::u16string& text)
{
    // Both characters may appear anywhere and in any order, so "a.b@c" passes too.
    return text.find(u'@') != std::u16string::npos && text.find(u'.') != std::u16string::npos;
}

bool UrlMatchesPrefixList(const std::u16string& text, const std::vector<std::u16string>& prefixes)
{
    std::u16string url = text;
    // A leading "data:" in any case is removed, so the prefixes are tested against what follows
    // it; matching ignores case.
    if (CompareNoCaseW(LeftW(url, 5), u"data:") == 0)
        url.erase(0, 5);
    for (const auto& prefix : prefixes) {
        if (url.size() >= prefix.size() && CompareNoCaseW(LeftW(url, prefix.size()), prefix) == 0)
            return true;
    }
    return false;
}
