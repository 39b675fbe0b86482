/*
 * ComputedStyleValue gathers the rules of the element's document once with DocumentStyleRules and
 * passes them to ComputedStyleValueWithRules. That function walks the ancestor chain from the
 * outermost element down, asking Specified for each element's own value and folding it into the
 * value carried down from above. Specified consults the run-time style first, then the inline
 * style, then the matching sheet rules, then TagDefault. Selectors are parsed again for every rule
 * and every element asked about; nothing is cached between calls.
 */
#include "platform/mshtml/html_computed_style.h"

#include "platform/mshtml/html_style.h"
#include "platform/mshtml/html_style_sheet.h"
#include "text/nocase.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace {

bool In(const std::u16string& name, std::initializer_list<std::u16string_view> list)
{
    return std::find(list.begin(), list.end(), std::u16string_view(name)) != list.end();
}

// Every property handled here except display passes down from parent to child, so only display
// starts fresh at the element itself.
bool IsInherited(const std::u16string& property)
{
    return property != u"display";
}

// The starting value of the walk, before any element speaks. An empty result marks a property this
// cascade does not handle, and both public entry points return empty for it.
std::u16string Initial(const std::u16string& property)
{
    if (property == u"display")
        return u"inline";
    if (property == u"white-space" || property == u"font-style")
        return u"normal";
    if (property == u"font-weight")
        return u"400";
    if (property == u"text-decoration")
        return u"none";
    if (property == u"font-family")
        return u"serif";
    if (property == u"font-size")
        return u"medium";
    if (property == u"color")
        return u"#000000";
    return {};
}

// Tags not listed here give empty, so display falls back to the initial "inline".
std::u16string TagDisplay(const HtmlElement& element)
{
    const std::u16string& tag = element.TagName();
    if (In(tag, {u"HEAD", u"SCRIPT", u"STYLE", u"META", u"TITLE", u"LINK", u"BASE", u"NOSCRIPT"}))
        return u"none";
    if (tag == u"LI")
        return u"list-item";
    if (tag == u"TABLE")
        return u"table";
    if (tag == u"TR")
        return u"table-row";
    if (tag == u"TD" || tag == u"TH")
        return u"table-cell";
    if (tag == u"TBODY")
        return u"table-row-group";
    if (tag == u"THEAD")
        return u"table-header-group";
    if (tag == u"TFOOT")
        return u"table-footer-group";
    if (tag == u"CAPTION")
        return u"table-caption";
    if (In(tag, {u"HTML", u"BODY", u"DIV", u"P", u"BLOCKQUOTE", u"PRE", u"H1", u"H2", u"H3", u"H4", u"H5", u"H6",
                 u"UL", u"OL", u"DL", u"DT", u"DD", u"FORM", u"HR", u"CENTER", u"ADDRESS", u"FIELDSET", u"XMP",
                 u"LISTING", u"PLAINTEXT", u"DIR", u"MENU", u"ARTICLE", u"SECTION", u"NAV", u"ASIDE", u"HEADER",
                 u"FOOTER", u"MAIN", u"FIGURE", u"FIGCAPTION"}))
        return u"block";
    return {};
}

// The value the element's tag (and its presentational attributes) gives; empty for none.
std::u16string TagDefault(const HtmlElement& element, const std::u16string& property)
{
    const std::u16string& tag = element.TagName();
    // Only elements in the HTML namespace get tag defaults. An element in another namespace gets
    // nothing from its tag, even when its name matches one listed here.
    if (element.Namespace() != HtmlNamespace::Html)
        return {};
    std::u16string attribute;
    if (property == u"display")
        return TagDisplay(element);
    if (property == u"white-space") {
        if (In(tag, {u"PRE", u"XMP", u"PLAINTEXT", u"LISTING"}))
            return u"pre";
        if (tag == u"NOBR" || ((tag == u"TD" || tag == u"TH") && element.HasAttribute(u"nowrap")))
            return u"nowrap";
        return {};
    }
    if (property == u"font-weight")
        return In(tag, {u"B", u"STRONG", u"TH", u"H1", u"H2", u"H3", u"H4", u"H5", u"H6"}) ? u"bold" : u"";
    if (property == u"font-style")
        return In(tag, {u"I", u"EM", u"CITE", u"VAR", u"DFN", u"ADDRESS"}) ? u"italic" : u"";
    if (property == u"text-decoration") {
        if (tag == u"U" || tag == u"INS")
            return u"underline";
        if (In(tag, {u"S", u"STRIKE", u"DEL"}))
            return u"line-through";
        if (tag == u"A" && element.HasAttribute(u"href"))
            return u"underline";
        return {};
    }
    if (property == u"font-family") {
        if (tag == u"FONT" && element.GetAttribute(u"face", attribute) && !attribute.empty())
            return attribute;
        return In(tag, {u"PRE", u"CODE", u"TT", u"KBD", u"SAMP", u"XMP", u"LISTING", u"PLAINTEXT"}) ? u"monospace"
                                                                                                     : u"";
    }
    if (property == u"font-size") {
        static const char16_t* const kKeywords[] = {u"xx-small", u"x-small", u"small", u"medium",
                                                    u"large",    u"x-large", u"xx-large"};
        if (tag == u"FONT" && element.GetAttribute(u"size", attribute) && !attribute.empty()) {
            int size = 0;
            bool any = false;
            // Parses a FONT size as an optional sign followed by digits. The loop stops adding
            // digits once the number reaches 100, so long input cannot overflow. With no digit at
            // all (such as "+" or "x"), the attribute is ignored and the heading and SMALL checks
            // below apply instead.
            size_t i = (attribute[0] == u'+' || attribute[0] == u'-') ? 1 : 0;
            for (; i < attribute.size() && attribute[i] >= u'0' && attribute[i] <= u'9' && size < 100; ++i) {
                size = size * 10 + (attribute[i] - u'0');
                any = true;
            }
            if (any) {
                if (attribute[0] == u'+')
                    size = 3 + size;
                else if (attribute[0] == u'-')
                    size = 3 - size;
                // A signed size counts from 3. For example, "+2" gives 5, which maps to "large",
                // and "-1" gives 2, which maps to "small". Results outside 1 to 7 are clamped, so
                // "9" gives "xx-large" and "0" gives "xx-small".
                return kKeywords[std::clamp(size, 1, 7) - 1];
            }
        }
        if (tag == u"H1")
            return u"xx-large";
        if (tag == u"H2")
            return u"x-large";
        if (tag == u"H3")
            return u"large";
        if (tag == u"H5")
            return u"small";
        if (tag == u"H6")
            return u"x-small";
        if (In(tag, {u"SMALL", u"SUB", u"SUP"}))
            return u"smaller";
        if (tag == u"BIG")
            return u"larger";
        return {};
    }
    if (property == u"color") {
        if (tag == u"FONT" && element.GetAttribute(u"color", attribute) && !attribute.empty())
            return attribute;
        if (tag == u"A" && element.HasAttribute(u"href"))
            return u"#0000ff";
        return {};
    }
    return {};
}

struct Selector {
    std::u16string tag;   // upper case; empty for any
    std::vector<std::u16string> classes;
    std::vector<std::u16string> ids;
    bool valid = false;
    int Specificity() const
    {
        // Ids weigh 100, classes 10, and a tag 1. For example, "DIV#a.b" scores 111, while "*" and
        // ".x" score 0 and 10.
        return static_cast<int>(ids.size()) * 100 + static_cast<int>(classes.size()) * 10 + (tag.empty() ? 0 : 1);
    }
};

bool IsIdentUnit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_' || c >= 0x80;
}

// A selector is valid only if the whole text is consumed as an optional tag (or "*") followed by
// ".name" and "#name" parts. Any other character, including a space, returns it still invalid, so
// the rule matches nothing.
Selector ParseSelector(const std::u16string& text)
{
    Selector s;
    size_t i = 0;
    if (i < text.size() && text[i] == u'*') {
        ++i;
    } else {
        while (i < text.size() && IsIdentUnit(text[i]))
            s.tag += UpperAscii(text[i++]);
    }
    while (i < text.size()) {
        const char16_t mark = text[i++];
        if (mark != u'.' && mark != u'#')
            return s;   // a combinator, pseudo-class or attribute test: not a simple selector
        std::u16string name;
        while (i < text.size() && IsIdentUnit(text[i]))
            name += text[i++];
        if (name.empty())
            return s;
        (mark == u'.' ? s.classes : s.ids).push_back(name);
    }
    // Empty selector text stays invalid. A lone "*" is valid with no tag, class or id, so it
    // matches every HTML element.
    s.valid = !text.empty();
    return s;
}

bool Matches(const Selector& s, const HtmlElement& element)
{
    if (!s.valid || element.Namespace() != HtmlNamespace::Html)
        return false;
    if (!s.tag.empty() && s.tag != element.TagName())
        return false;
    for (const std::u16string& id : s.ids) {
        // Every id in the selector must equal the element's id, so a selector with two different
        // ids never matches.
        if (element.Id() != id)
            return false;
    }
    if (!s.classes.empty()) {
        // Pads the class list with spaces and turns tabs and line breaks into spaces. A class then
        // matches only as a whole word, compared case-sensitively: ".a" matches class "b a" but
        // not class "ab".
        const std::u16string classes = u" " + element.ClassName() + u" ";
        std::u16string normal;
        for (char16_t c : classes)
            normal += (c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f') ? u' ' : c;
        for (const std::u16string& name : s.classes) {
            if (normal.find(u" " + name + u" ") == std::u16string::npos)
                return false;
        }
    }
    return true;
}

// The last declaration of the property wins. Empty means the property is not declared here.
std::u16string Declared(const std::vector<CssDeclaration>& declarations, const std::u16string& property)
{
    std::u16string value;
    for (const CssDeclaration& d : declarations) {
        if (d.name == property)
            value = d.value;
    }
    return value;
}

// The value that the style sheets, the inline style and the run-time style give the element.
std::u16string Specified(const HtmlElementPtr& element, const std::u16string& property,
                         const std::vector<HtmlStyleRule>& rules)
{
    std::u16string value = Declared(RuntimeStyleOf(element)->Declarations(), property);
    if (!value.empty())
        return value;
    value = Declared(InlineStyleOf(element)->Declarations(), property);
    if (!value.empty())
        return value;
    // Among the rules that declare the property and match the element, the highest specificity
    // wins. The comparison uses ">=", so on a tie the later rule in sheet order wins. For example,
    // "P.note" (11) beats ".note" (10) whatever their order.
    int best = -1;
    for (const HtmlStyleRule& rule : rules) {
        const std::u16string declared = Declared(rule.declarations, property);
        if (declared.empty())
            continue;
        const Selector selector = ParseSelector(rule.selectorText);
        if (Matches(selector, *element) && selector.Specificity() >= best) {
            best = selector.Specificity();
            value = declared;
        }
    }
    // Tag defaults, including FONT attributes, apply only when no style source declares the
    // property.
    if (value.empty())
        value = TagDefault(*element, property);
    return value;
}

// Turns a declared weight into a number, given the weight carried down from the parent. Only the
// parent's first digit is read, so "700" counts as 700, and an empty parent counts as 400. For
// example, "bolder" over 400 gives 700, and over 700 gives 900. "lighter" over 700 gives 400, and
// over 400 gives 100. Any value other than a keyword or "100" through "900" gives empty, and the
// caller keeps the parent's weight.
std::u16string WeightNumber(const std::u16string& value, const std::u16string& parent)
{
    const int parentWeight = parent.empty() ? 400 : (parent[0] - u'0') * 100;
    if (EqualsNoCaseW(value, u"normal"))
        return u"400";
    if (EqualsNoCaseW(value, u"bold"))
        return u"700";
    if (EqualsNoCaseW(value, u"bolder"))
        return parentWeight < 700 ? u"700" : u"900";
    if (EqualsNoCaseW(value, u"lighter"))
        return parentWeight > 400 ? u"400" : u"100";
    if (value.size() == 3 && value[0] >= u'1' && value[0] <= u'9' && value[1] == u'0' && value[2] == u'0')
        return value;
    return {};
}

} // namespace

std::vector<HtmlStyleRule> DocumentStyleRules(const HtmlElementPtr& element)
{
    std::vector<HtmlStyleRule> rules;
    HtmlElementPtr top = element;
    while (top && top->ParentElement())
        top = top->ParentElement();
    // Rules are read only when the outermost element hangs directly under a document node. A
    // detached subtree therefore gets no sheet rules, only inline, run-time and tag values.
    HtmlNodePtr root = top ? top->Parent() : nullptr;
    if (root && root->Kind() == HtmlNodeKind::Document) {
        for (const HtmlStyleSheetPtr& sheet : StyleSheetsOf(std::static_pointer_cast<HtmlDocument>(root))) {
            for (HtmlStyleRule& rule : sheet->Rules())
                rules.push_back(std::move(rule));
        }
    }
    return rules;
}

std::u16string ComputedStyleValue(const HtmlElementPtr& element, const std::u16string& property)
{
    if (!element || Initial(property).empty())
        return {};
    return ComputedStyleValueWithRules(element, property, DocumentStyleRules(element));
}

std::u16string ComputedStyleValueWithRules(const HtmlElementPtr& element, const std::u16string& property,
                                           const std::vector<HtmlStyleRule>& rules)
{
    // The element is non-null past this check, so the chain below holds at least one entry.
    if (!element || Initial(property).empty())
        return {};
    // The chain from the outermost element down to this one.
    std::vector<HtmlElementPtr> chain;
    for (HtmlElementPtr at = element; at; at = at->ParentElement())
        chain.push_back(at);
    std::reverse(chain.begin(), chain.end());
    const bool inherited = IsInherited(property);
    std::u16string value = Initial(property);
    // Inherited properties start at the outermost element. Display starts at the element itself,
    // on top of the initial "inline".
    for (size_t i = inherited ? 0 : chain.size() - 1; i < chain.size(); ++i) {
        std::u16string specified = Specified(chain[i], property, rules);
        // "inherit" leaves the value from the ancestors unchanged for this element.
        if (EqualsNoCaseW(specified, u"inherit"))
            continue;
        // font-weight is always kept as a number, starting from "400". For example, BODY with no
        // weight stays 400, and a B inside it becomes 700.
        if (property == u"font-weight") {
            const std::u16string number = WeightNumber(specified, value);
            if (!number.empty())
                value = number;
        } else if (property == u"text-decoration") {
            // Decorations of the ancestors stay under those of the element.
            if (!specified.empty() && !EqualsNoCaseW(specified, u"none") &&
                (u" " + value + u" ").find(u" " + specified + u" ") == std::u16string::npos)
                value = value == u"none" ? specified : value + u" " + specified;
        } else if (!specified.empty()) {
            // For the other properties, a specified value replaces the one from above. An empty
            // one keeps it, so text inside a FONT color="red" element stays red.
            value = specified;
        }
    }
    // text-decoration only grows down the chain: a child's "none" does not remove an ancestor's
    // line. For example, U inside STRIKE gives "line-through underline".
    return value;
}
