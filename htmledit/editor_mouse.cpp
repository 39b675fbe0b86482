// The editor's handlers of the document's mouse, drag and key-up events while editing: link
// hover and click, block (line) selection with the mouse, the context-menu timer, and the
// format-changed notice after keys and clicks.
#include "htmledit/editor_line_tools.h"
#include "htmledit/element_access.h"
#include "htmledit/html_editor.h"
#include "platform/mshtml/element_helpers.h"
#include "text/char_classes.h"
#include "text/mail_link.h"
#include "text/nocase.h"
#include "text/trim.h"

namespace {

// Virtual keys the handlers look at.
enum EditorKey : int {
    KeyLeftButton = 0x01,
    KeyRightButton = 0x02,
    KeyBack = 0x08,
    KeyTab = 0x09,
    KeyClear = 0x0C,
    KeyEnter = 0x0D,
    KeyShift = 0x10,
    KeyControl = 0x11,
    KeyAlt = 0x12,
    KeySpace = 0x20,
    KeyPageUp = 0x21,
    KeyPageDown = 0x22,
    KeyEnd = 0x23,
    KeyHome = 0x24,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    KeyDelete = 0x2E,
};

// The timer whose end asks the host for the context menu, and its delay.
constexpr unsigned kContextMenuTimer = 123;
constexpr unsigned kContextMenuDelay = 300;
// What OnElementDoubleClick is told.
constexpr int kImageDoubleClicked = 4;
constexpr int kRuleDoubleClicked = 3;
// The word check of a key that ends a line.
constexpr int kCheckWordsAtLineEnd = -1;

bool Inside(const HtmlRect& rect, std::int32_t x, std::int32_t y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

} // namespace

bool HtmlEditor::IsNavigableLinkAddress(const std::u16string& href)
{
    std::u16string address = href;
    TrimWhiteSpace(address);
    for (const char16_t* scheme : {u"http:", u"https:", u"mailto:"}) {
        if (BeginsWithNoCaseW(address, scheme))
            return true;
    }
    return false;
}

void HtmlEditor::SetViewRect(const HtmlLayoutBox& rect)
{
    m_viewRect = rect;
}

void HtmlEditor::NotifyStatusText(const std::u16string& text)
{
    if (m_statusTextNotice)
        m_statusTextNotice(text);
}

bool HtmlEditor::NotifyNavigation(const std::u16string& href, const std::u16string& text)
{
    // A link's address leaves the editor only with a scheme the host may open.
    if (!IsNavigableLinkAddress(href) || !m_navigationNotice)
        return false;
    // The address is trimmed again because the check above worked on its own copy. The host gets
    // the trimmed address, and true means the host's navigation handler was called.
    std::u16string address = href;
    TrimWhiteSpace(address);
    // A mail link takes along only the fields every mail program reads alike (never a file to attach).
    if (BeginsWithNoCaseW(address, u"mailto:"))
        address = KeptMailLink(address);
    m_navigationNotice(address, text);
    return true;
}

bool HtmlEditor::IsInsideHitRect(const HtmlEvent& event)
{
    if (!m_bodyElement2)
        return false;
    // The hit area keeps the body's left and right edges but runs from the top to the view's
    // height. A press below short content that is still inside the view therefore counts as
    // inside. Inside counts the left and top edges but not the right and bottom ones.
    HtmlRect hit = GetElementBoundingRect(m_bodyElement2);
    hit.top = 0;
    hit.bottom = m_viewRect.bottom - m_viewRect.top;
    return Inside(hit, event.clientX, event.clientY);
}

bool HtmlEditor::HitTestLink(const HtmlEvent& event)
{
    // Without a source element in the event, the element comes from a text range moved to the
    // event's point.
    HtmlElementPtr element = event.srcElement;
    if (!element && GetHtmlDocument()) {
        // The character under the point tells the inline element there.
        const HtmlTextRangePtr point = HtmlTextRange::Create(m_document);
        if (point && m_view->MoveToPoint(*point, event.clientX, event.clientY))
            element = point->ParentElement();
    }
    HtmlElementPtr link = element;
    // Walks up from the element itself to the nearest A. An A without an href attribute is not
    // taken as a link.
    while (link && link->TagName() != u"A")
        link = link->ParentElement();
    if (!link || !link->HasAttribute(u"href"))
        return false;
    // The hover fields are written only on a hit; on a miss they keep their old values, and the
    // callers clear them.
    m_hoverHref = GetElementHref(link);
    m_hoverText = GetElementOuterText(link);
    return true;
}

void HtmlEditor::RefreshFormatAndNotify()
{
    // Keeps the selection range within text before the format is read.
    RefreshSelectionInText();
    // Held here: reading the format state refreshes the selection range on the way.
    const HtmlTextRangePtr range = m_selectionRange;
    NotifyFormatChanged(range.get());
}

void HtmlEditor::OnEditorDragStart(int /*id*/, HtmlEvent& /*event*/)
{
    if (!GetHtmlDocument())
        return;
    // A drag ends any block selection. While m_dragUndoOpen is set, further drag starts open no
    // second drag-and-drop undo unit.
    if (m_blockSelectActive == 1) {
        ClearBlockMarks();
        m_blockSelectActive = 0;
    }
    if (m_dragUndoOpen == 0 && m_markupServices) {
        HtmlMarkupServices::BeginUndoUnit(m_markupServices, EditorUndoTitleText(EditorUndoTitle::DragDrop));
        m_dragUndoOpen = 1;
    }
}

void HtmlEditor::OnEditorMouseOver(int /*id*/, HtmlEvent& /*event*/)
{
}

void HtmlEditor::OnEditorMouseOut(int /*id*/, HtmlEvent& /*event*/)
{
    // Only a hover marked active is cleared, so a mouse-out with no link under the pointer changes
    // nothing.
    if (!GetHtmlDocument() || m_hoverLinkActive != 1)
        return;
    m_hoverLinkActive = 0;
    m_hoverHref.clear();
    m_hoverText.clear();
}

void HtmlEditor::OnEditorMouseMove(int /*id*/, HtmlEvent& event)
{
    if (!GetHtmlDocument())
        return;
    if (HitTestLink(event)) {
        m_hoverLinkActive = 1;
        NotifyStatusText(m_hoverHref);
        // Below document mode 8 the cursor is set directly; otherwise a message is posted to the
        // host.
        if (m_documentMode < 8)
            m_host.SetCursor(u"hand");
        else
            m_host.PostMessage(kSetCursorMessage, 0, 0);
    } else {
        m_hoverLinkActive = 0;
        m_hoverHref.clear();
        m_hoverText.clear();
    }
    // While a block selection is in progress, each move recomputes the span of selected lines and
    // redraws their marks.
    if (m_blockSelectActive == 1) {
        ComputeSelectedDivSpan(m_blockSelection, true);
        MarkSelectedBlocks();
    }
}

void HtmlEditor::OnEditorClick(int /*id*/, HtmlEvent& /*event*/)
{
    // A click navigates only when the last mouse move found a link, and it passes on the href and
    // text stored by that move.
    if (m_hoverLinkActive != 1)
        return;
    NotifyStatusText(m_hoverHref);
    NotifyNavigation(m_hoverHref, m_hoverText);
}

void HtmlEditor::OnEditorMouseDown(int /*id*/, HtmlEvent& event)
{
    if (m_editMode != 1 || !m_bodyElement2)
        return;
    // The focus message is posted before the hit test, so it also goes out for presses outside the
    // hit area.
    if (m_focusNotice == 1)
        m_host.PostMessage(kStoreFocusInfoMessage, m_windowHandle, 0);
    if (!IsInsideHitRect(event))
        return;
    // Right button: when nothing is selected or the press lies outside the selection's box, the
    // caret moves to the point. In either case the context-menu timer starts.
    if (m_host.IsKeyDown(KeyRightButton)) {
        RefreshSelectionInText();
        bool outside = !m_selectionRange || GetTextLength(m_selectionRange.get()) == 0;
        if (!outside) {
            // Outside the selection's box: the click moves the caret.
            HtmlRect box = GetTextRangeBoundingRect(m_selectionRange.get());
            // The box is shifted by the scroll offset so that it can be compared with the event's
            // client coordinates.
            box.top -= m_view->ScrollTop();
            box.bottom -= m_view->ScrollTop();
            outside = !Inside(box, event.clientX, event.clientY);
        }
        if (outside) {
            ClearBlockMarks();
            HtmlTextRangePtr point = HtmlTextRange::Create(m_document);
            if (point && m_view->MoveToPoint(*point, event.clientX, event.clientY))
                SelectRange(*point);
        }
        m_host.SetTimer(kContextMenuTimer, kContextMenuDelay);
    } else if (m_host.IsKeyDown(KeyLeftButton)) {
        // The left button toggles: a press during an active block selection ends it; otherwise the
        // marks are cleared, the lines are rescanned and a new block selection begins.
        if (m_blockSelectActive == 1) {
            m_blockSelectActive = 0;
        } else {
            ClearBlockMarks();
            RefreshSelectedDivs(false);
            m_blockSelectStarted = 1;
            m_blockSelectActive = 1;
        }
    }
}

void HtmlEditor::OnEditorMouseUp(int /*id*/, HtmlEvent& event)
{
    if (m_editMode != 1 || !m_bodyElement2)
        return;
    if (m_focusNotice == 1)
        m_host.PostMessage(kStoreFocusInfoMessage, m_windowHandle, 0);
    if (!IsInsideHitRect(event))
        return;
    // The button state is read before the block selection ends. Only the left button brings the
    // format notice.
    const bool left = m_host.IsKeyDown(KeyLeftButton);
    if (m_blockSelectActive == 1)
        m_blockSelectActive = 0;
    if (left)
        RefreshFormatAndNotify();
}

void HtmlEditor::OnEditorKeyUp(int /*id*/, HtmlEvent& event)
{
    if (m_editMode != 1 || !GetHtmlDocument() || m_window == nullptr)
        return;
    const int key = event.keyCode;
    const bool shift = event.shiftKey;
    // Words are checked only while neither Ctrl nor Alt is held. Enter asks for the line-end
    // check, and the other listed keys ask for the ordinary one.
    if (m_checkSpelling == 1 && m_ctrlKey == 0 && m_altKey == 0) {
        if (IsCharacterKey(key) || key == KeyBack || key == KeyTab || (key >= KeyLeft && key <= KeyDown) ||
            key == KeyDelete)
            CheckTypedWords(0);
        else if (key == KeyEnter)
            CheckTypedWords(kCheckWordsAtLineEnd);
    }
    switch (key) {
    // Enter with Alt does nothing more. Without Alt it falls through to the editing keys, which
    // mark the document modified and send the format notice.
    case KeyEnter:
        if (m_altKey != 0)
            break;
        [[fallthrough]];
    case KeyBack:
    case KeyClear:
    case KeySpace:
    case KeyDelete:
        m_modified = 1;
        RefreshFormatAndNotify();
        break;
    case KeyShift:
    case KeyControl:
        if (m_blockSelectActive == 1)
            m_blockSelectActive = 0;
        break;
    case KeyPageUp:
    case KeyLeft:
    case KeyUp:
    case KeyPageDown:
    case KeyRight:
    case KeyDown:
        // Shift with an arrow or page key extends an active block selection. The format notice
        // follows in every case.
        if (shift && m_blockSelectActive == 1) {
            ComputeSelectedDivSpan(m_blockSelection, true);
            MarkSelectedBlocks();
            m_blockSelectStarted = 1;
            // After Page Down the view scrolls to the last selected line when its top plus three
            // times its height passes the view's height. For example, with a view 600 high, a top
            // of 500 and a height of 40, 500 + 120 = 620 > 600, so it scrolls.
            if (key == KeyPageDown && m_blockSelection.last > 1) {
                const STR_HTML_BLOCK* line = nullptr;
                // There is no break, so the last block with a matching index is the one used.
                for (const STR_HTML_BLOCK& block : m_blocks) {
                    if (block.index == m_blockSelection.last)
                        line = &block;
                }
                const HtmlRect box = line != nullptr ? GetElementBoundingRect(line->element) : HtmlRect();
                const std::int32_t top = box.top - m_view->ScrollTop();
                if (line != nullptr && top + (box.bottom - box.top) * 3 > m_viewRect.bottom - m_viewRect.top)
                    m_view->ScrollTo(box.top);
            }
        }
        RefreshFormatAndNotify();
        break;
    case KeyEnd:
    case KeyHome:
        RefreshFormatAndNotify();
        break;
    default:
        break;
    }
}

void HtmlEditor::OnEditorDoubleClick(int /*id*/, HtmlEvent& /*event*/)
{
    if (m_editMode != 1)
        return;
    STR_HTML_IMAGE image;
    STR_HTML_RULE rule;
    int kind = 0;
    // An image is checked before a horizontal line, and its record is cleared before the handler
    // is called. The handler runs only when one of the two is selected.
    if (GetSelectedImage(image)) {
        ClearImageRecord(image);
        kind = kImageDoubleClicked;
    } else if (GetSelectedHorizontalLine(rule)) {
        kind = kRuleDoubleClicked;
    }
    if (kind != 0)
        OnElementDoubleClick(&kind);
}
