/*
 * Makes a block act as a list item through four inline declarations, and reads that state back.
 * ReadListStyle maps list-style-type to a list tag code and fills the matching record.
 * ApplyListStyle writes the four declarations from one record, and ClearListStyle removes them.
 * Both writers go through PutDeclarations, so each call writes the style attribute once. The index
 * into kNumberings is the numbering code, used the same way for reading and writing.
 */
#include "htmledit/list_styles.h"

#include "platform/mshtml/html_style.h"
#include "platform/mshtml/html_tags.h"
#include "text/nocase.h"
#include "text/numbers.h"
#include "text/trim.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// The index order matches the numbering codes 0 to 8 of STR_LIST_NUMBERING; the reader and writer
// both rely on exactly nine entries.
constexpr const char16_t* kNumberings[] = {u"decimal",     u"decimal-leading-zero", u"upper-roman",
                                           u"lower-roman", u"upper-alpha",          u"lower-alpha",
                                           u"lower-greek", u"armenian",             u"georgian"};

std::u16string Decimal(int value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Puts the declarations (an empty value removes one) as putting them one by one does, with
// one write of the style: a line's list style is one change, however many properties it has.
void PutDeclarations(const HtmlElementPtr& element, std::initializer_list<CssDeclaration> changes)
{
    // A change matches an existing declaration by exact, case-sensitive name, and only the first
    // match is updated or erased.
    std::vector<CssDeclaration> declarations = InlineStyleOf(element)->Declarations();
    for (const CssDeclaration& change : changes) {
        const auto it = std::find_if(declarations.begin(), declarations.end(),
                                     [&](const CssDeclaration& d) { return d.name == change.name; });
        if (change.value.empty()) {
            if (it != declarations.end())
                declarations.erase(it);
        } else if (it != declarations.end()) {
            it->value = change.value;
        } else {
            declarations.push_back(change);
        }
    }
    // The style attribute as the style object writes it.
    const std::u16string text = FormatCssText(declarations);
    // When no declaration is left, the attribute is removed rather than left as style="".
    if (text.empty())
        element->RemoveAttribute(u"style");
    else
        element->SetAttribute(u"style", text);
}

} // namespace

int ReadListStyle(const HtmlElementPtr& element, STR_LIST_BULLET& bullet, STR_LIST_NUMBERING& numbering,
                  std::uint16_t& customIndent)
{
    HtmlStylePtr style = InlineStyleOf(element);
    std::u16string display;
    // A missing style or a failed read returns 0 before any record is written.
    if (!style || style->GetText(u"display", display) != S_OK)
        return 0;
    if (CompareNoCaseW(TrimWhiteSpace(display), u"list-item") != 0)
        return 0;
    HtmlVariant margin;
    style->GetVariant(u"margin-left", margin);
    std::u16string indentText = margin.TextMember();
    // Trailing 'p' and 'x' characters are stripped, so "15px" becomes 15. An empty margin gives 0.
    while (!indentText.empty() && (indentText.back() == u'p' || indentText.back() == u'x'))
        indentText.pop_back();
    const std::uint16_t indent = indentText.empty() ? 0 : TextToUShort(indentText, true);
    std::u16string type;
    style->GetText(u"list-style-type", type);
    if (CompareNoCaseW(type, u"square") == 0 || CompareNoCaseW(type, u"circle") == 0 ||
        CompareNoCaseW(type, u"disc") == 0) {
        bullet.marker = CompareNoCaseW(type, u"square") == 0 ? 2 : CompareNoCaseW(type, u"circle") == 0 ? 1 : 0;
        bullet.indent = indent;
        return HtmlTagUl;
    }
    // "none" stands for the custom list, and only its indent is reported.
    if (CompareNoCaseW(type, u"none") == 0) {
        customIndent = indent;
        return HtmlTagDl;
    }
    // Any other type, including an empty or unknown one, counts as a numbered list. When no name
    // matches, numbering keeps its previous value.
    for (int i = 0; i < 9; ++i) {
        if (CompareNoCaseW(type, kNumberings[i]) == 0)
            numbering.numbering = i;
    }
    numbering.indent = indent;
    return HtmlTagOl;
}

bool ApplyListStyle(const HtmlElementPtr& element, const STR_LIST_BULLET* bullet, const STR_LIST_NUMBERING* numbering,
                    const STR_LIST_CUSTOM* custom)
{
    HtmlStylePtr style = InlineStyleOf(element);
    if (!style || (!bullet && !numbering && !custom))
        return false;
    std::u16string type;
    int indent = 0;
    // When several records are given, the bullet wins, then the custom record, then the numbering.
    if (bullet) {
        type = bullet->marker == 2 ? u"square" : bullet->marker == 1 ? u"circle" : u"disc";
        indent = bullet->indent;
    } else if (custom) {
        type = u"none";
        indent = custom->indent;
        // An empty class name leaves the element's existing class in place.
        if (!custom->className.empty())
            element->SetClassName(custom->className);
    } else {
        // An out-of-range code gives an empty type, which PutDeclarations treats as removing
        // list-style-type.
        type = numbering->numbering >= 0 && numbering->numbering <= 8 ? kNumberings[numbering->numbering] : u"";
        indent = numbering->indent;
    }
    // For example, a bullet with marker 1 and indent 20 gives display: list-item,
    // list-style-position: outside, list-style-type: circle and margin-left: 20px.
    PutDeclarations(element, {{u"display", u"list-item"},
                             {u"list-style-position", u"outside"},
                             {u"list-style-type", type},
                             {u"margin-left", Decimal(indent) + u"px"}});
    return true;
}

bool ClearListStyle(const HtmlElementPtr& element)
{
    HtmlStylePtr style = InlineStyleOf(element);
    if (!style)
        return false;
    PutDeclarations(element, {{u"display", u""},
                             {u"list-style-position", u""},
                             {u"list-style-type", u""},
                             {u"margin-left", u""}});
    // The class is removed unconditionally, even if ApplyListStyle never set it.
    element->RemoveAttribute(u"class");
    return true;
}
