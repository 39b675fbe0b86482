// Caret browsing: the read-only document shows a caret that the navigation keys move, Shift
// extending a selection from it. The caret and its display pointer live on the edit view's
// pseudo-layout; without Shift the selection is a caret at the caret's place, so that the next
// move starts where the caret is.
#include "htmledit/html_editor.h"

#include <climits>

using namespace htmledit;

namespace {

// Key codes that MoveCaret checks with m_host.IsKeyDown. Shift extends the selection instead of
// collapsing it. Control moves by word, or to the document's top or bottom for the Home and End
// moves.
constexpr int kVirtualKeyShift = 0x10;
constexpr int kVirtualKeyControl = 0x11;
// Far below any document: a point there lands on the last line.
constexpr std::int32_t kBelowEveryDocument = INT32_MAX / 4;

} // namespace

// Builds the display pointer and caret on the first call that has a document. It places the caret
// only while the display pointer is still unpositioned, so later calls leave a placed caret where
// it is. Without a document nothing is created, so callers test m_caret and m_displayPointer
// afterwards.
void HtmlEditor::EnsureCaret()
{
    if (!GetHtmlDocument())
        return;
    if (!m_displayPointer)
        m_displayPointer = std::make_unique<HtmlDisplayPointer>(*m_view, m_viewGeometry);
    if (!m_caret)
        m_caret = std::make_unique<HtmlCaret>(*m_view, m_host, m_viewGeometry);
    if (!m_displayPointer->IsPositioned()) {
        // A new caret starts at the selection's start.
        RefreshSelectionRange();
        // With no selection range, or a start the display pointer cannot reach, the caret stays
        // unplaced and the next call tries again.
        if (m_selectionRange && m_displayPointer->MoveToMarkupPointer(m_selectionRange->Start()))
            m_caret->MoveCaretToPointer(*m_displayPointer, false, CaretDirectionIndeterminate);
    }
}

// Handles keys only in caret mode (m_caretMode 1) while not editing (m_editMode 0). Returns true
// once a listed key has been passed to MoveCaret, and false so the caller handles every other key
// itself.
bool HtmlEditor::TranslateCaretKey(int virtualKey)
{
    if (m_caretMode != 1 || m_editMode != 0 || !GetHtmlDocument())
        return false;
    struct KeyMove {
        int key;
        int kind;
        int count;
    };
    // Each key code is paired with a move kind and a count. Only the character moves use the
    // count, whose sign gives the direction; the other kinds ignore it.
    static constexpr KeyMove kKeys[] = {
        {0x25, CaretMoveCharacter, -1}, {0x27, CaretMoveCharacter, 1}, {0x24, CaretMoveHome, 0},
        {0x23, CaretMoveEnd, 0},        {0x28, CaretMoveDown, 0},      {0x26, CaretMoveUp, 0},
        {0x22, CaretMovePageDown, 0},   {0x21, CaretMovePageUp, 0},
    };
    for (const KeyMove& key : kKeys) {
        if (key.key == virtualKey) {
            MoveCaret(key.kind, key.count);
            return true;
        }
    }
    return false;
}

void HtmlEditor::ApplyCaretMode()
{
    if (!GetHtmlDocument())
        return;
    // In edit mode the selection is only shown again and scrolled to; scrolling, border and caret
    // settings are left as they are.
    if (m_editMode == 1) {
        SelectAndScroll();
        return;
    }
    if (m_caretMode == 1) {
        m_clientEdge = true;
        RefreshSelectionRange();
        // A selection of a kind other than 0 gets the caret moved onto it. Kind 0 only makes sure
        // a caret exists at the selection's start and shows it.
        if (m_selectionKind != 0) {
            MoveCaretToSelection();
        } else {
            EnsureCaret();
            if (m_caret)
                m_caret->Show(true);
        }
    } else {
        if (m_caret)
            m_caret->Hide();
        m_clientEdge = false;
    }
    // The document scrolls by itself only outside caret mode. m_verticalScrollBarShown is set
    // exactly when that scrolling has been switched off.
    SetDocumentScrolling(m_caretMode == 0);
    m_verticalScrollBarShown = m_caretMode == 1;
    // The host's scroll bar follows the view.
    m_view->ScrollTo(m_view->ScrollTop());
}

// A selection of kind 2, or no range at all, is left alone. Otherwise the text range is selected
// again and the line holding its start is scrolled into view.
void HtmlEditor::SelectAndScroll()
{
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    m_view->Selection().SelectText(*m_selectionRange);
    HtmlLayoutBox line;
    if (m_view->LineAt(m_selectionRange->Start(), line))
        ScrollLineIntoView(*m_view, m_viewGeometry, line);
}

// A point the display pointer cannot resolve changes nothing. A resolved point moves the caret,
// shows it, and SelectAtCaret then makes the selection an empty range at the caret.
void HtmlEditor::MoveCaretToPoint(int x, int y)
{
    EnsureCaret();
    if (!m_caret || !m_displayPointer || !m_displayPointer->MoveToPoint(x, y))
        return;
    m_caret->MoveCaretToPointer(*m_displayPointer, true, CaretDirectionIndeterminate);
    m_caret->Show(true);
    SelectAtCaret();
}

// Puts the caret at the selection's start and keeps the whole selection shown. If either end
// cannot be copied into a markup pointer, the caret stays hidden.
void HtmlEditor::MoveCaretToSelection()
{
    RefreshSelectionRange();
    EnsureCaret();
    if (!m_caret || !m_displayPointer || !m_selectionRange)
        return;
    m_caret->Hide();
    auto start = HtmlMarkupPointer::Create();
    auto end = HtmlMarkupPointer::Create();
    if (start->MoveToPointer(m_selectionRange->Start()) && end->MoveToPointer(m_selectionRange->End())) {
        m_displayPointer->MoveToMarkupPointer(*start);
        m_caret->MoveCaretToPointer(*m_displayPointer, true, CaretDirectionIndeterminate);
        m_view->Selection().SelectText(*m_selectionRange);
        m_caret->Show(true);
    }
    // Reset whether or not the move succeeded: with 0, the start pointer is the end that later
    // Shift moves extend.
    m_caretAnchorAtEnd = 0;
}

// Moves the caret one navigation step of the given kind, working on the refreshed selection range.
// s and e copy the range's ends, and m_caretAnchorAtEnd picks which one is the caret's end: e when
// it is 1, s otherwise. The other end stays fixed while Shift extends. Without Shift the range is
// collapsed before or after the move, and at the end the selection becomes an empty range at the
// caret.
void HtmlEditor::MoveCaret(int kind, int count)
{
    EnsureCaret();
    if (!m_caret || !m_displayPointer || !m_markupServices)
        return;
    const bool shift = m_host.IsKeyDown(kVirtualKeyShift);
    const bool ctrl = m_host.IsKeyDown(kVirtualKeyControl);
    RefreshSelectionRange();
    if (m_selectionKind == 2 || !m_selectionRange)
        return;
    const HtmlTextRangePtr range = m_selectionRange;
    // Only Shift with a kind-0 selection lets startForward and startBackward choose the moving end
    // and the caret's direction. An existing selection keeps the moving end it already has.
    const bool newSelection = m_selectionKind == 0 && shift;
    auto s = HtmlMarkupPointer::Create();
    auto e = HtmlMarkupPointer::Create();
    s->MoveToPointer(range->Start());
    e->MoveToPointer(range->End());
    // How far the range actually moved, as its Move methods report it; 0 means it could not move,
    // such as at the document's edge.
    long moved = 0;
    int direction = CaretDirectionIndeterminate;
    // Cleared when nothing moved, so the caret is not placed at a display pointer that did not
    // follow.
    bool moveCaret = true;

    auto startForward = [&]() {
        if (newSelection) {
            m_caretAnchorAtEnd = 1;
            direction = CaretDirectionForward;
        }
    };
    auto startBackward = [&]() {
        if (newSelection) {
            m_caretAnchorAtEnd = 0;
            direction = CaretDirectionBackward;
        }
    };
    auto moving = [&]() -> HtmlMarkupPointer& { return m_caretAnchorAtEnd != 0 ? *e : *s; };
    auto other = [&]() -> HtmlMarkupPointer& { return m_caretAnchorAtEnd != 0 ? *s : *e; };
    auto select = [&]() { m_view->Selection().SelectText(*range); };
    // The range's Move methods change only the range itself, so s and e are read again afterwards.
    // This lets moving() return the new caret end.
    auto pointersToRange = [&]() {
        s->MoveToPointer(range->Start());
        e->MoveToPointer(range->End());
    };
    auto scrollRange = [&]() {
        HtmlLayoutBox line;
        if (m_view->LineAt(moving(), line))
            ScrollLineIntoView(*m_view, m_viewGeometry, line);
    };
    // Home, End and the page keys start from where the caret is.
    auto displayAtCaret = [&]() { m_displayPointer->MoveToMarkupPointer(moving()); };

    switch (kind) {
    case CaretMoveCharacter:
        // Right and Left step over what a reader sees as one character (a letter with its marks,
        // a flag), as the arrows do in edit mode.
        if (count > 0) {
            startForward();
            if (!shift) {
                range->Collapse(m_caretAnchorAtEnd != 1);
                select();
            }
            // Control with Shift extends the moving end by one word. Control alone moves the whole
            // range a word. Shift alone moves the moving end count clusters, where the condition
            // is written the other way round but picks the same end for 0 and 1. With neither key
            // the range moves count clusters.
            if (ctrl && shift)
                moved = m_caretAnchorAtEnd == 1 ? range->MoveEnd(HtmlTextUnit::Word, 1)
                                                : range->MoveStart(HtmlTextUnit::Word, 1);
            else if (ctrl)
                moved = range->Move(HtmlTextUnit::Word, 1);
            else if (shift)
                moved = m_caretAnchorAtEnd != 1 ? range->MoveStart(HtmlTextUnit::Cluster, count)
                                                : range->MoveEnd(HtmlTextUnit::Cluster, count);
            else
                moved = range->Move(HtmlTextUnit::Cluster, count);
            select();
            pointersToRange();
            m_displayPointer->MoveToMarkupPointer(moving());
            // For example, at the document's end Move returns 0 and the caret keeps its place.
            if (moved == 0)
                moveCaret = false;
        } else if (count < 0) {
            startBackward();
            if (!shift) {
                range->Collapse(m_caretAnchorAtEnd == 0);
                select();
            }
            // Control switches to words in both the Shift and the plain branch, one unit backwards
            // either way.
            const HtmlTextUnit unit = ctrl ? HtmlTextUnit::Word : HtmlTextUnit::Cluster;
            if (shift)
                moved = m_caretAnchorAtEnd == 1 ? range->MoveEnd(unit, -1) : range->MoveStart(unit, -1);
            else
                moved = range->Move(unit, -1);
            select();
            pointersToRange();
            m_displayPointer->MoveToMarkupPointer(moving());
        } else {
            // A count of 0 moves nothing.
            moveCaret = false;
        }
        break;
    // Home and PageUp start the display pointer at the caret's end. PageUp then goes to the
    // window's top, Control+Home to the document's top, and Home to the line's start. The pointer
    // is then written into the moving end, and also into the other end without Shift, collapsing
    // the range onto the new place.
    case CaretMoveHome:
    case CaretMovePageUp:
        startBackward();
        displayAtCaret();
        if (!shift) {
            range->Collapse(m_caretAnchorAtEnd == 0);
            select();
        }
        if (kind == CaretMovePageUp)
            m_displayPointer->MoveUnit(DisplayMoveTopOfWindow);
        else if (ctrl)
            m_displayPointer->MoveToPoint(0, -m_view->ScrollTop());
        else
            m_displayPointer->MoveUnit(DisplayMoveLineStart);
        m_displayPointer->PositionMarkupPointer(moving());
        if (!shift)
            m_displayPointer->PositionMarkupPointer(other());
        // The range is rebuilt from s and e, since the display pointer wrote into those pointers
        // and not into the range.
        range->MoveToPointers(*s, *e);
        // Without Shift no scrolling happens here; the caret's own scrolling after the switch
        // covers it.
        if (shift) {
            scrollRange();
            select();
        }
        break;
    // Mirrors Home and PageUp: the window's bottom for PageDown, the document's end for
    // Control+End, and the line's end for End.
    case CaretMoveEnd:
    case CaretMovePageDown:
        startForward();
        displayAtCaret();
        if (!shift) {
            range->Collapse(m_caretAnchorAtEnd != 1);
            select();
        }
        if (kind == CaretMovePageDown)
            m_displayPointer->MoveUnit(DisplayMoveBottomOfWindow);
        else if (ctrl)
            m_displayPointer->MoveToPoint(0, kBelowEveryDocument);
        else
            m_displayPointer->MoveUnit(DisplayMoveLineEnd);
        m_displayPointer->PositionMarkupPointer(moving());
        if (!shift)
            m_displayPointer->PositionMarkupPointer(other());
        range->MoveToPointers(*s, *e);
        if (shift) {
            scrollRange();
            select();
        }
        break;
    case CaretMoveDown:
        startForward();
        // The end is pushed 4 characters ahead as a probe. If it moves fewer, the probe is undone
        // and the caret stays. For example, with 2 characters left, moved is 2 and MoveEnd(-2)
        // puts the end back.
        moved = range->MoveEnd(HtmlTextUnit::Character, 4);
        if (moved < 4) {
            range->MoveEnd(HtmlTextUnit::Character, -moved);
            moveCaret = false;
            break;
        }
        // Moves the caret's end one line down in the layout. The range is then rebuilt from the
        // pointers before the display pointer follows that end.
        MovePointerByLine(*m_view, moving(), true);
        range->MoveToPointers(*s, *e);
        m_displayPointer->MoveToMarkupPointer(moving());
        m_displayPointer->SetDisplayGravity(DisplayGravityPreviousLine);
        if (!shift)
            range->Collapse(true);
        scrollRange();
        select();
        break;
    case CaretMoveUp:
        startBackward();
        // No probe is made here; MovePointerByLine is relied on at the document's top.
        MovePointerByLine(*m_view, moving(), false);
        range->MoveToPointers(*s, *e);
        m_displayPointer->MoveToMarkupPointer(moving());
        m_displayPointer->SetDisplayGravity(DisplayGravityNextLine);
        if (!shift)
            range->Collapse(true);
        scrollRange();
        select();
        break;
    default:
        moveCaret = false;
        break;
    }

    // The caret is shown and scrolled into view even when it did not move.
    if (moveCaret)
        m_caret->MoveCaretToPointer(*m_displayPointer, true, direction);
    m_caret->Show(true);
    m_caret->ScrollIntoView();
    if (!shift) {
        // The selection is the caret.
        const HtmlTextRangePtr caret = HtmlTextRange::Create(m_document);
        // If the empty range cannot be created or placed, the selection left by the switch stays.
        if (caret && caret->MoveToPointers(m_caret->Place(), m_caret->Place()))
            m_view->Selection().SelectText(*caret);
    }
}

// Both markup pointers are placed at the display pointer, so the selection becomes an empty range
// at the caret's place. An existing m_selectionRange is reused without being refreshed.
void HtmlEditor::SelectAtCaret()
{
    if (!GetHtmlDocument() || !m_markupServices || !m_displayPointer)
        return;
    if (!m_selectionRange)
        RefreshSelectionRange();
    auto start = HtmlMarkupPointer::Create();
    auto end = HtmlMarkupPointer::Create();
    if (!m_selectionRange || !m_displayPointer->PositionMarkupPointer(*start) ||
        !m_displayPointer->PositionMarkupPointer(*end) || !m_selectionRange->MoveToPointers(*start, *end))
        return;
    m_view->Selection().SelectText(*m_selectionRange);
    HtmlLayoutBox line;
    if (m_view->LineAt(*start, line))
        ScrollLineIntoView(*m_view, m_viewGeometry, line);
}

void HtmlEditor::SetDocumentScrolling(bool on)
{
    if (!GetHtmlDocument())
        return;
    // Exactly one of the two BODY rules is asked for, selected by the first argument. With on,
    // overflow-y scrolling is requested and "scroll: no" is not; with off it is the reverse.
    SetDocumentStyleRule(!on, u"BODY", u"scroll", u"no");
    SetDocumentStyleRule(on, u"BODY", u"overflow-y", u"scroll");
    SetBodyScroll(on);
}

// The scroll attribute is written under the same EditorUnrecordedChange guard that
// SetContentEditableAll uses for changes with nothing to undo.
void HtmlEditor::SetBodyScroll(bool on)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body)
        return;
    EditorUnrecordedChange unrecorded(document);
    body->SetAttribute(u"scroll", on ? u"yes" : u"no");
}

void HtmlEditor::ForceRelayout()
{
    if (GetHtmlDocument())
        m_host.Invalidate();
}

// 0 when there is no document, even if a window handle is stored.
std::uintptr_t HtmlEditor::GetDocumentWindow()
{
    return GetHtmlDocument() ? m_windowHandle : 0;
}

// Only left and top are filled, and only when a window exists; otherwise the default box is
// returned.
HtmlLayoutBox HtmlEditor::GetWindowScreenPosition()
{
    HtmlLayoutBox position;
    if (m_window != nullptr)
        m_window->ScreenPosition(position.left, position.top);
    return position;
}

// Takes the body's layout bottom as the scroll height. True only when that height exceeds the
// view's height and the view is not scrolled exactly to the bottom. For example, with height 500
// and view 200, ScrollTop 300 gives 500, so false; ScrollTop 100 gives true.
bool HtmlEditor::CanScrollDown()
{
    if (!m_browser || !m_bodyElement2)
        return false;
    HtmlLayoutBox body;
    if (!LayoutBoxOf(m_bodyElement2, body))
        return false;
    const std::int32_t scrollHeight = body.bottom;
    const std::int32_t clientHeight = m_viewGeometry.height;
    return clientHeight < scrollHeight && m_view->ScrollTop() + clientHeight != scrollHeight;
}
