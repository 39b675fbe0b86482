// Documents of the HTML layer for its tests: a body written from markup, and its elements by tag.
#pragma once

#include "platform/mshtml/html_node.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace html_test {

// A new document whose body holds the markup.
inline HtmlDocumentPtr Load(const std::u16string& body)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_TRUE(document->Write(u"<body>" + body + u"</body>"));
    return document;
}

// The element of the tag at the index among the document's elements of that tag, or null.
inline HtmlElementPtr First(const HtmlDocumentPtr& document, const std::u16string& tag, std::size_t index = 0)
{
    return document->GetElementsByTagName(tag).Item(index);
}

} // namespace html_test
