// A scenario runner for the HTML editor: an editor over a recording browser and host window,
// a document loaded from body markup, a selection set by rendered offsets, keys and commands
// sent, and the outcome read back as the body's markup, the selection's offsets and the undo
// titles (last first).
#pragma once

#include "htmledit/html_editor.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class EditorScenario {
public:
    EditorScenario() : editor_(std::make_unique<HtmlEditor>(&browser_, host_, kWindowHandle)) {}

    static constexpr std::uintptr_t kWindowHandle = 0x4711;

    HtmlEditor& Editor() { return *editor_; }
    FakeEditorBrowser& Browser() { return browser_; }
    FakeHostWindow& Host() { return host_; }
    HtmlDocumentPtr Document() { return editor_->GetHtmlDocument(); }

    // Loads the body markup as the editor document (edit mode on unless told otherwise).
    void Load(const std::u16string& bodyHtml, int editMode = 1, const std::u16string& css = {})
    {
        editor_->LoadEditorDocument(u"<HTML><HEAD></HEAD><BODY>" + bodyHtml + u"</BODY></HTML>", u"Arial", 3, 65001,
                                    css, editMode);
    }

    // Selects the rendered characters [start, end) of the body; start == end is a caret.
    void Select(long start, long end)
    {
        const HtmlTextRangePtr range = HtmlTextRange::Create(Document());
        ASSERT_TRUE(range);
        range->Collapse(true);
        EXPECT_EQ(range->MoveEnd(HtmlTextUnit::Character, end), end);
        EXPECT_EQ(range->MoveStart(HtmlTextUnit::Character, start), start);
        // As a click does: the ends go into the text, not beside its elements' tags, as long
        // as they keep their offsets.
        const bool caret = range->IsEmpty();
        IntoText(*range, range->Start(), start, true);
        if (caret)
            range->End().MoveToPointer(range->Start());
        else
            IntoText(*range, range->End(), end, false);
        editor_->View().Selection().SelectText(*range);
    }
    void SelectAllText()
    {
        const HtmlTextRangePtr range = HtmlTextRange::Create(Document());
        ASSERT_TRUE(range);
        editor_->View().Selection().SelectText(*range);
    }

    bool KeyDown(int virtualKey, bool shift = false, bool ctrl = false)
    {
        return editor_->View().KeyDown(virtualKey, shift, ctrl);
    }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            editor_->View().KeyPress(c);
    }

    std::u16string Body()
    {
        const HtmlDocumentPtr document = Document();
        return document && document->Body() ? document->Body()->InnerHtml() : std::u16string();
    }
    // The body's markup without the line breaks the serialiser puts between blocks.
    std::u16string Lines()
    {
        std::u16string lines = Body();
        std::erase_if(lines, [](char16_t c) { return c == u'\r' || c == u'\n'; });
        return lines;
    }
    // The body's lines are as expected, and undoing all gives the body before back.
    void ExpectLinesThenUndoAll(const std::u16string& lines, const std::u16string& before)
    {
        EXPECT_EQ(Lines(), lines) << Dump();
        editor_->UndoAll();
        EXPECT_EQ(Body(), before) << Dump();
    }
    // "start-end" of the selection in rendered offsets; "none" without a text selection.
    std::string SelectionOffsets()
    {
        const HtmlTextRangePtr range = editor_->View().Selection().CreateRange();
        if (!range)
            return "none";
        return std::to_string(range->StartOffset()) + "-" + std::to_string(range->EndOffset());
    }
    std::vector<std::u16string> UndoTitles()
    {
        std::vector<std::u16string> titles;
        const HtmlDocumentPtr document = Document();
        if (!document)
            return titles;
        for (const HtmlUndoUnitPtr& unit : document->Watch().UndoLog().Undoable())
            titles.push_back(unit->description);
        return titles;
    }
    // Body, selection and undo titles on three lines, for a failure message.
    std::string Dump()
    {
        std::string text = "body: " + Utf8(Body()) + "\nselection: " + SelectionOffsets() + "\nundo:";
        for (const std::u16string& title : UndoTitles())
            text += " [" + Utf8(title) + "]";
        return text;
    }

    static std::string Utf8(const std::u16string& text)
    {
        std::string out;
        for (char16_t c : text)
            out += c < 0x80 ? std::string(1, static_cast<char>(c)) : CodePointToUtf8(c);
        return out;
    }

    // The characters of a text as checks of kept text compare them: line breaks, blanks,
    // no-break spaces and marks left out, which lines add and drop as fillers.
    static std::u16string Characters(std::u16string text)
    {
        std::erase_if(text, [](char16_t c) {
            return c == u'\r' || c == u'\n' || c == u' ' || c == u'\u00A0' || c == u'\u200E';
        });
        return text;
    }

    // Format-changed notices posted to the host so far.
    int FormatNotices() const
    {
        int count = 0;
        for (const FakeHostWindow::Message& message : host_.messages) {
            if (message.message == kEditorContextMenuMessage && message.lParam == kFormatChangedCoordinates)
                ++count;
        }
        return count;
    }

private:
    static void IntoText(HtmlTextRange& range, HtmlMarkupPointer& at, long offset, bool preferRight)
    {
        const auto offsetOf = [&]() { return preferRight ? range.StartOffset() : range.EndOffset(); };
        const HtmlMarkupPointerPtr kept = HtmlMarkupPointer::Create();
        kept->MoveToPointer(at);
        for (int pass = 0; pass < 2; ++pass) {
            const bool right = (pass == 0) == preferRight;
            bool moved = false;
            for (HtmlMarkupStep step = right ? at.Right(false) : at.Left(false);
                 step.context == HtmlMarkupContext::EnterScope;
                 step = right ? at.Right(false) : at.Left(false)) {
                right ? at.Right(true) : at.Left(true);
                moved = true;
            }
            if (moved && offsetOf() == offset)
                return;
            at.MoveToPointer(*kept);
        }
    }

    FakeEditorBrowser browser_;
    FakeHostWindow host_;
    std::unique_ptr<HtmlEditor> editor_;
};
