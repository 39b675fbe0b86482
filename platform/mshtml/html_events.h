// Events of the document layer and the window that hosts a document. Handlers attached to an
// element see the events fired at it and at its descendants (bubbling to the document); a
// handler cancels the default action with returnValue false and stops the bubbling with
// cancelBubble. HtmlEditView ties a document, its selection, the commands and a host window
// together: it turns keys into events and, unless a handler cancels them, into their default
// actions (typing, Backspace and Delete, Enter splitting the block, arrows moving the caret by
// character and by line of the pseudo-layout, Shift with an arrow extending the selection), and
// answers point questions through the pseudo-layout (html_layout.h), with a vertical scroll
// offset.
#pragma once

#include "platform/mshtml/html_commands.h"
#include "platform/mshtml/html_layout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct HtmlEvent {
    std::u16string type;        // "keydown", "keypress", "click", ...
    HtmlElementPtr srcElement;  // where it was fired
    HtmlElementPtr current;     // the element whose handler runs
    int keyCode = 0;            // keys: the virtual key; keypress: the character
    bool shiftKey = false;
    bool ctrlKey = false;
    std::int32_t clientX = 0;
    std::int32_t clientY = 0;
    bool cancelBubble = false;
    bool returnValue = true;    // false: no default action
};

using HtmlEventHandler = std::function<void(HtmlEvent&)>;

class HtmlEventTarget {
public:
    // A handler id for DetachEvent; 0 for a null element or handler.
    int AttachEvent(const HtmlElementPtr& element, const std::u16string& type, HtmlEventHandler handler);
    bool DetachEvent(int id);
    // Runs the handlers from the element up through its ancestors; false when one cancelled
    // the default action.
    bool FireEvent(const HtmlElementPtr& element, HtmlEvent& event) const;

private:
    struct Entry {
        int id;
        std::weak_ptr<HtmlElement> element;
        std::u16string type;
        HtmlEventHandler handler;
    };
    std::vector<Entry> entries_;
    int nextId_ = 1;
};

// What a document needs from the window that shows it.
class HtmlHostWindow {
public:
    virtual ~HtmlHostWindow() = default;
    virtual void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    virtual bool SetTimer(unsigned id, unsigned milliseconds) = 0;
    virtual bool KillTimer(unsigned id) = 0;
    virtual void SetCursor(const std::u16string& cursor) = 0;   // "default", "text", "hand"
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;
    virtual bool IsKeyDown(int virtualKey) const = 0;
    virtual void ShowCaret(const HtmlLayoutBox& line, bool show) = 0;
    virtual void SetScrollInfo(std::int32_t position, std::int32_t range, std::int32_t page) = 0;
    virtual void Invalidate() = 0;
    // The window's top-left corner on the screen (0, 0 for a window that does not know it).
    virtual void ScreenPosition(std::int32_t& left, std::int32_t& top) const
    {
        left = 0;
        top = 0;
    }
};

// A host window that records what it is asked, for tests and tools.
class FakeHostWindow : public HtmlHostWindow {
public:
    struct Message {
        unsigned message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        messages.push_back({message, wParam, lParam});
    }
    bool SetTimer(unsigned id, unsigned milliseconds) override
    {
        timers[id] = milliseconds;
        return true;
    }
    bool KillTimer(unsigned id) override { return timers.erase(id) > 0; }
    void SetCursor(const std::u16string& value) override { cursor = value; }
    void SetFocus() override { focused = true; }
    bool HasFocus() const override { return focused; }
    bool IsKeyDown(int virtualKey) const override { return keysDown.count(virtualKey) > 0; }
    void ShowCaret(const HtmlLayoutBox& line, bool show) override
    {
        caret = line;
        caretShown = show;
    }
    void SetScrollInfo(std::int32_t position, std::int32_t range, std::int32_t page) override
    {
        scrollPosition = position;
        scrollRange = range;
        scrollPage = page;
    }
    void Invalidate() override { ++invalidations; }
    void ScreenPosition(std::int32_t& left, std::int32_t& top) const override
    {
        left = screenLeft;
        top = screenTop;
    }

    std::vector<Message> messages;
    std::map<unsigned, unsigned> timers;
    std::u16string cursor = u"default";
    bool focused = false;
    std::map<int, bool> keysDown;
    HtmlLayoutBox caret;
    bool caretShown = false;
    std::int32_t scrollPosition = 0;
    std::int32_t scrollRange = 0;
    std::int32_t scrollPage = 0;
    int invalidations = 0;
    std::int32_t screenLeft = 0;
    std::int32_t screenTop = 0;
};

// The box of a caret at the place in the pseudo-layout (document coordinates: no scrolling);
// false for a place outside a document's body.
bool LayoutBoxOfPlace(const HtmlMarkupPointer& place, HtmlLayoutBox& box);
// The box around every character of the range (document coordinates); for an empty range the
// box of its caret. False for a range outside a document's body.
bool LayoutBoxOfRange(const HtmlTextRange& range, HtmlLayoutBox& box);

// Virtual keys the view acts on.
enum HtmlVirtualKey : int {
    VkBack = 0x08,
    VkEnter = 0x0D,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkDelete = 0x2E,
};

class HtmlEditView {
public:
    HtmlEditView(HtmlDocumentPtr document, HtmlHostWindow& host);

    const HtmlDocumentPtr& Document() const { return document_; }
    HtmlEventTarget& Events() { return events_; }
    HtmlSelection& Selection() { return selection_; }
    HtmlCommands& Commands() { return commands_; }

    // keydown at the caret's element, then for a character keypress; the default action runs
    // when no handler cancelled. False when cancelled.
    bool KeyDown(int virtualKey, bool shift = false, bool ctrl = false);
    bool KeyPress(char16_t character);

    // The deepest element whose box holds the client point (scroll offset applied), or null.
    HtmlElementPtr ElementFromPoint(std::int32_t x, std::int32_t y) const;
    // The range collapsed at the character nearest the client point; false outside the text.
    bool MoveToPoint(HtmlTextRange& range, std::int32_t x, std::int32_t y) const;
    // Scrolls to the position (kept within the document's height) and tells the host.
    void ScrollTo(std::int32_t position);
    std::int32_t ScrollTop() const { return scrollTop_; }
    // The caret's line in client pixels (at the end of the selection that Shift moves); false
    // without a text selection.
    bool CaretLine(HtmlLayoutBox& line) const;
    // The same for a caret at the pointer; false for a pointer outside the document's body.
    bool LineAt(const HtmlMarkupPointer& place, HtmlLayoutBox& line) const;

private:
    HtmlTextRangePtr Caret();
    void UpdateCaret();
    std::int32_t DocumentHeight() const;
    // Whether the selection's start is the end that Shift moves (the anchor is its end).
    bool ActiveAtStart(const HtmlTextRange& range) const;
    // Arrows: the caret (or, with Shift, the selection's moving end) one character or line on.
    void MoveByArrow(HtmlTextRange& range, int virtualKey, bool shift);
    // The collapsed range one line up or down at the goal column; false without such a line.
    bool MoveLine(HtmlTextRange& caret, bool up);
    // Enter: the selection goes and the block is split at the caret (a line break where the
    // caret is in no block that splits).
    void SplitBlock(HtmlTextRange& range);

    HtmlDocumentPtr document_;
    HtmlHostWindow& host_;
    HtmlEventTarget events_;
    HtmlSelection selection_;
    HtmlCommands commands_;
    std::int32_t scrollTop_ = 0;
    // The end of the selection that stays while Shift and the arrows extend it.
    HtmlMarkupPointerPtr anchor_;
    // The column that moves by line keep, in client pixels, until the caret moves otherwise.
    std::optional<std::int32_t> goalX_;
    // The first half of a character beyond the BMP, typed and waiting for its second half.
    char16_t pendingHigh_ = 0;
};
