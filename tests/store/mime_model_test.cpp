/*
 * Tests the in-memory MIME tree model: the defaults of a fresh message and part, lookup by kind,
 * replacement by part number, `Reset` with and without keeping the header, and part numbering.
 * `TreeMessage` builds one fixed five-node tree that the lookup, replace and reset tests share,
 * and `PartOfKind` makes its nodes.
 */
#include "store/mime_message.h"
#include "tests/store/header_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only `kind` and `number` are set, so every other field keeps the `CMimePart` defaults checked in
// `NewMessageStartsEmpty`.
CMimePart PartOfKind(MimePartKind kind, std::int32_t number)
{
    CMimePart part;
    part.kind = kind;
    part.number = number;
    return part;
}

TEST(MimeModel, NewMessageStartsEmpty)
{
    // A fresh message is the root, numbered 1, with `lastPartNumber` 1, so `NumberPart` gives the
    // first part it numbers 2.
    const CMimeMessage message;
    EXPECT_EQ(message.loadMode, MimeLoadDisplay);
    EXPECT_EQ(message.defaultCodePage, 65001);
    EXPECT_EQ(message.headerCodePage, 0);
    EXPECT_EQ(message.number, 1);
    EXPECT_EQ(message.kind, MimeKindNone);
    EXPECT_EQ(message.lastPartNumber, 1);
    EXPECT_FALSE(message.parsed);
    EXPECT_FALSE(message.imagesCollected);
    EXPECT_TRUE(message.headerMap.empty());

    const CMimePart part;
    EXPECT_EQ(part.number, 0);
    EXPECT_EQ(part.kind, MimeKindNone);
    EXPECT_EQ(part.transferEncoding, MimeEncoding7Bit);
    EXPECT_EQ(part.disposition, MimeDispositionNone);
    EXPECT_EQ(part.headerLength, 0u);
}

// mixed(1) [ alternative(2) [ plain(3), html(4) ], file(5) ]
CMimeMessage TreeMessage()
{
    CMimeMessage message;
    message.kind = MimeKindMixed;
    CMimePart alternative = PartOfKind(MimeKindAlternative, 2);
    alternative.children.push_back(PartOfKind(MimeKindPlainText, 3));
    alternative.children.push_back(PartOfKind(MimeKindHtml, 4));
    message.children.push_back(alternative);
    message.children.push_back(PartOfKind(MimeKindFile, 5));
    return message;
}

TEST(MimeModel, FindPartByKindSearchesDepthFirst)
{
    const CMimeMessage message = TreeMessage();
    CMimePart found;
    ASSERT_TRUE(CMimeMessage::FindPartByKind(message, MimeKindPlainText, found));
    EXPECT_EQ(found.number, 3);
    // Asking for the root's own kind returns the root itself (number 1, both children), so the
    // root is checked before its children.
    ASSERT_TRUE(CMimeMessage::FindPartByKind(message, MimeKindMixed, found));
    EXPECT_EQ(found.number, 1);
    EXPECT_EQ(found.children.size(), 2u);
    ASSERT_TRUE(CMimeMessage::FindPartByKind(message, MimeKindFile, found));
    EXPECT_EQ(found.number, 5);
    EXPECT_FALSE(CMimeMessage::FindPartByKind(message, MimeKindMessage, found));

    // Children of a part that is no multipart are not searched.
    CMimePart text = PartOfKind(MimeKindPlainText, 7);
    text.children.push_back(PartOfKind(MimeKindHtml, 8));
    EXPECT_FALSE(CMimeMessage::FindPartByKind(text, MimeKindHtml, found));
}

TEST(MimeModel, ReplacePartByNumberOverwritesTheNode)
{
    CMimeMessage message = TreeMessage();
    CMimePart changed = PartOfKind(MimeKindHtml, 4);
    changed.contentType = "text/html; charset=\"utf-8\"";
    // Part 4 sits two levels down as the second child of the alternative part, and it is reached
    // by its number, not by its position.
    ASSERT_TRUE(CMimeMessage::ReplacePartByNumber(message, 4, changed));
    EXPECT_EQ(message.children[0].children[1].contentType, changed.contentType);
    EXPECT_FALSE(CMimeMessage::ReplacePartByNumber(message, 9, changed));
}

TEST(MimeModel, ResetEmptiesForReuse)
{
    CMimeMessage message = TreeMessage();
    AddLines(message, message, {"Subject: s"});
    message.headerLength = 12;
    message.plainText.assign(1, u'p');
    message.htmlBytes = "h";
    message.headerCodePage = 1252;
    message.parsed = true;
    message.loadMode = MimeLoadScan;
    message.lastPartNumber = 5;

    // `Reset(true)` runs on a copy so that the same filled state can be reset both ways; the
    // header map and `headerLength` survive it.
    CMimeMessage kept = message;
    kept.Reset(true);
    EXPECT_EQ(kept.headerMap.size(), 1u);
    EXPECT_EQ(kept.headerLength, 12u);

    // `Reset(false)` clears the header, tree and texts but keeps `loadMode` and `lastPartNumber`,
    // so numbering goes on from 5. Note that `transferEncoding` becomes 8bit here, while a new
    // part defaults to 7bit.
    message.Reset(false);
    EXPECT_TRUE(message.headerMap.empty());
    EXPECT_TRUE(message.headerList.empty());
    EXPECT_EQ(message.headerLength, 0u);
    EXPECT_TRUE(message.children.empty());
    EXPECT_EQ(message.kind, MimeKindNone);
    EXPECT_EQ(message.transferEncoding, MimeEncoding8Bit);
    EXPECT_TRUE(message.plainText.empty());
    EXPECT_TRUE(message.htmlBytes.empty());
    EXPECT_EQ(message.headerCodePage, 0);
    EXPECT_FALSE(message.parsed);
    EXPECT_EQ(message.loadMode, MimeLoadScan);
    EXPECT_EQ(message.lastPartNumber, 5);
}

TEST(MimeModel, PartNumbersGoPast16Bits)
{
    CMimeMessage message;
    message.lastPartNumber = 40000;
    CMimePart part;
    // `NumberPart` gives `lastPartNumber + 1`: 40000 becomes 40001, which is above 32767.
    message.NumberPart(part);
    EXPECT_EQ(part.number, 40001);
    CMimePart root;
    root.number = 1;
    // A part already numbered 1, the root's number, keeps it.
    message.NumberPart(root);
    EXPECT_EQ(root.number, 1);
}

} // namespace
