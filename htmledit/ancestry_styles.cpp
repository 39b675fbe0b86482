/*
 * Derives an element's style from the records of what encloses it: the style of the first record
 * of a tag code, the colour, background, font and alignment a block takes over from enclosing
 * records of its code, and the blank filler of a DIV. The record list comes from the caller;
 * nothing here walks up the document.
 */
#include "htmledit/ancestry_styles.h"

#include "htmledit/fillers.h"
#include "htmledit/html_constants.h"
#include "htmledit/inline_style.h"
#include "htmledit/style_text.h"
#include "platform/mshtml/element_helpers.h"
#include "text/nocase.h"

bool FindElementStyleByCode(const std::vector<STR_HTML_ELEMENT>& list, const HtmlTagCode& code, std::u16string& style)
{
    // Records with a null element are skipped, so they never end the search.
    for (const STR_HTML_ELEMENT& record : list) {
        if (record.element && record.code == code) {
            style = GetElementStyleText(record.element);
            return true;
        }
    }
    return false;
}

void InheritAncestorStyles(const std::vector<STR_HTML_ELEMENT>& list, const HtmlTagCode& code,
                           const HtmlElementPtr& element, std::u16string& style)
{
    HtmlStylePtr own = InlineStyleOf(element);
    if (!own)
        return;
    // The given text replaces the element's inline style before anything is inherited.
    own->PutCssText(style);
    // The list is walked from the back. With an innermost-first list, the outermost record that
    // sets a property fills the gap, and nearer records then find it set.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->code != code)
            continue;
        HtmlStylePtr ancestor = InlineStyleOf(it->element);
        if (GetStyleCssText(ancestor).empty())
            continue;
        HtmlVariant mine;
        HtmlVariant theirs;
        if (!GetStyleColor(own, mine) && GetStyleColor(ancestor, theirs))
            own->PutVariant(u"color", theirs);
        std::u16string text;
        std::u16string other;
        if (!GetStyleBackground(own, text) && GetStyleBackground(ancestor, other))
            own->PutText(u"background", other);
        CopyMissingFontProperties(ancestor, own);
        if (!GetStyleTextAlign(own, text) && GetStyleTextAlign(ancestor, other))
            own->PutText(u"text-align", other);
    }
    if (code == HtmlTagDiv) {
        std::u16string display;
        if (GetStyleDisplay(own, display) && CompareNoCaseW(display, u"block") != 0 &&
            CompareNoCaseW(display, u"list-item") != 0)
            own->PutText(u"display", u"block");
        HtmlVariant indent;
        if (GetStyleTextIndent(own, indent) && indent.text.front() == u'-')
            own->PutVariant(u"text-indent", HtmlVariant::Text(u"0px"));
    }
    style = GetStyleCssText(own);
}

bool FillEmptyDiv(const HtmlElementPtr& element, const int& flag)
{
    if (!element || flag != 1 || CompareNoCaseW(GetElementTagName(element), u"DIV") != 0)
        return false;
    std::u16string inner = GetElementInnerHtml(element, 0);
    // Only markup that FillBlankContent changed is put back.
    if (!FillBlankContent(inner, std::u16string(htmltext::kNbsp)))
        return false;
    return element->PutInnerHtml(inner);
}
