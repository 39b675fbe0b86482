/*
 * Walks the element's subtree depth first with an explicit stack and gives each text the markup
 * position of its first character.
 */
#include "htmledit/placed_texts.h"

namespace htmledit {

std::vector<PlacedText> PlaceTexts(const HtmlElementPtr& root, long contentStart)
{
    std::vector<PlacedText> texts;
    if (!root)
        return texts;
    struct Open {
        HtmlNodePtr node;
        size_t next;
    };
    long position = contentStart;
    std::vector<Open> open{{root, 0}};
    while (!open.empty()) {
        Open& top = open.back();
        const auto& children = top.node->ChildNodes();
        // When a node's children are done, its end takes one position unless it is the root, whose
        // own tags lie outside the counted content.
        if (top.next == children.size()) {
            if (open.size() > 1)
                ++position;   // the end of an element inside the root
            open.pop_back();
            continue;
        }
        const size_t index = top.next++;
        const HtmlNodePtr& child = children[index];
        // For example, content "<b>ab</b>c" from position 10: the B start makes it 11, "ab" starts
        // at 11, the B end takes 13 to 14, and "c" starts at 14.
        if (child->Kind() == HtmlNodeKind::Text) {
            const bool afterEmpty = index > 0 && children[index - 1]->Kind() == HtmlNodeKind::Text &&
                                    children[index - 1]->Data().empty();
            texts.push_back({position, child, top.node, index, afterEmpty});
            position += static_cast<long>(child->Data().size());
        } else if (IsNoScope(*child) || !child->IsElement()) {
            position += static_cast<long>(MarkupSize(*child));
        } else {
            ++position;   // the start of the element
            open.push_back({child, 0});
        }
    }
    return texts;
}

} // namespace htmledit
