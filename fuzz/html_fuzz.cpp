// libFuzzer target over the HTML document layer: parse, serialise, render text, put markup
// through fragment parsing, and list images the way the MIME reader does.
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_body_document.h"
#include "platform/mshtml/scratch_document.h"
#include "text/codepage.h"

#include <cstddef>
#include <cstdint>
#include <string>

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
    document.RunOperation(CollectImagesOnly, WholeDocument);
    for (const STR_HTML_IMAGE& image : document.m_images)
        (void)image.contentId.size();
    document.RunOperation(Reserialize, mode == 0 ? WholeDocument : BodyOuterText);
    document.RunOperation(SummarizeDivs, BodyOuterHtml);
    document.Close();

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
