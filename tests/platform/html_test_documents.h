// Documents of the HTML layer for its tests: a body written from markup, and its elements by tag.
#pragma once

#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_node.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace html_test {

// A new document whose body holds the markup.
inline HtmlDocumentPtr Load(const std::u16string& body)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_TRUE(document->Write(u"<body>" + body + u"</body>"));
    return document;
}

// The element with the id, or null.
inline HtmlElementPtr ById(const HtmlDocumentPtr& document, const std::u16string& id)
{
    for (const HtmlElementPtr& element : document->All()) {
        if (element->Id() == id)
            return element;
    }
    return nullptr;
}

// The element of the tag at the index among the document's elements of that tag, or null.
inline HtmlElementPtr First(const HtmlDocumentPtr& document, const std::u16string& tag, std::size_t index = 0)
{
    return document->GetElementsByTagName(tag).Item(index);
}

// Every place a pointer can take in the node's subtree, in document order.
inline void CollectPlaces(const HtmlNodePtr& node, std::vector<std::pair<HtmlNodePtr, std::size_t>>& places)
{
    if (IsNoScope(*node))
        return;
    if (node->Kind() == HtmlNodeKind::Text) {
        for (std::size_t i = 0; i <= node->Data().size(); ++i)
            places.emplace_back(node, i);
        return;
    }
    const auto& children = node->ChildNodes();
    for (std::size_t i = 0; i <= children.size(); ++i) {
        places.emplace_back(node, i);
        if (i < children.size())
            CollectPlaces(children[i], places);
    }
}

} // namespace html_test
