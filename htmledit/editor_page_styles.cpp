// Styles of the edited page as a whole: the body's box, font and background, the editor's own
// style sheet and single rules, remote and cached images, horizontal lines.
#include "htmledit/html_editor.h"

void HtmlEditor::SetEditorStyleSheetText(const std::u16string& css)
{
    const HtmlDocumentPtr document = GetHtmlDocument();
    if (!document)
        return;
    const EditorUnrecordedChange unrecorded(document);
    if (!m_editorStyleSheet) {
        m_editorStyleSheet = CreateStyleSheet(document);
        if (!m_editorStyleSheet)
            return;
    }
    m_editorStyleSheet->PutCssText(css);
}

std::u16string HtmlEditor::GetEditorStyleSheetText()
{
    return m_editorStyleSheet ? m_editorStyleSheet->CssText() : std::u16string();
}
