// Styles of the edited page as a whole: the body's box, font and background, the editor's own
// style sheet and single rules, remote and cached images, horizontal lines.
#include "htmledit/html_editor.h"

#include "htmledit/font_sizes.h"
#include "htmledit/image_references.h"
#include "htmledit/scratch_html.h"
#include "htmledit/style_text.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_style.h"
#include "platform/mshtml/url_helpers.h"
#include "system/file_info.h"
#include "system/text_size.h"
#include "text/nocase.h"

// The editor's own style sheet is made on first use, and both making it and putting its text are
// unrecorded changes, so the user's undo neither removes the sheet nor brings back its old text.
void HtmlEditor::SetEditorStyleSheetText(const std::u16string& css)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    const EditorUnrecordedChange unrecorded(document);
    if (!m_editorStyleSheet) {
        m_editorStyleSheet = CreateStyleSheet(document);
        // When the sheet cannot be made, nothing is kept and the text is dropped; the next call
        // tries to make it again.
        if (!m_editorStyleSheet)
            return;
    }
    m_editorStyleSheet->PutCssText(css);
}

std::u16string HtmlEditor::GetEditorStyleSheetText()
{
    // Before any sheet has been made this gives an empty string rather than failing.
    return m_editorStyleSheet ? m_editorStyleSheet->CssText() : std::u16string();
}

namespace {

// Puts a property of the inline style as text or as a variant, as the property takes it.
HRESULT PutStyleValue(const HtmlStylePtr& style, const std::u16string& property, const std::u16string& value)
{
    if (!style)
        return E_POINTER;
    HtmlStyleValueKind kind = HtmlStyleValueKind::Text;
    // FindStyleProperty tells whether the style objects know the property and, if they do, whether
    // it is put as text or as a variant.
    if (!FindStyleProperty(property, kind)) {
        // A property the style objects do not know goes in through the style text.
        std::u16string css;
        // The whole inline style text is read, the one declaration is set in it, and the text is
        // written back whole, so the other declarations survive.
        style->GetCssText(css);
        SetStyleDeclaration(css, property, value);
        return style->PutCssText(css);
    }
    return kind == HtmlStyleValueKind::Text ? style->PutText(property, value)
                                            : style->PutVariant(property, HtmlVariant::Text(value));
}

// A URL as the shell tells one: a scheme of two or more letters, digits, "+", "-" or "." that
// starts with a letter, then ":".
bool IsUrl(const std::u16string& text)
{
    // Only the first colon counts. For example, "ab:x" is a URL, "a1:x" is one too, "1a:x" fails
    // on its first character, and "c:\dir" fails because its colon stands at index 1.
    const size_t colon = text.find(u':');
    if (colon == std::u16string::npos || colon < 2)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        const char16_t c = text[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && (i == 0 || !other))
            return false;
    }
    return true;
}

// Keeps the set-up's value of the property, in place of an earlier one.
void KeepSetup(std::vector<std::pair<std::u16string, std::u16string>>& setup, const std::u16string& property,
               const std::u16string& value)
{
    // A property keeps the place of its first entry, and a later value replaces the earlier one
    // there, so the list never holds a property twice.
    for (auto& [name, kept] : setup) {
        if (name == property) {
            kept = value;
            return;
        }
    }
    setup.emplace_back(property, value);
}

bool IsLocalFile(const std::u16string& source)
{
    return StartsWithNoCase(source, u"file://");
}

} // namespace

HRESULT HtmlEditor::ApplyBodyBoxStyle(int documentMode)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    const HtmlStylePtr style = InlineStyleOf(body);
    if (!style)
        return E_FAIL;
    // The page's set-up by its host, not an edit: the user's undo does not take it back.
    const EditorUnrecordedChange unrecorded(document);
    // A mode of 0 means the editor's stored document mode. For example, mode 7 gives the four
    // margins, no overflow-y and no box-sizing, while mode 9 gives zero margin, full width,
    // padding, overflow-y, word-wrap and border-box.
    const int mode = documentMode == 0 ? m_documentMode : documentMode;
    HRESULT result = S_OK;
    const auto put = [&](const char16_t* property, const char16_t* value) {
        result = PutStyleValue(style, property, value);
        // Each property is recorded for RestoreBodySetup whatever its put returned, and result
        // holds only the latest put's outcome.
        KeepSetup(m_bodySetup, property, value);
    };
    if (mode < 8) {
        put(u"margin-top", u"2px");
        put(u"margin-bottom", u"2px");
        put(u"margin-left", u"4px");
        put(u"margin-right", u"4px");
    } else {
        // From mode 8 on, the body spans the full width and takes padding in place of margins; the
        // border-box put below keeps that padding inside the 100% width.
        put(u"margin", u"0px");
        put(u"width", u"100%");
        put(u"padding-top", u"2px");
        put(u"padding-bottom", u"2px");
        put(u"padding-left", u"4px");
        put(u"padding-right", u"4px");
    }
    if (mode != 7)
        put(u"overflow-y", u"scroll");
    put(u"word-wrap", u"break-word");
    if (mode > 7)
        put(u"box-sizing", u"border-box");
    return result;
}

HRESULT HtmlEditor::ApplyBodyFont()
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlStylePtr style = InlineStyleOf(document ? document->Body() : nullptr);
    if (!style)
        return E_FAIL;
    const EditorUnrecordedChange unrecorded(document);   // set-up, as the box style
    const HRESULT result = PutStyleValue(style, u"font-family", m_defaultFontName);
    const HRESULT size = PutStyleValue(style, u"font-size", ConvertFontSizeName(m_defaultFontSize, false));
    KeepSetup(m_bodySetup, u"font-family", m_defaultFontName);
    KeepSetup(m_bodySetup, u"font-size", ConvertFontSizeName(m_defaultFontSize, false));
    // The font family's failure is reported first; only when the family went in does the size's
    // outcome come back.
    return result != S_OK ? result : size;
}

void HtmlEditor::RestoreBodySetup()
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlStylePtr style = InlineStyleOf(document ? document->Body() : nullptr);
    // Nothing is done when no set-up has been recorded yet by ApplyBodyBoxStyle or ApplyBodyFont.
    if (!style || m_bodySetup.empty())
        return;
    const EditorUnrecordedChange unrecorded(document);
    for (const auto& [property, value] : m_bodySetup) {
        // Only what is gone comes back: a value a user's change put stays.
        HtmlStyleValueKind kind = HtmlStyleValueKind::Text;
        std::u16string current;
        // A known property is read through the style object. An unknown one is looked for as
        // "name:" in the inline style text, without regard to case, and is left alone when it is
        // found.
        if (FindStyleProperty(property, kind))
            style->GetText(property, current);
        else if (FindNoCase(GetStyleCssText(style), property + u":", 0) >= 0)
            continue;
        // An unknown property that is not in the text leaves current empty, so it is put back.
        if (current.empty())
            PutStyleValue(style, property, value);
    }
}

HRESULT HtmlEditor::SetBodyBgColor(const std::u16string& colour, bool keepUnmodified)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body)
        return E_FAIL;
    // The host's colour is unrecorded and clears the modified flag to 0; a user's colour is an
    // undoable edit and sets the flag to 1.
    if (keepUnmodified) {
        // The host's set-up of the page: no edit, nothing for the user to undo.
        const EditorUnrecordedChange unrecorded(document);
        body->SetAttribute(u"bgcolor", colour);
    } else {
        body->SetAttribute(u"bgcolor", colour);
    }
    m_modified = keepUnmodified ? 0 : 1;
    return S_OK;
}

std::u16string HtmlEditor::GetBodyBgColor()
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const std::u16string colour = document ? GetElementAttribute(document->Body(), u"bgcolor") : std::u16string();
    // A body without a bgcolor, or with an empty one, reads as white.
    return colour.empty() ? u"#FFFFFF" : colour;
}

void HtmlEditor::SetBodyBackgroundColor(std::uint32_t colour)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlStylePtr style = InlineStyleOf(document ? document->Body() : nullptr);
    if (!style)
        return;
    PutStyleValue(style, u"background-color", ColorToHtml(colour, false));
    m_modified = 1;
}

void HtmlEditor::SetBodyBackgroundImage(const std::u16string& path)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlStylePtr style = InlineStyleOf(document ? document->Body() : nullptr);
    if (!style)
        return;
    PutStyleValue(style, u"background-image", u"url(\"file://" + path + u"\")");
    m_modified = 1;
}

void HtmlEditor::ChangeStyleRule(const HtmlStyleSheetPtr& sheet, bool set, const std::u16string& selector,
                                 const std::u16string& property, const std::u16string& value)
{
    if (!sheet)
        return;
    // The rule is replaced in an unrecorded change: the rule with the same selector is removed,
    // its declarations are edited, and a rule is added back at its old index.
    const EditorUnrecordedChange unrecorded(m_document);
    std::vector<STR_STYLE_ITEM> rules;
    ReadStyleSheetRules(sheet, rules);
    STR_STYLE_ITEM found;
    std::u16string declarations;
    long index = 0;
    if (FindStyleItemByName(selector, rules, found)) {
        sheet->RemoveRule(found.index);
        declarations = found.value;
        index = found.index;
    }
    if (set)
        SetStyleDeclaration(declarations, property, value);
    else
        FilterStyleDeclarations(declarations, property);
    long newIndex = 0;
    // The rule is added back in every case, whether the property was set or filtered out.
    sheet->AddRule(selector, declarations, index, newIndex);
}

void HtmlEditor::SetEditorStyleRule(bool set, const std::u16string& selector, const std::u16string& property,
                                    const std::u16string& value)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    // Only the creation of the editor's sheet is wrapped here; if it fails, ChangeStyleRule
    // returns at once on the null sheet.
    if (!m_editorStyleSheet) {
        const EditorUnrecordedChange unrecorded(document);
        m_editorStyleSheet = CreateStyleSheet(document);
    }
    ChangeStyleRule(m_editorStyleSheet, set, selector, property, value);
}

void HtmlEditor::SetDocumentStyleRule(bool set, const std::u16string& selector, const std::u16string& property,
                                      const std::u16string& value)
{
    HtmlStyleSheetPtr sheet;
    // No sheet is created for the document: without one, nothing changes.
    if (GetFirstStyleSheet(sheet) == S_OK)
        ChangeStyleRule(sheet, set, selector, property, value);
}

HRESULT HtmlEditor::GetFirstStyleSheet(HtmlStyleSheetPtr& sheet)
{
    // The sheet is cleared first, so a caller sees null whenever E_FAIL comes back.
    sheet.reset();
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return E_FAIL;
    const std::vector<HtmlStyleSheetPtr> sheets = StyleSheetsOf(document);
    if (sheets.empty())
        return E_FAIL;
    sheet = sheets.front();
    return S_OK;
}

bool HtmlEditor::GetFirstStyleSheetText(std::u16string& css)
{
    HtmlStyleSheetPtr sheet;
    if (GetFirstStyleSheet(sheet) != S_OK)
        return false;
    css = sheet->CssText();
    return true;
}

bool HtmlEditor::SetFirstStyleSheetText(const std::u16string& css)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return false;
    const EditorUnrecordedChange unrecorded(document);
    HtmlStyleSheetPtr sheet;
    if (GetFirstStyleSheet(sheet) != S_OK) {
        // The new sheet goes first in the HEAD.
        sheet = CreateStyleSheet(document);
        if (!sheet)
            return false;
        const HtmlElementPtr head = document->Head();
        // The new sheet's owning element is inserted at index 0 of the HEAD, before the head's
        // other children; without a HEAD or an owning element, the sheet is left where it was
        // made.
        if (head && sheet->OwningElement())
            head->InsertChild(0, sheet->OwningElement());
    }
    sheet->PutCssText(css);
    return true;
}

void HtmlEditor::ShowRemoteImages(bool restrict, const std::vector<std::u16string>* allowedPrefixes)
{
    // In edit mode 1 image sources are left as they are; CacheOnlineImages works only in that
    // mode.
    if (m_editMode == 1)
        return;
    // Only the "data:" that blocking put in front of a remote source is taken away again, and
    // only a remote source is blocked: an image the message carries inline keeps its source.
    const ImageSourceBase base(m_document);
    for (const STR_HTML_IMAGE& image : m_imageElements) {
        std::u16string source;
        // Elements without a src, local files and sources that are not URLs are skipped.
        if (!image.element || !image.element->GetAttribute(u"src", source) || IsLocalFile(source) || !IsUrl(source))
            continue;
        const bool blocked = base.IsBlocked(source);
        // An image that is unrestricted, has no prefix list or matches a listed prefix loses its
        // blocking prefix. Any other image is blocked only when it is remote and not blocked
        // already.
        if (!restrict || allowedPrefixes == nullptr || UrlMatchesPrefixList(source, *allowedPrefixes)) {
            if (blocked)
                StripDataUrlPrefix(image.element);
        } else if (!blocked && base.IsRemote(source)) {
            RestoreDataUrlPrefix(image.element);
        }
    }
}

void HtmlEditor::BlockRemoteImages()
{
    if (m_editMode == 1)
        return;
    // The same blocking as the preview's: every place an image loads from, relative sources
    // under a remote base included.
    const ImageSourceBase base(m_document);
    for (const STR_HTML_IMAGE& image : m_imageElements) {
        // The test uses the source recorded when the image list was built, not the element's
        // current src attribute.
        if (image.element && base.IsRemote(image.source))
            RestoreDataUrlPrefix(image.element);
    }
    if (m_document)
        BlockRemoteImagePlaces(*m_document, base, [](const std::u16string&) { return true; });
}

void HtmlEditor::CacheOnlineImages(const std::vector<STR_FILE_INFO>& files)
{
    if (m_editMode != 1)
        return;
    // All the source changes form one undo step.
    EditorUndoUnit unit(*this, EditorUndoTitle::CacheOnlineImage);
    std::vector<STR_HTML_IMAGE> images;
    CollectImageElements(images);
    for (const STR_HTML_IMAGE& image : images) {
        std::u16string source;
        if (!image.element || !image.element->GetAttribute(u"src", source) || IsLocalFile(source))
            continue;
        for (const STR_FILE_INFO& file : files) {
            // The first file whose original location equals the source exactly, with case counted,
            // wins; files without an original location never match.
            if (!file.originalLocation.empty() && file.originalLocation == source) {
                image.element->SetAttribute(u"src", u"file://" + file.path);
                break;
            }
        }
    }
    // The collected list is released after the loop, whatever the loop did.
    ReleaseImageList(images);
}

HRESULT HtmlEditor::InsertHorizontalLine(const std::u16string& styleText, bool unquoted)
{
    // The modified flag is set before anything else, on both paths.
    m_modified = 1;
    if (styleText.empty()) {
        const std::u16string empty;
        // Without style text, the built-in horizontal line command is run with an empty argument.
        return ExecIfEnabledText(EditCommandHorizontalLine, &empty, kCommandAvailable, CommandOptionDefault);
    }
    EditorUndoUnit unit(*this, EditorUndoTitle::InsertHorizontalLine);
    const HtmlElementPtr line = HtmlElement::Create(u"HR");
    if (const HtmlStylePtr style = InlineStyleOf(line))
        style->PutCssText(styleText);
    // The line is marked unselectable before its outer HTML is taken, so the attribute is part of
    // the inserted markup.
    line->SetAttribute(u"unselectable", u"on");
    const std::u16string lineHtml = GetElementOuterHtml(line);
    RefreshSelectionRange();
    // The current selection is deleted first, so the line takes its place.
    DeleteSelectionContents();
    std::vector<STR_HTML_BLOCK> lines;
    CollectDivElements(lines, 0);
    // Without any DIV lines nothing is inserted, yet S_OK still comes back; the quoting argument
    // is the inverse of unquoted.
    if (!lines.empty())
        InsertDivBlock(0, lineHtml, lines, nullptr, !unquoted, false, 1);
    ReleaseBlockList(lines);
    return S_OK;
}
