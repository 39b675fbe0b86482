// Regular-expression search against a JavaScript engine's ECMAScript search: thousands of
// generated patterns (groups, classes, alternations, lookaheads holding anchors and word
// boundaries, greedy, lazy and counted quantifiers, back-references) on generated texts, each
// answer compared with the engine's search, which tries every start position with the
// character before it in view.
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
class RandomPatternMaker {
public:
    explicit RandomPatternMaker(std::mt19937& random) : random_(random) {}

    std::u16string Make()
    {
        if (Chance(5)) {
            // A group and a back-reference to it, in a sequence of its own.
            // (Backtracking takes exponential time over nested quantifiers: a shallow pattern.)
            return Sequence(1, 2) + u"(" + Disjunction(1, false) + u")" + Sequence(1, 2) + u"(?:\\1)" +
                   Sequence(1, 2);
        }
        return Disjunction(3, true);
    }

private:
    bool Chance(unsigned oneIn) { return random_() % oneIn == 0; }
    size_t Pick(size_t count) { return random_() % count; }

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
        for (size_t i = 0; i < terms; ++i)
            out += Term(depth, captures);
        return out;
    }

    std::u16string Term(int depth, bool captures)
    {
        const size_t kind = Pick(depth > 0 ? 10 : 7);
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
            return (captures ? u"(" : u"(?:") + Disjunction(depth - 1, captures) + u")";
        case 5:
            return u"(?:" + Disjunction(depth - 1, captures) + u")";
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
            u"\u03d1", u"\ufb00", u"\u0130", u"\u0131", u"i", u"\u00a0", u"\u2028", u"\\u00E9", u"\\xC9"};
        return kLiterals[Pick(std::size(kLiterals))];
    }

    std::u16string Class()
    {
        static const char16_t* const kItems[] = {
            u"a",        u"b",       u"A",        u"x",       u"1",      u"_",       u" ",       u".",
            u"$",        u"a-c",     u"A-C",      u"0-9",     u"\\d",    u"\\w",     u"\\s",     u"\\n",
            u"\u00e9",   u"\u00e0-\u00fe", u"\u00c0-\u00de", u"\u03b1-\u03c9", u"\u0391-\u03a9", u"\u0430-\u044f",
            u"\u00df",   u"\u017f",  u"\u212a",   u"k-s",     u"\u00b5",  u"\u03c2",  u"\u00a0",  u"\\u0100-\\u017f",
            u"\u00ff-\u0101", u"\u0400-\u04ff", u"\u2000-\u200b", u"\\S"};
        std::u16string out = Chance(3) ? u"[^" : u"[";
        const size_t items = 1 + Pick(3);
        for (size_t i = 0; i < items; ++i)
            out += kItems[Pick(std::size(kItems))];
        return out + u"]";
    }

    std::u16string Quantifier()
    {
        static const char16_t* const kQuantifiers[] = {u"*", u"+", u"?", u"{2}", u"{0,1}", u"{1,}", u"{1,3}", u"{0}"};
        std::u16string out = kQuantifiers[Pick(std::size(kQuantifiers))];
        if (Chance(3))
            out += u"?";
        return out;
    }

    std::mt19937& random_;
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
        u"\u00c0", u"\u00fe", u"\u00de", u"\u0101", u"\u0100"};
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
        RandomPatternMaker maker(random);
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
    for (size_t i = 0; i < cases.size(); ++i) {
        const DiffCase& c = cases[i];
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
    EXPECT_EQ(differing, 0) << "of " << compared << " answers compared";
    // Nearly every case is compared.
    EXPECT_LE(gaveUp, static_cast<int>(cases.size()) / 20) << "backtracking searches gave up";
}
