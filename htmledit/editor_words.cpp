// Words of the editor: typed words checked with the parent window and marked, words corrected
// from a table, the word at the caret, the case of words, and every occurrence of a text.
#include "htmledit/html_editor.h"

void HtmlEditor::CheckTypedWords(const int& /*offset*/)
{
}
