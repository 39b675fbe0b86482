/*
 * Maps tag names to the layer's small tag codes and back, and answers tag-name questions for the
 * parser, serialiser and text walks. kTagRows, indexed by code, gives each code's name and element
 * tag identifier; TagNameToCode searches it without case, while the other code functions read a
 * row or test code ranges. Three TagNameSet instances, built on first use, hold the void, raw-text
 * and block names, which callers pass in upper case. The remaining helpers cut the first tag or
 * tag name out of markup with plain character searches.
 */
#include "platform/mshtml/html_tags.h"

#include "text/nocase.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <cstdint>
#include <vector>

namespace {

struct TagRow {
    const char16_t* name;   // name returned by TagCodeToName
    // Handed out by TagCodeToElementTagId; 40 in the rows named "Unknown".
    int elementTagId;
};

// Rows by code 0 to 35.
constexpr std::array<TagRow, 36> kTagRows = {{
    {u"Unknown", 40}, {u"DIV", 30}, {u"P", 73}, {u"BLOCKQUOTE", 14}, {u"PRE", 76},
    {u"CODE", 21}, {u"TABLE", 92}, {u"TBODY", 93}, {u"TR", 101}, {u"TH", 98},
    {u"TD", 95}, {u"OL", 71}, {u"UL", 104}, {u"li", 58}, {u"DL", 31},
    {u"dt", 32}, {u"dd", 26}, {u"BR", 16}, {u"HR", 48}, {u"A", 2},
    {u"SPAN", 86}, {u"SCRIPT", 83}, {u"IFRAME", 51}, {u"APPLET", 5}, {u"INPUT", 53},
    {u"MAP", 61}, {u"OBJECT", 70}, {u"FORM", 37}, {u"EMBED", 34}, {u"FONT", 36},
    {u"STRONG", 88}, {u"EM", 33}, {u"Unknown", 40}, {u"META", 64}, {u"STYLE", 89},
    {u"Unknown", 40},
}};

// A set of tag names, hashed once: the parser, the serialiser and the text walks ask for every
// element they pass.
// The names are kept by length, each length with a mask of their first letters, so that most
// names asked about are told apart without a comparison and no name is hashed.
class TagNameSet {
public:
    // Names of 16 units or more are skipped; each kept name sets the bit of its first unit in the
    // mask of its length.
    TagNameSet(std::initializer_list<std::u16string_view> names)
    {
        for (const std::u16string_view name : names) {
            if (name.empty() || name.size() >= kLengths)
                continue;
            Bucket& bucket = buckets_[name.size()];
            bucket.firsts |= FirstBit(name.front());
            bucket.names.push_back(name);
        }
    }
    bool Holds(const std::u16string& name) const
    {
        if (name.empty() || name.size() >= kLengths)
            return false;
        const Bucket& bucket = buckets_[name.size()];
        // Most names stop here: a length with no entries or an unset first-unit bit rejects the
        // name before any comparison.
        if ((bucket.firsts & FirstBit(name.front())) == 0)
            return false;
        const std::u16string_view asked(name);
        return std::find(bucket.names.begin(), bucket.names.end(), asked) != bucket.names.end();
    }

private:
    static constexpr size_t kLengths = 16;   // longer than every name of a set
    // Only the low six bits count: the capitals 'A' to 'Z' get the distinct bits 1 to 26, other
    // units may share a bit, and the comparison after the mask settles such cases.
    static std::uint64_t FirstBit(char16_t c) { return std::uint64_t{1} << (c & 63); }
    struct Bucket {
        std::uint64_t firsts = 0;
        std::vector<std::u16string_view> names;
    };
    std::array<Bucket, kLengths> buckets_;
};

std::u16string::size_type FindUnit(const std::u16string& text, char16_t unit)
{
    return text.find(unit);
}

} // namespace

std::u16string UpperTagName(std::u16string name)
{
    // Capitals and digits alone (as the program's own names are written) stay as they are.
    if (!std::all_of(name.begin(), name.end(),
                     [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }))
        ChangeCase(name, 0);
    return name;
}

HtmlTagCode TagNameToCode(const std::u16string& name)
{
    if (name.empty())
        return HtmlTagOther;
    if (name.size() > 10)
        return HtmlTagOther;   // longer than every name of the table
    // BODY, HTML and X-HTML all map to code 0.
    for (const char16_t* body : {u"BODY", u"HTML", u"X-HTML"}) {
        if (CompareNoCaseW(name, body) == 0)
            return HtmlTagBody;
    }
    // Code 0 is found only by the loop above and 35 is never searched; 32 is skipped so its
    // "Unknown" row never matches a name.
    for (int code = 1; code <= 34; ++code) {
        if (code != HtmlTagUnassigned && CompareNoCaseW(name, kTagRows[static_cast<size_t>(code)].name) == 0)
            return static_cast<HtmlTagCode>(code);
    }
    return HtmlTagOther;
}

std::u16string TagCodeToName(const HtmlTagCode& code)
{
    // Values outside the table, negative ones included, read as "Unknown".
    if (code < 0 || code > 35)
        return u"Unknown";
    return kTagRows[static_cast<size_t>(code)].name;
}

int TagCodeToElementTagId(const HtmlTagCode& code)
{
    if (code < 0 || code > 35)
        return 40;
    return kTagRows[static_cast<size_t>(code)].elementTagId;
}

bool IsParagraphTagCode(const int& code)
{
    return code >= 2 && code <= 5;
}

bool IsBlockTagCode(const HtmlTagCode& code)
{
    return code >= 1 && code <= 16;
}

bool IsContainerTagCode(const HtmlTagCode& code)
{
    // Leaves out BODY (0), BR, HR and A (17 to 19), 32, STYLE (34) and every other tag (35).
    return (code >= 1 && code <= 16) || (code >= 20 && code <= 31) || code == 33;
}

std::u16string GetTagNameOfMarkup(const std::u16string& markup)
{
    const auto lt = FindUnit(markup, u'<');
    // "<B class=x>" has "<" at 0 and the first blank at 2, so start 1 and count 1 give "B";
    // without "<" the text from 0 up to the blank or ">" is taken.
    const long a = lt == std::u16string::npos ? -1 : static_cast<long>(lt);
    // The blank is searched in the whole text, so a blank before the "<" makes the count negative
    // and the result empty, as "<>" does with a count of 0.
    auto end = FindUnit(markup, u' ');
    if (end == std::u16string::npos)
        end = FindUnit(markup, u'>');
    const long b = end == std::u16string::npos ? static_cast<long>(markup.size()) : static_cast<long>(end);
    long start = a + 1;
    long count = b - a - 1;
    if (a == -1) {
        start = 0;
        count = b;
    }
    if (count <= 0 || start >= static_cast<long>(markup.size()))
        return {};
    return markup.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

std::u16string MakeEndTag(const std::u16string& tag)
{
    return u"</" + tag + u">";
}

std::u16string GetFirstTag(const std::u16string& html)
{
    std::u16string cut = html;
    // Cutting at the first ">" before looking for "<" means "ab<I>c</I>" gives "<I>", while
    // "a>b<I>" gives "a>" because no "<" remains.
    const auto gt = FindUnit(cut, u'>');
    if (gt != std::u16string::npos)
        cut.resize(gt + 1);
    const auto lt = FindUnit(cut, u'<');
    if (lt != std::u16string::npos)
        cut.erase(0, lt);
    return cut;
}

std::u16string GetFirstTagName(const std::u16string& html)
{
    std::u16string t = GetFirstTag(html);
    if (!t.empty() && t.front() == u'<') {
        t.erase(0, 1);
    } else {
        const auto lt = FindUnit(t, u'<');
        if (lt != std::u16string::npos)
            t.erase(0, lt + 1);
    }
    if (!t.empty() && t.back() == u'>') {
        t.pop_back();
    } else {
        const auto gt = FindUnit(t, u'>');
        if (gt != std::u16string::npos)
            t.resize(gt);
    }
    // "<P class=x>" becomes "P class=x" and this cut leaves "P"; only a blank ends the name, not a
    // tab or "/".
    const auto blank = FindUnit(t, u' ');
    if (blank != std::u16string::npos)
        t.resize(blank);
    return t;
}

bool IsVoidTagName(const std::u16string& upperName)
{
    // Built on the first call and kept; the names are upper case, so "br" is not found.
    static const TagNameSet kVoid{u"AREA",    u"BASE",  u"BASEFONT", u"BGSOUND", u"BR",     u"COL",    u"EMBED",
                                  u"FRAME",   u"HR",    u"IMG",      u"INPUT",   u"ISINDEX", u"KEYGEN", u"LINK",
                                  u"META",    u"PARAM", u"SOURCE",   u"TRACK",   u"WBR",    u"IMAGE",  u"SPACER"};
    return kVoid.Holds(upperName);
}

bool IsRawTextTagName(const std::u16string& upperName)
{
    // NOSCRIPT is not among them: the parser reads its content as markup.
    static const TagNameSet kRawText{u"SCRIPT",  u"STYLE",    u"XMP",      u"IFRAME",
                                     u"NOEMBED", u"NOFRAMES", u"PLAINTEXT"};
    return kRawText.Holds(upperName);
}

bool IsBlockTagName(const std::u16string& upperName)
{
    static const TagNameSet kBlock{
        u"ADDRESS", u"ARTICLE", u"ASIDE",   u"BLOCKQUOTE", u"BODY",     u"CAPTION",   u"CENTER",
        u"DD",      u"DETAILS", u"DIR",     u"DIV",        u"DL",       u"DT",        u"FIELDSET",
        u"FIGCAPTION", u"FIGURE", u"FOOTER", u"FORM",      u"H1",       u"H2",        u"H3",
        u"H4",      u"H5",      u"H6",      u"HEADER",     u"HR",       u"HTML",      u"LI",
        u"LISTING", u"MAIN",    u"MENU",    u"NAV",        u"OL",       u"P",         u"PLAINTEXT",
        u"PRE",     u"SECTION", u"SUMMARY", u"TABLE",      u"TBODY",    u"TD",        u"TFOOT",
        u"TH",      u"THEAD",   u"TR",      u"UL",         u"XMP"};
    return kBlock.Holds(upperName);
}
