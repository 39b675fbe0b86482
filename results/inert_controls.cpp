#include "results/inert_controls.h"

#include "platform/mshtml/html_parser.h"
#include "text/nocase.h"

namespace {

bool IsFormControl(const std::u16string& tag)
{
    for (const char16_t* name : {u"INPUT", u"BUTTON", u"SELECT", u"TEXTAREA"}) {
        if (EqualsNoCaseW(tag, name))
            return true;
    }
    return false;
}

void MakeInert(const HtmlNode& root, int level)
{
    std::u16string markup;
    for (const HtmlElementPtr& element : root.DescendantElements()) {
        if (element->Namespace() != HtmlNamespace::Html)
            continue;
        if (IsFormControl(element->TagName())) {
            element->SetAttribute(u"disabled", u"");
            continue;
        }
        if (!EqualsNoCaseW(element->TagName(), u"IFRAME") || !element->GetAttribute(u"srcdoc", markup))
            continue;
        const HtmlDocumentPtr document = HtmlDocument::Create();
        HtmlElementPtr top;
        if (level < kInertSrcdocLevels && ParseHtmlDocument(markup, *document) &&
            (top = document->DocumentElement()) != nullptr) {
            MakeInert(*document, level + 1);
            element->SetAttribute(u"srcdoc", top->OuterHtml());
        } else {
            element->SetAttribute(u"srcdoc", u"");
        }
    }
}

} // namespace

void MakeFormControlsInert(const HtmlNode& root)
{
    MakeInert(root, 0);
}
