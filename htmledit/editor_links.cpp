// Links, list items, images and decoding at the editor's selection.
#include "htmledit/html_editor.h"

#include "htmledit/element_collections.h"

using namespace htmledit;

void HtmlEditor::CollectElementsInRange(HtmlTextRange* range, int kind, std::vector<STR_HTML_NODE>& out)
{
    htmledit::CollectElementsInRange(range, kind, out);
}
