// Regular-expression search against a JavaScript engine's ECMAScript search: thousands of
// generated patterns (groups, classes, alternations, lookaheads holding anchors and word
// boundaries, greedy, lazy and counted quantifiers, back-references, control escapes) on
// generated texts, each answer compared with the engine's search, which tries every start
// position with the character before it in view. A share of the patterns holds the mistakes a
// user makes (a quantifier on a quantifier or on nothing, a group or a class left open, a range
// backwards, a trailing backslash): the engine throws on a pattern exactly when the search
// tells a bad pattern.
// The seed is fixed; PRVX_REGEX_RANDOM_SEED runs another one and PRVX_REGEX_RANDOM_PATTERNS
// another number of patterns, e.g.
//   PRVX_REGEX_RANDOM_SEED=7 test_text --gtest_filter='RegexDifferential.*'
#include "text/regex_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kFixedSeed = 20261215;
constexpr int kFixedPatterns = 3'000;
constexpr int kTextsPerPattern = 6;

unsigned long DiffEnvNumber(const char* name, unsigned long fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' ? value : fallback;
}

// Patterns from the part of ECMAScript that the search reads the same way: no characters
// outside the basic plane (the search takes a surrogate pair as one character), no
// back-reference to a group inside a quantifier, an alternative or a lookahead (whose captures
// ECMAScript clears or keeps by rules of its own). Letters beyond ASCII whose case folds, alone
// and in ranges (with the odd members of their classes: the long s, the Kelvin sign, the final
// sigma, the sharp s without a single upper case), and every kind of Unicode blank, among them
// some that are no white space to ECMAScript (NEL, the zero-width space).
//
// With mistakes, the patterns keep to the grammar the search reads, which is ECMAScript's older
// one, where the engine reads the newer one with the web browsers' annex. So the maker writes
// none of the forms on which the two deliberately differ, each of which the search tells as a
// bad pattern while the engine reads it:
// - a quantifier after a lookahead ("(?=a)*"): the annex's; an assertion takes no quantifier;
// - "\c" before anything but a letter ("\c1", "[\c_]"): the annex reads the characters or a
//   control, the older grammar has no such escape;
// - a "{" that begins no count ("a{,5}", "x{a}"), and "\x", "\u" without all their digits
//   ("\x4", "\u{41}"): the annex reads them as characters;
// - a back-reference to a group the pattern lacks or that opens after it ("\2" with one group,
//   "\1(a)"), "\0" before a digit, "\8": the annex reads octal escapes or characters;
// - a class escape as the end of a range ("[\d-z]"), "\B" in a class: the annex's;
// - lookbehinds and named groups ("(?<=a)", "(?<n>a)"): later editions'.
class RandomPatternMaker {
public:
    RandomPatternMaker(std::mt19937& random, bool mistakes) : random_(random), mistakes_(mistakes) {}

    std::u16string Make()
    {
        if (Chance(5)) {
            // A group and a back-reference to it, in a sequence of its own (without mistakes:
            // one could put the group under a quantifier or take it away).
            // (Backtracking takes exponential time over nested quantifiers: a shallow pattern.)
            mistakes_ = false;
            return Sequence(1, 2) + u"(" + Disjunction(1, false) + u")" + Sequence(1, 2) + u"(?:\\1)" +
                   Sequence(1, 2);
        }
        std::u16string pattern = Disjunction(3, true);
        // Left open at the end: a class, a trailing backslash.
        if (Mistake(8))
            pattern += u"[" + ClassItem();
        if (Mistake(12))
            pattern += u"\\";
        return pattern;
    }

private:
    bool Chance(unsigned oneIn) { return random_() % oneIn == 0; }
    size_t Pick(size_t count) { return random_() % count; }
    bool Mistake(unsigned oneIn) { return mistakes_ && Chance(oneIn); }

    std::u16string Disjunction(int depth, bool captures)
    {
        std::u16string out = Sequence(depth, 4, captures);
        while (Chance(4))
            out += u"|" + Sequence(depth, 4, captures);
        return out;
    }

    std::u16string Sequence(int depth, size_t most, bool captures = false)
    {
        std::u16string out;
        const size_t terms = Pick(most + 1);
        bool afterLookahead = false;
        for (size_t i = 0; i < terms; ++i) {
            // A quantifier of its own: on nothing at the start, after "(", "|" or an assertion,
            // on a quantifier after a quantified atom (and a quantifier of the atom before it
            // otherwise).
            if (!afterLookahead && Mistake(6))
                out += Quantifier();
            out += Term(depth, captures, afterLookahead);
        }
        return out;
    }

    std::u16string Term(int depth, bool captures, bool& lookahead)
    {
        const size_t kind = Pick(depth > 0 ? 10 : 7);
        lookahead = kind == 9;
        switch (kind) {
        case 0:
            return Assertion();
        case 7:
        case 8:
            return Atom(depth, captures) + Quantifier();
        case 9:
            return Lookahead(depth, captures);
        default:
            return Atom(depth, captures) + (Chance(3) ? Quantifier() : u"");
        }
    }

    std::u16string Assertion()
    {
        static const char16_t* const kAssertions[] = {u"^", u"$", u"\\b", u"\\B"};
        return kAssertions[Pick(std::size(kAssertions))];
    }

    std::u16string Lookahead(int depth, bool captures)
    {
        // Anchors and word boundaries where the lookahead starts are what the search must judge
        // with the character before in view.
        std::u16string inner;
        if (Chance(2))
            inner += Assertion();
        if (Chance(3))
            inner += Chance(2) ? u".*" : u"[\\s\\S]*";
        inner += Disjunction(depth - 1, captures);
        if (Chance(3))
            inner += Assertion();
        return (Chance(3) ? u"(?!" : u"(?=") + inner + u")";
    }

    std::u16string Atom(int depth, bool captures)
    {
        switch (Pick(depth > 0 ? 7 : 4)) {
        case 0:
            return u".";
        case 1:
            return Class();
        case 2: {
            static const char16_t* const kEscapes[] = {u"\\d", u"\\w", u"\\s", u"\\D", u"\\W", u"\\S"};
            return kEscapes[Pick(std::size(kEscapes))];
        }
        case 4:
            return (captures ? u"(" : u"(?:") + Disjunction(depth - 1, captures) + GroupEnd();
        case 5:
            return (Mistake(20) ? u"(?i" : u"(?:") + Disjunction(depth - 1, captures) + GroupEnd();
        default:
            return Literal();
        }
    }

    std::u16string Literal()
    {
        static const char16_t* const kLiterals[] = {
            u"a", u"b", u"c", u"A", u"B", u"x", u"1", u"_", u" ", u"-", u":", u"\\.", u"\\$", u"\\^", u"\\n", u"\\(",
            u"re", u"ab", u"\u00e9", u"\u20ac", u"\u00c9", u"\u00df", u"\u017f", u"s", u"k", u"\u212a", u"\u03c3",
            u"\u03a3", u"\u03c2", u"\u00b5", u"\u039c", u"\u00ff", u"\u0178", u"\u0451", u"\u0401", u"\u01c5",
            u"\u03d1", u"\ufb00", u"\u0130", u"\u0131", u"i", u"\u00a0", u"\u2028", u"\\u00E9", u"\\xC9",
            u"\\cA", u"\\ca", u"\\cI", u"\\cj", u"\\cZ", u"]", u"}"};
        return kLiterals[Pick(std::size(kLiterals))];
    }

    // ")", or with a mistake none or two.
    std::u16string GroupEnd()
    {
        if (!Mistake(12))
            return u")";
        return Chance(2) ? u"" : u"))";
    }

    std::u16string Class()
    {
        std::u16string out = Chance(3) ? u"[^" : u"[";
        const size_t items = 1 + Pick(3);
        for (size_t i = 0; i < items; ++i)
            out += Mistake(15) ? u"c-a" : ClassItem();
        return out + u"]";
    }

    std::u16string ClassItem()
    {
        static const char16_t* const kItems[] = {
            u"a",        u"b",       u"A",        u"x",       u"1",      u"_",       u" ",       u".",
            u"$",        u"a-c",     u"A-C",      u"0-9",     u"\\d",    u"\\w",     u"\\s",     u"\\n",
            u"\u00e9",   u"\u00e0-\u00fe", u"\u00c0-\u00de", u"\u03b1-\u03c9", u"\u0391-\u03a9", u"\u0430-\u044f",
            u"\u00df",   u"\u017f",  u"\u212a",   u"k-s",     u"\u00b5",  u"\u03c2",  u"\u00a0",  u"\\u0100-\\u017f",
            u"\u00ff-\u0101", u"\u0400-\u04ff", u"\u2000-\u200b", u"\\S",
            u"\\cA",   u"\\cj-\\cM", u"[",     u"[:alpha:]", u"[=a=]", u"\\["};
        return kItems[Pick(std::size(kItems))];
    }

    std::u16string Quantifier()
    {
        static const char16_t* const kQuantifiers[] = {u"*", u"+", u"?", u"{2}", u"{0,1}", u"{1,}", u"{1,3}", u"{0}"};
        std::u16string out = Mistake(25) ? u"{2,1}" : kQuantifiers[Pick(std::size(kQuantifiers))];
        if (Chance(3))
            out += u"?";
        // A quantifier on the quantifier.
        if (Mistake(5))
            out += Quantifier();
        return out;
    }

    std::mt19937& random_;
    bool mistakes_;
};

std::u16string RandomRegexText(std::mt19937& random)
{
    static const char16_t* const kPieces[] = {
        u"a",      u"b",      u"c",      u"A",      u"B",      u"x",      u"1",      u"_",      u" ",
        u" ",      u"\n",     u"\r",     u"-",      u":",      u"re",     u"Re: ",   u".",      u"$",
        u"^",      u"(",      u"ab ",    u"\t",     u"\u00e9", u"\u20ac", u"\u00c9", u"E",      u"\u00df",
        u"SS",     u"\u017f", u"S",      u"K",      u"\u212a", u"\u03c3", u"\u03a3", u"\u03c2", u"\u00b5",
        u"\u039c", u"\u00ff", u"\u0178", u"\u0451", u"\u0401", u"\u01c4", u"\u01c5", u"\u01c6", u"\u03b8",
        u"\u03d1", u"\u0130", u"\u0131", u"I",      u"\u00a0", u"\u2028", u"\u2029", u"\ufeff", u"\u3000",
        u"\u202f", u"\u0085", u"\u200b", u"\u180e", u"\u1680", u"\u2009", u"\v",     u"\f",     u"\u00e0",
        u"\u00c0", u"\u00fe", u"\u00de", u"\u0101", u"\u0100", u"\u0001", u"\u001a", u"[",      u"]",
        u"}",      u"=",      u"a]"};
    std::u16string text;
    const size_t pieces = random() % 9;
    for (size_t i = 0; i < pieces; ++i)
        text += kPieces[random() % std::size(kPieces)];
    return text;
}

struct DiffCase {
    uint8_t caseFlag;
    std::u16string pattern;
    std::u16string text;
};

std::string DiffHex(const std::u16string& units)
{
    std::string out;
    char buffer[5];
    for (const char16_t unit : units) {
        std::snprintf(buffer, sizeof buffer, "%04x", static_cast<unsigned>(unit));
        out += buffer;
    }
    return out;
}

std::string DiffShown(const std::u16string& units)
{
    std::string out;
    for (const char16_t unit : units) {
        if (unit == u'\n')
            out += "\\n";
        else if (unit == u'\r')
            out += "\\r";
        else if (unit == u'\t')
            out += "\\t";
        else if (unit >= 0x20 && unit < 0x7f)
            out += static_cast<char>(unit);
        else
            out += "\\u" + DiffHex(std::u16string(1, unit));
    }
    return out;
}

// The JavaScript engine's answers ('1', '0', 'B'), one per case; empty when it cannot be run.
std::string EcmaScriptAnswers(const std::vector<DiffCase>& cases, std::string& trouble)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("prvx-regex-differential-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path input = folder / "cases.tsv";
    const std::filesystem::path output = folder / "answers.txt";
    {
        std::ofstream out(input, std::ios::binary);
        for (const DiffCase& c : cases)
            out << (c.caseFlag == 1 ? "1" : "0") << '\t' << DiffHex(c.pattern) << '\t' << DiffHex(c.text) << '\n';
    }
    const std::string script = std::string(PRVX_TEST_DATA_DIR) + "/../support/ecmascript_search.js";
    // (The engine's backtracking answers these short cases in milliseconds; a time limit all the same.)
    const std::string command = "timeout 600 node '" + script + "' '" + input.string() + "' '" + output.string() + "'";
    const int status = std::system(command.c_str());
    std::string answers;
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        trouble = "could not run: " + command;
    } else {
        std::ifstream in(output, std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            answers += line.empty() ? '?' : line[0];
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return answers;
}

bool DiffAsciiOnly(const std::u16string& units)
{
    for (const char16_t unit : units)
        if (unit >= 0x80)
            return false;
    return true;
}

} // namespace

TEST(RegexDifferential, EveryAnswerIsTheEcmaScriptSearchs)
{
    const auto seed = static_cast<unsigned>(DiffEnvNumber("PRVX_REGEX_RANDOM_SEED", kFixedSeed));
    const auto patterns = static_cast<int>(DiffEnvNumber("PRVX_REGEX_RANDOM_PATTERNS", kFixedPatterns));
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<DiffCase> cases;
    for (int i = 0; i < patterns; ++i) {
        const uint8_t caseFlag = random() % 2 == 0 ? 1 : 0;
        RandomPatternMaker maker(random, random() % 3 == 0);
        const std::u16string pattern = maker.Make();
        for (int t = 0; t < kTextsPerPattern; ++t)
            cases.push_back({caseFlag, pattern, RandomRegexText(random)});
    }
    std::string trouble;
    const std::string answers = EcmaScriptAnswers(cases, trouble);
    ASSERT_TRUE(trouble.empty()) << trouble;
    ASSERT_EQ(answers.size(), cases.size());

    int compared = 0;
    int gaveUp = 0;
    int differing = 0;
    int rejected = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const DiffCase& c = cases[i];
        rejected += answers[i] == 'B' ? 1 : 0;
        const RegexOutcome outcome = RegexSearchOutcome(c.text, c.pattern, c.caseFlag);
        const char ours = outcome == RegexOutcome::Found      ? '1'
                          : outcome == RegexOutcome::NotFound ? '0'
                          : outcome == RegexOutcome::BadPattern ? 'B'
                                                                : 'G';
        // Only a backtracking search (a back-reference) may give up, within its bound.
        if (ours == 'G' && c.pattern.find(u"(?:\\1)") != std::u16string::npos) {
            ++gaveUp;
            continue;
        }
        ++compared;
        if (ours != answers[i] && ++differing <= 20) {
            ADD_FAILURE() << "pattern /" << DiffShown(c.pattern) << "/" << (c.caseFlag == 1 ? "" : "i") << " on \""
                          << DiffShown(c.text) << "\": ours " << ours << ", ECMAScript " << answers[i];
        }
        // The byte form answers the same for ASCII.
        if (ours != 'G' && answers[i] != 'B' && DiffAsciiOnly(c.pattern) && DiffAsciiOnly(c.text)) {
            const std::string pattern(c.pattern.begin(), c.pattern.end());
            const std::string text(c.text.begin(), c.text.end());
            EXPECT_EQ(RegexSearchA(text, pattern, c.caseFlag), answers[i] == '1')
                << "byte form: /" << DiffShown(c.pattern) << "/ on \"" << DiffShown(c.text) << "\"";
        }
    }
    EXPECT_EQ(differing, 0) << "of " << compared << " answers compared, " << rejected << " of them bad patterns";
    // Nearly every case is compared.
    EXPECT_LE(gaveUp, static_cast<int>(cases.size()) / 20) << "backtracking searches gave up";
}
