/*
 * Builds small markup strings by concatenation. Every value that goes inside a tag passes through
 * QuoteAttributeValue, and every link text passes through EscapeHtmlText. A file path becomes a
 * file URL by encoding it as UTF-8 and %-escaping the bytes, and FileUrlToPath reverses this by
 * decoding and cutting off the scheme. MakeFileLink and MakeImageTag share FileLinkValue, which
 * picks the src or href value for the three link modes.
 */
#include "htmledit/link_markup.h"

#include "platform/mshtml/html_serializer.h"
#include "platform/mshtml/url_helpers.h"
#include "system/path_text.h"
#include "text/address_lists.h"
#include "text/codepage.h"
#include "text/escaping.h"
#include "text/nocase.h"
#include "text/trim.h"

namespace {

// The attribute escaping without its surrounding quotes, used for the mailto href. The quoted text
// always has at least its two quotes, so the substr is in range: "" gives "", and "a&b" gives
// "a&amp;b".
std::u16string AttributeBody(const std::u16string& value)
{
    const std::u16string quoted = QuoteAttributeValue(value);
    return quoted.substr(1, quoted.size() - 2);
}

// Besides the unreserved URL characters, '/' and ':' stay literal so the path's separators remain
// readable in the URL.
bool IsUnreservedByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/' || c == ':';
}

// Modes other than the three known ones give an empty value. In FileLinkUrl mode a relative path
// gives "" from PathToFileUrl, which is then quoted as "\"\"".
std::u16string FileLinkValue(const std::u16string& path, int mode)
{
    switch (mode) {
    case FileLinkPath: return QuoteAttributeValue(path);
    case FileLinkUrl: return QuoteAttributeValue(PathToFileUrl(path, false));
    case FileLinkFileScheme: return QuoteAttributeValue(u"file://" + path);
    default: return {};
    }
}

} // namespace

std::u16string QuoteAttributeValue(const std::u16string& value)
{
    std::u16string out = u"\"";
    for (char16_t c : value) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'"': out += u"&quot;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\r': out += u"&#13;"; break;   // a parser would read a CR of the markup as a line feed
        default: out += c; break;
        }
    }
    out += u'"';
    return out;
}

std::u16string BuildStartTag(const STR_LINE_FORMAT& format)
{
    std::u16string tag = u"<" + format.tagName;
    // The order of this table sets the attribute order. The pointers refer into format, so no
    // values are copied.
    const std::pair<const char16_t*, const std::u16string*> attributes[] = {
        {u"id", &format.id}, {u"class", &format.className}, {u"style", &format.style},
        {u"align", &format.align}, {u"title", &format.title}};
    for (const auto& [name, value] : attributes) {
        if (!value->empty())
            tag += u" " + std::u16string(name) + u"=" + QuoteAttributeValue(*value);
    }
    return tag + u">";
}

std::u16string WrapQuote(const std::u16string& text, int kind)
{
    switch (kind) {
    case QuoteCitation: return u"<cite>" + text + u"</cite>";
    case QuoteInline: return u"<q>" + text + u"</q>";
    case QuoteBlock:
        // The blockquote carries a fixed inline border and padding, so its look does not depend on
        // any stylesheet.
        return u"<blockquote dir=ltr style=\"PADDING-RIGHT: 0px; PADDING-LEFT: 5px; MARGIN-LEFT: 5px; BORDER-LEFT: "
               u"#000000 2px solid; MARGIN-RIGHT: 0px\">" +
               text + u"</blockquote>";
    default: return text;
    }
}

std::u16string MakeMailtoLink(const std::u16string& text, const std::u16string& address)
{
    return u"<A HREF=\"mailto:" + AttributeBody(address) + u"\">" + EscapeHtmlText(text) + u"</A>";
}

std::u16string MakeMailtoLinkFromAddress(const std::u16string& mailbox)
{
    std::u16string name;
    std::u16string address;
    SplitNameAndAddress(mailbox, name, address);
    // With no name part, the address itself becomes the visible link text.
    return MakeMailtoLink(name.empty() ? address : name, address);
}

std::u16string PathToFileUrl(const std::u16string& path, const bool& quoted)
{
    // This branch neither escapes the path nor checks that it is absolute.
    if (quoted)
        return u"\"file://" + path + u"\"";
    // An empty or relative path gives an empty result, and so does a path that cannot be encoded
    // as UTF-8.
    if (path.empty() || path[0] != u'/')
        return {};
    std::string bytes;
    if (!EncodeCodePage(kCodePageUtf8, path, bytes))
        return {};
    std::u16string url = u"file://";
    static const char* const kHex = "0123456789ABCDEF";
    // Every byte outside the kept set is escaped, including each byte of a multi-byte character: a
    // space becomes "%20" and "é" (UTF-8 C3 A9) becomes "%C3%A9".
    for (unsigned char c : bytes) {
        if (IsUnreservedByte(c)) {
            url += static_cast<char16_t>(c);
        } else {
            url += u'%';
            // The high nibble is written first, then the low one, as uppercase hex digits.
            url += static_cast<char16_t>(kHex[c >> 4]);
            url += static_cast<char16_t>(kHex[c & 15]);
        }
    }
    return url;
}

std::u16string FileUrlToPath(const std::u16string& url)
{
    std::u16string path = url;
    DecodeUrlText(path);
    if (BeginsWithNoCaseW(path, u"file://"))
        path.erase(0, 7);
    const size_t first = path.find_first_not_of(u'/');
    if (first == std::u16string::npos)
        return path.empty() ? path : u"/";
    const bool drive = path.size() >= first + 2 && path[first + 1] == u':';
    if (drive)
        path.erase(0, first);
    else if (first > 0)
        path.erase(0, first - 1);
    return path;
}

std::u16string MakeFileLink(const std::u16string& path, const int& mode)
{
    return u"<A href=" + FileLinkValue(path, mode) + u">" + EscapeHtmlText(GetFileNameFromPath(path, true)) + u"</A>";
}

std::u16string MakeImageTag(const std::u16string& path, const int& mode)
{
    return u"<IMG src=" + FileLinkValue(path, mode) + u">";
}

void ExtractHrefUrl(std::u16string& markup)
{
    // The whole markup is lowercased first, so the URL comes back in lower case. Without "href="
    // the cut starts at the markup's beginning.
    markup = ToLowerW(markup);
    const size_t href = markup.find(u"href=");
    if (href != std::u16string::npos)
        markup.erase(0, href + 5);
    size_t lead = 0;
    while (lead < markup.size() && markup[lead] == u'\'')
        ++lead;
    markup.erase(0, lead);
    lead = 0;
    while (lead < markup.size() && markup[lead] == u'"')
        ++lead;
    markup.erase(0, lead);
    const size_t stop = markup.find_first_of(u"'\">");
    if (stop != std::u16string::npos)
        markup.resize(stop);
    TrimWhiteSpace(markup);
}
