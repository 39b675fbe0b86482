// Regular-expression search: case flag, anchors (also where a lookahead starts), bad patterns,
// the HTML test's pattern, long patterns, the work bounds, and texts long enough to exhaust a
// recursing matcher's stack.
#include "text/regex_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// "(word0x|word1x|...)" of the given number of words.
std::string WordAlternation(int words)
{
    std::string pattern = "(";
    for (int i = 0; i < words; ++i)
        pattern += (i > 0 ? "|word" : "word") + std::to_string(i) + "x";
    return pattern + ")";
}

// A text of the given length (words of q between blanks) with the last word of the alternation
// at its end.
std::string TextEndingInWord(size_t length, int words)
{
    std::string text(length, 'q');
    for (size_t i = 0; i < length; i += 7)
        text[i] = ' ';
    return text + " word" + std::to_string(words - 1) + "x";
}

// A To field of a mailing to many members and then the boss, and a filter listing addresses.
std::string MailingToField(int members)
{
    std::string to;
    for (int i = 0; i < members; ++i)
        to += "\"Member " + std::to_string(i) + "\" <member" + std::to_string(i) + "@lists.example.org>, ";
    return to + "\"Boss\" <boss@corp.example.com>";
}
std::string AddressFilter(int listed)
{
    std::string pattern = "(";
    for (int i = 0; i < listed; ++i)
        pattern += "person" + std::to_string(i) + "@corp\\.example\\.com|";
    return pattern + "boss@corp\\.example\\.com)";
}

} // namespace

TEST(RegexSearch, AnswersAsTheEcmaScriptSearchDoes)
{
    struct Case {
        std::string text;
        std::string pattern;
        uint8_t caseFlag;
        bool found;
    } cases[] = {
        {"xxABCxx", "abc", 0, true},
        {"xxABCxx", "abc", 1, false},
        {"xxABCxx", "abc", 2, true},  // only 1 means case-sensitive
        {"ab", "^b", 0, false},
        {"ab", "b", 0, true},
        {"ab", "a$", 0, false},
        {"a\nb", "^b", 0, false},    // no multi-line anchors
        {"ab", "^a", 0, true},
        {"", "", 0, true},
        {"anything", "", 1, true},
        {"", "a*", 1, true},
        {"x foo y", "\\bfoo\\b", 1, true},
        {"xfoo", "\\bfoo", 1, false},
        {"aXb", "a.b|zz", 1, true},
        {"zz", "a.b|zz", 1, true},
        {"abcabc", "(abc)\\1", 1, true},  // back-references still work
        {"abcabd", "(abc)\\1", 1, false},
        {"Re: Re: offer", "^(re: )+offer", 0, true},
        {"price 100 EUR", "\\d{3} eur$", 0, true},
        {"a(", "a(", 0, false},     // malformed: no match, no exception
        {"a)", "a)", 1, false},
        {"ab", "a)(?:b", 1, false}, // cannot be balanced by the search's own wrapping
        {"[", "[", 1, false},
        {"x", "x\\", 1, false},
        // A quantifier on a quantifier is no pattern, nor is "\c" before anything but a letter.
        {"aaa", "a**", 0, false},
        {"aaa", "a{2}*", 1, false},
        {"aaa", "(?:a)+?*", 1, false},
        {"aaa", "a???", 1, false},
        {"c1", "\\c1", 1, false},
        {"_", "[\\c_]", 1, false},
        // "\c" and a letter is its control character, in a class too.
        {"x\x01y", "x\\cAy", 0, true},
        {"xAy", "x\\cAy", 0, false},
        {"x\x1Ay", "x[\\cz]y", 1, true},
        {"xzy", "x[\\cz]y", 0, false},
        {"x\\cAy", "x\\\\cAy", 1, true},
        // A "[" in a class is a character: "[[:alpha:]]" is the class of "[:alph" and a "]".
        {"a]", "[[:alpha:]]", 1, true},
        {"a", "[[:alpha:]]", 1, false},
        {"=]", "^[[=a=]]$", 1, true},
        {"b", "[[.b.]]", 1, false},
        // Long alternations are answered: the work bound grows with the pattern's states.
        {TextEndingInWord(1'000, 200), WordAlternation(200), 0, true},
        {TextEndingInWord(5'000, 100), WordAlternation(100), 0, true},
        {TextEndingInWord(50'000, 50), WordAlternation(50), 0, true},
        {TextEndingInWord(5'000, 100), WordAlternation(99), 0, false},
        {MailingToField(100), AddressFilter(80), 0, true},
        {MailingToField(100), AddressFilter(200), 0, true},
        // A short pattern of many states (every position keeps twenty of them alive).
        {std::string(20'000, 'a') + "z", ".{20}z", 1, true},
        // Anchors and word boundaries where a lookahead starts see the character before it.
        {"nonurgent invoice", "(?=.*\\burgent\\b)(?=.*\\binvoice\\b)", 0, false},
        {"an invoice, urgent", "(?=.*\\burgent\\b)(?=.*\\binvoice\\b)", 0, true},
        {"mail@myexample.com", "(?=\\bexample\\.com)", 0, false},
        {"mail@example.com", "(?=\\bexample\\.com)", 0, true},
        {"xboss", "(?=.*\\bboss\\b)", 0, false},
        {"Re: re:", "(?!^)re:", 0, true},
        {"ab", "(?!^)", 1, true},
        {"ab", "(?=^)b", 1, false},
        {"ax", "x(?=^)", 1, false},
        {"ab", "a(?=\\bb)", 1, false},
        {"a b", "a(?=\\b b)", 1, true},
        {"a", "(?=\\B)", 1, false},
        {"a", "(?!\\b)", 1, false},
        {"a\nb", "(?=^b)", 1, false},
        {"a\nb", "a(?=$)", 1, false},
        {"ab", "b(?=$)", 1, true},
        // The same with back-references (searched by backtracking).
        {"aa", "(a)\\1(?=^)", 1, false},
        {"aa", "(?!^)(a)\\1", 1, false},
        {"xaa", "(?!^)(a)\\1", 1, true},
        {"abab x", "(ab)\\1(?=\\b)", 1, true},
        {"ababx", "(ab)\\1(?=\\b)", 1, false},
    };
    for (const auto& c : cases) {
        const auto shown = [](const std::string& s) {
            return s.size() <= 60 ? s : s.substr(0, 30) + "... (" + std::to_string(s.size()) + " characters)";
        };
        SCOPED_TRACE(shown(c.text) + " ~ " + shown(c.pattern));
        EXPECT_EQ(RegexSearchA(c.text, c.pattern, c.caseFlag), c.found);
        EXPECT_EQ(RegexSearch(U16(c.text), U16(c.pattern), c.caseFlag), c.found);
        EXPECT_EQ(RegexSearchW(U16(c.text), U16(c.pattern), c.caseFlag), c.found);
    }
}

TEST(RegexSearch, LongAlternationsOverLongTextsAreAnswered)
{
    // The state-set walk has no bound: these took more than 30,000,000 steps of the matcher.
    EXPECT_EQ(RegexSearchOutcome(U16(TextEndingInWord(100'000, 200)), U16(WordAlternation(200)), 0),
              RegexOutcome::Found);
    EXPECT_EQ(RegexSearchOutcome(U16(TextEndingInWord(20'000, 800)), U16(WordAlternation(800)), 0),
              RegexOutcome::Found);
    // A block list of 800 addresses (over 16,384 units) in a To field, the last one at its end.
    EXPECT_EQ(RegexSearchOutcome(U16(MailingToField(100)), U16(AddressFilter(800)), 0), RegexOutcome::Found);
    std::string withoutBoss = MailingToField(100);
    withoutBoss.replace(withoutBoss.find("boss@"), 4, "bess");
    EXPECT_EQ(RegexSearchOutcome(U16(withoutBoss), U16(AddressFilter(800)), 0), RegexOutcome::NotFound);
}

// Ignoring case folds every letter as ECMAScript's search does (a unit with a single upper-case
// unit is alike to it, none beyond ASCII to an ASCII one), and "\s" is every Unicode blank it
// counts: the answers are a JavaScript engine's.
TEST(RegexSearch, CaseAndBlanksAsEcmaScriptReadsThem)
{
    const struct {
        const char16_t* text;
        const char16_t* pattern;
        uint8_t caseFlag;
        bool found;
    } rows[] = {
        {u"\u00c4RGER", u"\u00c4rger", 0, true},
        {u"\u00e4rger", u"\u00c4rger", 0, true},
        {u"\u00e4rger", u"\u00c4rger", 1, false},
        {u"M\u00dcLLER", u"m\u00fcller", 0, true},
        {u"\u212a", u"k", 0, false},  // the Kelvin sign
        {u"\u0131", u"I", 0, false},  // the dotless i
        {u"SS", u"\u00df", 0, false}, // its upper case is two letters
        {u"\u03a3", u"\u03c2", 0, true},
        {u"s", u"\u017f", 0, false},
        {u"\u01c4", u"\u01c6", 0, true},
        {u"\u01c5", u"\u01c6", 0, true},
        {u"\u00c9", u"[\u00e0-\u00fe]", 0, true},
        {u"\u03c2", u"[\u03c3-\u03c9]", 0, true},
        {u"TITLE", u"[a-z]+", 0, true},
        {u"Facture\u00a0: 42", u"Facture\\s*:", 1, true},
        {u"invoice\u202f42", u"invoice\\s42", 1, true},
        {u"Re:\u00a0x", u"^\\S+$", 1, false},
        {u"a\ufeffb", u"a\\sb", 1, true},
        {u"a\u3000b", u"a\\sb", 1, true},
        {u"a\u0085b", u"a\\sb", 1, false},
        {u"a\u200bb", u"a\\sb", 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(row.pattern)) + " on " +
                     ::testing::PrintToString(std::u16string(row.text)));
        EXPECT_EQ(RegexSearch(row.text, row.pattern, row.caseFlag), row.found);
    }
    // The byte form folds A to Z only: a byte is no letter of any one code page.
    EXPECT_FALSE(RegexSearchA("\xE4rger", "\xC4rger", 0));
    EXPECT_TRUE(RegexSearchA("ARGER", "arger", 0));
    // Characters outside the basic plane are whole characters.
    EXPECT_TRUE(RegexSearch(u"x\U0001F600y", u"x.y", 1));
}

TEST(RegexSearch, ValidationReportsTheFacilitysMessage)
{
    std::string message = "untouched";
    EXPECT_TRUE(ValidateRegexA("a(b)c", message));
    EXPECT_EQ(message, "untouched");
    EXPECT_TRUE(ValidateRegexA("(a)\\1", message));
    EXPECT_FALSE(ValidateRegexA("a(", message));
    EXPECT_FALSE(message.empty());
    message.clear();
    EXPECT_FALSE(ValidateRegex(u"[z-a]", message));
    EXPECT_FALSE(message.empty());
    message.clear();
    EXPECT_FALSE(ValidateRegexW(u"*", message));
    EXPECT_FALSE(message.empty());
    message.clear();
    EXPECT_FALSE(ValidateRegex(u"a**", message));
    EXPECT_EQ(message, "A quantifier stands where there is nothing to repeat.");
    EXPECT_FALSE(ValidateRegex(u"[\\c1]", message));
    EXPECT_EQ(message, "\"\\c\" is not followed by a letter.");
    EXPECT_TRUE(ValidateRegex(u"\\cA[\\cz]", message));
}

TEST(RegexSearch, HtmlTagTestAnswersAsItsPattern)
{
    const std::string pattern(kEndOrSelfClosedTagPattern);
    const char* texts[] = {
        "<p>text</p>", "<p>text", "<br/>", "<br />", "a <b> c", "</>", "</a>", "</ >", "<//>", "</a<b>",
        "< />", "</a", "<a/ >", "x/>", "<a/", "<a/<>", "<a/\n>", "</\nx>", "</x\n>", "<a\n/>", "<</a>",
        "<a><b/>", "</<a>", "<<//>>", "</>>", "<>/>", "<x/>>", "<!-- c -->", "", "no tags at all",
        "a < b and c > d", "1 </ 2 > 3", "<</>>", "<a href=\"x/y\">", "<img src=x/>",
    };
    for (const char* text : texts) {
        // The state-set search of the same pattern (not the short cut) is the reference.
        const bool expected = RegexSearchA(text, "(?:" + pattern + ")", 0);
        EXPECT_EQ(HasEndOrSelfClosedTagA(text), expected) << text;
        EXPECT_EQ(RegexSearchA(text, pattern, 0), expected) << text;
    }
    EXPECT_TRUE(HasEndOrSelfClosedTagA("<p>text</p>"));
    EXPECT_TRUE(HasEndOrSelfClosedTagA("line<br/>"));
    EXPECT_FALSE(HasEndOrSelfClosedTagA("<p><b>only opening"));
}

// A back-reference or a count written with more digits than any pattern means is a bad pattern,
// told as one, never read on into an overflow inside the library (a fuzzed filter pattern).
TEST(RegexSearch, NumbersLongerThanAnyPatternMeansAreBadPatterns)
{
    const std::u16string digits(40, u'5');
    for (const std::u16string& pattern : {u"(x+)\\" + digits + u"1z", u"x{" + digits + u"}", u"x{1," + digits + u"}"}) {
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
        std::string message;
        EXPECT_FALSE(ValidateRegex(pattern, message));
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(RegexSearchOutcome(u"xx", pattern, 0), RegexOutcome::BadPattern);
        EXPECT_EQ(RegexSearchOutcome(u"xx", pattern, 1), RegexOutcome::BadPattern);
    }
    // Numbers of a meaning still read: a literal run of digits, an escaped backslash before one, a count.
    EXPECT_EQ(RegexSearchOutcome(u"a" + digits, u"a" + digits, 1), RegexOutcome::Found);
    EXPECT_EQ(RegexSearchOutcome(u"\\" + digits, u"\\\\" + digits, 1), RegexOutcome::Found);
    EXPECT_EQ(RegexSearchOutcome(u"xxx", u"x{3}", 1), RegexOutcome::Found);
}

TEST(RegexSearch, LongTextsNeitherCrashNorHang)
{
    // A text of megabytes after one "<" makes a recursing matcher go one level deeper per
    // character of "[^<]+".
    const std::string tagless = "<" + std::string(5'000'000, 'a');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RegexSearchA(tagless, std::string(kEndOrSelfClosedTagPattern), 0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(RegexSearchA(tagless + "/>", std::string(kEndOrSelfClosedTagPattern), 0));

    // Filter patterns over a long subject line.
    const std::u16string subject = u"x" + std::u16string(300'000, u'a') + u"b";
    EXPECT_TRUE(RegexSearch(subject, u"x.*b", 0));
    EXPECT_TRUE(RegexSearch(subject, u"(a|b)+$", 0));
    EXPECT_FALSE(RegexSearch(subject, u"x.*c", 0));
    EXPECT_FALSE(RegexSearch(subject, u"^a+b", 1));
    // Back-references get a stack that fits the text.
    EXPECT_TRUE(RegexSearch(u"x" + std::u16string(20'000, u'a') + u"b", u"(a)\\1.*b", 1));
}

TEST(RegexSearch, NestedGroupsWithABackReferenceOverALongTextReturn)
{
    // The backtracking matcher recursed per character and per group here, past its stack.
    const std::u16string subject = u"aa" + std::u16string(10'000, u'x') + u"b";
    const RegexOutcome outcome = RegexSearchOutcome(subject, u"(a)\\1((((((((((x))))))))))*b", 1);
    EXPECT_TRUE(outcome == RegexOutcome::Found || outcome == RegexOutcome::GaveUp);
    const std::u16string longer = u"aa" + std::u16string(200'000, u'x') + u"b";
    EXPECT_NE(RegexSearchOutcome(longer, u"(a)\\1((((((((((x))))))))))*b", 1), RegexOutcome::BadPattern);
}

TEST(RegexSearch, OnlyBacktrackingHasABound)
{
    // Back-references are searched by backtracking, which can take exponential time: those
    // searches give up within their bound.
    struct Case {
        const char16_t* pattern;
        std::u16string text;
    };
    const Case cases[] = {
        {u"(\\w+)\\s+\\1", std::u16string(30'000, u'x')},
        {u"(x+)\\1z", std::u16string(4'000, u'x')},
        {u"(a|aa)+\\1c", std::u16string(60, u'a')},
        // A lookahead's set-up costs by the pattern's states (90,000 here) wherever it is tried.
        {u"(?=q)(a)\\1|(?:x{3000}){30}", std::u16string(64'000, u'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.pattern)));
        RegexWork work;
        EXPECT_EQ(RegexSearchOutcome(c.text, c.pattern, 0, work), RegexOutcome::GaveUp);
        // (And a step per state of the pattern for the matcher's own set-up.)
        EXPECT_GE(work.limit, 250'000u + 100u * c.text.size());
        EXPECT_LE(work.limit, 250'000u + 100u * c.text.size() + 100'000u);
        EXPECT_FALSE(RegexSearch(c.text, c.pattern, 0));
    }
    // The same patterns on short texts still answer.
    EXPECT_EQ(RegexSearchOutcome(u"re: ab ab", u"(\\w+)\\s+\\1", 0), RegexOutcome::Found);
    EXPECT_EQ(RegexSearchOutcome(u"aaaac", u"(a|aa)+\\1c", 0), RegexOutcome::Found);
    EXPECT_EQ(RegexSearchOutcome(u"yyqaa", u"(?=q)(a)\\1|(?:x{30}){30}", 0), RegexOutcome::NotFound);
    EXPECT_EQ(RegexSearchOutcome(u"yyaa", u"(?=a)(a)\\1|(?:x{30}){30}", 0), RegexOutcome::Found);
    EXPECT_EQ(RegexSearchOutcome(u"abc", u"a(", 0), RegexOutcome::BadPattern);
    EXPECT_EQ(RegexSearchOutcome(u"abc", u"x", 0), RegexOutcome::NotFound);

    // The state-set walk has no bound, with lookaheads neither (each is answered once per
    // position: the work is the pattern's states times the text).
    const std::u16string text = u"x" + std::u16string(2'000, u'a');
    RegexWork work;
    EXPECT_EQ(RegexSearchOutcome(text, u"(a|b)+c|x(a{2})+$", 0, work), RegexOutcome::Found);
    EXPECT_EQ(work.limit, kRegexNoBound);
    work = {};
    EXPECT_EQ(RegexSearchOutcome(text, u"(?=a*c)", 0, work), RegexOutcome::NotFound);
    EXPECT_EQ(work.limit, kRegexNoBound);
}

// A lookahead filter over a long address list is answered, as the standard search answers it:
// each lookahead once per position, so that the work grows with the text, not with its square
// (it gave up after about 200,000,000 steps, seconds, on a list of 20,000 characters).
TEST(RegexSearch, ALookaheadOverALongListIsAnsweredInWorkLinearInTheText)
{
    const auto list = [](size_t chars) {
        std::u16string text;
        for (int i = 0; text.size() < chars; ++i)
            text += u"Anna M\u00FCller <user" + U16(std::to_string(i)) + u"@list.example.org>, ";
        return text;
    };
    struct Case {
        const char16_t* pattern;
        const char16_t* ending;
        RegexOutcome expected;
    } cases[] = {
        {u"(?=.*corp\\.example)boss", u"Boss <boss@corp.example>", RegexOutcome::Found},
        {u"(?=.*\\bboss\\b)", u"Bossy <bossy@corp.example>", RegexOutcome::NotFound},
        {u"^(?!.*zzz)(?=[\\s\\S]*example)", u"", RegexOutcome::Found},
        {u"(?=.*zzz)", u"", RegexOutcome::NotFound},
        {u"^(?=(?:(?!spam).)*$)", u"spam", RegexOutcome::NotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.pattern)));
        uint64_t spent[2] = {};
        for (int doubled = 0; doubled < 2; ++doubled) {
            RegexWork work;
            EXPECT_EQ(RegexSearchOutcome(list(20'000u << doubled) + c.ending, c.pattern, 0, work), c.expected);
            spent[doubled] = work.spent;
        }
        EXPECT_LE(spent[1], spent[0] * 21 / 10) << spent[0] << " steps, then " << spent[1];
    }
}

TEST(RegexSearch, NoSearchSpendsMoreThanItsCallerAllows)
{
    // A search given a most gives up within it, whatever its kind. Patterns whose steps hide
    // more work (a mark per state cleared at every position, a long bracket tested item by
    // item, the places of many groups copied for every state) pay for it in steps.
    std::string words = "(";
    for (int i = 0; i < 2'520; ++i)
        words += (i > 0 ? "|w" : "w") + std::to_string(i);
    words += ")";
    std::u16string bracket = u"[";
    for (char16_t c = 0x100; c < 0x100 + 3 * 5'000; c += 3)
        bracket += {c, u'-', static_cast<char16_t>(c + 1)};
    bracket += u"]";
    std::u16string groups;
    for (int i = 0; i < 3'000; ++i)
        groups += u"(a?)";
    std::u16string nestedLookaheads;
    for (int i = 0; i < 1'000; ++i)
        nestedLookaheads += u"(?=";
    nestedLookaheads += u"a" + std::u16string(1'000, u')');
    struct Case {
        const char* name;
        std::u16string pattern;
        std::u16string text;
    } cases[] = {
        {"a long alternation", U16(words), std::u16string(100'000, u'q')},
        {"many states", u"a{90000}", std::u16string(100'000, u'b')},
        {"a long bracket", bracket, std::u16string(100'000, u'q')},
        {"many groups", groups + u"z", std::u16string(100'000, u'a')},
        {"a lookahead", u"(?=[\\s\\S]*c)", std::u16string(300'000, u'a')},
        {"back-references", u"(a+)+\\1b", std::u16string(10'000, u'a')},
        // Each of the 1,000 lookaheads is answered at every position.
        {"nested lookaheads", nestedLookaheads, std::u16string(2'000, u'b')},
    };
    ASSERT_GE(U16(words).size(), 14'000u);
    constexpr uint64_t kTestMost = 1'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegexWork work;
        work.most = kTestMost;
        EXPECT_EQ(RegexSearchOutcome(c.text, c.pattern, 0, work), RegexOutcome::GaveUp);
        EXPECT_EQ(work.limit, kTestMost);
        EXPECT_GT(work.spent, kTestMost);
        // What one step past the limit can charge at once (a clearing of the marks or the
        // copies of the places of 3,000 groups).
        EXPECT_LT(work.spent, kTestMost + 50'000);
    }
    // Without a most, a search of a plain pattern has no bound.
    RegexWork work;
    EXPECT_EQ(RegexSearchOutcome(u"abc", u"b", 0, work), RegexOutcome::Found);
    EXPECT_EQ(work.limit, kRegexNoBound);
}

TEST(RegexSearch, ARepeatedPatternAnswersAsTheFirstSearch)
{
    // Searches of one pattern share its compiled form; the case flag and the pattern's every
    // unit tell two forms apart.
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(RegexSearch(u"xxABCxx", u"abc", 0));
        EXPECT_FALSE(RegexSearch(u"xxABCxx", u"abc", 1));
        EXPECT_TRUE(RegexSearch(u"xxABCxx", u"ABC", 1));
        EXPECT_FALSE(RegexSearch(u"xxABCxx", u"abd", 0));
        EXPECT_EQ(RegexSearchOutcome(u"abc", u"a(", 0), RegexOutcome::BadPattern);
        EXPECT_TRUE(RegexSearchA("abcabc", "(abc)\\1", 1));
        // More patterns than are kept compiled, then the first again.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(RegexSearch(u"n" + U16(std::to_string(i)), u"n" + U16(std::to_string(i)) + u"$", 1), true);
    }
}

TEST(RegexSearch, LongPatternsAreSearched)
{
    // Patterns of any length are compiled on a stack that fits them.
    std::u16string pattern;
    for (int i = 0; pattern.size() < 20'000; ++i)
        pattern += u"n" + U16(std::to_string(i));
    std::string message;
    EXPECT_TRUE(ValidateRegex(pattern, message));
    EXPECT_EQ(RegexSearchOutcome(u"x" + pattern + u"x", pattern, 1), RegexOutcome::Found);
    EXPECT_EQ(RegexSearchOutcome(pattern.substr(1), pattern, 1), RegexOutcome::NotFound);
    const std::u16string nested = std::u16string(20'000, u'(') + u"a" + std::u16string(20'000, u')');
    EXPECT_TRUE(ValidateRegex(nested, message));
    EXPECT_EQ(RegexSearchOutcome(u"ba", nested, 1), RegexOutcome::Found);
    std::u16string lookaheads;
    for (int i = 0; i < 1'000; ++i)
        lookaheads += u"(?=";
    lookaheads += u"a" + std::u16string(1'000, u')');
    EXPECT_EQ(RegexSearchOutcome(u"ba", lookaheads, 1), RegexOutcome::Found);
    EXPECT_EQ(RegexSearchOutcome(u"bb", lookaheads, 1), RegexOutcome::NotFound);
    // Past the facility's own limit of states the pattern does not compile.
    EXPECT_FALSE(ValidateRegex(u"a{200000}", message));
    EXPECT_FALSE(RegexSearch(u"a", u"a{200000}", 1));
}
