#include "platform/mshtml/html_body_document.h"

#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_serializer.h"
#include "platform/mshtml/meta_header.h"
#include "platform/mshtml/scratch_document.h"
#include "text/codepage.h"
#include "text/nocase.h"

CHtmlBodyDocument::CHtmlBodyDocument() : m_quoteStartTag(u"<BLOCKQUOTE>") {}

void CHtmlBodyDocument::Load(const std::u16string& html, const bool& initCom)
{
    // The text is parsed before it is kept: the parse's own copies are gone by then.
    if (&html != &m_htmlText)
        m_htmlText.clear();
    ParseAndRead(html, initCom);
    if (&html != &m_htmlText)
        m_htmlText = html;
}

void CHtmlBodyDocument::Load(std::u16string&& html, const bool& initCom)
{
    if (&html != &m_htmlText)
        m_htmlText.clear();
    ParseAndRead(html, initCom);
    if (&html != &m_htmlText)
        m_htmlText = std::move(html);
}

void CHtmlBodyDocument::ParseAndRead(const std::u16string& html, const bool& initCom)
{
    m_comInitialised = initCom;
    // Nothing of an earlier text may outlive it: a text that does not load leaves the object
    // not loaded, with the defaults below, rather than writing a new, empty document back.
    m_loaded = false;
    m_bodyStartTag.clear();
    m_bodyBackgroundColor.clear();
    m_headMetaLine.clear();
    m_headMetaElement.reset();
    m_styleText.clear();
    m_document = HtmlDocument::Create();
    m_lastResult = WriteHtmlToDocument(m_document, html);
    if (m_lastResult == S_OK) {
        if (HtmlElementPtr body = m_document->Body()) {
            // Only the start tag is written: the whole body's markup would cost a copy of the
            // message, and a ">" inside an attribute value would cut the tag short.
            m_bodyStartTag = TrimHtmlSpace(SerializeStartTag(*body));
            std::u16string color;
            if (body->GetAttribute(u"bgcolor", color))
                m_bodyBackgroundColor = color;
        }
        // A document that did not take the text is never written back over the caller's text.
        m_loaded = true;

        std::vector<STR_HTML_NODE> nodes;
        CollectNodesByCode(m_document, HtmlTagMeta, nodes);
        for (size_t i = nodes.size(); i-- > 0;) {
            if (FindNoCase(nodes[i].outerHtml, u"GENERATOR", 0) < 0) {
                m_headMetaLine = nodes[i].outerHtml;
                m_headMetaElement = nodes[i].element;
                break;
            }
        }
        ReleaseNodeList(nodes);
        // Only the last STYLE's text is kept: its records (markup and ancestry of every STYLE)
        // would grow with their number times the nesting depth.
        const HtmlElementCollection styles = m_document->GetElementsByTagName(TagCodeToName(HtmlTagStyle));
        if (styles.Length() > 0)
            m_styleText = GetElementInnerHtml(styles.Item(styles.Length() - 1), 0);
    }
    if (m_headMetaLine.empty())
        m_headMetaLine = BuildMetaHeader(65001, 6, false);
    if (m_bodyStartTag.empty())
        m_bodyStartTag = u"<BODY>";
}

void CHtmlBodyDocument::LoadEncoded(const std::string& bytes, const int& codePage, const int&)
{
    Load(NarrowToWide(bytes, codePage, kCodePageUtf8), m_comInitialised);
}

void CHtmlBodyDocument::CollectLinksByScheme(const int& schemeCode, std::vector<STR_URL_PARTS>& links)
{
    std::vector<STR_HTML_NODE> nodes;
    CollectNodesByCode(m_document, HtmlTagA, nodes);
    for (STR_HTML_NODE& node : nodes) {
        node.href = GetElementHref(node.element);
        STR_URL_PARTS parts;
        if (ParseUrl(node.href, parts) && parts.schemeCode == schemeCode)
            links.push_back(std::move(parts));
    }
    ReleaseNodeList(nodes);
}

int CHtmlBodyDocument::RunOperation(const int& operation, const int& outputForm)
{
    if (!m_loaded)
        return -1;
    const int result = 0;
    if (!m_document)
        return 0;
    switch (operation) {
    case RemoveActiveContent:
    case SimplifyForEditor:
    case NormalizeFontElements:
    case FlattenSpans:
        // The element simplification is not part of this document layer yet: the body is
        // only written back.
        break;
    case Reserialize:
        break;
    case SummarizeDivs:
        SummarizeDivList(outputForm);
        return result;
    default:
        ReleaseImageList(m_images);
        CollectImages(m_document);
        if (operation != CollectImagesOnly)
            ReleaseImageList(m_images);
        break;
    }
    if (operation != CollectImagesOnly)
        ReadBodyHtml(m_document, outputForm);
    return result;
}

void CHtmlBodyDocument::Close()
{
    ReleaseImageList(m_images);
    if (m_comInitialised)
        m_document.reset();
    m_comInitialised = false;
    m_loaded = false;
}

void CHtmlBodyDocument::SetQuoteFormat(const std::u16string& quoteStartTag, const int& quoteMode,
                                       const int& addedQuoteLevels, const bool& collectLines)
{
    m_quoteStartTag = quoteStartTag;
    m_quoteMode = quoteMode;
    m_addedQuoteLevels = addedQuoteLevels;
    m_collectLines = collectLines;
}

void CHtmlBodyDocument::CollectNodesByCode(const HtmlDocumentPtr& document, const HtmlTagCode& code,
                                           std::vector<STR_HTML_NODE>& list)
{
    if (!document)
        return;
    const std::u16string name = TagCodeToName(code);
    for (const HtmlElementPtr& element : document->GetElementsByTagName(name)) {
        STR_HTML_NODE node;
        node.kind = 0;
        node.code = code;
        node.tagName = name;
        node.outerHtml = GetElementOuterHtml(element);
        node.innerHtml = GetElementInnerHtml(element, 0);
        node.element = element;
        list.push_back(std::move(node));
    }
    // The enclosing elements are not listed: no reader of these nodes (META lines, links) needs
    // them, and a list per node would grow with the nodes times the nesting depth.
}

void CHtmlBodyDocument::CollectImages(const HtmlDocumentPtr& document)
{
    CollectDocumentImages(document, m_images);
}

void CHtmlBodyDocument::ReadBodyHtml(const HtmlDocumentPtr& document, const int& outputForm)
{
    HtmlElementPtr body = document->Body();
    if (!body)
        return;
    if (outputForm == BodyOuterText)
        m_htmlText = GetElementOuterText(body);
    else if (outputForm == BodyInnerHtml)
        m_htmlText = GetElementInnerHtml(body, 0);
    else
        m_htmlText = GetElementOuterHtml(body);
    AddHeadSection(outputForm);
}

void CHtmlBodyDocument::AddHeadSection(const int& outputForm)
{
    if (outputForm != HeadAndBody && outputForm != WholeDocument)
        return;
    UpdateHeadMetaLine();
    m_htmlText = u"<HEAD>" + m_headMetaLine + u"</HEAD>\r\n" + m_htmlText;
    if (outputForm == WholeDocument)
        m_htmlText = u"<HTML>" + m_htmlText + u"</HTML>";
}

void CHtmlBodyDocument::UpdateHeadMetaLine()
{
    if (m_headMetaElement)
        m_headMetaLine = GetElementOuterHtml(m_headMetaElement);
}

void CHtmlBodyDocument::ReadDocumentHtml(const int& outputForm)
{
    if (!m_document)
        return;
    HtmlElementPtr root = m_document->DocumentElement();
    if (outputForm == BodyOuterText || outputForm == WholeDocument || outputForm == HeadAndBody) {
        if (!root)
            return;
        if (outputForm == BodyOuterText)
            m_htmlText = root->OuterText();
        else if (outputForm == WholeDocument)
            m_htmlText = root->OuterHtml();
        else
            m_htmlText = root->InnerHtml();
        return;
    }
    HtmlElementPtr body = m_document->GetElementsByTagName(u"BODY").Item(0);
    if (!body)
        return;
    if (outputForm == BodyOuterHtml)
        m_htmlText = body->OuterHtml();
    else if (outputForm == BodyInnerHtml)
        m_htmlText = body->InnerHtml();
}

void CHtmlBodyDocument::SummarizeDivList(const int& outputForm)
{
    m_htmlText.clear();
    if (!m_document)
        return;
    // Each DIV's piece is made only when it is next: the pieces of all DIVs of a deep tree
    // would grow with their number times the nesting depth.
    for (const HtmlElementPtr& element : m_document->GetElementsByTagName(TagCodeToName(HtmlTagDiv))) {
        std::u16string piece;
        size_t limit = 120;
        if (outputForm == BodyOuterHtml) {
            piece = GetElementOuterHtml(element);
        } else if (outputForm == BodyInnerHtml) {
            piece = GetElementInnerHtml(element, 0);
        } else if (outputForm == BodyOuterText) {
            piece = GetElementOuterText(element);
            limit = 118;
        } else {
            break;
        }
        if (m_htmlText.size() + piece.size() > limit)
            break;
        m_htmlText += piece;
        if (outputForm == BodyOuterText)
            m_htmlText += u"\r\n";
    }
}
