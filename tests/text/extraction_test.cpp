// Word, URL and address extraction.
#include <gtest/gtest.h>

#include "text/extraction.h"

using Texts = std::vector<std::u16string>;

TEST(Extraction, Words)
{
    Texts words;
    // With 2 as the third argument, the one-letter x and y are left out, and digits end a word.
    ExtractWords(u"abc123def, x y", words, 2, 0, 0);
    EXPECT_EQ(words, (Texts{u"abc", u"def"}));

    words.clear();
    // With 1 as the last argument, each word is followed by its prefixes and then its suffixes of
    // two letters or more, but shorter than the word.
    ExtractWords(u"abcd", words, 2, 0, 1);
    EXPECT_EQ(words, (Texts{u"abcd", u"ab", u"abc", u"cd", u"bcd"}));

    words.clear();
    ExtractWords(u"dog cat dog", words, 2, 0, 0);
    EXPECT_EQ(words, (Texts{u"dog", u"cat"}));
    words.clear();
    // A fourth argument of 1 keeps the repeated "dog", whereas 0 keeps the first only.
    ExtractWords(u"dog cat dog", words, 2, 1, 0);
    EXPECT_EQ(words, (Texts{u"dog", u"cat", u"dog"}));

    // A word already in the list counts as seen and is not added again, and the apostrophe splits
    // "it's".
    words = {u"dog"};
    ExtractWords(u"dog \u00E9t\u00E9 it's", words, 0, 0, 0);
    EXPECT_EQ(words, (Texts{u"dog", u"\u00E9t\u00E9", u"it", u"s"}));
    ExtractWords(u"", words, 1, 1, 1);
    EXPECT_EQ(words.size(), 4u);

    Texts pieces;
    // "aaa" has both prefix "aa" and suffix "aa", yet only one is added. "ab" has no piece shorter
    // than itself.
    AddWordPieces(u"ab", pieces, 0);
    EXPECT_TRUE(pieces.empty());
    AddWordPieces(u"aaa", pieces, 0);
    EXPECT_EQ(pieces, (Texts{u"aa"}));
}

TEST(Extraction, Tokens)
{
    Texts words;
    ExtractWordTokens(u"abc123def, x y", words, 2, 0, 0);
    EXPECT_EQ(words, (Texts{u"abc", u"def"}));
    words.clear();
    // With 1 as the fourth argument, letters and digits stay in one token.
    ExtractWordTokens(u"abc123def, x y", words, 2, 1, 0);
    EXPECT_EQ(words, (Texts{u"abc123def"}));
    words.clear();
    // Typographic quotes, the ellipsis and the no-break space separate tokens, while the straight
    // apostrophe stays inside one.
    ExtractWordTokens(u"it's \u201Cquoted\u201D\u2026 done\u00A0now", words, 1, 0, 0);
    EXPECT_EQ(words, (Texts{u"it's", u"quoted", u"done", u"now"}));
}

TEST(Extraction, Urls)
{
    Texts urls;
    ExtractUrls(u"See HTTP://example.com/a, then <mailto:a@x> or ftp://f and www.example.com.\r\n"
                u"again HTTP://example.com/a, cid:part1",
                urls, 0);
    EXPECT_EQ(urls, (Texts{u"HTTP://example.com/a,", u"mailto:a@x", u"ftp://f", u"cid:part1"}));
}

TEST(Extraction, EmailAddresses)
{
    Texts addresses;
    ExtractEmailAddresses(u"Write to <jane@example.com> or \"bob@example.org\"; user7@example.net", addresses, 0);
    EXPECT_EQ(addresses, (Texts{u"jane@example.com", u"bob@example.org", u"@example.net"}));
}

TEST(Extraction, Between)
{
    std::list<std::u16string> pieces;
    // The last "id=3" has no end marker and is dropped, and the same value twice is kept once.
    ExtractBetween(u"id=1;id=2;id=3", u"id=", u";", pieces, 0);
    EXPECT_EQ(pieces, (std::list<std::u16string>{u"1", u"2"}));
    pieces.clear();
    ExtractBetween(u"id=1;id=1;", u"id=", u";", pieces, 0);
    EXPECT_EQ(pieces, (std::list<std::u16string>{u"1"}));
    pieces.clear();
    ExtractBetween(u"id=1;id=2;id=3", u"id=", u";", pieces, 1);
    EXPECT_EQ(pieces, (std::list<std::u16string>{u"id=1", u"id=2"}));
    pieces.clear();
    // Any character of the end set ",;" ends a piece.
    ExtractBetween(u"a=1,b=2;", u"=", u",;", pieces, 0);
    EXPECT_EQ(pieces, (std::list<std::u16string>{u"1", u"2"}));
    // The start marker is matched case-sensitively, and an empty end set yields nothing, so the
    // list keeps its two pieces.
    ExtractBetween(u"ID=9;", u"id=", u";", pieces, 0);
    ExtractBetween(u"id=9;", u"id=", u"", pieces, 0);
    EXPECT_EQ(pieces.size(), 2u);
}
