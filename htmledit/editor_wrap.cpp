// Wrapping the content of the selected lines in an element, or taking their quotes away.
#include "htmledit/html_editor.h"
#include "htmledit/line_wrapping.h"
#include "text/nocase.h"

void HtmlEditor::CleanUpBlocks(const std::u16string& wrapper, int mode, const std::u16string& inner,
                               const std::u16string& middle, const std::u16string& second)
{
    if (!GetHtmlDocument())
        return;
    RefreshSelectionInText();
    if (!m_selectionRange)
        return;
    const STR_LINE_WRAP wrap{wrapper, mode, inner, middle, second};
    {
        // Every line rewritten, one step to undo.
        const bool quote = FindNoCase(wrapper, u"BLOCKQUOTE", 0) >= 0;
        HtmlChangeBatch batch(m_document.get(), quote ? u"Quote" : EditorUndoTitleText(EditorUndoTitle::List));
        if (!WrapSelectedLines(*m_selectionRange, m_documentMode, wrap))
            return;
    }
    SelectRange(*m_selectionRange);
    m_modified = 1;
}
