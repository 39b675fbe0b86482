/*
 * Reshapes one element at a time for the editor. NormalizeElementForEditing reads the element's
 * upper-cased tag, its markup and its enclosing records. The group code and the tag together then
 * choose whether the element stays, is wrapped in a new parent, is replaced by other markup or by
 * its content, or is rebuilt as a SPAN. RemoveActiveAttributes strips event handlers and script
 * URLs from an element and its descendants. PeelBlockquoteText takes leading BR tags, and
 * BLOCKQUOTE start tags with trailing end tags, off a markup text.
 */
#include "htmledit/block_normaliser.h"

#include "htmledit/fillers.h"
#include "platform/mshtml/element_ancestry.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/markup_tokens.h"
#include "text/nocase.h"
#include "text/trim.h"

namespace {

bool Inside(const std::vector<STR_HTML_ELEMENT>& ancestry, HtmlTagCode code)
{
    return CountElementsByCode(ancestry, code) > 0;
}

bool BeginsNoCase(const std::u16string& text, const std::u16string& prefix)
{
    return text.size() >= prefix.size() && CompareNoCaseW(text.substr(0, prefix.size()), prefix) == 0;
}

bool EndsNoCase(const std::u16string& text, const std::u16string& suffix)
{
    // The length test comes first, so text.size() - suffix.size() cannot wrap round below zero.
    return text.size() >= suffix.size() && CompareNoCaseW(text.substr(text.size() - suffix.size()), suffix) == 0;
}

// The outer markup without its "<NAME" and, when it has one, its "</NAME>".
std::u16string WithoutTagName(const std::u16string& outer, const std::u16string& name)
{
    // For name P, "<P class=x>hi</P>" becomes " class=x>hi", which the caller closes again as
    // "<DIV class=x>hi</DIV>".
    std::u16string rest = outer;
    if (BeginsNoCase(rest, u"<" + name))
        rest.erase(0, name.size() + 1);
    if (EndsNoCase(rest, u"</" + name + u">"))
        rest.resize(rest.size() - name.size() - 3);
    return rest;
}

bool IsScriptUrl(const std::u16string& value)
{
    // Every unit up to space (controls, tabs, line breaks) is dropped and ASCII letters are
    // lowered, so " JAVA script:x" still reads as a javascript: URL.
    std::u16string compact;
    for (char16_t c : value) {
        if (c > u' ')
            compact += LowerAscii(c);
    }
    for (const char16_t* scheme : {u"javascript:", u"vbscript:", u"livescript:", u"mocha:"}) {
        if (compact.rfind(scheme, 0) == 0)
            return true;
    }
    return false;
}

int StripActive(HtmlElement& element)
{
    // Names are gathered first and removed after the walk, so the attribute list does not change
    // while it is read.
    std::vector<std::u16string> names;
    for (const HtmlAttribute& attribute : element.Attributes()) {
        if (BeginsNoCase(attribute.name, u"on") || IsScriptUrl(attribute.value))
            names.push_back(attribute.name);
    }
    for (const std::u16string& name : names)
        element.RemoveAttribute(name);
    return static_cast<int>(names.size());
}

// Replaces the element by the markup; the new elements and their content lose their active
// attributes. The rewrite counts whether or not the markup could be put.
int Replace(const HtmlElementPtr& element, const std::u16string& markup, bool disarm)
{
    HtmlNodePtr parent = element->Parent();
    const size_t index = element->IndexInParent();
    const size_t before = parent ? parent->ChildNodes().size() : 0;
    if (element->PutOuterHtml(markup) && disarm && parent) {
        const size_t after = parent->ChildNodes().size();
        // The +1 gives back the element's own place. With 5 children before and markup making 3
        // nodes, after is 7 and added is 3; empty markup gives 0.
        const size_t added = after + 1 - before;
        for (size_t i = index; i < index + added && i < after; ++i) {
            const HtmlNodePtr& node = parent->ChildNodes()[i];
            if (node->IsElement())
                RemoveActiveAttributes(std::static_pointer_cast<HtmlElement>(node));
        }
    }
    return 1;
}

// The element becomes a SPAN with its attributes (OriginalTag first) and its content. It is
// built as nodes, not as markup: the text of a SCRIPT or IFRAME stays text and can never turn
// into elements, and an attribute value holding ">" cannot end the start tag early.
int Disarm(const HtmlElementPtr& element, const std::u16string& tag)
{
    HtmlNodePtr parent = element->Parent();
    HtmlElementPtr span = HtmlElement::Create(u"SPAN");
    if (!parent || !span)
        return 1;
    span->SetAttribute(u"OriginalTag", tag);
    for (const HtmlAttribute& attribute : element->Attributes()) {
        if (attribute.hasValue)
            span->SetAttribute(attribute.name, attribute.value);
        else
            span->AddParsedAttribute(attribute);
    }
    // The index is taken before the element leaves its parent, so the SPAN goes into the same
    // place. The children are copied out before RemoveAllChildren empties the element.
    const size_t index = element->IndexInParent();
    const std::vector<HtmlNodePtr> children = element->ChildNodes();
    element->RemoveAllChildren();
    span->InsertChildren(0, children);
    parent->RemoveChild(element);
    parent->InsertChild(index, span);
    // This strips the copied on... attributes from the SPAN and from the moved content.
    RemoveActiveAttributes(span);
    return 1;
}

int WrapIn(const HtmlElementPtr& element, const std::u16string& startTag, const std::u16string& outer)
{
    return Replace(element, WrapInEndTag(outer, startTag), false);
}

int NormalizeParagraphGroup(const HtmlElementPtr& element, const std::vector<STR_HTML_ELEMENT>& ancestry,
                            const std::u16string& tag, const std::u16string& outer, const std::u16string& inner)
{
    const bool inBlock = Inside(ancestry, HtmlTagDiv) || Inside(ancestry, HtmlTagBlockquote);
    if (tag == u"P")
        return inBlock ? 0 : Replace(element, u"<DIV" + WithoutTagName(outer, u"P") + u"</DIV>", false);
    if (tag == u"HR" || tag == u"TABLE")
        return inBlock ? 0 : WrapIn(element, u"<DIV>", outer);
    if (tag == u"TR")
        return Inside(ancestry, HtmlTagTable) ? 0 : WrapIn(element, u"<TABLE>", outer);
    // A cell inside either a TABLE or a TR stays; only one outside both is put into a TR.
    if (tag == u"TH" || tag == u"TD")
        return Inside(ancestry, HtmlTagTable) || Inside(ancestry, HtmlTagTr) ? 0 : WrapIn(element, u"<TR>", outer);
    if (tag == u"PRE" || tag == u"CODE")
        return inBlock ? 0 : WrapIn(element, u"<DIV>", outer);
    // The CENTER always gives way to its content. The DIV that FindElementByCode picks from the
    // ancestry, when there is one, takes over the centring as align=center.
    if (tag == u"CENTER") {
        STR_HTML_ELEMENT div;
        if (FindElementByCode(ancestry, HtmlTagDiv, div) && div.element)
            div.element->SetAttribute(u"align", u"center");
        return Replace(element, inner, false);
    }
    if (tag == u"IFRAME" || tag == u"SCRIPT" || tag == u"APPLET" || tag == u"MAP" || tag == u"OBJECT" ||
        tag == u"EMBED")
        return Disarm(element, tag);
    if (tag == u"FORM")
        return Replace(element, inner, true);
    if (tag == u"INPUT")
        return Replace(element, u"", false);
    return 0;
}

} // namespace

int RemoveActiveAttributes(const HtmlElementPtr& element)
{
    if (!element)
        return 0;
    int removed = StripActive(*element);
    for (const HtmlElementPtr& inner : element->All())
        removed += StripActive(*inner);
    return removed;
}

int NormalizeElementForEditing(const HtmlElementPtr& element, const int& group)
{
    if (!element)
        return 0;
    // Tag names are upper-cased so that the comparisons with upper-case literals below match any
    // case.
    const std::u16string tag = UpperTagName(GetElementTagName(element));
    const std::u16string outer = GetElementOuterHtml(element);
    std::u16string inner = GetElementInnerHtml(element, 0);
    std::vector<STR_HTML_ELEMENT> ancestry;
    // The ancestry starts at the parent, so the element never counts as enclosing itself.
    CollectElementAncestry(element->ParentElement(), ancestry);
    int count = 0;
    // The group picks the rule set, and the tag must also fit it: a BR under group 3 is left as it
    // is.
    switch (group) {
    case HtmlTagBlockquote:
        if (tag != u"BLOCKQUOTE")
            break;
        if (SetLrmIfEmpty(inner))
            element->PutInnerHtml(inner);
        if (!Inside(ancestry, HtmlTagDiv) && !Inside(ancestry, HtmlTagBlockquote))
            count = WrapIn(element, u"<DIV>", outer);
        break;
    case HtmlTagBr:
        if (tag == u"BR" && !Inside(ancestry, HtmlTagCodeElement) && !Inside(ancestry, HtmlTagLi) &&
            !Inside(ancestry, HtmlTagTh) && !Inside(ancestry, HtmlTagTd))
            count = Replace(element, u"<BR id=OBSOLETE>", false);
        break;
    case HtmlTagOl:
    case HtmlTagUl:
    case HtmlTagDl:
        if ((tag == u"OL" || tag == u"UL" || tag == u"DL") && !Inside(ancestry, HtmlTagDiv) &&
            !Inside(ancestry, HtmlTagBlockquote))
            count = WrapIn(element, u"<DIV>", outer);
        else if ((tag == u"DT" || tag == u"DD") && !Inside(ancestry, HtmlTagDl))
            count = WrapIn(element, u"<DL>", outer);
        break;
    case HtmlTagP:
        count = NormalizeParagraphGroup(element, ancestry, tag, outer, inner);
        break;
    default:
        break;
    }
    ReleaseElementList(ancestry);
    return count;
}

void PeelBlockquotes(const HtmlElementPtr& element, std::u16string& text, std::vector<std::u16string>& startTags)
{
    // Cleared first, so a null element leaves the text empty; startTags is only appended to.
    text.clear();
    if (!element)
        return;
    text = GetElementInnerHtml(element, 0);
    TrimWhiteSpace(text);
    PeelBlockquoteText(text, startTags);
}

void PeelBlockquoteText(std::u16string& text, std::vector<std::u16string>& startTags)
{
    // The text is read from a moving start and cut at the front once, at the end: a cut per tag
    // would copy the rest of the text again for each of thousands of line breaks.
    size_t start = 0;
    const auto skipSpace = [&] {
        while (start < text.size() && IsWhiteSpaceChar(text[start]))
            ++start;
    };
    // The whole start tag of the name at the start, as the markup reader reads it.
    const auto startTagAt = [&](std::u16string_view name, MarkupToken& token) {
        // A new reader starts at the current start on each call, since the text is shortened at
        // its back as end tags go.
        MarkupReader reader(text, start);
        return reader.Next(token) && token.Is(MarkupTokenKind::StartTag, text, name) && token.closed;
    };
    MarkupToken token;
    for (;;) {
        while (startTagAt(u"BR", token)) {
            start = token.end;
            skipSpace();
        }
        if (!startTagAt(u"BLOCKQUOTE", token))
            break;
        std::u16string startTag = text.substr(start, token.end - start);
        start = token.end;
        skipSpace();
        static const std::u16string kEnd = u"</BLOCKQUOTE>";
        // The size test keeps the end tag after start, so dropping it never reaches the start tag
        // just taken. The text's last end tag is taken, whichever start tag it closes.
        if (text.size() - start >= kEnd.size() && CompareNoCaseW(text.substr(text.size() - kEnd.size()), kEnd) == 0) {
            text.resize(text.size() - kEnd.size());
            while (text.size() > start && IsWhiteSpaceChar(text.back()))
                text.pop_back();
        }
        // The start tag is kept even when the text has no end tag to drop.
        startTags.push_back(std::move(startTag));
    }
    // For "<BR> <BLOCKQUOTE type=cite> <BLOCKQUOTE>hi</BLOCKQUOTE> </BLOCKQUOTE>", two start tags
    // are taken and the text left is "hi".
    text.erase(0, start);
}
