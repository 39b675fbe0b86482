// Splitting and joining.
#include <gtest/gtest.h>

#include "text/split.h"

#include <list>

using List = std::list<std::u16string>;
using Pieces = std::vector<std::string>;

// SplitToVector must give the same pieces as SplitToList. The separator is matched as a whole text
// and by exact case. keepEmpty keeps empty pieces at either end and between adjacent separators,
// so "," alone gives two empty pieces or none.
TEST(SplitToList, Table)
{
    struct Case
    {
        std::u16string text;
        std::u16string separator;
        bool keepEmpty;
        List expected;
    };
    const Case cases[] = {
        {u"a,,b", u",", true, {u"a", u"", u"b"}},
        {u"a,,b", u",", false, {u"a", u"b"}},
        {u"a,", u",", true, {u"a", u""}},
        {u"a,", u",", false, {u"a"}},
        {u",a", u",", true, {u"", u"a"}},
        {u",", u",", false, {}},
        {u",", u",", true, {u"", u""}},
        {u"abc", u",", false, {u"abc"}},
        {u"a\nb\r\nc\n", u"\r\n", false, {u"a\nb", u"c\n"}}, // lone LF stays inside the pieces
        {u"a<->b<-c", u"<->", false, {u"a", u"b<-c"}},
        {u"aXb", u"x", false, {u"aXb"}},                     // exact case
    };
    for (const auto& c : cases) {
        List list;
        EXPECT_EQ(SplitToList(c.text, c.separator, list, c.keepEmpty), static_cast<int>(c.expected.size()));
        EXPECT_EQ(list, c.expected);
        const auto vector = SplitToVector(c.text, c.separator, c.keepEmpty);
        EXPECT_EQ(List(vector.begin(), vector.end()), c.expected);
    }
}

// The count includes items already in the list. An empty text or separator adds nothing and
// returns 0, not the list's size.
TEST(SplitToList, AppendsAndCountsWhatTheListHeld)
{
    List list{u"x", u"y"};
    EXPECT_EQ(SplitToList(u"a,b", u",", list, false), 4);
    EXPECT_EQ(list, (List{u"x", u"y", u"a", u"b"}));
    EXPECT_EQ(SplitToList(u"", u",", list, true), 0);
    EXPECT_EQ(SplitToList(u"a,b", u"", list, true), 0);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_TRUE(SplitToVector(u"", u",", true).empty());
    EXPECT_TRUE(SplitToVector(u"a", u"", true).empty());
}

TEST(SplitToList, NoCaseSeparator)
{
    List list;
    // The separator matches in any ASCII case, so "AND", "and" and "AnD" all split.
    EXPECT_EQ(SplitToListNoCase(u"aANDbandcAnD", u"and", list, false), 3);
    EXPECT_EQ(list, (List{u"a", u"b", u"c"}));
    list.clear();
    EXPECT_EQ(SplitToListNoCase(u"a\u0130b", u"i", list, false), 1); // only ASCII folds
}

// Unlike SplitToList, an empty text gives one empty piece when empty pieces are kept. An empty
// separator gives the whole text as one piece, even an empty text with empty pieces dropped.
TEST(SplitTextA, Table)
{
    EXPECT_EQ(SplitTextA("", ",", true), Pieces{""});
    EXPECT_EQ(SplitTextA("", ",", false), Pieces{});
    EXPECT_EQ(SplitTextA("a,b", "", false), Pieces{"a,b"});
    EXPECT_EQ(SplitTextA("", "", false), Pieces{""});
    EXPECT_EQ(SplitTextA("a,,b,", ",", true), (Pieces{"a", "", "b", ""}));
    EXPECT_EQ(SplitTextA("a,,b,", ",", false), (Pieces{"a", "b"}));
}

// The fifth argument clears out when false and appends when true.
TEST(SplitToVectorA, SeparatorIsOneTextAndJoinTextHoldsPieces)
{
    Pieces out{"old"};
    SplitToVectorA(out, "a\r\n\tb\r\nc\td", "\r\n\t", false, false, "");
    // "\r\n\t" splits only where all three characters stand together.
    EXPECT_EQ(out, (Pieces{"a", "b\r\nc\td"}));
    SplitToVectorA(out, "e\r\n\tf", "\r\n\t", false, true, "");
    EXPECT_EQ(out, (Pieces{"a", "b\r\nc\td", "e", "f"}));
    SplitToVectorA(out, "x", "", false, false, "");
    EXPECT_EQ(out, Pieces{"x"});

    // A piece that ends with the join character is put in front of the next one.
    SplitToVectorA(out, "a=,b,c=,=,d,e=", ",", false, false, "=");
    // "a=" ends with the join character, so "b" joins it as "a=b". "c=" takes "=" to make "c==",
    // which still ends with it and takes "d". "e=" is last and stays as it is.
    EXPECT_EQ(out, (Pieces{"a=b", "c==d", "e="}));
    SplitToVectorA(out, "a=,b", ",", false, false, "=b"); // only a one-character join text matches
    EXPECT_EQ(out, (Pieces{"a=", "b"}));
    // a long chain of joined pieces
    std::string chain;
    // Every "ab=" piece ends with the join character, so all of them join with the final "z" into
    // one piece.
    for (int i = 0; i < 100000; ++i)
        chain += "ab=,";
    SplitToVectorA(out, chain + "z", ",", false, false, "=");
    std::erase(chain, ',');
    EXPECT_EQ(out, Pieces{chain + "z"});
}

// TokenizeA writes into the buffer, treats the separator as a set of characters, drops empty
// tokens, and replaces out unless its last argument is true. A null buffer empties out. NextToken
// instead yields the empty token between two separators, nulls the cursor after the last token,
// and then returns null.
TEST(Tokens, TokenizeAndNextToken)
{
    Pieces out{"old"};
    char buffer[] = ",a,,b,";
    TokenizeA(out, buffer, ",", false);
    EXPECT_EQ(out, (Pieces{"a", "b"}));
    char more[] = "c; d";
    TokenizeA(out, more, "; ", true);
    EXPECT_EQ(out, (Pieces{"a", "b", "c", "d"}));
    char whole[] = "a,b";
    TokenizeA(out, whole, "", false);
    EXPECT_EQ(out, Pieces{"a,b"});
    TokenizeA(out, nullptr, ",", false);
    EXPECT_TRUE(out.empty());

    char16_t text[] = u"a;;b";
    char16_t* cursor = text;
    EXPECT_EQ(std::u16string(NextToken(cursor, u";")), u"a");
    EXPECT_EQ(std::u16string(NextToken(cursor, u";")), u"");
    EXPECT_EQ(std::u16string(NextToken(cursor, u";")), u"b");
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(NextToken(cursor, u";"), nullptr);
}

TEST(Repeat, Table)
{
    // A zero or negative count and an empty text all give an empty result.
    EXPECT_EQ(RepeatText(u"-", 30), std::u16string(30, u'-'));
    EXPECT_EQ(RepeatText(u"-", 0), u"");
    EXPECT_EQ(RepeatText(u"-", -1), u"");
    EXPECT_EQ(RepeatText(u"", 5), u"");
    EXPECT_EQ(RepeatText(u"ab", 3), u"ababab");
    EXPECT_EQ(RepeatTextA("\r\n", 2), "\r\n\r\n");
}
