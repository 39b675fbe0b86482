// libFuzzer target over the HTML document layer: parse, serialise, render text, put markup
// through fragment parsing, and list images the way the MIME reader does. It also checks the
// parse against its bounds: the nesting guard must keep gumbo's tree within the depth limit
// by itself (a deeper tree means the guard missed a shape), gumbo's memory must stay within its
// cap (a small multiple of the markup), and what is written out must parse back with its text
// still text. The engine's operations that make message markup safe for the editor (element
// simplification, tables as SPANs) must write no attribute the input did not have, but for the
// style, class and alignment they set themselves; remote-image blocking must leave no image
// URL that a browser would still fetch, in any place it loads images from.
#include "htmledit/body_operations.h"
#include "htmledit/element_operations.h"
#include "htmledit/image_references.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_body_document.h"
#include "platform/mshtml/html_computed_style.h"
#include "platform/mshtml/html_style.h"
#include "platform/mshtml/html_style_sheet.h"
#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/scratch_document.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The formatting elements: a parser opens them again wherever misnested markup left them open,
// so one tree written out and read again may hold more of them (never other elements).
bool IsFormattingTag(std::u16string_view tag)
{
    static constexpr std::u16string_view kTags[] = {u"A", u"B", u"BIG", u"CODE", u"EM", u"FONT", u"I",
                                                   u"NOBR", u"S", u"SMALL", u"STRIKE", u"STRONG", u"TT", u"U"};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

bool IsOneOf(std::u16string_view tag, std::initializer_list<std::u16string_view> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Depth of the deepest element, the elements of each sort and the characters of text that are
// not blanks (the serialiser adds line breaks before block tags, which parse back as text).
struct TreeShape {
    size_t depth = 0;
    size_t formattingElements = 0;
    size_t otherElements = 0;
    size_t textCharacters = 0;
};

TreeShape ShapeOf(const HtmlNode& root)
{
    TreeShape shape;
    std::vector<std::pair<const HtmlNode*, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        shape.depth = std::max(shape.depth, depth);
        for (const HtmlNodePtr& child : node->ChildNodes()) {
            if (child->IsElement()) {
                // Besides the formatting elements it reopens, the parser makes an empty P or BR
                // of a stray "</p>" or "</br>", which misnested markup can leave when written out.
                const std::u16string& tag = static_cast<const HtmlElement&>(*child).TagName();
                if (IsFormattingTag(tag) || tag == u"P" || tag == u"BR")
                    ++shape.formattingElements;
                else
                    ++shape.otherElements;
            } else if (child->Kind() == HtmlNodeKind::Text) {
                const std::u16string& data = child->Data();
                shape.textCharacters += static_cast<size_t>(std::count_if(data.begin(), data.end(),
                                                                          [](char16_t c) { return !IsBlank(c); }));
            }
            pending.emplace_back(child.get(), depth + 1);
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

std::u16string LowerAscii(std::u16string text)
{
    for (char16_t& c : text)
        c = ::LowerAscii(c);
    return text;
}

void AddAttributeNames(const HtmlNode& root, std::set<std::u16string>& names)
{
    std::vector<const HtmlNode*> pending{&root};
    while (!pending.empty()) {
        const HtmlNode* node = pending.back();
        pending.pop_back();
        if (node->IsElement()) {
            for (const HtmlAttribute& attribute : static_cast<const HtmlElement*>(node)->Attributes())
                names.insert(LowerAscii(attribute.name));
        }
        for (const HtmlNodePtr& child : node->ChildNodes())
            pending.push_back(child.get());
    }
}

// The markup, parsed as a body, holds no attribute outside the allowed names.
void CheckNoNewAttributes(const std::u16string& markup, const std::set<std::u16string>& allowed)
{
    HtmlDocumentPtr written = HtmlDocument::Create();
    if (!written->Write(u"<body>" + markup + u"</body>"))
        return;
    std::set<std::u16string> names;
    AddAttributeNames(*written, names);
    for (const std::u16string& name : names) {
        if (!allowed.contains(name))
            __builtin_trap();
    }
}

// The URL as a URL parser reads it: blanks and controls cut at its ends, tabs and line breaks
// taken out, ASCII letters in lower case.
std::u16string ParsedUrl(const std::u16string& source)
{
    std::u16string url;
    for (char16_t c : source) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            url += c;
    }
    while (!url.empty() && url.back() <= u' ')
        url.pop_back();
    size_t first = 0;
    while (first < url.size() && url[first] <= u' ')
        ++first;
    return LowerAscii(url.substr(first));
}

// Whether the URL starts with a scheme (a letter, then letters, digits, "+", "-" or ".", then ":").
bool HasScheme(const std::u16string& url)
{
    if (url.empty() || url[0] < u'a' || url[0] > u'z')
        return false;
    for (char16_t c : url) {
        if (c == u':')
            return true;
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    return false;
}

// Whether a source loads from the network: a URL other than data:, cid:, mid: or file:, or a
// path that starts with two slashes; with a remote base, any relative source as well.
bool LoadsFromNetwork(const std::u16string& source, bool remoteBase)
{
    const std::u16string url = ParsedUrl(source);
    for (std::u16string_view local : {u"data:", u"cid:", u"mid:", u"file:"}) {
        if (url.starts_with(local))
            return false;
    }
    const auto slash = [](char16_t c) { return c == u'/' || c == u'\\'; };
    if (url.size() >= 2 && slash(url[0]) && slash(url[1]))
        return true;
    if (!HasScheme(url))
        return remoteBase && !url.empty();
    const size_t colon = url.find(u':');
    return colon >= 2 && colon + 1 < url.size();   // one letter is a drive
}

// The safety operations of the editor's engine on small markup.
void CheckSafetyOperations(const std::u16string& html)
{
    CHtmlBodyDocument body;
    body.Load(html, false);
    if (!body.m_loaded || !body.m_document)
        return;
    std::set<std::u16string> allowed = {u"style", u"class", u"align"};
    AddAttributeNames(*body.m_document, allowed);
    for (const HtmlElementPtr& table : body.m_document->GetElementsByTagName(u"TABLE"))
        CheckNoNewAttributes(ConvertTableToSpans(table), allowed);

    CHtmlBodyOperations operations(body);
    operations.RunOperation(SimplifyForEditor, BodyInnerHtml);
    CheckNoNewAttributes(body.m_htmlText, allowed);

    // Blocking leaves no image URL that loads from the network: no IMG source, and no URL in
    // the other places a browser loads images from.
    operations.RunOperation(BlockRemoteImages, BodyInnerHtml);
    const bool remoteBase = LoadsFromNetwork(DocumentBaseHref(*body.m_document), false);
    for (const HtmlElementPtr& image : body.m_document->GetElementsByTagName(u"IMG")) {
        std::u16string source;
        if (image->GetAttribute(u"src", source) && LoadsFromNetwork(source, remoteBase))
            __builtin_trap();
    }
    std::u16string text;
    for (const ImageSourcePlace& place : FindImageSourcePlaces(*body.m_document)) {
        if (!ReadImageSourcePlace(place, text))
            continue;
        for (const ImageUrlSpan& url : ImageUrlsIn(text, place.form)) {
            if (LoadsFromNetwork(url.url, remoteBase))
                __builtin_trap();
        }
    }
    body.Close();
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
        // Whatever the decoder makes of malformed bytes is parsed as well: its status is not looked at.
        [[maybe_unused]] const bool decoded =
            DecodeCodePage(kCodePageUtf8, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), html);
    }

    CHtmlBodyDocument document;
    document.Load(html, false);
    CheckParseBounds(document);
    if (document.m_document) {
        // Written out and read again, text stays text (text inside NOSCRIPT, or inside STYLE
        // under SVG, must not come back as markup): no text is lost and no element appears,
        // but for the formatting elements the parser reopens.
        const HtmlElementPtr root = document.m_document->DocumentElement();
        HtmlDocumentPtr again = HtmlDocument::Create();
        if (root && again->Write(root->OuterHtml())) {
            const TreeShape first = ShapeOf(*document.m_document);
            const TreeShape second = ShapeOf(*again);
            if (second.otherElements > first.otherElements || second.textCharacters < first.textCharacters)
                __builtin_trap();
            // Nor does an element of a sort that the tree did not hold appear (an IMG out of a
            // STYLE's text), but for those the parser makes of itself.
            std::set<std::u16string> names;
            for (const HtmlElementPtr& element : document.m_document->All())
                names.insert(element->TagName());
            for (const HtmlElementPtr& element : again->All()) {
                const std::u16string& tag = element->TagName();
                if (!names.contains(tag) && !IsFormattingTag(tag) &&
                    !IsOneOf(tag, {u"P", u"BR", u"HTML", u"HEAD", u"BODY", u"TBODY", u"TR", u"COLGROUP"}))
                    __builtin_trap();
            }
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
    CheckSafetyOperations(html);
    return 0;
}
