// Character classes, key codes and wildcard matching.
#include <gtest/gtest.h>

#include "text/char_classes.h"
#include "text/wildcard.h"

TEST(Wildcard, Table)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        bool match;
    };
    // Matching is case-sensitive, and '?' takes exactly one character. '*' may match nothing, as
    // "a**" against "a" shows, but "*?" still needs one character. A trailing "x" after "cd" fails
    // because the pattern must reach the text's end.
    const Case cases[] = {
        {u"*.eml", u"a.eml", true},       {u"*.eml", u".eml", true},
        {u"*.eml", u"a.emlx", false},     {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},           {u"*", u"", true},
        {u"ABC", u"abc", false},          {u"*ab*cd", u"xxabyyabzcd", true},
        {u"*ab*cd", u"xxabyyabzcdx", false}, {u"", u"", true},
        {u"", u"a", false},               {u"a", u"", false},
        {u"a**", u"a", true},             {u"*?", u"", false},
        {u"*a*a", u"aaa", true},          {u"a*", u"abc", true},
        {u"?*x", u"yyx", true},           {u"*x?", u"xxy", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match)
            << std::u16string(c.pattern).size() << " " << std::u16string(c.text).size();
    // A null pattern or a null text never matches.
    EXPECT_FALSE(WildcardMatch(nullptr, u"a"));
    EXPECT_FALSE(WildcardMatch(u"*", nullptr));
}

TEST(CharClasses, Keys)
{
    // Some refused codes sit just beside accepted ones: 108 between 107 and 109, 224 and 225
    // between 223 and 226.
    for (int key : {32, 96, 105, 106, 107, 109, 111, 186, 192, 219, 223, 226})
        EXPECT_TRUE(IsCharacterKey(key)) << key;
    for (int key : {108, 65, 90, 48, 57, 33, 193, 218, 224, 225})
        EXPECT_FALSE(IsCharacterKey(key)) << key;
    // True at 33 and 40 and false at 32 and 41, the neighbours on either side.
    EXPECT_TRUE(IsNavigationKey(33));
    EXPECT_TRUE(IsNavigationKey(40));
    EXPECT_FALSE(IsNavigationKey(32));
    EXPECT_FALSE(IsNavigationKey(41));
}

TEST(CharClasses, Characters)
{
    for (char16_t c : std::u16string(u"!#$%&()*^~@"))
        EXPECT_TRUE(IsSymbolChar(c));
    // Double and single quotes are not symbols here.
    EXPECT_FALSE(IsSymbolChar(u'"'));
    EXPECT_FALSE(IsSymbolChar(u'\''));
    EXPECT_FALSE(IsSymbolChar(u'a'));
    EXPECT_TRUE(IsDigitChar(u'7'));
    EXPECT_FALSE(IsDigitChar(u'\u0663')); // Arabic-Indic three
    // Letters beyond ASCII are kept, while digits, punctuation and blanks are dropped.
    EXPECT_EQ(KeepLetters(u"a1-b2"), u"ab");
    EXPECT_EQ(KeepLetters(u"\u00E9t\u00E9 \u0416!"), u"\u00E9t\u00E9\u0416");
}

TEST(CharClasses, WholeTexts)
{
    // Empty text passes IsNumber, IsAllDigits and IsAllLetters, and IsNumber takes no sign.
    EXPECT_TRUE(IsNumber(u""));
    EXPECT_TRUE(IsNumber(u"0123"));
    EXPECT_FALSE(IsNumber(u"12a"));
    EXPECT_FALSE(IsNumber(u"-1"));
    EXPECT_TRUE(IsAllDigits(u""));
    EXPECT_TRUE(IsAllDigits(u"987"));
    EXPECT_FALSE(IsAllDigits(u"9 8"));
    EXPECT_TRUE(IsAllLetters(u"AbZz"));
    EXPECT_TRUE(IsAllLetters(u""));
    // é is refused here, though KeepLetters keeps it.
    EXPECT_FALSE(IsAllLetters(u"Ab\u00E9"));
    // An empty set fails every text, even an empty one, while an empty text passes a non-empty
    // set.
    EXPECT_FALSE(IsAllFromSet(u"", u""));
    EXPECT_FALSE(IsAllFromSet(u"a", u""));
    EXPECT_TRUE(IsAllFromSet(u"", u"ab"));
    EXPECT_TRUE(IsAllFromSet(u"abba", u"ab"));
    EXPECT_FALSE(IsAllFromSet(u"abc", u"ab"));

    EXPECT_EQ(CountDigits(u"a1b22"), 3);
    // É is not counted, so only 'A' and 'C' make the 2. The W form gives 0 for null.
    EXPECT_EQ(CountUppercase(u"AbC1\u00C9"), 2);
    EXPECT_EQ(CountUppercaseW(u"AbC"), 2);
    EXPECT_EQ(CountUppercaseW(nullptr), 0);
}
