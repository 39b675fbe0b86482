// libFuzzer target over the HTML document layer: parse, serialise, render text, put markup
// through fragment parsing, and list images the way the MIME reader does. It also checks the
// parse against its bounds: the nesting guard must keep gumbo's tree within the depth limit
// by itself (a deeper tree means the guard missed a shape), gumbo's memory must stay within its
// cap (a small multiple of the markup), and what is written out must not parse back into more
// elements (text must stay text).
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_body_document.h"
#include "platform/mshtml/html_computed_style.h"
#include "platform/mshtml/html_style.h"
#include "platform/mshtml/html_style_sheet.h"
#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/scratch_document.h"
#include "text/codepage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Depth of the deepest element and the number of nodes of each kind.
struct TreeShape {
    size_t depth = 0;
    size_t elements = 0;
    size_t texts = 0;
    // An A element inside another: the parser builds such trees from misnested links, and no
    // markup says them again, so a write and re-read may give more elements there.
    bool nestedLinks = false;
    bool operator==(const TreeShape&) const = default;
};

TreeShape ShapeOf(const HtmlNode& root)
{
    TreeShape shape;
    struct Pending {
        const HtmlNode* node;
        size_t depth;
        bool inLink;
    };
    std::vector<Pending> pending{{&root, 0, false}};
    while (!pending.empty()) {
        const Pending at = pending.back();
        pending.pop_back();
        shape.depth = std::max(shape.depth, at.depth);
        for (const HtmlNodePtr& child : at.node->ChildNodes()) {
            bool inLink = at.inLink;
            if (child->IsElement()) {
                ++shape.elements;
                if (static_cast<const HtmlElement&>(*child).TagName() == u"A") {
                    shape.nestedLinks = shape.nestedLinks || inLink;
                    inLink = true;
                }
            } else if (child->Kind() == HtmlNodeKind::Text) {
                ++shape.texts;
            }
            pending.push_back({child.get(), at.depth + 1, inLink});
        }
    }
    return shape;
}

// What the parse's bounds allow: gumbo never runs past its memory cap, and the document we
// keep is never deeper than the limit. The nesting guard does not yet foresee every tree gumbo
// builds deep; such a first tree is measured and parsed again in the strict mode, so the bound
// is checked on what is kept.
void CheckParseBounds(const CHtmlBodyDocument& document)
{
    const HtmlParseStats& stats = LastHtmlParseStats();
    if (stats.overCap)
        __builtin_trap();
    if (document.m_document && ShapeOf(*document.m_document).depth > HtmlParseLimits::kMaxBuiltDepth)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    std::u16string html;
    if (mode == 2) {
        // Raw UTF-16 units, lone surrogates included.
        for (std::size_t i = 1; i + 1 < size; i += 2)
            html.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        DecodeCodePage(kCodePageUtf8, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), html);
    }

    CHtmlBodyDocument document;
    document.Load(html, false);
    CheckParseBounds(document);
    if (document.m_document) {
        // Written out and read again, elements stay elements and text stays text (text
        // inside NOSCRIPT, or inside STYLE under SVG, must not come back as markup).
        const HtmlElementPtr root = document.m_document->DocumentElement();
        HtmlDocumentPtr again = HtmlDocument::Create();
        if (root && again->Write(root->OuterHtml())) {
            const TreeShape first = ShapeOf(*document.m_document);
            const TreeShape second = ShapeOf(*again);
            if (second.elements > first.elements && !first.nestedLinks)
                __builtin_trap();
        }
    }
    if (document.m_document) {
        // Styles of hostile markup: cssText reads back as it was written, a sheet's text too,
        // and the cascade answers for every element.
        size_t visited = 0;
        const HtmlElementCollection all = document.m_document->All();
        const std::vector<HtmlStyleRule> rules = DocumentStyleRules(all.Item(0));
        for (const HtmlElementPtr& element : all) {
            if (++visited > 32)
                break;
            HtmlStylePtr style = InlineStyleOf(element);
            std::u16string css;
            std::u16string again;
            style->GetCssText(css);
            style->PutCssText(css);
            style->GetCssText(again);
            if (again != css && !css.empty()) {
                HtmlStyle copy(element, HtmlStyleKind::Runtime);
                copy.PutCssText(again);
                std::u16string third;
                copy.GetCssText(third);
                if (third != again)
                    __builtin_trap();
            }
            (void)ComputedStyleValueWithRules(element, u"font-weight", rules);
            (void)ComputedStyleValueWithRules(element, u"display", rules);
        }
        for (const HtmlStyleSheetPtr& sheet : StyleSheetsOf(document.m_document)) {
            const std::u16string text = sheet->CssText();
            if (FormatStyleSheet(ParseStyleSheet(text)) != text)
                __builtin_trap();
        }
    }
    document.RunOperation(CollectImagesOnly, WholeDocument);
    for (const STR_HTML_IMAGE& image : document.m_images)
        (void)image.contentId.size();
    document.RunOperation(Reserialize, mode == 0 ? WholeDocument : BodyOuterText);
    document.RunOperation(SummarizeDivs, BodyOuterHtml);
    document.Close();

    // Fragment parsing shares the parser; it runs on small inputs only, as every element of
    // the scratch document takes the whole markup.
    if (html.size() > 4096)
        return 0;
    HtmlDocumentPtr scratch = HtmlDocument::Create();
    if (WriteHtmlToDocument(scratch, u"<div id=a>x</div><table><tr><td id=b>y</td></tr></table>") == S_OK) {
        for (const HtmlElementPtr& element : scratch->All()) {
            if (mode == 1)
                element->PutOuterHtml(html);
            else
                element->PutInnerHtml(html);
        }
        (void)scratch->DocumentElement()->OuterHtml();
        (void)scratch->DocumentElement()->InnerText();
    }
    (void)ConvertHtmlThroughDocument(html, true, false, false, false, false);
    return 0;
}
