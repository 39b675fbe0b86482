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

// Whether the markup written anew for a srcdoc has grown too much: the serializer escapes each
// level once more, so a hostile message could make each level's quotes many times longer.
bool GrewTooMuch(const std::u16string& written, const std::u16string& original)
{
    return written.size() > 2 * original.size() + 65536;
}

// True when something in the document changed.
bool MakeInert(const HtmlNode& root, int level)
{
    bool changed = false;
    std::u16string markup;
    for (const HtmlElementPtr& element : root.DescendantElements()) {
        // No key the user presses (Alt with a letter) works an element of the message, and no
        // key typed into the view changes its text.
        for (const char16_t* attribute : {u"accesskey", u"contenteditable"}) {
            if (element->RemoveAttribute(attribute))
                changed = true;
        }
        if (element->Namespace() != HtmlNamespace::Html)
            continue;
        if (IsFormControl(element->TagName())) {
            if (!element->HasAttribute(u"disabled")) {
                element->SetAttribute(u"disabled", u"");
                changed = true;
            }
            continue;
        }
        if (!EqualsNoCaseW(element->TagName(), u"IFRAME") || !element->GetAttribute(u"srcdoc", markup) ||
            markup.empty())
            continue;
        // A srcdoc without a control stays as the message wrote it.
        const HtmlDocumentPtr document = HtmlDocument::Create();
        HtmlElementPtr top;
        if (level < kInertSrcdocLevels && ParseHtmlDocument(markup, *document) &&
            (top = document->DocumentElement()) != nullptr) {
            if (!MakeInert(*document, level + 1))
                continue;
            const std::u16string written = top->OuterHtml();
            element->SetAttribute(u"srcdoc", GrewTooMuch(written, markup) ? std::u16string() : written);
        } else {
            element->SetAttribute(u"srcdoc", u"");
        }
        changed = true;
    }
    return changed;
}

} // namespace

void MakeFormControlsInert(const HtmlNode& root)
{
    MakeInert(root, 0);
}
