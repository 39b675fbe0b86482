// Format records of the editor: the cached format state of the selection, reading and applying
// a format record (a formatting token), and the conversion of CSS font sizes to HTML sizes.
#include "htmledit/html_editor.h"

void HtmlEditor::RefreshFormatState(HtmlTextRange* /*range*/)
{
    if (m_editMode != 1)
        return;
}

void HtmlEditor::GetFontSizeAt(HtmlTextRange* /*range*/, int& /*size*/, const HtmlElementPtr& /*element*/)
{
}
