// Style sheets of the HTML document layer. Each STYLE element of a document is one sheet; its
// rules are read from the element's text and, when a rule is added or removed, written back
// into it in the engine's form ("SELECTOR {\r\n\tNAME: value; ...\r\n}\r\n" per rule). A
// selector list ("P, DIV") gives one rule per selector, as the engine lists them. Comments
// are skipped; at-rules (@media, @import, ...) are not rules of the sheet and are dropped
// when the sheet is written back. Rule lists handed out are snapshots.
#pragma once

#include "platform/mshtml/html_node.h"
#include "platform/mshtml/html_style.h"
#include "text/bstr.h"

#include <memory>
#include <string>
#include <vector>

struct HtmlStyleRule {
    std::u16string selectorText;
    std::vector<CssDeclaration> declarations;
    // The declarations in the engine's cssText form.
    std::u16string CssText() const { return FormatCssText(declarations); }
};

// The rules of a style sheet text.
std::vector<HtmlStyleRule> ParseStyleSheet(const std::u16string& css);
// The engine's text of a list of rules.
std::u16string FormatStyleSheet(const std::vector<HtmlStyleRule>& rules);

class HtmlStyleSheet {
public:
    explicit HtmlStyleSheet(HtmlElementPtr styleElement) : element_(std::move(styleElement)) {}

    const HtmlElementPtr& OwningElement() const { return element_; }
    std::vector<HtmlStyleRule> Rules() const;
    std::u16string CssText() const;
    HRESULT PutCssText(const std::u16string& css);
    // Inserts a rule before the index (at the end for -1 or an index past the end); the new
    // rule's index goes into newIndex. E_INVALIDARG for an empty selector or one that holds
    // "{", "}" or ",", and for an index below -1.
    HRESULT AddRule(const std::u16string& selector, const std::u16string& style, long index, long& newIndex);
    // E_INVALIDARG for an index outside the rules.
    HRESULT RemoveRule(long index);

private:
    void Write(const std::vector<HtmlStyleRule>& rules);

    HtmlElementPtr element_;
};
using HtmlStyleSheetPtr = std::shared_ptr<HtmlStyleSheet>;

// One sheet per STYLE element of the document, in document order (a snapshot).
std::vector<HtmlStyleSheetPtr> StyleSheetsOf(const HtmlDocumentPtr& document);
// A new empty STYLE element at the end of the document's HEAD, as a sheet; null when the
// document has no HEAD.
HtmlStyleSheetPtr CreateStyleSheet(const HtmlDocumentPtr& document);
