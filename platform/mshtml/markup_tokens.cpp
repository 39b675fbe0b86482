/*
 * Splits markup text into text, tag and comment tokens the way a browser's tokenizer does.
 * MarkupReader::Next picks the token's kind at its position with TagStartAt, then finds where the
 * token ends with a text scan, CommentEnd or TagEnd. After a closed start tag of a raw-text
 * element, Next keeps that element's name in rawEnd_. The following call then returns the
 * element's whole content as one text token, found by RawTextEnd. Names are compared without
 * regard to ASCII case, and every scan stops at the text's end instead of failing.
 */
#include "platform/mshtml/markup_tokens.h"

#include <array>

namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsTagBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// The elements whose content a browser reads as text up to their own end tag.
bool HoldsRawText(std::u16string_view name)
{
    // Each name is matched without regard to case, so "SCRIPT" and "Script" both count.
    static constexpr std::array<std::u16string_view, 9> kRaw = {u"script", u"style", u"textarea", u"title", u"xmp",
                                                               u"iframe", u"noembed", u"noframes", u"noscript"};
    for (std::u16string_view raw : kRaw) {
        if (SameNoCase(name, raw))
            return true;
    }
    return false;
}

// Where a tag starts at the position: 1 a start tag, 2 an end tag, 3 a comment, 0 none.
int TagStartAt(std::u16string_view text, size_t at)
{
    // A "<" that is the last unit of the text starts nothing, so it is read as text.
    if (at + 1 >= text.size() || text[at] != u'<')
        return 0;
    const char16_t next = text[at + 1];
    if (IsAsciiLetter(next))
        return 1;
    if (next == u'!' || next == u'?')
        return 3;
    // "</" followed by a non-letter, as in "</ x>", is a bogus comment that ends at the next ">";
    // "</" at the very end of the text starts nothing.
    if (next == u'/') {
        if (at + 2 >= text.size())
            return 0;
        return IsAsciiLetter(text[at + 2]) ? 2 : 3;
    }
    return 0;
}

// The end of a comment or of the bogus comment that starts at the position.
size_t CommentEnd(std::u16string_view text, size_t at)
{
    // The "-->" search starts after "<!--", so the opener's own dashes can't close it; a comment
    // without a close runs to the text's end.
    if (text.substr(at, 4) == u"<!--") {
        // "<!-->" and "<!--->" are empty comments.
        size_t from = at + 4;
        if (from < text.size() && text[from] == u'>')
            return from + 1;
        if (text.substr(from, 2) == u"->")
            return from + 2;
        const size_t close = text.find(u"-->", from);
        return close == std::u16string_view::npos ? text.size() : close + 3;
    }
    // Bogus comments such as "<!x>", "<?x>" or "</1>" end at the first ">" after their two opening
    // units.
    const size_t close = text.find(u'>', at + 2);
    return close == std::u16string_view::npos ? text.size() : close + 1;
}

// The end of a raw text element's content: the start of its end tag, or the text's end.
size_t RawTextEnd(std::u16string_view text, size_t from, std::u16string_view name)
{
    for (size_t at = text.find(u"</", from); at != std::u16string_view::npos; at = text.find(u"</", at + 1)) {
        const size_t after = at + 2 + name.size();
        // The name must be followed by a blank, "/", ">" or the text's end, so for "script" the
        // text "</scripts>" does not end the content but "</SCRIPT >" does.
        if (after <= text.size() && SameNoCase(text.substr(at + 2, name.size()), name) &&
            (after == text.size() || IsTagBlank(text[after]) || text[after] == u'/' || text[after] == u'>'))
            return at;
    }
    return text.size();
}

} // namespace

bool MarkupToken::Is(MarkupTokenKind k, std::u16string_view text, std::u16string_view name) const
{
    return kind == k && SameNoCase(Name(text), name);
}

namespace {

// Returns one past the tag's ">" with closed set, or the text's length with closed false when the
// text ends first.
size_t TagEnd(std::u16string_view text, size_t lt, bool& closed)
{
    closed = false;
    size_t at = lt + 1;
    if (at < text.size() && text[at] == u'/')
        ++at;
    while (at < text.size() && !IsTagBlank(text[at]) && text[at] != u'/' && text[at] != u'>')
        ++at;
    // Each round skips blanks and stray slashes, then either ends the tag at ">" or reads one
    // attribute.
    for (;;) {
        while (at < text.size() && (IsTagBlank(text[at]) || text[at] == u'/'))
            ++at;
        if (at >= text.size())
            return text.size();
        if (text[at] == u'>') {
            closed = true;
            return at + 1;
        }
        // An attribute's name (a "=" may start it), then its value when "=" follows.
        ++at;
        while (at < text.size() && !IsTagBlank(text[at]) && text[at] != u'/' && text[at] != u'>' && text[at] != u'=')
            ++at;
        while (at < text.size() && IsTagBlank(text[at]))
            ++at;
        if (at >= text.size() || text[at] != u'=')
            continue;
        ++at;
        while (at < text.size() && IsTagBlank(text[at]))
            ++at;
        if (at >= text.size())
            return text.size();
        // A quoted value is skipped to its matching quote, so in <a title="1>2"> the ">" inside
        // the quotes does not end the tag; an unmatched quote runs the tag to the text's end.
        if (text[at] == u'"' || text[at] == u'\'') {
            const size_t close = text.find(text[at], at + 1);
            if (close == std::u16string_view::npos)
                return text.size();
            at = close + 1;
        } else {
            // An unquoted value ends at a blank or ">", so a "/" in it stays part of the value.
            while (at < text.size() && !IsTagBlank(text[at]) && text[at] != u'>')
                ++at;
        }
    }
}

} // namespace

size_t MarkupTagEnd(std::u16string_view text, size_t lt)
{
    bool closed = false;
    return TagEnd(text, lt, closed);
}

bool MarkupReader::Next(MarkupToken& token)
{
    if (at_ >= text_.size())
        return false;
    token = MarkupToken();
    token.begin = at_;
    // The raw-text state lasts for one call only and is cleared whatever is found. When the end
    // tag follows at once (empty content), no empty text token is made, and the end tag is read
    // below as usual.
    if (!rawEnd_.empty()) {
        const size_t end = RawTextEnd(text_, at_, rawEnd_);
        rawEnd_ = {};
        if (end > at_) {
            token.end = at_ = end;
            return true;
        }
    }
    const int kind = TagStartAt(text_, at_);
    if (kind == 0) {
        // Text runs to the next "<" that starts a tag.
        size_t end = at_ + 1;
        for (end = text_.find(u'<', end); end != std::u16string_view::npos; end = text_.find(u'<', end + 1)) {
            if (TagStartAt(text_, end) != 0)
                break;
        }
        token.end = at_ = end == std::u16string_view::npos ? text_.size() : end;
        return true;
    }
    if (kind == 3) {
        token.kind = MarkupTokenKind::Comment;
        token.end = at_ = CommentEnd(text_, at_);
        token.closed = token.end > token.begin && text_[token.end - 1] == u'>';
        return true;
    }
    token.kind = kind == 1 ? MarkupTokenKind::StartTag : MarkupTokenKind::EndTag;
    // The name starts after "<" for a start tag, or after "</" for an end tag.
    token.nameBegin = at_ + (kind == 1 ? 1 : 2);
    token.nameEnd = token.nameBegin;
    while (token.nameEnd < text_.size() && !IsTagBlank(text_[token.nameEnd]) && text_[token.nameEnd] != u'/' &&
           text_[token.nameEnd] != u'>')
        ++token.nameEnd;
    token.end = at_ = TagEnd(text_, token.begin, token.closed);
    // "<br/>" is self-closing because the unit before ">" is "/" and it lies at or after the
    // name's end.
    token.selfClosing = token.closed && token.end >= 2 && text_[token.end - 2] == u'/' && token.end - 2 >= token.nameEnd;
    // Only a closed start tag switches to raw text; an unclosed one already runs to the text's
    // end.
    if (token.kind == MarkupTokenKind::StartTag && token.closed && HoldsRawText(token.Name(text_)))
        rawEnd_ = token.Name(text_);
    return true;
}

bool EndsWithTagOpener(std::u16string_view text)
{
    // Only the last unit is checked.
    return !text.empty() && text.back() == u'<';
}

bool HoldsMarkupTag(std::u16string_view text)
{
    // Text and comments are passed over, so "a < b" or "<!-- <p> -->" hold no tag.
    MarkupReader reader(text);
    MarkupToken token;
    while (reader.Next(token)) {
        if (token.IsTag())
            return true;
    }
    return false;
}
