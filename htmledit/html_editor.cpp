/*
 * Drives editing of one document through an edit view: it loads markup once, switches editing on
 * or off through the body's contentEditable or through designMode depending on the document mode,
 * gathers the services that editing uses, and keeps the selection range and element lists current.
 * EditorFunctionObject forwards events to member handlers through a shared holder of the editor's
 * address, which the editor sets to null when it is destroyed. EditorUndoUnit groups changes into
 * one undo unit and marks the editor modified when it closes. EditorUnrecordedChange suspends the
 * document's watch for its lifetime. Style sheet text is applied only once the browser's ready
 * state is 4.
 */
#include "htmledit/html_editor.h"

#include "htmledit/editor_line_tools.h"

#include "platform/mshtml/element_helpers.h"
#include "text/charsets.h"
#include "text/nocase.h"

// Gives each title the text shown for its undo unit. A value outside the enum gives the empty
// text.
std::u16string EditorUndoTitleText(EditorUndoTitle title)
{
    switch (title) {
    case EditorUndoTitle::Paste:
        return u"Paste";
    case EditorUndoTitle::Delete:
        return u"Delete";
    case EditorUndoTitle::Align:
        return u"Align";
    case EditorUndoTitle::Spacing:
        return u"Spacing";
    case EditorUndoTitle::Indent:
        return u"Indent";
    case EditorUndoTitle::Wrap:
        return u"Wrap";
    case EditorUndoTitle::Border:
        return u"Border";
    case EditorUndoTitle::List:
        return u"List";
    case EditorUndoTitle::Format:
        return u"Format";
    case EditorUndoTitle::SetFontSize:
        return u"Set Font Size";
    case EditorUndoTitle::InsertHorizontalLine:
        return u"Insert Horizontal Line";
    case EditorUndoTitle::CacheOnlineImage:
        return u"CacheOnlineImage";
    case EditorUndoTitle::DragDrop:
        return u"DragDrop";
    case EditorUndoTitle::KeyDown:
        return u"Key Down";
    case EditorUndoTitle::ApplyFormattingToken:
        return u"Apply Formatting Token";
    }
    return {};
}

HRESULT EditorFunctionObject::Invoke(long dispid, HtmlEvent& event) const
{
    // Only dispid 0 runs the handler. Any other dispid, or a missing handler, still returns S_OK.
    if (dispid != 0 || handler_ == nullptr)
        return S_OK;
    // The lock fails once the shared holder is gone, and the inner pointer is set to null by the
    // editor's destructor. In either case a late event does nothing.
    const std::shared_ptr<HtmlEditor*> owner = owner_.lock();
    if (owner && *owner != nullptr)
        ((*owner)->*handler_)(id_, event);
    return S_OK;
}

// The document is taken from m_markupServices. When those services have not been acquired, no undo
// unit is opened, but Close still marks the editor modified.
EditorUndoUnit::EditorUndoUnit(HtmlEditor& editor, EditorUndoTitle title) : editor_(editor), document_(editor.m_markupServices)
{
    if (document_)
        HtmlMarkupServices::BeginUndoUnit(document_, EditorUndoTitleText(title));
}

EditorUndoUnit::~EditorUndoUnit()
{
    Close();
}

void EditorUndoUnit::Close()
{
    // The flag makes Close run once, so an explicit Close followed by the destructor ends the unit
    // only once.
    if (closed_)
        return;
    closed_ = true;
    if (document_)
        HtmlMarkupServices::EndUndoUnit(document_);
    document_.reset();
    editor_.m_modified = 1;
}

EditorUnrecordedChange::EditorUnrecordedChange(HtmlDocumentPtr document) : document_(std::move(document))
{
    // The watch is suspended here and resumed in the destructor, so only changes made while this
    // object lives go unrecorded. SetEditMode uses it for the contentEditable switch.
    if (document_)
        document_->Watch().Suspend(true);
}

EditorUnrecordedChange::~EditorUnrecordedChange()
{
    if (document_)
        document_->Watch().Suspend(false);
}

HtmlEditor::HtmlEditor(EditorBrowser* browser, HtmlHostWindow& host, std::uintptr_t windowHandle)
    : m_browser(browser), m_host(host), m_windowHandle(windowHandle), m_ownDocument(HtmlDocument::Create()),
      m_view(std::make_unique<HtmlEditView>(m_ownDocument, host)), m_self(std::make_shared<HtmlEditor*>(this))
{
    // Set in the body, after every member has been constructed.
    m_fmtFontSize = m_defaultFontSize;
}

HtmlEditor::~HtmlEditor()
{
    *m_self = nullptr;
    // The shared holder is set to null first, so events fired while detaching no longer reach this
    // editor.
    DetachDocumentEvents();
    DetachScrollEvent();
    m_onReadyStateChange.reset();
}

HtmlDocumentPtr HtmlEditor::GetHtmlDocument()
{
    // Without a browser there is no document. Otherwise the editor's own document is taken on the
    // first call and kept.
    if (m_browser == nullptr)
        return nullptr;
    if (!m_document)
        m_document = m_ownDocument;
    return m_document;
}

HtmlDocumentPtr HtmlEditor::GetHtmlDocument4()
{
    return m_browser != nullptr ? GetHtmlDocument() : nullptr;
}

void HtmlEditor::ReadDocumentMode()
{
    if (m_browser != nullptr && GetHtmlDocument())
        m_documentMode = static_cast<int>(m_browser->DocumentMode());
}

void HtmlEditor::LoadEditorDocument(const std::u16string& html, const std::u16string& fontName, int fontSize,
                                    int codePage, const std::u16string& styleSheetText, int editMode)
{
    // The loaded flag makes this run once per editor; any later call does nothing.
    if (m_browser == nullptr || m_editorDocumentLoaded == 1)
        return;
    const HtmlDocumentPtr document = GetHtmlDocument();
    m_designMode = u"On";
    // Markup over the parser's limits leaves an empty document to edit.
    document->Write(html);
    m_editorDocumentLoaded = 1;
    if (!fontName.empty())
        m_defaultFontName = fontName;
    // A font size of 0 is taken and a negative one keeps the default. Only a positive code page is
    // taken.
    if (fontSize >= 0)
        m_defaultFontSize = static_cast<std::int16_t>(fontSize);
    if (codePage > 0)
        m_codePage = codePage;
    if (!m_document3)
        m_document3 = document;
    if (!m_document4)
        m_document4 = GetHtmlDocument4();
    ReadDocumentMode();
    AttachReadOnlyGuard();
    SetEditMode(editMode);
    // At ready state 4 the style sheet is applied at once. Otherwise it waits in
    // m_pendingStyleSheetText for OnEditorReadyStateChange, whose handler is attached just below.
    if (m_browser->ReadyState() == 4)
        SetEditorStyleSheetText(styleSheetText);
    else
        m_pendingStyleSheetText = styleSheetText;
    AttachReadyStateHandler();
}

bool HtmlEditor::SetEditMode(int on)
{
    if (m_browser == nullptr)
        return false;
    const HtmlDocumentPtr document = GetHtmlDocument();
    const bool switchOn = on == 1;
    // Caret mode is switched off when editing starts from viewing, and this is remembered so that
    // switching editing off turns caret mode back on.
    if (switchOn && m_editMode == 0 && m_caretMode == 1) {
        m_caretMode = 0;
        ApplyCaretMode();
        m_caretModeBeforeEdit = 1;
    }
    HRESULT result = E_FAIL;
    if (const HtmlElementPtr body = document->Body()) {
        // Above document mode 7, the body's contentEditable is used and its change goes
        // unrecorded; older modes use designMode. IsEditable reads the state back with the same
        // split.
        if (m_documentMode > 7) {
            const EditorUnrecordedChange unrecorded(document);
            body->SetAttribute(u"contentEditable", switchOn ? u"true" : u"false");
        } else {
            m_designMode = switchOn ? u"On" : u"Off";
        }
        result = S_OK;
    }
    // The mode is stored even without a body; the result is S_OK only when a body was found.
    m_editMode = switchOn ? 1 : 0;
    // Services, event handlers and lists are touched only after loading; before that, only the
    // mode is stored.
    if (m_editorDocumentLoaded == 1) {
        AcquireEditServices();
        if (switchOn) {
            PlaceCaretWhereNone();
            AttachDocumentEvents();
            DetachScrollEvent();
        } else {
            DetachDocumentEvents();
            AttachScrollEvent();
            if (m_caretModeBeforeEdit == 1) {
                m_caretModeBeforeEdit = 0;
                m_caretMode = 1;
                ApplyCaretMode();
            }
        }
        // The lists are released in both directions but refilled only when viewing.
        ReleaseBlockList(m_divElements);
        ReleaseNodeList(m_linkElements);
        ReleaseImageList(m_imageElements);
        // Keeping the selection and detecting typed URLs are not commands of our document
        // layer (unsupported, so not run); the lists are read again only while viewing.
        if (!switchOn) {
            CollectDivElements(m_divElements, 1);
            CollectLinkElements(m_linkElements);
            CollectImageElements(m_imageElements);
        }
    }
    return result == S_OK;
}

void HtmlEditor::PlaceCaretWhereNone()
{
    // Editing starts with a caret, at the start of the first line, unless the window has placed
    // one: keys typed before any click go into the text, not nowhere.
    HtmlSelection& selection = m_view->Selection();
    const HtmlDocumentPtr document = GetHtmlDocument();
    // Works only when nothing is selected and the document has a body.
    if (selection.Type() != HtmlSelection::Kind::None || !document || !document->Body())
        return;
    const HtmlTextRangePtr caret = HtmlTextRange::Create(document);
    if (!caret)
        return;
    // The range is collapsed to its start, then moved into the text of the first line.
    caret->Collapse(true);
    caret->MoveCaretIntoText();
    selection.SelectText(*caret);
}

bool HtmlEditor::IsEditable()
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return false;
    if (m_documentMode >= 8) {
        const HtmlElementPtr body = document->Body();
        std::u16string value;
        // The value is compared without case, so "TRUE" counts while "inherit" does not.
        return body && body->GetAttribute(u"contentEditable", value) && EqualsNoCaseW(value, u"true");
    }
    return m_designMode == u"On";
}

void HtmlEditor::ReleaseDocumentServices()
{
    m_window = nullptr;
    m_bodyElement2.reset();
    m_bodyTextContainer.reset();
    m_markupServices.reset();
    m_editServices = nullptr;
    m_undoManager = nullptr;
    m_markupContainer.reset();
    m_displayServices = nullptr;
    m_highlightServices.reset();
    m_highlightStyle.reset();
    // Words waiting for a mark belong to the document that goes.
    m_pendingWordMarks.clear();
}

void HtmlEditor::AcquireEditServices()
{
    // Releasing first leaves every pointer either null or pointing into the current document, even
    // when there is no document.
    ReleaseDocumentServices();
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    m_window = &m_host;
    if (const HtmlElementPtr body = document->Body()) {
        m_bodyElement2 = body;
        m_bodyTextContainer = body;
    }
    m_markupServices = document;
    m_editServices = m_view.get();
    // The undo log is switched on when it is off, and then serves as the undo manager.
    HtmlUndoLog& log = document->Watch().UndoLog();
    if (!log.IsEnabled())
        log.Enable(true);
    m_undoManager = &log;
    m_markupContainer = document;
    m_displayServices = m_view.get();
    m_highlightServices = document;
    // m_document4 is set by LoadEditorDocument, so before loading no highlight style is made.
    if (!m_document4)
        return;
    m_highlightStyle = std::make_shared<EditorRenderStyle>();
    m_highlightStyle->defaultTextSelection = u"false";
    m_highlightStyle->textDecoration = u"underline";
    m_highlightStyle->textColor = u"black";
    m_highlightStyle->textBackgroundColor = u"transparent";
    m_highlightStyle->textDecorationColor = u"red";
    m_highlightStyle->textUnderlineStyle = u"wave";
}

HRESULT HtmlEditor::GetCharset(std::u16string& charset)
{
    if (!GetHtmlDocument())
        return E_FAIL;
    // The stored charset is trimmed only as it is read out.
    charset = TrimHtmlSpace(m_charset);
    return S_OK;
}

HRESULT HtmlEditor::SetCharset(int codePage)
{
    if (!GetHtmlDocument())
        return E_FAIL;
    std::u16string name, description;
    std::uint8_t gdiCharset = 0;
    // The code page's name becomes both the default charset and the current one.
    DescribeCodePage(codePage, name, description, gdiCharset);
    m_defaultCharset = name;
    m_charset = name;
    m_codePage = codePage;
    return S_OK;
}

void HtmlEditor::OnEditorReadyStateChange(int /*id*/, HtmlEvent& /*event*/)
{
    // Runs only when the ready state is complete and text is waiting; earlier events do nothing.
    if (m_browser == nullptr || m_browser->ReadyState() != 4 || m_pendingStyleSheetText.empty())
        return;
    const std::u16string css = std::move(m_pendingStyleSheetText);
    // Cleared explicitly, because a moved-from string is only valid, not guaranteed empty.
    m_pendingStyleSheetText.clear();
    SetEditorStyleSheetText(css);
}

void HtmlEditor::OnElementDoubleClick(int* /*kind*/)
{
}

void HtmlEditor::RefreshSelectionRange()
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    HtmlSelection& selection = m_view->Selection();
    m_controlRange.clear();
    // For a control selection, the kind is 2, the controls are copied and m_selectionRange is left
    // as it was.
    if (selection.Type() == HtmlSelection::Kind::Control) {
        m_selectionKind = 2;
        m_controlRange = selection.Controls();
        return;
    }
    HtmlTextRangePtr range = selection.CreateRange();
    if (!range) {
        // No selection yet: a caret at the start of the text.
        range = HtmlTextRange::Create(document);
        if (range)
            range->Collapse(true);
    }
    // A caret before the first line (the body's start) or between lines stands in the text
    // beside it, so that what is put there lands in a line.
    if (range)
        range->MoveCaretIntoText();
    m_selectionRange = range;
    // Kind 1 means a range with content; kind 0 means a caret or no range.
    m_selectionKind = range && !range->IsEmpty() ? 1 : 0;
}

void HtmlEditor::NotifyFormatChanged(HtmlTextRange* range)
{
    RefreshFormatState(range);
    // After the format state is refreshed, the host gets a message with fixed coordinates.
    m_host.PostMessage(kEditorContextMenuMessage, m_windowHandle, kFormatChangedCoordinates);
}

int HtmlEditor::CollectDivElements(std::vector<STR_HTML_BLOCK>& list, int all, const HtmlTextRange* range)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    // Without a document, the list is left untouched and its current size is returned.
    if (!document)
        return static_cast<int>(list.size());
    HtmlTextRangePtr selection;
    // The current selection is used only when no range is given and not all lines are wanted. The
    // local pointer keeps that range alive for the call.
    if (range == nullptr && all != 1) {
        RefreshSelectionRange();
        selection = m_selectionRange;
        range = selection.get();
    }
    // With all == 1 every line is collected and the range may be null.
    return CollectLineBlocks(document, list, all == 1 ? LinesAll : LinesOverlapping, range, false);
}

void HtmlEditor::CollectImageElements(std::vector<STR_HTML_IMAGE>& list)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    for (const HtmlElementPtr& image : document->GetElementsByTagName(u"IMG")) {
        STR_HTML_IMAGE record;
        ReadImageElement(image, record);
        list.push_back(std::move(record));
    }
}

void HtmlEditor::CollectLinkElements(std::vector<STR_HTML_NODE>& list)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    for (const HtmlElementPtr& link : document->GetElementsByTagName(u"A")) {
        STR_HTML_NODE node;
        // Kind 1 marks a link record, the same value as NodesLinks.
        node.kind = 1;
        ReadElementSummary(link, node);
        list.push_back(std::move(node));
    }
}
