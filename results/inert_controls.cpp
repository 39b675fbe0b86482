#include "results/inert_controls.h"

#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/markup_tokens.h"
#include "text/nocase.h"

#include <cstdint>
#include <random>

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

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool IsCssBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// A style attribute's text as CSS reads its names: each escape ("\2d ", "\75", "\-") made the
// character it stands for, ASCII letters in lower case. A comment cannot stand inside a name, so
// comments are left as they are.
std::u16string CssNamesText(const std::u16string& text)
{
    std::u16string read;
    read.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            size_t digits = 0;
            char32_t value = 0;
            while (digits < 6 && i + 1 + digits < text.size() && IsHexDigit(text[i + 1 + digits])) {
                const char16_t d = text[i + 1 + digits];
                value = value * 16 + static_cast<char32_t>(d <= u'9' ? d - u'0' : (d | 0x20) - u'a' + 10);
                ++digits;
            }
            if (digits > 0) {
                i += digits;
                if (i + 1 < text.size() && IsCssBlank(text[i + 1]))
                    i += text[i + 1] == u'\r' && i + 2 < text.size() && text[i + 2] == u'\n' ? 2 : 1;
                c = value == 0 || value > 0xFFFF || (value >= 0xD800 && value <= 0xDFFF) ? u'\uFFFD'
                                                                                          : static_cast<char16_t>(value);
            } else {
                c = text[++i];
            }
        }
        read += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    return read;
}

// Whether a style attribute may set the property that makes a region typeable
// ("-webkit-user-modify", which a contenteditable region has from the browser).
bool StyleMayMakeEditable(const std::u16string& style)
{
    return CssNamesText(style).find(u"user-modify") != std::u16string::npos;
}

// A sheet that holds every element read-only, in a cascade layer the message cannot name: an
// important declaration in a layer wins over every important declaration outside layers and in
// layers named after it, from any sheet of the document or of a shadow tree it begins (one the
// message imports, one in a "data:" address, under @media or @supports, nested in either), and a
// shadow tree's own rules for its host and for what is slotted into it are held too. Only a style
// attribute would win over it (see StyleMayMakeEditable). Each rule stands alone, so that a
// selector one engine does not know leaves the others.
// The layer's name is drawn once per run: the same page made twice is the same markup.
std::u16string ReadOnlySheet()
{
    static const std::u16string sheet = [] {
        std::random_device device;
        const std::uint64_t value = (std::uint64_t{device()} << 32) ^ device();
        std::u16string layer = u"prvx";
        for (int shift = 60; shift >= 0; shift -= 4)
            layer += u"0123456789abcdef"[(value >> shift) & 15];
        const std::u16string readOnly = u"{-webkit-user-modify:read-only!important}";
        return u"@layer " + layer + u"{*" + readOnly + u":host" + readOnly + u"::slotted(*)" + readOnly + u"}";
    }();
    return sheet;
}

HtmlElementPtr ReadOnlyStyleElement()
{
    const HtmlElementPtr style = HtmlElement::Create(u"STYLE");
    style->AppendChild(HtmlNode::CreateText(ReadOnlySheet()));
    return style;
}

// Where a document's markup may take an element before anything it holds without changing its
// mode: after the blanks, comments and doctype that begin it.
size_t FirstPlaceForAnElement(const std::u16string& markup)
{
    size_t at = 0;
    for (;;) {
        while (at < markup.size() && IsCssBlank(markup[at]))
            ++at;
        // A comment or the doctype (read as the markup reader reads them) changes no mode.
        MarkupReader reader(markup, at);
        MarkupToken token;
        if (!reader.Next(token) || token.kind != MarkupTokenKind::Comment || !token.closed)
            return at;
        at = token.end;
    }
}

// A srcdoc document's markup with the read-only sheet first.
std::u16string WithReadOnlySheet(const std::u16string& markup)
{
    const size_t at = FirstPlaceForAnElement(markup);
    return markup.substr(0, at) + u"<STYLE>" + ReadOnlySheet() + u"</STYLE>" + markup.substr(at);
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
        if (element->GetAttribute(u"style", markup) && StyleMayMakeEditable(markup)) {
            element->RemoveAttribute(u"style");
            changed = true;
        }
        // A template may hold a shadow tree, which the document's sheets do not reach.
        if (EqualsNoCaseW(element->TagName(), u"TEMPLATE")) {
            element->InsertChild(0, ReadOnlyStyleElement());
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
        // A srcdoc without a control stays as the message wrote it, after the read-only sheet.
        const HtmlDocumentPtr document = HtmlDocument::Create();
        HtmlElementPtr top;
        if (level < kInertSrcdocLevels && ParseHtmlDocument(markup, *document) &&
            (top = document->DocumentElement()) != nullptr) {
            if (!MakeInert(*document, level + 1)) {
                element->SetAttribute(u"srcdoc", WithReadOnlySheet(markup));
            } else {
                const std::u16string written = top->OuterHtml();
                element->SetAttribute(u"srcdoc",
                                      GrewTooMuch(written, markup) ? std::u16string() : WithReadOnlySheet(written));
            }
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
    if (const HtmlDocument* document = root.AsDocument()) {
        if (const HtmlElementPtr head = document->Head())
            head->InsertChild(0, ReadOnlyStyleElement());
    }
}
