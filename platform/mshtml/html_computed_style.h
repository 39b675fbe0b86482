// A small cascade over the document layer: the computed value of eight properties of an
// element, from (strongest first) its run-time style, its inline style, the rules of the
// document's style sheets that match it (by specificity, then by order), the presentational
// attributes of FONT, the defaults of its tag, and, for the inherited properties, its parent.
// Selectors are simple: "*", a tag name, ".class", "#id" and their compounds ("P.note",
// "DIV#a.b"); a rule whose selector has a combinator, a pseudo-class or an attribute test
// matches nothing. Values are given as written, except font-weight, which is a number
// ("400", "700"; "bolder" and "lighter" relative to the parent).
#pragma once

#include "platform/mshtml/html_node.h"
#include "platform/mshtml/html_style_sheet.h"

#include <string>
#include <vector>

// "display", "white-space", "font-weight", "font-style", "text-decoration", "font-family",
// "font-size", "color" (lower case). Empty for a null element or another property.
std::u16string ComputedStyleValue(const HtmlElementPtr& element, const std::u16string& property);

// The same with the rules of the document's style sheets already read (in sheet order), for
// callers that ask about many elements of one document.
std::u16string ComputedStyleValueWithRules(const HtmlElementPtr& element, const std::u16string& property,
                                           const std::vector<HtmlStyleRule>& rules);
// The rules of every style sheet of the element's document, in order; none when the element
// is not in a document.
std::vector<HtmlStyleRule> DocumentStyleRules(const HtmlElementPtr& element);
