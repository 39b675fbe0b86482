// The HTML body of one message held in a document of its own, so that element operations can
// run on it and the result can be taken back out as text. Construct, Load, set what an
// operation reads, RunOperation once, read the results, Close.
#pragma once

#include "platform/mshtml/html_records.h"
#include "platform/mshtml/url_helpers.h"
#include "text/bstr.h"

#include <string>
#include <vector>

// Operation codes of CHtmlBodyDocument::RunOperation.
enum HtmlBodyOperation : int {
    RemoveActiveContent = 0,
    SimplifyForEditor = 1,
    NormalizeFontElements = 2,
    FlattenSpans = 3,
    CidToFile = 4,
    FileToCid = 5,
    AddLocalImageParts = 6,
    CollectRemoteImageUrls = 7,
    BlockRemoteImages = 8,
    UnblockRemoteImages = 9,
    MapOriginalLocations = 10,
    SetPartContentIds = 11,
    MarkInlineParts = 12,
    CollectImagesOnly = 13,
    Reserialize = 14,
    SummarizeDivs = 15,
};

// What the HTML text becomes after an operation.
enum HtmlOutputForm : int {
    BodyOuterText = 0,
    BodyInnerHtml = 1,
    BodyOuterHtml = 2,
    HeadAndBody = 3,
    WholeDocument = 4,
};

class CHtmlBodyDocument {
public:
    CHtmlBodyDocument();
    CHtmlBodyDocument(const CHtmlBodyDocument&) = delete;
    CHtmlBodyDocument& operator=(const CHtmlBodyDocument&) = delete;

    // Builds the document from the text and keeps the BODY start tag, its "bgcolor", the
    // last META line that does not name a GENERATOR, and the text of the last STYLE element.
    // Markup over the document layer's limits leaves the object not loaded.
    void Load(const std::u16string& html, const bool& initCom);
    // The same, keeping the text handed over instead of a copy of it.
    void Load(std::u16string&& html, const bool& initCom);
    // Load of the bytes read with the code page (fallback 65001), keeping the COM-initialised
    // flag; the third argument is not used.
    void LoadEncoded(const std::string& bytes, const int& codePage, const int& unused = 0);
    // -1 when not loaded; else the number of counted rewrites (0 for the image and summary
    // operations). Every operation but 13 and 15 writes the body back by the output form.
    int RunOperation(const int& operation, const int& outputForm);
    // Releases the image list and ends the loaded state.
    void Close();
    void SetQuoteFormat(const std::u16string& quoteStartTag, const int& quoteMode, const int& addedQuoteLevels,
                        const bool& collectLines);

    // Appends the parsed href of every A element whose scheme code is the one given.
    void CollectLinksByScheme(const int& schemeCode, std::vector<STR_URL_PARTS>& links);

    // The body markup (or the whole document markup) by the output form, from the document's root.
    void ReadDocumentHtml(const int& outputForm);
    // The head META line as the document now holds its element: what an operation did to it
    // (a refresh blocked, say) is in the line written into the head, which is never a copy of
    // the element as it was loaded.
    void UpdateHeadMetaLine();

    // Members, in their given order (the message's saved parts live with the message model).
    std::vector<std::u16string> m_allowedUrlPrefixes;
    std::vector<int> m_pointSizes;
    std::u16string m_htmlText;
    std::vector<STR_HTML_IMAGE> m_images;
    std::u16string m_contentIdSuffix;
    std::vector<STR_HTML_BLOCK> m_lines;
    std::u16string m_bodyBackgroundColor;
    std::u16string m_styleText;
    std::vector<STR_URL_PARTS> m_remoteImageUrls;
    bool m_loaded = false;
    std::u16string m_quoteStartTag;
    bool m_comInitialised = false;
    bool m_collectLines = false;
    int m_quoteMode = 0;
    int m_addedQuoteLevels = 0;
    HRESULT m_lastResult = S_OK;
    HtmlDocumentPtr m_document;
    std::u16string m_headMetaLine;
    std::u16string m_bodyStartTag;

private:
    // The document built from the text and what Load keeps from it, but the text itself.
    void ParseAndRead(const std::u16string& html, const bool& initCom);
    void CollectNodesByCode(const HtmlDocumentPtr& document, const HtmlTagCode& code, std::vector<STR_HTML_NODE>& list);
    void CollectImages(const HtmlDocumentPtr& document);
    void ReadBodyHtml(const HtmlDocumentPtr& document, const int& outputForm);
    void AddHeadSection(const int& outputForm);
    void SummarizeDivList(const int& outputForm);

    HtmlElementPtr m_headMetaElement; // the element of the head META line, none for the default line
};
