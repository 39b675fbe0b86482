// A document parsed from markup, with its elements found by id.
#pragma once

#include "platform/mshtml/html_node.h"

#include <gtest/gtest.h>

#include <string>

// Parses the markup once, on construction; a parse failure is recorded as a test failure, but the
// fixture can still be used.
class HtmlFixture {
public:
    explicit HtmlFixture(const std::u16string& html) : document_(HtmlDocument::Create())
    {
        EXPECT_TRUE(document_->Write(html));
    }
    const HtmlDocumentPtr& Document() const { return document_; }
    HtmlElementPtr Body() const { return document_->Body(); }
    // Scans all elements linearly and returns the first with that id; a missing id adds a test
    // failure and returns a null pointer.
    HtmlElementPtr operator[](const std::u16string& id) const
    {
        for (const HtmlElementPtr& element : document_->All()) {
            if (element->Id() == id)
                return element;
        }
        ADD_FAILURE() << "no element with that id";
        return nullptr;
    }

private:
    HtmlDocumentPtr document_;
};
