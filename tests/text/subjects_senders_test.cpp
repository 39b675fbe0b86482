// Subject prefixes, sender display names and regular-expression pattern text.
#include <gtest/gtest.h>

#include "text/regex_patterns.h"
#include "text/regex_search.h"
#include "text/sender_names.h"
#include "text/subject_prefixes.h"

#include <vector>

TEST(SubjectPrefixes, Strip)
{
    // Each pair is a subject and the exact text StripSubjectPrefixes must return. The cases mix
    // letter case and spacing, and they fix whether blanks and brackets survive, so any change to
    // the stripping rule shows up here; "Reply:" is not a prefix.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Re:Re:RE: Hello", u"Hello"},
        {u"Re:Re: Re: Hello", u"Re: Hello"}, // a prefix after a blank stays
        {u"Fwd: Re: Hello", u"Re: Hello"},
        {u"Re: Fwd:Fwd: Hello", u"Hello"},
        {u"fw:FWD: x", u"x"},
        {u"Fwd:Re: x", u"Re: x"},
        {u"  [List] Re: Topic ", u"List  Re: Topic"},
        {u"Re:", u""},
        {u"Reply: x", u"Reply: x"},
    };
    for (const auto& [subject, expected] : cases)
        EXPECT_EQ(StripSubjectPrefixes(subject), expected);
    // A subject made of prefixes only, a megabyte long.
    std::u16string prefixes;
    // This adds 6-unit "rE:Fw:" pieces until the text reaches 1 << 20 = 1,048,576 units, so the
    // run is about a megabyte of prefixes only. The call must still cut the run and " FWD:fwd:x"
    // down to "x".
    while (prefixes.size() < (1u << 20))
        prefixes += u"rE:Fw:";
    EXPECT_EQ(StripSubjectPrefixes(prefixes + u" FWD:fwd:x"), u"x");
}

TEST(SubjectPrefixes, Skip)
{
    // Subjects are raw pointers so the test can check that SkipSubjectPrefixes returns a position
    // in its input. Numbered forms such as "RE[2]:" and "re (3):" also count as prefixes.
    const std::pair<const char16_t*, std::u16string> cases[] = {
        {u"Re: Fw: FWD:  Hello", u"Hello"},
        {u"RE[2]: re (3):Hi", u"Hi"},
        {u"Reply: x", u"Reply: x"},
        {u"Fwd x", u"Fwd x"},
        {u"Re: ", u""},
        {u"", u""},
        {u"Hello", u"Hello"},
    };
    for (const auto& [subject, expected] : cases) {
        const char16_t* rest = SkipSubjectPrefixes(subject);
        ASSERT_NE(rest, nullptr);
        EXPECT_GE(rest, subject); // a position inside the same text
        EXPECT_EQ(std::u16string(rest), expected);
    }
    // A null subject gives back null rather than a position.
    EXPECT_EQ(SkipSubjectPrefixes(nullptr), nullptr);
}

TEST(SenderNames, Table)
{
    // Each sender goes through both the narrow copying GetSenderNameA and the wide in-place
    // ExtractDisplayNameInPlace, and both must produce the same name.
    const std::pair<std::string, std::string> cases[] = {
        {"\"Jane Doe\" <jane@example.com>", "Jane Doe"},
        {"Jane Doe <jane@example.com>", "Jane Doe"},
        {"<jane@example.com>", "jane@example.com"},
        {"jane@example.com (Jane Doe)", "Jane Doe"},
        {"(Jane) jane@example.com", "Jane"},
        {"jane@example.com", "jane@example.com"},
        {"<jane@example.com> Jane", "Jane"},
        {"Jane <jane@example.com> (work)", "Jane  (work)"},
        {"\"Doe, Jane (HR)\" <jane@example.com>", "Doe, Jane (HR)"},
        {"Jane Doe <jane@example.com> (by way of list@example.org)", "Jane Doe"},
        {"  \"Quoted\"  ", "Quoted"},
        {"\\<not an address", "\\<not an address"},
        {"()", ""},
        {"", ""},
    };
    for (const auto& [sender, expected] : cases) {
        EXPECT_EQ(GetSenderNameA(sender), expected) << sender;
        // Widening byte by byte into single units is exact only because every case is ASCII.
        std::u16string wide(sender.begin(), sender.end());
        std::vector<char16_t> buffer(wide.begin(), wide.end());
        // The in-place form works on a zero-terminated buffer, so the terminator is appended. The
        // form must return the buffer's own start.
        buffer.push_back(0);
        EXPECT_EQ(ExtractDisplayNameInPlace(buffer.data()), buffer.data());
        EXPECT_EQ(std::u16string(buffer.data()), std::u16string(expected.begin(), expected.end())) << sender;
    }
    // Both in-place forms map null to null.
    EXPECT_EQ(ExtractDisplayNameInPlaceA(nullptr), nullptr);
    EXPECT_EQ(ExtractDisplayNameInPlace(nullptr), nullptr);
}

TEST(RegexPatterns, SafetyTest)
{
    // Accepted patterns include the empty one. Rejected ones start with a quantifier, hold an
    // empty alternative or group, or stack quantifiers, even after an escaped character.
    for (const char16_t* pattern : {u"", u"a+", u"a*b", u"(ab)+", u"a|b", u"a{2}", u"\\d+"})
        EXPECT_TRUE(IsSafeRegexPattern(pattern));
    for (const char16_t* pattern :
         {u"*a", u"?a", u"+a", u"a|", u"|a", u"a()", u"a**", u"a+?", u"a||b", u"^*", u"a*{2}", u"a\\**"})
        EXPECT_FALSE(IsSafeRegexPattern(pattern));
}

TEST(RegexPatterns, EscapedTextMatchesLiterally)
{
    EXPECT_EQ(EscapeRegexChars(u"plain text"), u"plain text");
    EXPECT_EQ(EscapeRegexChars(u"a+b"), u"a\\+b");
    // Escaping every special character must let the pattern match the original text literally,
    // both alone and inside longer text.
    const std::u16string specials = u"Price: $5.00 (approx.) [x] {y} a|b ^c* d? e+ f\\g";
    const std::u16string pattern = EscapeRegexChars(specials);
    EXPECT_TRUE(RegexSearch(specials, pattern, 1));
    EXPECT_TRUE(RegexSearch(u"<<" + specials + u">>", pattern, 1));
    // Dots and dollars no longer stand for any character or the end.
    EXPECT_FALSE(RegexSearch(u"5x00", EscapeRegexChars(u"5.00"), 1));
    EXPECT_FALSE(RegexSearch(u"a", EscapeRegexChars(u"a$"), 1));
}
