#include "text/regex_search.h"

#include "text/regex_ecmascript_chars.h"
#include "text/regex_position_search.h"
#include "text/regex_syntax.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <limits>
#include <list>
#include <locale>
#include <memory>
#include <mutex>
#include <regex>
#include <string_view>

#include <vector>

#include <pthread.h>

namespace {

// Every search runs over wide characters: UTF-16 text with its surrogate pairs joined, byte text
// one character per byte (0 to 255, so that a byte pattern's "\xE9" finds the byte E9).
using Char = wchar_t;
using Text = std::wstring;

// A search that needs more stack than the calling thread has (a backtracking search recurses
// about once per character and pattern element; the compiler about once per pattern element)
// runs on a thread of its own with a stack of kSearchStack and kStackPerPatternUnit for every
// unit of the pattern; it gives up when less than the reserve is left there.
constexpr size_t kSearchStack = size_t{64} << 20;
constexpr size_t kSearchStackReserve = size_t{8} << 20;
constexpr size_t kStackPerPatternUnit = size_t{2} << 10;
// A backtracking search (back-references) can take exponential time whatever the size of its
// pattern: it gives up after kWorkBase + kWorkPerUnit * (text length) steps of the matcher,
// besides a step per state of the pattern for the matcher's set-up. Every lookahead tried sets
// up a matcher of its own as well, which costs a step per state of the pattern.
constexpr uint64_t kWorkBase = 250'000;
constexpr uint64_t kWorkPerUnit = 100;
// The state-set walk spends a bounded number of steps per text position on every state of the
// pattern: it has no bound. A lookahead in it, though, is a new search from every position it
// is tried at, which can read the rest of the text each time: the walk of such a pattern gives
// up only after kLookaheadWorkPerState steps per state and text position, and never before
// kLookaheadMostWork steps (seconds).
constexpr uint64_t kLookaheadWorkPerState = 64;
constexpr uint64_t kLookaheadMostWork = 200'000'000;
// Before each move to the next position the walk clears a mark per state; clearing this many
// costs about one step.
constexpr uint64_t kStatesPerStep = 64;
// Testing a character against a bracket expression costs about a step per this many of its
// units.
constexpr size_t kBracketUnitsPerStep = 2;
// Copies of the groups' places cost nothing more up to this many groups and places, and this
// many steps a place beyond.
constexpr size_t kFreeResultSlots = 8;
constexpr uint64_t kStepsPerResultSlot = 8;
// The patterns kept compiled, and the most states they may hold together.
constexpr size_t kCachedPatterns = 64;
constexpr uint64_t kCachedStates = 400'000;
// Patterns up to this length are first compiled and searched on the calling thread, down to
// the reserve of its stack (enough for the compiler and for the matcher between two steps).
constexpr size_t kMaxPatternOnCaller = 1'000;
constexpr size_t kCallerStackReserve = size_t{2} << 20;

// The character that stands before every searched text, so that the matcher always has one to
// look back at: at the text's first position, inside a lookahead too, "^" holds and the
// character before is no word character, as for ECMAScript's search. No text holds it (it lies
// past the last Unicode character).
constexpr Char kBeforeText = 0x110000;

// The character traits the patterns are compiled with: the classic locale's, except that only
// the character before the text counts as a line end. The patterns are compiled multi-line, so
// that "^" looks at the character before even where a lookahead starts; with this, "^" holds
// only at the text's start and "$" only at its end, as without multi-line. Over UTF-16 text the
// traits are ECMAScript's besides: case is ignored by its case classes (EcmaScriptCanonical) and "\s"
// is its white space; over bytes, each byte a character, only A-Z and a-z fold and only ASCII
// blanks are white space.
class SearchCtype final : public std::ctype<Char> {
public:
    explicit SearchCtype(bool unicode) : unicode_(unicode) {}

protected:
    char do_narrow(Char c, char dfault) const override
    {
        if (c == kBeforeText)
            return '\n';
        if (c == L'\n' || c == L'\r')
            return dfault;
        return std::ctype<Char>::do_narrow(c, dfault);
    }
    const Char* do_narrow(const Char* low, const Char* high, char dfault, char* to) const override
    {
        for (; low != high; ++low, ++to)
            *to = do_narrow(*low, dfault);
        return high;
    }
    bool do_is(mask m, Char c) const override
    {
        if (!unicode_)
            return std::ctype<Char>::do_is(m, c);
        return ((m & space) != 0 && IsEcmaScriptSpace(c)) || std::ctype<Char>::do_is(static_cast<mask>(m & ~space), c);
    }
    Char do_tolower(Char c) const override
    {
        if (!unicode_)
            return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
        return EcmaScriptCaseRepresentative(c);
    }
    const Char* do_tolower(Char* low, const Char* high) const override
    {
        for (; low != high; ++low)
            *low = do_tolower(*low);
        return high;
    }
    Char do_toupper(Char c) const override
    {
        if (!unicode_)
            return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        return EcmaScriptCanonical(c);
    }
    const Char* do_toupper(Char* low, const Char* high) const override
    {
        for (; low != high; ++low)
            *low = do_toupper(*low);
        return high;
    }

private:
    bool unicode_;
};

const std::locale& SearchLocale(bool unicode)
{
    static const std::locale textLocale(std::locale::classic(), new SearchCtype(true));
    static const std::locale byteLocale(std::locale::classic(), new SearchCtype(false));
    return unicode ? textLocale : byteLocale;
}

// UTF-16 as wide characters, with the character before the text first when asked.
Text WideFromUtf16(const std::u16string& text, bool withBefore)
{
    Text wide;
    wide.reserve(text.size() + 1);
    if (withBefore)
        wide.push_back(kBeforeText);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            wide.push_back(static_cast<Char>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else {
            wide.push_back(static_cast<Char>(unit));
        }
    }
    return wide;
}

// Bytes as wide characters 0 to 255, with the character before the text first when asked.
Text WideFromBytes(const std::string& bytes, bool withBefore)
{
    Text wide;
    wide.reserve(bytes.size() + 1);
    if (withBefore)
        wide.push_back(kBeforeText);
    for (const char byte : bytes)
        wide.push_back(static_cast<Char>(static_cast<unsigned char>(byte)));
    return wide;
}

// Whether a search runs over UTF-16 text (else over bytes): the traits it is compiled with.
enum class SearchedText { Utf16, Bytes };

// Whether the pattern holds a number longer than the library reads safely: a back-reference's
// ("\123") or a count's ("{2,5}"). The library multiplies such a number up without a bound, so
// a long one overflows inside it; no pattern means one of a billion or more.
bool HasNumberTooLongToRead(const Text& pattern)
{
    constexpr size_t kMostDigits = 9;
    const auto digitsAt = [&pattern](size_t at) {
        size_t end = at;
        while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9')
            ++end;
        return end - at;
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            if (digitsAt(i + 1) > kMostDigits)
                return true;
            ++i;
        } else if (pattern[i] == '{') {
            for (size_t j = i + 1; j < pattern.size() && pattern[j] != '}'; ++j) {
                const size_t digits = digitsAt(j);
                if (digits > kMostDigits)
                    return true;
                j += digits > 0 ? digits - 1 : 0;
            }
        }
    }
    return false;
}

std::wregex Compile(const Text& pattern, std::regex_constants::syntax_option_type flags, SearchedText searched)
{
    if (HasNumberTooLongToRead(pattern))
        throw std::regex_error(std::regex_constants::error_badbrace);
    std::wregex expression;
    // Ignoring case folds by the search's own traits, whatever the global locale.
    expression.imbue(SearchLocale(searched == SearchedText::Utf16));
    expression.assign(pattern, flags);
    return expression;
}

// The number of states the pattern compiles to (its length where the library does not tell).
size_t CompiledStates(const Text& pattern, std::regex_constants::syntax_option_type flags, SearchedText searched)
{
#if defined(__GLIBCXX__)
    return std::__detail::_Compiler<std::regex_traits<Char>>(pattern.data(), pattern.data() + pattern.size(),
                                                             SearchLocale(searched == SearchedText::Utf16), flags)
        ._M_get_nfa()
        ->size();
#else
    (void)flags;
    (void)searched;
    return pattern.size();
#endif
}

Text Widen(std::string_view ascii)
{
    return Text(ascii.begin(), ascii.end());
}

// What one search may still spend; thrown past its end.
struct SearchBudget {
    uint64_t steps = 0;
    uint64_t limit = 0;
    uint64_t most = kRegexNoBound; // the limit is never set above this
    uint64_t advanceCost = 1;      // what a move to the next text position costs
    uint64_t readCost = 1;         // what reading a character costs
    uintptr_t stackFloor = 0;      // the search gives up when its stack reaches below this address
    bool stackShort = false;       // it gave up for want of stack
};
struct GaveUp {};

// The budget of the search running on this thread: the matcher makes a text position without
// one for every state of the pattern when it sets up a lookahead, and pays for them with it.
thread_local SearchBudget* runningBudget = nullptr;

class RunningBudget {
public:
    explicit RunningBudget(SearchBudget& budget) : before_(runningBudget) { runningBudget = &budget; }
    ~RunningBudget() { runningBudget = before_; }
    RunningBudget(const RunningBudget&) = delete;
    RunningBudget& operator=(const RunningBudget&) = delete;

private:
    SearchBudget* before_;
};

// A text position that charges every move, read, comparison and copy to the budget: the
// matcher cannot do any work, nor grow its stack or its saved positions, without one.
class BudgetedIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Char;
    using difference_type = std::ptrdiff_t;
    using pointer = const Char*;
    using reference = const Char&;

    // A position made empty is a step of the search running on this thread (a lookahead's
    // set-up makes one for every state of the pattern).
    BudgetedIterator()
    {
        if (runningBudget != nullptr)
            Charge(*runningBudget, 1);
    }
    BudgetedIterator(const Char* at, SearchBudget* budget) : at_(at), budget_(budget) {}
    BudgetedIterator(const BudgetedIterator& other) : at_(other.at_), budget_(other.budget_) { Charge(); }
    BudgetedIterator& operator=(const BudgetedIterator& other)
    {
        at_ = other.at_;
        budget_ = other.budget_;
        Charge();
        return *this;
    }
    ~BudgetedIterator() = default;

    reference operator*() const
    {
        Charge(budget_ != nullptr ? budget_->readCost : 1);
        return *at_;
    }
    BudgetedIterator& operator++()
    {
        ++at_;
        Charge(budget_ != nullptr ? budget_->advanceCost : 1);
        return *this;
    }
    BudgetedIterator operator++(int)
    {
        BudgetedIterator before(*this);
        ++*this;
        return before;
    }
    BudgetedIterator& operator--()
    {
        --at_;
        Charge();
        return *this;
    }
    BudgetedIterator operator--(int)
    {
        BudgetedIterator before(*this);
        --*this;
        return before;
    }
    bool operator==(const BudgetedIterator& other) const
    {
        Charge();
        return at_ == other.at_;
    }
    bool operator!=(const BudgetedIterator& other) const { return !(*this == other); }

private:
    void Charge(uint64_t cost = 1) const
    {
        if (budget_ != nullptr)
            Charge(*budget_, cost);
    }
    static void Charge(SearchBudget& budget, uint64_t cost)
    {
        budget.steps += cost;
        if (budget.steps > budget.limit)
            throw GaveUp{};
        if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < budget.stackFloor) {
            budget.stackShort = true;
            throw GaveUp{};
        }
    }

    const Char* at_ = nullptr;
    SearchBudget* budget_ = nullptr;
};

// The matcher keeps a copy of the groups' places for every state it walks, and makes one for
// every lookahead it tries: an allocator that charges the budget for large ones (their memory
// and their copying), so that a pattern of many groups cannot spend memory and time the steps
// do not count.
template <class T>
class BudgetedAllocator {
public:
    using value_type = T;
    // Places copied into a vector the matcher made itself take the budget along.
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    BudgetedAllocator() = default;
    explicit BudgetedAllocator(SearchBudget* budget) : budget_(budget) {}
    template <class U>
    BudgetedAllocator(const BudgetedAllocator<U>& other) : budget_(other.budget_)
    {
    }

    T* allocate(size_t count)
    {
        if (budget_ != nullptr) {
            if (count > kFreeResultSlots)
                budget_->steps += kStepsPerResultSlot * count;
            if (budget_->steps > budget_->limit)
                throw GaveUp{};
        }
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* at, size_t count) { std::allocator<T>().deallocate(at, count); }

    template <class U>
    bool operator==(const BudgetedAllocator<U>& other) const
    {
        return budget_ == other.budget_;
    }

private:
    template <class U>
    friend class BudgetedAllocator;
    SearchBudget* budget_ = nullptr;
};

// What the search needs to know of a pattern before it runs: the units of its longest bracket
// expression (the matcher tests a character against its items one by one) and whether it has a
// lookahead.
struct PatternShape {
    size_t longestBracket = 0;
    bool lookahead = false;
};

PatternShape ShapeOf(const Text& pattern)
{
    PatternShape shape;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            ++i;
        } else if (pattern[i] == '(') {
            if (i + 2 < pattern.size() && pattern[i + 1] == '?' && (pattern[i + 2] == '=' || pattern[i + 2] == '!'))
                shape.lookahead = true;
        } else if (pattern[i] == '[') {
            const size_t open = i;
            // A "]" right after the "[" or "[^" closes nothing in ECMAScript: it is an empty set.
            for (++i; i < pattern.size() && pattern[i] != ']'; ++i) {
                if (pattern[i] == '\\')
                    ++i;
                else if (pattern[i] == '[' && i + 1 < pattern.size() &&
                         (pattern[i + 1] == ':' || pattern[i + 1] == '=' || pattern[i + 1] == '.')) {
                    // A class, equivalence or collating name runs to its own "]".
                    const Char kind = pattern[i + 1];
                    for (i += 2; i + 1 < pattern.size() && !(pattern[i] == kind && pattern[i + 1] == ']'); ++i) {
                    }
                    ++i;
                }
            }
            shape.longestBracket = std::max(shape.longestBracket, i - open);
        }
    }
    return shape;
}

// The value of a hexadecimal escape's digits at the place, or -1.
long HexValue(const Text& pattern, size_t at, size_t digits)
{
    if (at + digits > pattern.size())
        return -1;
    long value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const Char c = pattern[at + i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// One character of a bracket expression at the place, which moves past it: its value, or -1 for
// a class escape ("\d", "\w", ...) or anything this reading does not know.
long BracketCharacter(const Text& pattern, size_t& at)
{
    if (at >= pattern.size())
        return -1;
    const Char c = pattern[at++];
    if (c != '\\')
        return c == '[' ? -1 : static_cast<long>(c);
    if (at >= pattern.size())
        return -1;
    const Char escaped = pattern[at++];
    switch (escaped) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'f': return '\f';
    case 'v': return '\v';
    case 'b': return '\b';
    case 'x':
    case 'u': {
        const size_t digits = escaped == 'x' ? 2 : 4;
        const long value = HexValue(pattern, at, digits);
        if (value >= 0)
            at += digits;
        return value;
    }
    default:
        // Letters and digits escape classes, controls and numbers; any other character stands
        // for itself.
        if ((escaped >= 'a' && escaped <= 'z') || (escaped >= 'A' && escaped <= 'Z') || (escaped >= '0' && escaped <= '9'))
            return -1;
        return static_cast<long>(escaped);
    }
}

// The pattern, for a search that ignores case, with every range of a bracket expression
// completed by the characters ECMAScript takes in with it. ECMAScript matches a character when
// any character of the range is alike (EcmaScriptCanonical); the matcher only tries the character's
// lower-case and upper-case forms (Representative and Canonical) against the range, which misses
// a class whose members in the range are neither ("[\u00E0-\u00FE]" holds "\u00E9" but not
// "\u00C9", "[\u03C3-\u03C9]" holds "\u03C3" but not "\u03C2"). For each such class one member in
// the range is added as a character of its own, which the matcher compares by class. A bracket
// this reading does not know is left as it is.
Text WithCaseClassesOfRanges(const Text& pattern)
{
    const auto triedInRange = [](Char c, long low, long high) {
        const Char lower = EcmaScriptCaseRepresentative(c);
        const Char upper = EcmaScriptCanonical(c);
        return (low <= lower && lower <= high) || (low <= upper && upper <= high);
    };
    Text out;
    size_t copied = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            ++i;
            continue;
        }
        if (pattern[i] != '[')
            continue;
        size_t at = i + 1;
        if (at < pattern.size() && pattern[at] == '^')
            ++at;
        Text added;
        bool known = true;
        while (at < pattern.size() && pattern[at] != ']' && known) {
            const long low = BracketCharacter(pattern, at);
            if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
                ++at;
                const long high = BracketCharacter(pattern, at);
                known = low >= 0 && high >= low;
                if (!known)
                    break;
                const std::vector<char16_t>& folding = EcmaScriptFoldingCharacters();
                std::vector<Char> done;
                for (auto c = std::lower_bound(folding.begin(), folding.end(), static_cast<char16_t>(std::min(low, 0xFFFFL)));
                     c != folding.end() && *c <= high; ++c) {
                    const Char canonical = EcmaScriptCanonical(*c);
                    if (std::find(done.begin(), done.end(), canonical) != done.end())
                        continue;
                    const std::vector<char16_t>& members = EcmaScriptCaseClass(*c);
                    if (std::all_of(members.begin(), members.end(), [&](char16_t m) { return triedInRange(m, low, high); }))
                        continue;
                    done.push_back(canonical);
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    added += Widen("\\u");
                    for (int shift = 12; shift >= 0; shift -= 4)
                        added.push_back(kHex[(*c >> shift) & 0xF]);
                }
            } else if (low < 0 && pattern[at - 1] == '[' && at < pattern.size()) {
                // A class, equivalence or collating name ("[:alpha:]") is not read here.
                known = pattern[at] != ':' && pattern[at] != '=' && pattern[at] != '.';
            }
        }
        if (at >= pattern.size())
            break;
        if (!known) {
            // Past a bracket this reading does not know: on from its end as ShapeOf finds it.
            while (at < pattern.size() && pattern[at] != ']')
                at += pattern[at] == '\\' ? 2 : 1;
        } else if (!added.empty()) {
            out.append(pattern, copied, at - copied);
            out += added;
            copied = at;
        }
        i = at;
    }
    if (copied == 0)
        return pattern;
    out.append(pattern, copied, Text::npos);
    return out;
}

// A pattern compiled for the search, kept for the searches that follow with the same pattern.
struct CompiledPattern {
    std::wregex expression;
    std::regex_constants::match_flag_type flags = std::regex_constants::match_default;
    uint64_t states = 0;
    uint64_t readCost = 1;
    bool stateSet = false;  // searched by the state-set walk (else by backtracking)
    bool lookahead = false; // the pattern has a lookahead
    bool bad = false;
    // A pattern with lookaheads and no back-references over UTF-16 text: searched position by
    // position (its work the states times the text) where that search reads it.
    std::unique_ptr<CPositionSearch> positions;
};

std::shared_ptr<const CompiledPattern> CompilePattern(const Text& written, bool matchCase, SearchedText searched)
{
    namespace rc = std::regex_constants;
    const rc::syntax_option_type base =
        matchCase ? rc::ECMAScript | rc::multiline : rc::ECMAScript | rc::multiline | rc::icase;
    auto compiled = std::make_shared<CompiledPattern>();
    // What ECMAScript does not read as the library does is settled first.
    Text given;
    std::string syntaxError;
    if (!ReadEcmaScriptSyntax(written, given, syntaxError)) {
        compiled->bad = true;
        return compiled;
    }
    try {
        // A malformed pattern fails here, before it is wrapped (so that the wrapping cannot
        // balance it).
        compiled->expression = Compile(given, base, searched);
        const Text pattern = matchCase || searched == SearchedText::Bytes ? given : WithCaseClassesOfRanges(given);
        if (pattern != given)
            compiled->expression = Compile(pattern, base, searched);
        const PatternShape shape = ShapeOf(pattern);
        compiled->readCost = 1 + shape.longestBracket / kBracketUnitsPerStep;
        compiled->lookahead = shape.lookahead;
        // Every search looks back at the character before its first position.
        compiled->flags = rc::match_prev_avail;
        try {
            // The state-set executor walks the text once, its recursion bounded by the
            // pattern; the lazy lead-in makes one walk find a match that starts anywhere.
            const Text wrapped = Widen("[\\s\\S]*?(?:") + pattern + Widen(")");
            compiled->expression = Compile(wrapped, base | rc::__polynomial, searched);
            compiled->flags |= rc::match_continuous;
            compiled->stateSet = true;
            compiled->states = CompiledStates(wrapped, base | rc::__polynomial, searched);
            if (compiled->lookahead && searched == SearchedText::Utf16)
                compiled->positions = CPositionSearch::Read(given, !matchCase);
        } catch (const std::regex_error& error) {
            // Back-references need the backtracking executor.
            if (error.code() != rc::error_complexity)
                throw;
            compiled->states = CompiledStates(pattern, base, searched);
        }
    } catch (const std::regex_error&) {
        compiled->bad = true;
        compiled->expression = {};
    }
    return compiled;
}

// The last patterns searched, compiled: a filter searches the same pattern in every message.
class PatternCache {
public:
    std::shared_ptr<const CompiledPattern> Get(const Text& pattern, bool matchCase, SearchedText searched)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (auto at = entries_.begin(); at != entries_.end(); ++at) {
                if (at->matchCase == matchCase && at->searched == searched && at->pattern == pattern) {
                    entries_.splice(entries_.begin(), entries_, at);
                    return entries_.front().compiled;
                }
            }
        }
        // Compiled outside the lock: another search need not wait for it.
        std::shared_ptr<const CompiledPattern> compiled = CompilePattern(pattern, matchCase, searched);
        const std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_front({pattern, matchCase, searched, compiled});
        uint64_t states = 0;
        size_t kept = 0;
        for (auto at = entries_.begin(); at != entries_.end(); ++at, ++kept) {
            states += at->compiled->states;
            if (kept > 0 && (kept >= kCachedPatterns || states > kCachedStates)) {
                entries_.erase(at, entries_.end());
                break;
            }
        }
        return compiled;
    }

private:
    struct Entry {
        Text pattern;
        bool matchCase;
        SearchedText searched;
        std::shared_ptr<const CompiledPattern> compiled;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
};

std::shared_ptr<const CompiledPattern> CachedPattern(const Text& pattern, uint8_t caseFlag, SearchedText searched)
{
    static PatternCache cache;
    return cache.Get(pattern, caseFlag == 1, searched);
}

// The search of a text that begins with kBeforeText (which is not searched).
RegexOutcome SearchOnThisThread(const Text& text, const Text& pattern, uint8_t caseFlag, SearchedText searched,
                                SearchBudget& budget)
{
    namespace rc = std::regex_constants;
    const std::shared_ptr<const CompiledPattern> compiled = CachedPattern(pattern, caseFlag, searched);
    if (compiled->bad)
        return RegexOutcome::BadPattern;
    const uint64_t length = text.size() - 1;
    if (compiled->positions != nullptr) {
        // Its work is bounded by the text: only the caller's most bounds it.
        budget.limit = std::max<uint64_t>(1, budget.most);
        const CPositionSearch::Answer answer =
            compiled->positions->Search(std::wstring_view(text).substr(1), budget.most, budget.steps);
        return answer == CPositionSearch::Answer::Found      ? RegexOutcome::Found
               : answer == CPositionSearch::Answer::NotFound ? RegexOutcome::NotFound
                                                             : RegexOutcome::GaveUp;
    }
    // Set by the first attempt; a second one only has what the first one left.
    if (budget.limit == 0) {
        uint64_t bound = kRegexNoBound;
        if (!compiled->stateSet) {
            bound = kWorkBase + kWorkPerUnit * length + compiled->states;
        } else if (compiled->lookahead) {
            const uint64_t linear = kLookaheadWorkPerState * (compiled->states + 1) * (length + 1);
            bound = std::max(kLookaheadMostWork, linear);
        }
        budget.limit = std::max<uint64_t>(1, std::min(bound, budget.most));
        // Every step of the state-set walk to the next text position first clears a mark for
        // every state of the pattern: that costs a step per kStatesPerStep states.
        budget.advanceCost = compiled->stateSet ? 1 + compiled->states / kStatesPerStep : 1;
        budget.readCost = compiled->readCost;
    }
    const RunningBudget running(budget);
    try {
        const BudgetedIterator first(text.data() + 1, &budget);
        const BudgetedIterator last(text.data() + text.size(), &budget);
        using Results = std::match_results<BudgetedIterator, BudgetedAllocator<std::sub_match<BudgetedIterator>>>;
        Results match{Results::allocator_type(&budget)};
        return std::regex_search(first, last, match, compiled->expression, compiled->flags) ? RegexOutcome::Found
                                                                                           : RegexOutcome::NotFound;
    } catch (const GaveUp&) {
        return RegexOutcome::GaveUp;
    } catch (const std::regex_error& error) {
        // The facility's own limits (too complex, stack) mean it gave up on the text.
        return error.code() == rc::error_complexity || error.code() == rc::error_stack ? RegexOutcome::GaveUp
                                                                                         : RegexOutcome::BadPattern;
    }
}

// The stack a thread of its own gets for a pattern of this length: what the compiler's and the
// matcher's recursion over its elements needs, and more.
size_t SearchStackFor(size_t patternUnits)
{
    if (patternUnits > (std::numeric_limits<size_t>::max() - kSearchStack) / kStackPerPatternUnit)
        return 0;
    return kSearchStack + kStackPerPatternUnit * patternUnits;
}

// Runs the work on a thread with the given stack and hands it the floor below which it is to
// give up; false when no such thread can be had.
template <class Work>
bool RunOnSearchStack(Work& work, size_t stackSize)
{
    struct Job {
        Work* work;
        size_t usable;
        static void* Run(void* argument)
        {
            // The stack grows down from about here; what lies below the floor is the reserve.
            const auto* job = static_cast<Job*>(argument);
            const auto top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
            (*job->work)(top - job->usable);
            return nullptr;
        }
    };
    if (stackSize == 0)
        return false;
    Job job{&work, stackSize - kSearchStackReserve};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool started = pthread_attr_setstacksize(&attributes, stackSize) == 0;
    pthread_t thread{};
    started = started && pthread_create(&thread, &attributes, &Job::Run, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

// The lowest address down to which a search may use the calling thread's stack (the rest is
// the reserve); 0 when the stack is not known.
uintptr_t CallerStackFloor()
{
    thread_local const uintptr_t floor = [] {
        uintptr_t lowest = 0;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return lowest;
        void* address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address != nullptr)
            lowest = reinterpret_cast<uintptr_t>(address) + kCallerStackReserve;
        pthread_attr_destroy(&attributes);
        return lowest;
    }();
    return floor;
}

// Short patterns are searched on the calling thread first; one that runs short of stack there
// (a long text for a backtracking search) is searched again on a thread of its own, as are long
// patterns. The text begins with kBeforeText.
RegexOutcome SearchAnywhere(const Text& text, const Text& pattern, uint8_t caseFlag, SearchedText searched,
                            RegexWork* work = nullptr)
{
    // One budget for both attempts (its limit is set by the first one).
    SearchBudget budget;
    if (work != nullptr)
        budget.most = work->most;
    const auto done = [&](RegexOutcome outcome) {
        if (work != nullptr) {
            work->limit = budget.limit;
            work->spent = budget.steps;
        }
        return outcome;
    };
    if (pattern.size() <= kMaxPatternOnCaller && CallerStackFloor() != 0) {
        budget.stackFloor = CallerStackFloor();
        const RegexOutcome outcome = SearchOnThisThread(text, pattern, caseFlag, searched, budget);
        if (!budget.stackShort)
            return done(outcome);
        budget.stackShort = false;
    }
    RegexOutcome outcome = RegexOutcome::GaveUp;
    auto run = [&](uintptr_t stackFloor) {
        budget.stackFloor = stackFloor;
        try {
            outcome = SearchOnThisThread(text, pattern, caseFlag, searched, budget);
        } catch (const std::exception&) {
            outcome = RegexOutcome::GaveUp;
        }
    };
    RunOnSearchStack(run, SearchStackFor(pattern.size()));
    return done(outcome);
}

bool ValidateAnywhere(const Text& pattern, std::string& message)
{
    bool valid = false;
    std::string error = "The expression is too complex.";
    Text read;
    if (!ReadEcmaScriptSyntax(pattern, read, error)) {
        message = error;
        return false;
    }
    auto work = [&](uintptr_t) {
        try {
            Compile(read, std::regex_constants::ECMAScript, SearchedText::Utf16);
            valid = true;
        } catch (const std::exception& thrown) {
            error = thrown.what();
        }
    };
    if (pattern.size() <= kMaxPatternOnCaller)
        work(0);
    else
        RunOnSearchStack(work, SearchStackFor(pattern.size()));
    if (!valid)
        message = error;
    return valid;
}

} // namespace

RegexOutcome RegexSearchOutcome(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag)
{
    RegexWork work;
    return RegexSearchOutcome(text, pattern, caseFlag, work);
}

RegexOutcome RegexSearchOutcome(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag,
                                RegexWork& work)
{
    try {
        return SearchAnywhere(WideFromUtf16(text, true), WideFromUtf16(pattern, false), caseFlag, SearchedText::Utf16,
                              &work);
    } catch (const std::exception&) {
        return RegexOutcome::GaveUp;
    }
}

RegexOutcome RegexSearchOutcomeA(const std::string& text, const std::string& pattern, uint8_t caseFlag,
                                 RegexWork& work)
{
    try {
        return SearchAnywhere(WideFromBytes(text, true), WideFromBytes(pattern, false), caseFlag, SearchedText::Bytes,
                              &work);
    } catch (const std::exception&) {
        return RegexOutcome::GaveUp;
    }
}

bool RegexSearch(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag)
{
    return RegexSearchW(text, pattern, caseFlag);
}

bool RegexSearchW(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag)
{
    return RegexSearchOutcome(text, pattern, caseFlag) == RegexOutcome::Found;
}

bool RegexSearchA(const std::string& text, const std::string& pattern, uint8_t caseFlag)
{
    if (pattern == kEndOrSelfClosedTagPattern)
        return HasEndOrSelfClosedTagA(text);
    try {
        return SearchAnywhere(WideFromBytes(text, true), WideFromBytes(pattern, false), caseFlag, SearchedText::Bytes) ==
               RegexOutcome::Found;
    } catch (const std::exception&) {
        return false;
    }
}

bool ValidateRegex(const std::u16string& pattern, std::string& message)
{
    return ValidateRegexW(pattern, message);
}

bool ValidateRegexW(const std::u16string& pattern, std::string& message)
{
    try {
        return ValidateAnywhere(WideFromUtf16(pattern, false), message);
    } catch (const std::exception& error) {
        message = error.what();
        return false;
    }
}

bool ValidateRegexA(const std::string& pattern, std::string& message)
{
    try {
        return ValidateAnywhere(WideFromBytes(pattern, false), message);
    } catch (const std::exception& error) {
        message = error.what();
        return false;
    }
}

bool HasEndOrSelfClosedTagA(std::string_view text)
{
    // Both alternatives start at a "<" and may not cross the next "<", so the text is looked
    // at one "<"-delimited segment at a time. In the segment s after a "<":
    //   "</[^<]+>" matches when s[0] is "/" and a ">" stands at s[2] or later;
    //   "<[^<]+/>" matches when a "/>" has its "/" at s[1] or later.
    size_t lt = text.find('<');
    while (lt != std::string_view::npos) {
        const size_t next = text.find('<', lt + 1);
        const std::string_view segment =
            text.substr(lt + 1, next == std::string_view::npos ? std::string_view::npos : next - lt - 1);
        if (segment.size() >= 3 && segment[0] == '/' && segment.find('>', 2) != std::string_view::npos)
            return true;
        if (segment.size() >= 3 && segment.find("/>", 1) != std::string_view::npos)
            return true;
        lt = next;
    }
    return false;
}
