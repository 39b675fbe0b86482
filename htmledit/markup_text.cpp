#include "htmledit/markup_text.h"

#include "platform/mshtml/html_tags.h"
#include "platform/mshtml/markup_tokens.h"
#include "text/nocase.h"
#include "text/trim.h"

#include <algorithm>
#include <string_view>

namespace {

std::u16string Trimmed(std::u16string text)
{
    return TrimWhiteSpace(text);
}

std::vector<MarkupToken> ReadTokens(std::u16string_view text)
{
    std::vector<MarkupToken> tokens;
    MarkupReader reader(text);
    MarkupToken token;
    while (reader.Next(token))
        tokens.push_back(token);
    return tokens;
}

bool IsStart(const MarkupToken& token, std::u16string_view text, std::u16string_view name)
{
    return token.Is(MarkupTokenKind::StartTag, text, name);
}

bool IsEnd(const MarkupToken& token, std::u16string_view text, std::u16string_view name)
{
    return token.Is(MarkupTokenKind::EndTag, text, name);
}

// A start tag written without attributes: "<B>".
bool IsBare(const MarkupToken& token)
{
    return token.closed && token.end == token.nameEnd + 1;
}

// The first token of the text from the position on that is a tag of the kind and name.
bool FindTag(std::u16string_view text, size_t from, MarkupTokenKind kind, std::u16string_view name, MarkupToken& found)
{
    MarkupReader reader(text, from);
    while (reader.Next(found)) {
        if (found.Is(kind, text, name))
            return true;
    }
    return false;
}

// What a cutter does with a token: keep it, drop [token begin, until), or stop reading (the
// rest of the text stays as it is).
struct CutDecision {
    enum Kind { Keep, Cut, Stop } kind = Keep;
    size_t until = 0;
};

CutDecision CutThrough(size_t until)
{
    return {CutDecision::Cut, until};
}

// Reads the tokens of a text in place and drops what the decision drops, in time linear in the
// text's length. The text is kept as a written part [0, written) and an unread part [read,
// size). A "<" of the text right before a cut is read again with what follows the cut, so that
// pieces a cut joins into a tag are read as that tag (and dropped too when they match).
template <class Decide>
void CutTokens(std::u16string& html, Decide decide)
{
    const std::u16string_view text(html);
    MarkupReader reader(text);
    size_t written = 0;
    size_t read = 0;
    bool cut = false;
    MarkupToken token;
    while (reader.Next(token)) {
        const CutDecision decision = decide(token, text);
        if (decision.kind == CutDecision::Stop)
            break;
        if (decision.kind == CutDecision::Keep) {
            std::copy(html.begin() + static_cast<std::ptrdiff_t>(token.begin),
                      html.begin() + static_cast<std::ptrdiff_t>(token.end),
                      html.begin() + static_cast<std::ptrdiff_t>(written));
            written += token.end - token.begin;
            read = token.end;
            continue;
        }
        cut = true;
        read = decision.until;
        // Whatever was kept ends a tag or a comment with ">" (or runs to the end of the text):
        // a "<" there is a text's, which the cut may now join to a tag.
        if (EndsWithTagOpener(std::u16string_view(html).substr(0, written))) {
            --written;
            html[--read] = u'<';
        }
        reader.MoveTo(read);
    }
    if (!cut)
        return;
    std::copy(html.begin() + static_cast<std::ptrdiff_t>(read), html.end(),
              html.begin() + static_cast<std::ptrdiff_t>(written));
    html.resize(written + (html.size() - read));
}

// What StripOuterTag leaves, as [from, to) of the markup read as tokens: trimmed, then without
// the start tag of the name that opens it and without the end tag of the name when it ends it.
// Returns whether anything was taken away.
bool StripOuterTagRange(std::u16string_view text, const std::vector<MarkupToken>& tokens, size_t& first, size_t& last,
                        size_t& from, size_t& to, std::u16string_view name)
{
    const auto trim = [&] {
        while (from < to && IsWhiteSpaceChar(text[from]))
            ++from;
        while (to > from && IsWhiteSpaceChar(text[to - 1]))
            --to;
        while (first < tokens.size() && tokens[first].end <= from)
            ++first;
        while (last > first && tokens[last - 1].begin >= to)
            --last;
    };
    trim();
    bool stripped = false;
    if (first < last && tokens[first].begin == from && IsStart(tokens[first], text, name)) {
        from = std::min(tokens[first].end, to);
        ++first;
        stripped = true;
        if (first < last && tokens[last - 1].end == to && IsEnd(tokens[last - 1], text, name)) {
            to = tokens[last - 1].begin;
            --last;
        }
    }
    return stripped;
}

} // namespace

bool StartsWithTag(std::u16string html, const std::u16string& tag)
{
    html = Trimmed(html);
    const std::vector<MarkupToken> tokens = ReadTokens(html);
    return !tokens.empty() && IsStart(tokens.front(), html, tag) && tokens.front().nameEnd < html.size() &&
           html[tokens.front().nameEnd] == u' ' && tokens.back().IsTag() && tokens.back().closed;
}

bool CloseTagIfOpen(std::u16string& html, const std::u16string& tag)
{
    html = Trimmed(html);
    const std::vector<MarkupToken> tokens = ReadTokens(html);
    if (!tokens.empty() && IsStart(tokens.front(), html, tag) && !IsEnd(tokens.back(), html, tag)) {
        html += MakeEndTag(tag);
        return true;
    }
    return false;
}

std::u16string StripOuterTag(const std::u16string& html, const std::u16string& tag)
{
    const std::vector<MarkupToken> tokens = ReadTokens(html);
    size_t first = 0;
    size_t last = tokens.size();
    size_t from = 0;
    size_t to = html.size();
    StripOuterTagRange(html, tokens, first, last, from, to, tag);
    return html.substr(from, to - from);
}

std::u16string StripOuterTagRepeatedly(const std::u16string& html, const std::u16string& tag)
{
    // The markup is read once and narrowed from both ends, so that a deep nest costs its length
    // once, not once per level. Another round follows only while the end tag ends what is left.
    const std::vector<MarkupToken> tokens = ReadTokens(html);
    size_t first = 0;
    size_t last = tokens.size();
    size_t from = 0;
    size_t to = html.size();
    while (StripOuterTagRange(html, tokens, first, last, from, to, tag) && first < last &&
           tokens[last - 1].end == to && IsEnd(tokens[last - 1], html, tag)) {
    }
    return html.substr(from, to - from);
}

std::u16string GetMarkupContent(const std::u16string& markup)
{
    const std::vector<MarkupToken> tokens = ReadTokens(markup);
    size_t from = 0;
    size_t to = markup.size();
    const auto firstTag = std::find_if(tokens.begin(), tokens.end(), [](const MarkupToken& t) { return t.kind != MarkupTokenKind::Text; });
    if (firstTag != tokens.end())
        from = firstTag->end;
    const auto lastTag = std::find_if(tokens.rbegin(), tokens.rend(), [](const MarkupToken& t) { return t.kind != MarkupTokenKind::Text; });
    if (lastTag != tokens.rend() && lastTag->begin >= from)
        to = lastTag->begin;
    return markup.substr(from, to - from);
}

bool LooksLikeHtmlText(const std::u16string& text, const bool& withXHtml)
{
    const std::vector<MarkupToken> tokens = ReadTokens(text);
    const auto has = [&](MarkupTokenKind kind, std::u16string_view name) {
        return std::any_of(tokens.begin(), tokens.end(), [&](const MarkupToken& t) { return t.Is(kind, text, name); });
    };
    const auto both = [&](std::u16string_view name) {
        return has(MarkupTokenKind::StartTag, name) && has(MarkupTokenKind::EndTag, name);
    };
    if (both(u"html") || both(u"head") || both(u"body") || (withXHtml && both(u"x-html")))
        return true;
    return std::any_of(tokens.begin(), tokens.end(), [](const MarkupToken& t) {
        return t.closed && (t.kind == MarkupTokenKind::EndTag || t.selfClosing);
    });
}

void LocateBlockBoundaries(const STR_HTML_BLOCK& block, int& contentStart, int& contentEnd)
{
    const std::u16string& inner = block.innerHtml;
    contentStart = 0;
    for (const STR_HTML_ELEMENT& child : block.quotedBlocks)
        contentStart += static_cast<int>(child.startTag.size());
    MarkupToken token;
    contentEnd = FindTag(inner, 0, MarkupTokenKind::EndTag, u"BLOCKQUOTE", token) ? static_cast<int>(token.begin)
                                                                                  : static_cast<int>(inner.size());
    for (const char16_t* name : {u"P", u"PRE", u"CODE"}) {
        if (FindTag(inner, 0, MarkupTokenKind::StartTag, name, token) && token.closed &&
            static_cast<int>(token.end) - 1 > contentStart)
            contentStart = static_cast<int>(token.end);
    }
    for (const char16_t* name : {u"P", u"PRE", u"CODE"}) {
        if (FindTag(inner, 0, MarkupTokenKind::EndTag, name, token) && static_cast<int>(token.begin) < contentEnd)
            contentEnd = static_cast<int>(token.begin);
    }
}

void RemoveTagsCollectStartTags(std::u16string& html, const std::u16string& tag, std::vector<std::u16string>& startTags)
{
    bool collected = false;
    CutTokens(html, [&](const MarkupToken& token, std::u16string_view text) {
        if (!IsStart(token, text, tag))
            return CutDecision();
        if (token.closed) {
            startTags.emplace_back(token.Text(text));
            collected = true;
        }
        return CutThrough(token.end);
    });
    if (collected)
        RemoveEndTags(html, tag);
}

int RemoveBareTags(std::u16string& html, const std::u16string& tag, const bool& endTag)
{
    int count = 0;
    CutTokens(html, [&](const MarkupToken& token, std::u16string_view text) {
        const bool match = endTag ? IsEnd(token, text, tag) && token.closed : IsStart(token, text, tag) && IsBare(token);
        if (!match)
            return CutDecision();
        ++count;
        return CutThrough(token.end);
    });
    return count;
}

int CountTagOccurrences(const std::u16string& html, const std::u16string& tag)
{
    MarkupReader reader(html);
    MarkupToken token;
    int count = 0;
    while (reader.Next(token)) {
        const std::u16string_view name = token.Name(html);
        if (token.kind == MarkupTokenKind::StartTag && name.size() >= tag.size() &&
            EqualsNoCaseW(name.substr(0, tag.size()), tag))
            ++count;
    }
    return count;
}

int RemoveStartTags(std::u16string& html, const std::u16string& tag)
{
    int count = 0;
    CutTokens(html, [&](const MarkupToken& token, std::u16string_view text) {
        if (!IsStart(token, text, tag))
            return CutDecision();
        if (!token.closed)
            return CutDecision{CutDecision::Stop, 0};
        ++count;
        return CutThrough(token.end);
    });
    return count;
}

int RemoveEndTags(std::u16string& html, const std::u16string& tag)
{
    return RemoveBareTags(html, tag, true);
}

void RemoveElementsByTag(std::u16string& html, const std::u16string& tag)
{
    CutTokens(html, [&](const MarkupToken& token, std::u16string_view text) {
        if (IsEnd(token, text, tag))
            return CutDecision{CutDecision::Stop, 0};
        if (!IsStart(token, text, tag))
            return CutDecision();
        MarkupToken end;
        if (!FindTag(text, token.end, MarkupTokenKind::EndTag, tag, end))
            return CutDecision{CutDecision::Stop, 0};
        return CutThrough(end.end);
    });
}

bool ExtractElementHtml(const std::u16string& html, const std::u16string& tag, std::u16string& element)
{
    MarkupToken start;
    MarkupToken stop;
    if (!FindTag(html, 0, MarkupTokenKind::StartTag, tag, start) || !FindTag(html, 0, MarkupTokenKind::EndTag, tag, stop))
        return false;
    element = (stop.begin > start.begin ? html.substr(start.begin, stop.begin - start.begin) : std::u16string()) +
              MakeEndTag(tag);
    return true;
}

bool ExtractStartTag(std::u16string& html, const std::u16string& tag, std::u16string& startTag, const bool& remove,
                     const bool& cutAtLastEndTag)
{
    MarkupToken start;
    if (!FindTag(html, 0, MarkupTokenKind::StartTag, tag, start) || !start.closed)
        return false;
    startTag = html.substr(start.begin, start.end - start.begin);
    if (remove)
        html.erase(start.begin, start.end - start.begin);
    if (cutAtLastEndTag) {
        MarkupReader reader(html);
        MarkupToken token;
        size_t last = html.size();
        while (reader.Next(token)) {
            if (IsEnd(token, html, tag))
                last = token.begin;
        }
        html.resize(last);
    }
    return true;
}
