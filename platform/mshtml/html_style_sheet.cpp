/*
 * Reads and writes the rules of a STYLE element's sheet. ParseStyleSheet strips comments, skips
 * at-rules and splits selector lists into one HtmlStyleRule per usable selector, and
 * FormatStyleSheet writes rules back in the engine's layout. An HtmlStyleSheet holds only its
 * element, so each call starts from a fresh parse of the element's text children. PutCssText,
 * AddRule and RemoveRule edit that parse and hand it to Write, which replaces the children by one
 * text node, so whatever the parser drops is lost on the first write.
 */
#include "platform/mshtml/html_style_sheet.h"

#include <algorithm>

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

// Runs of white space made one blank, both ends trimmed.
std::u16string Collapse(const std::u16string& text)
{
    std::u16string out;
    // Set only once something is written, so leading blanks vanish, and a blank is emitted only
    // before a following character, so trailing ones vanish too: "  P   EM " gives "P EM".
    bool blank = false;
    for (char16_t c : text) {
        if (IsSpace(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += u' ';
        blank = false;
        out += c;
    }
    return out;
}

std::u16string WithoutComments(const std::u16string& css)
{
    std::u16string out;
    size_t at = 0;
    while (at < css.size()) {
        const size_t open = css.find(u"/*", at);
        if (open == std::u16string::npos) {
            out.append(css, at, std::u16string::npos);
            break;
        }
        out.append(css, at, open - at);
        const size_t close = css.find(u"*/", open + 2);
        if (close == std::u16string::npos)
            break;
        out += u' ';
        at = close + 2;
    }
    return out;
}

// The position after the block that opens at the "{" at open (its matching "}"), or the end.
size_t SkipBlock(const std::u16string& css, size_t open)
{
    // Counts nested braces, so for "@media x { P { a: b } } DIV" the result is the position right
    // after the second "}".
    int depth = 0;
    for (size_t i = open; i < css.size(); ++i) {
        if (css[i] == u'{')
            ++depth;
        else if (css[i] == u'}' && --depth == 0)
            return i + 1;
    }
    return css.size();
}

bool IsUsableSelector(const std::u16string& selector)
{
    // Empty pieces, at-rules and text holding block or declaration punctuation are not taken as
    // selectors of a rule.
    return !selector.empty() && selector[0] != u'@' && selector.find_first_of(u"{},;<>") == std::u16string::npos;
}

} // namespace

std::vector<HtmlStyleRule> ParseStyleSheet(const std::u16string& input)
{
    std::vector<HtmlStyleRule> rules;
    const std::u16string css = WithoutComments(input);
    size_t at = 0;
    while (at < css.size()) {
        // Stray "}" and ";" left after skipped at-rules or broken text are passed over like
        // blanks.
        while (at < css.size() && (IsSpace(css[at]) || css[at] == u'}' || css[at] == u';'))
            ++at;
        if (at >= css.size())
            break;
        const size_t open = css.find(u'{', at);
        if (css[at] == u'@') {
            // An at-rule ended by ";" before any "{" (such as @import) is a statement; otherwise
            // its whole block, nested rules included, is skipped.
            const size_t semicolon = css.find(u';', at);
            if (semicolon != std::u16string::npos && (open == std::u16string::npos || semicolon < open))
                at = semicolon + 1;
            else
                at = open == std::u16string::npos ? css.size() : SkipBlock(css, open);
            continue;
        }
        // Text after the last block that opens no "{" is not a rule and ends the parse.
        if (open == std::u16string::npos)
            break;
        // A rule's block ends at the first "}" without counting nesting; an unclosed block runs to
        // the end of the text.
        const size_t close = css.find(u'}', open);
        const size_t end = close == std::u16string::npos ? css.size() : close;
        const std::u16string selectors = css.substr(at, open - at);
        const std::vector<CssDeclaration> declarations = ParseCssDeclarations(css.substr(open + 1, end - open - 1));
        size_t from = 0;
        // The "<=" lets the piece after the final comma be read; empty pieces fail
        // IsUsableSelector, so "P,,DIV" gives two rules with the same declarations.
        while (from <= selectors.size()) {
            size_t comma = selectors.find(u',', from);
            if (comma == std::u16string::npos)
                comma = selectors.size();
            const std::u16string selector = Collapse(selectors.substr(from, comma - from));
            if (IsUsableSelector(selector))
                rules.push_back({selector, declarations});
            from = comma + 1;
        }
        at = close == std::u16string::npos ? css.size() : close + 1;
    }
    return rules;
}

std::u16string FormatStyleSheet(const std::vector<HtmlStyleRule>& rules)
{
    std::u16string out;
    for (const HtmlStyleRule& rule : rules) {
        out += rule.selectorText;
        // A rule with selector P comes out as "P {\r\n\t", its cssText, then "\r\n}\r\n"; an empty
        // declaration list leaves only the two brace lines.
        out += u" {\r\n";
        const std::u16string declarations = rule.CssText();
        if (!declarations.empty()) {
            out += u'\t';
            out += declarations;
            out += u"\r\n";
        }
        out += u"}\r\n";
    }
    return out;
}

std::u16string HtmlStyleSheet::CssText() const
{
    return element_ ? FormatStyleSheet(Rules()) : std::u16string();
}

std::vector<HtmlStyleRule> HtmlStyleSheet::Rules() const
{
    if (!element_)
        return {};
    std::u16string text;
    // Only text children count, and the sheet is parsed again on every call, so the vector handed
    // back is separate from the element.
    for (const HtmlNodePtr& child : element_->ChildNodes()) {
        if (child->Kind() == HtmlNodeKind::Text)
            text += child->Data();
    }
    return ParseStyleSheet(text);
}

void HtmlStyleSheet::Write(const std::vector<HtmlStyleRule>& rules)
{
    // Callers check element_ first. An empty rule list leaves the element with no children at all.
    element_->RemoveAllChildren();
    const std::u16string text = FormatStyleSheet(rules);
    if (!text.empty())
        element_->AppendChild(HtmlNode::CreateText(text));
}

HRESULT HtmlStyleSheet::PutCssText(const std::u16string& css)
{
    if (!element_)
        return E_POINTER;
    Write(ParseStyleSheet(css));
    return S_OK;
}

HRESULT HtmlStyleSheet::AddRule(const std::u16string& selector, const std::u16string& style, long index, long& newIndex)
{
    if (!element_)
        return E_POINTER;
    const std::u16string cleaned = Collapse(selector);
    if (!IsUsableSelector(cleaned) || index < -1)
        return E_INVALIDARG;
    std::vector<HtmlStyleRule> rules = Rules();
    // -1 appends and any larger index is clamped: with 3 rules, index 10 inserts at 3 and newIndex
    // becomes 3.
    const size_t at = index == -1 ? rules.size() : std::min(rules.size(), static_cast<size_t>(index));
    rules.insert(rules.begin() + static_cast<std::ptrdiff_t>(at), HtmlStyleRule{cleaned, ParseCssDeclarations(style)});
    Write(rules);
    newIndex = static_cast<long>(at);
    return S_OK;
}

HRESULT HtmlStyleSheet::RemoveRule(long index)
{
    if (!element_)
        return E_POINTER;
    std::vector<HtmlStyleRule> rules = Rules();
    // Indexes count rules after selector lists are split, as Rules returns them.
    if (index < 0 || static_cast<size_t>(index) >= rules.size())
        return E_INVALIDARG;
    rules.erase(rules.begin() + index);
    Write(rules);
    return S_OK;
}

std::vector<HtmlStyleSheetPtr> StyleSheetsOf(const HtmlDocumentPtr& document)
{
    std::vector<HtmlStyleSheetPtr> sheets;
    if (!document)
        return sheets;
    for (const HtmlElementPtr& element : document->GetElementsByTagName(u"STYLE")) {
        // STYLE elements of other namespaces are not taken as sheets.
        if (element->Namespace() == HtmlNamespace::Html)
            sheets.push_back(std::make_shared<HtmlStyleSheet>(element));
    }
    return sheets;
}

HtmlStyleSheetPtr CreateStyleSheet(const HtmlDocumentPtr& document)
{
    if (!document || !document->Head())
        return nullptr;
    HtmlElementPtr style = HtmlElement::Create(u"STYLE");
    style->SetAttribute(u"type", u"text/css");
    // Null when appending to the HEAD fails.
    if (!document->Head()->AppendChild(style))
        return nullptr;
    return std::make_shared<HtmlStyleSheet>(style);
}
