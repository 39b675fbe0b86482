/*
 * Runs markup conversions in throwaway documents. Each entry point writes its input into a fresh
 * document with Scratch and lets that document's parser, ranges, style sheets or commands do the
 * work. It then reads the result back from the body or the root element. Nothing is shared between
 * calls, and the initCom arguments are unused. When the scratch document cannot be made, outputs
 * keep their earlier or default values or come back empty.
 */
#include "htmledit/scratch_conversions.h"

#include "htmledit/document_builder.h"
#include "htmledit/link_markup.h"
#include "platform/mshtml/html_commands.h"
#include "platform/mshtml/html_serializer.h"
#include "platform/mshtml/html_style_sheet.h"
#include "platform/mshtml/scratch_document.h"
#include "platform/mshtml/url_helpers.h"
#include "system/procquery.h"

#include <algorithm>

namespace {

// A scratch document holding the markup, or null when it cannot be written.
HtmlDocumentPtr Scratch(const std::u16string& html)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    if (!document || WriteHtmlToDocument(document, html) != S_OK)
        return nullptr;
    return document;
}

std::u16string Trimmed(const std::u16string& text)
{
    // Only space, tab, CR and LF count as blank; an all-blank text gives the empty text.
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::u16string DocumentOuterHtml(const HtmlDocumentPtr& document)
{
    const HtmlElementPtr root = document->DocumentElement();
    // A document without a root element gives the empty text.
    return root ? Trimmed(root->OuterHtml()) : std::u16string();
}

// A caret at the first character of the body's text.
HtmlTextRangePtr CaretAtStart(const HtmlDocumentPtr& document)
{
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    if (!range)
        return nullptr;
    // The step back is taken only when the step forward moved one character, so a body without
    // characters leaves the range collapsed at its start.
    range->Collapse(true);
    if (range->Move(HtmlTextUnit::Character, 1) == 1)
        range->Move(HtmlTextUnit::Character, -1);
    return range;
}

} // namespace

void DecodeHtmlEntities(std::u16string& html, const bool& /*initCom*/)
{
    // Text without "&" is left as it is, tags included; otherwise it becomes the body's outer
    // text, which drops the markup as well.
    if (html.find(u'&') == std::u16string::npos)
        return;
    HtmlDocumentPtr document = Scratch(html);
    if (document && document->Body())
        html = document->Body()->OuterText();
}

std::u16string ConvertHtmlCharset(const std::u16string& html, const std::u16string& /*charset*/,
                                  const bool& /*initCom*/)
{
    HtmlDocumentPtr document = Scratch(html);
    // The charset argument is unused; the body's inner markup after reparsing is returned, or the
    // empty text on failure.
    return document && document->Body() ? document->Body()->InnerHtml() : std::u16string();
}

bool ApplyStyleSheetToHtml(std::u16string& html, const std::u16string& css, bool /*initCom*/)
{
    HtmlDocumentPtr document = Scratch(html);
    if (!document)
        return false;
    bool done = false;
    const auto sheets = StyleSheetsOf(document);
    // The first sheet has its text replaced; only a document without a usable first sheet gets a
    // new one.
    if (!sheets.empty() && sheets.front()) {
        done = sheets.front()->PutCssText(css) == S_OK;
    } else if (HtmlStyleSheetPtr sheet = CreateStyleSheet(document)) {
        done = sheet->PutCssText(css) == S_OK;
    }
    // The markup is replaced by the root's trimmed outer markup only when the css was written.
    if (done)
        html = DocumentOuterHtml(document);
    return done;
}

void CollectLinkUrlsFromHtml(const std::u16string& html, std::vector<std::u16string>& urls, bool /*initCom*/)
{
    HtmlDocumentPtr document = Scratch(html);
    if (!document)
        return;
    // Tag names are compared with case as the document reports them. Each A element's outer markup
    // goes through ExtractHrefUrl in place, and only results that PathIsUrl accepts are appended;
    // urls is not cleared first.
    const HtmlElementCollection all = document->All();
    for (const auto& element : all.Items()) {
        if (!element || element->TagName() != u"A")
            continue;
        std::u16string url = element->OuterHtml();
        ExtractHrefUrl(url);
        if (PathIsUrl(url))
            urls.push_back(url);
    }
}

void QueryHtmlFormatState(const std::u16string& html, std::u16string& fontName, int& fontSize, int& bold,
                          int& italic, int& underline, int& strikeThrough, int& subscript, int& superscript,
                          const bool& /*initCom*/)
{
    // Defaults are set before anything can fail, so a failed call reports no font name, size -1
    // and every state 0.
    fontName.clear();
    fontSize = -1;
    bold = italic = underline = strikeThrough = subscript = superscript = 0;
    HtmlDocumentPtr document = Scratch(html);
    HtmlTextRangePtr range = document ? CaretAtStart(document) : nullptr;
    if (!range)
        return;
    HtmlCommands commands(document);
    const std::u16string size = commands.QueryValue(*range, u"FontSize");
    // Only a one- or two-digit answer becomes the size: "3" gives 3, while "" or "+1" leaves -1.
    if (!size.empty() && size.size() <= 2 && std::all_of(size.begin(), size.end(), [](char16_t c) {
            return c >= u'0' && c <= u'9';
        }))
        fontSize = std::stoi(std::string(size.begin(), size.end()));
    fontName = commands.QueryValue(*range, u"FontName");
    int* states[] = {&bold, &italic, &underline, &strikeThrough, &subscript, &superscript};
    const char16_t* names[] = {u"bold", u"Italic", u"Underline", u"StrikeThrough", u"Subscript", u"Superscript"};
    // Each state is 1 when the command reports it on at the caret, else 0.
    for (size_t i = 0; i < std::size(states); ++i)
        *states[i] = commands.QueryState(*range, names[i]) ? 1 : 0;
}

void FillBlockTexts(STR_HTML_BLOCK& block, bool /*initCom*/)
{
    HtmlDocumentPtr document = Scratch(block.outerHtml);
    if (!document || !document->Body())
        return;
    HtmlElementPtr div = document->CreateElement(u"DIV");
    // The DIV is appended as the body's last child; if making or inserting it fails, the block is
    // left unchanged.
    if (!div || !HtmlMutation::Insert(document->Body(), document->Body()->ChildNodes().size(), div))
        return;
    div->PutInnerHtml(block.innerHtml);
    block.innerText = div->InnerText();
    // The outer markup takes the DIV's place; the text is read from the DIV itself.
    div->PutOuterHtml(block.outerHtml);
    block.outerText = div->OuterText();
    // An empty outer text takes the inner text instead.
    if (block.outerText.empty())
        block.outerText = block.innerText;
}

void PasteIntoScratchDocument(std::u16string& text, std::u16string& html, const bool& /*initCom*/)
{
    STR_HTML_DOC_OPTIONS options;
    // A whole document is built from these options and written into the scratch document, with the
    // browser version capped at 8.
    options.wholeDocument = true;
    options.fontFace = u"Tahoma";
    options.codePage = 65001;
    options.doctype = true;
    options.browserVersion = std::min(GetInternetExplorerVersion(), 8);
    HtmlDocumentPtr document = Scratch(BuildHtmlDocument(options));
    if (!document || !document->Body())
        return;
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    const HtmlElementPtr div = document->GetElementsByTagName(u"DIV").Item(0);
    // With a DIV, the range moves to that DIV's text before being collapsed to its start; without
    // one, the range keeps its initial span and is collapsed to the start of that.
    if (!range || (div && !range->MoveToElementText(div)))
        return;
    range->Collapse(true);
    // The text is turned into nodes, each is serialized, and the joined markup is pasted at the
    // caret; an empty text pastes nothing.
    if (!text.empty()) {
        std::u16string markup;
        for (const auto& node : TextToNodes(text))
            markup += SerializeNode(*node);
        HtmlCommands(document).Exec(*range, u"Paste", markup);
    }
    // Both outputs are overwritten from the document, so with an empty input they carry the built
    // document's own text and markup.
    text = document->Body()->OuterText();
    html = DocumentOuterHtml(document);
}
