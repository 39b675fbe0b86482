#include "htmledit/markup_text.h"

#include "platform/mshtml/html_tags.h"
#include "text/nocase.h"
#include "text/regex_search.h"
#include "text/trim.h"

#include <algorithm>
#include <string_view>

namespace {

bool BeginsNoCase(const std::u16string& text, const std::u16string& prefix)
{
    return text.size() >= prefix.size() && CompareNoCaseW(text.substr(0, prefix.size()), prefix) == 0;
}

bool EndsNoCase(const std::u16string& text, const std::u16string& suffix)
{
    return text.size() >= suffix.size() && CompareNoCaseW(text.substr(text.size() - suffix.size()), suffix) == 0;
}

std::u16string Trimmed(std::u16string text)
{
    return TrimWhiteSpace(text);
}

int Find(const std::u16string& text, const std::u16string& part, int from = 0)
{
    return FindNoCase(text, part, from);
}

int FindChar(const std::u16string& text, char16_t c, int from)
{
    const size_t at = text.find(c, static_cast<size_t>(from));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

std::u16string LowerAsciiText(std::u16string text)
{
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return text;
}

// Cuts pieces out of a text as if every search after a cut started again at the beginning of
// the text, in time linear in its length. The text is kept in place as a written part
// [0, written) and an unread part [read, size); a cut drops what lies between. Nothing before a
// cut can match anew but a pattern that ends inside the cut's last (pattern length - 1)
// characters, so that many written characters go back to the unread part and every search
// looks at the unread part only. Searches ignore ASCII case, as FindNoCase does.
class TextCutter {
public:
    TextCutter(std::u16string& text, size_t longestPattern)
        : text_(text), lower_(LowerAsciiText(text)), backOff_(longestPattern > 0 ? longestPattern - 1 : 0)
    {
    }
    ~TextCutter() { Finish(); }
    TextCutter(const TextCutter&) = delete;
    TextCutter& operator=(const TextCutter&) = delete;

    // The first occurrence at or after the start of the unread part, npos when none.
    size_t Find(const std::u16string& lowerPattern) const { return lower_.find(lowerPattern, read_); }
    size_t FindChar(char16_t c, size_t from) const { return text_.find(c, from); }
    std::u16string Piece(size_t from, size_t to) const { return text_.substr(from, to - from); }

    // Drops [from, to), both inside the unread part.
    void Cut(size_t from, size_t to)
    {
        Write(from);
        read_ = to;
        const size_t back = std::min(backOff_, written_);
        written_ -= back;
        read_ -= back;
        std::copy_backward(text_.begin() + static_cast<std::ptrdiff_t>(written_),
                           text_.begin() + static_cast<std::ptrdiff_t>(written_ + back),
                           text_.begin() + static_cast<std::ptrdiff_t>(read_ + back));
        std::copy_backward(lower_.begin() + static_cast<std::ptrdiff_t>(written_),
                           lower_.begin() + static_cast<std::ptrdiff_t>(written_ + back),
                           lower_.begin() + static_cast<std::ptrdiff_t>(read_ + back));
    }

private:
    // Moves the unread characters before the position to the written part.
    void Write(size_t to)
    {
        if (written_ != read_) {
            std::copy(text_.begin() + static_cast<std::ptrdiff_t>(read_), text_.begin() + static_cast<std::ptrdiff_t>(to),
                      text_.begin() + static_cast<std::ptrdiff_t>(written_));
            std::copy(lower_.begin() + static_cast<std::ptrdiff_t>(read_),
                      lower_.begin() + static_cast<std::ptrdiff_t>(to),
                      lower_.begin() + static_cast<std::ptrdiff_t>(written_));
        }
        written_ += to - read_;
        read_ = to;
    }
    void Finish()
    {
        Write(text_.size());
        text_.resize(written_);
    }

    std::u16string& text_;
    std::u16string lower_;
    size_t backOff_;
    size_t written_ = 0;
    size_t read_ = 0;
};

} // namespace

bool StartsWithTag(std::u16string html, const std::u16string& tag)
{
    html = Trimmed(html);
    return BeginsNoCase(html, u"<" + tag + u" ") && !html.empty() && html.back() == u'>';
}

bool CloseTagIfOpen(std::u16string& html, const std::u16string& tag)
{
    html = Trimmed(html);
    const std::u16string end = MakeEndTag(tag);
    if (BeginsNoCase(html, u"<" + tag) && !EndsNoCase(html, end)) {
        html += end;
        return true;
    }
    return false;
}

namespace {

// What StripOuterTag leaves, as a part of the markup: the markup trimmed, without the opening
// tag that starts with open and without the end tag when it ends it.
std::u16string_view StripOuterTagView(std::u16string_view text, const std::u16string& open, const std::u16string& end)
{
    while (!text.empty() && IsWhiteSpaceChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpaceChar(text.back()))
        text.remove_suffix(1);
    if (text.size() >= open.size() && EqualsNoCaseW(text.substr(0, open.size()), open)) {
        text.remove_prefix(open.size());
        const size_t gt = text.find(u'>');
        text.remove_prefix(gt == std::u16string_view::npos ? text.size() : gt + 1);
        if (text.size() >= end.size() && EqualsNoCaseW(text.substr(text.size() - end.size()), end))
            text.remove_suffix(end.size());
    }
    return text;
}

} // namespace

std::u16string StripOuterTag(const std::u16string& html, const std::u16string& tag)
{
    return std::u16string(StripOuterTagView(html, u"<" + tag, MakeEndTag(tag)));
}

std::u16string StripOuterTagRepeatedly(const std::u16string& html, const std::u16string& tag)
{
    // Each round narrows one view of the markup, so that a deep nest costs its length once,
    // not once per level.
    const std::u16string open = u"<" + tag;
    const std::u16string end = MakeEndTag(tag);
    std::u16string_view text = StripOuterTagView(html, open, end);
    // Each round removes at least the end tag, so the loop ends.
    while (text.size() >= end.size() && EqualsNoCaseW(text.substr(text.size() - end.size()), end)) {
        const std::u16string_view next = StripOuterTagView(text, open, end);
        if (next.size() >= text.size())
            break;
        text = next;
    }
    return std::u16string(text);
}

std::u16string GetMarkupContent(const std::u16string& markup)
{
    std::u16string text = markup;
    const size_t gt = text.find(u'>');
    if (gt != std::u16string::npos)
        text.erase(0, gt + 1);
    const size_t lt = text.rfind(u'<');
    if (lt != std::u16string::npos)
        text.resize(lt);
    return text;
}

bool LooksLikeHtmlText(const std::u16string& text, const bool& withXHtml)
{
    auto both = [&](const char16_t* open, const char16_t* close) {
        return Find(text, open) >= 0 && Find(text, close) >= 0;
    };
    if (both(u"<html", u"</html>") || both(u"<head", u"</head>") || both(u"<body", u"</body>"))
        return true;
    if (withXHtml && both(u"<x-html", u"</x-html>"))
        return true;
    return RegexSearch(text, u"(?:</[^<]+>)|(?:<[^<]+/>)", 0);
}

void LocateBlockBoundaries(const STR_HTML_BLOCK& block, int& contentStart, int& contentEnd)
{
    const std::u16string& inner = block.innerHtml;
    contentStart = 0;
    for (const STR_HTML_ELEMENT& child : block.quotedBlocks)
        contentStart += static_cast<int>(child.startTag.size());
    contentEnd = Find(inner, u"</BLOCKQUOTE>");
    if (contentEnd < 0)
        contentEnd = static_cast<int>(inner.size());
    for (const char16_t* open : {u"<P", u"<PRE", u"<CODE"}) {
        const int at = Find(inner, open);
        if (at < 0)
            continue;
        const int gt = FindChar(inner, u'>', at);
        if (gt > contentStart)
            contentStart = gt + 1;
    }
    for (const char16_t* close : {u"</P>", u"</PRE>", u"</CODE>"}) {
        const int at = Find(inner, close);
        if (at >= 0 && at < contentEnd)
            contentEnd = at;
    }
}

void RemoveTagsCollectStartTags(std::u16string& html, const std::u16string& tag, std::vector<std::u16string>& startTags)
{
    const std::u16string open = LowerAsciiText(u"<" + tag);
    bool collected = false;
    {
        TextCutter cutter(html, open.size());
        for (size_t at = cutter.Find(open); at != std::u16string::npos; at = cutter.Find(open)) {
            const size_t gt = cutter.FindChar(u'>', at);
            if (gt == std::u16string::npos) {
                cutter.Cut(at, at + open.size());
                continue;
            }
            startTags.push_back(cutter.Piece(at, gt + 1));
            cutter.Cut(at, gt + 1);
            collected = true;
        }
    }
    if (collected)
        ReplaceNoCase(html, MakeEndTag(tag), u"");
}

int RemoveBareTags(std::u16string& html, const std::u16string& tag, const bool& endTag)
{
    const std::u16string pattern = LowerAsciiText(endTag ? MakeEndTag(tag) : u"<" + tag + u">");
    int count = 0;
    TextCutter cutter(html, pattern.size());
    for (size_t at = cutter.Find(pattern); at != std::u16string::npos; at = cutter.Find(pattern)) {
        cutter.Cut(at, at + pattern.size());
        ++count;
    }
    return count;
}

int CountTagOccurrences(const std::u16string& html, const std::u16string& tag)
{
    // The text is folded once, not for every search.
    const std::u16string lower = LowerAsciiText(html);
    const std::u16string open = LowerAsciiText(u"<" + tag);
    int count = 0;
    for (size_t at = lower.find(open); at != std::u16string::npos; at = lower.find(open, at)) {
        ++count;
        at = lower.find(u'>', at + open.size());
        if (at == std::u16string::npos)
            break;
        ++at;
    }
    return count;
}

int RemoveStartTags(std::u16string& html, const std::u16string& tag)
{
    const std::u16string open = LowerAsciiText(u"<" + tag);
    int count = 0;
    TextCutter cutter(html, open.size());
    for (size_t at = cutter.Find(open); at != std::u16string::npos; at = cutter.Find(open)) {
        const size_t gt = cutter.FindChar(u'>', at);
        if (gt == std::u16string::npos)
            break;
        cutter.Cut(at, gt + 1);
        ++count;
    }
    return count;
}

int RemoveEndTags(std::u16string& html, const std::u16string& tag)
{
    return RemoveBareTags(html, tag, true);
}

void RemoveElementsByTag(std::u16string& html, const std::u16string& tag)
{
    const std::u16string open = LowerAsciiText(u"<" + tag);
    const std::u16string end = LowerAsciiText(MakeEndTag(tag));
    TextCutter cutter(html, std::max(open.size(), end.size()));
    for (;;) {
        const size_t start = cutter.Find(open);
        const size_t stop = cutter.Find(end);
        if (start == std::u16string::npos || stop == std::u16string::npos || stop < start)
            return;
        cutter.Cut(start, stop + end.size());
    }
}

bool ExtractElementHtml(const std::u16string& html, const std::u16string& tag, std::u16string& element)
{
    const std::u16string end = MakeEndTag(tag);
    const int start = Find(html, u"<" + tag);
    const int stop = Find(html, end);
    if (start < 0 || stop < 0)
        return false;
    element = (stop > start ? html.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start))
                            : std::u16string()) +
              end;
    return true;
}

bool ExtractStartTag(std::u16string& html, const std::u16string& tag, std::u16string& startTag, const bool& remove,
                     const bool& cutAtLastEndTag)
{
    const int at = Find(html, u"<" + tag);
    if (at < 0)
        return false;
    const int gt = FindChar(html, u'>', at);
    if (gt < 0)
        return false;
    startTag = html.substr(static_cast<size_t>(at), static_cast<size_t>(gt - at + 1));
    if (remove)
        html.erase(static_cast<size_t>(at), static_cast<size_t>(gt - at + 1));
    if (cutAtLastEndTag) {
        const int last = ReverseFindNoCase(html, MakeEndTag(tag));
        if (last >= 0)
            html.resize(static_cast<size_t>(last));
    }
    return true;
}
