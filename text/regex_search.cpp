#include "text/regex_search.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <list>
#include <locale>
#include <memory>
#include <mutex>
#include <regex>

#include <pthread.h>

namespace {

// A search that needs more stack than the calling thread has (a backtracking search recurses
// about once per character and pattern element) runs on a thread of its own with this stack;
// it gives up when less than the reserve is left there, and everywhere after kWorkBase +
// kWorkPerUnit * (text length) steps of the matcher for every share of the pattern.
constexpr size_t kSearchStack = size_t{64} << 20;
constexpr size_t kSearchStackReserve = size_t{8} << 20;
constexpr uint64_t kWorkBase = 250'000;
constexpr uint64_t kWorkPerUnit = 100;
// The state-set walk spends up to about three steps per text unit on every compiled state of
// the pattern (a long alternation far less), so its pattern gets one share of the bound per
// kStatesPerShare states, up to kMaxShares. A backtracking search (back-references) can take
// exponential time whatever its size: it keeps a single share.
constexpr size_t kStatesPerShare = 32;
constexpr uint64_t kMaxShares = 256;
// Whatever the pattern and the text, a search gives up after this many steps.
constexpr uint64_t kMostWork = kRegexMostWork;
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
constexpr size_t kCachedPatterns = 8;
constexpr uint64_t kCachedStates = 400'000;
// Longer patterns are refused before they are compiled (the compiler recurses per element).
constexpr size_t kMaxPatternUnits = 16'384;
// Patterns up to this length are first compiled and searched on the calling thread, down to
// the reserve of its stack (enough for the compiler and for the matcher between two steps).
constexpr size_t kMaxPatternOnCaller = 1'000;
constexpr size_t kCallerStackReserve = size_t{2} << 20;

std::wstring ToRegexText(const std::u16string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else {
            wide.push_back(static_cast<wchar_t>(unit));
        }
    }
    return wide;
}

template <class CharT>
std::basic_regex<CharT> Compile(const std::basic_string<CharT>& pattern, std::regex_constants::syntax_option_type flags)
{
    std::basic_regex<CharT> expression;
    // Ignoring case folds by the classic locale's rules (A to Z only), whatever the global locale.
    expression.imbue(std::locale::classic());
    expression.assign(pattern, flags);
    return expression;
}

// The number of states the pattern compiles to (its length where the library does not tell).
template <class CharT>
size_t CompiledStates(const std::basic_string<CharT>& pattern, std::regex_constants::syntax_option_type flags)
{
#if defined(__GLIBCXX__)
    return std::__detail::_Compiler<std::regex_traits<CharT>>(pattern.data(), pattern.data() + pattern.size(),
                                                              std::locale::classic(), flags)
        ._M_get_nfa()
        ->size();
#else
    (void)flags;
    return pattern.size();
#endif
}

template <class CharT>
std::basic_string<CharT> Widen(std::string_view ascii)
{
    return std::basic_string<CharT>(ascii.begin(), ascii.end());
}

// What one search may still spend; thrown past its end.
struct SearchBudget {
    uint64_t steps = 0;
    uint64_t limit = 0;
    uint64_t most = kMostWork;  // the limit is never set above this
    uint64_t advanceCost = 1;   // what a move to the next text position costs
    uint64_t readCost = 1;      // what reading a character costs
    uintptr_t stackFloor = 0;   // the search gives up when its stack reaches below this address
    bool stackShort = false;    // it gave up for want of stack
};
struct GaveUp {};

// A text position that charges every move, read, comparison and copy to the budget: the
// matcher cannot do any work, nor grow its stack or its saved positions, without one.
template <class CharT>
class BudgetedIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = CharT;
    using difference_type = std::ptrdiff_t;
    using pointer = const CharT*;
    using reference = const CharT&;

    BudgetedIterator() = default;
    BudgetedIterator(const CharT* at, SearchBudget* budget) : at_(at), budget_(budget) {}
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
        if (budget_ == nullptr)
            return;
        budget_->steps += cost;
        if (budget_->steps > budget_->limit)
            throw GaveUp{};
        if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < budget_->stackFloor) {
            budget_->stackShort = true;
            throw GaveUp{};
        }
    }

    const CharT* at_ = nullptr;
    SearchBudget* budget_ = nullptr;
};

// The matcher keeps a copy of the groups' places for every state it walks: an allocator that
// charges the budget for large ones (their memory and their copying), so that a pattern of
// many groups cannot spend memory and time the steps do not count.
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
        if (budget_ != nullptr && count > kFreeResultSlots) {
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

// The units of the longest bracket expression of the pattern: the matcher tests a character
// against its items one by one.
template <class CharT>
size_t LongestBracket(const std::basic_string<CharT>& pattern)
{
    size_t longest = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            ++i;
        } else if (pattern[i] == '[') {
            const size_t open = i;
            // A "]" right after the "[" or "[^" closes nothing in ECMAScript: it is an empty set.
            for (++i; i < pattern.size() && pattern[i] != ']'; ++i) {
                if (pattern[i] == '\\')
                    ++i;
                else if (pattern[i] == '[' && i + 1 < pattern.size() &&
                         (pattern[i + 1] == ':' || pattern[i + 1] == '=' || pattern[i + 1] == '.')) {
                    // A class, equivalence or collating name runs to its own "]".
                    const CharT kind = pattern[i + 1];
                    for (i += 2; i + 1 < pattern.size() && !(pattern[i] == kind && pattern[i + 1] == ']'); ++i) {
                    }
                    ++i;
                }
            }
            longest = std::max(longest, i - open);
        }
    }
    return longest;
}

// A pattern compiled for the search, kept for the searches that follow with the same pattern.
template <class CharT>
struct CompiledPattern {
    std::basic_regex<CharT> expression;
    std::regex_constants::match_flag_type flags = std::regex_constants::match_default;
    uint64_t shares = 1;
    uint64_t states = 0;
    uint64_t readCost = 1;
    bool stateSet = false; // searched by the state-set walk (else by backtracking)
    bool bad = false;
};

template <class CharT>
std::shared_ptr<const CompiledPattern<CharT>> CompilePattern(const std::basic_string<CharT>& pattern, bool matchCase)
{
    namespace rc = std::regex_constants;
    const rc::syntax_option_type base = matchCase ? rc::ECMAScript : rc::ECMAScript | rc::icase;
    auto compiled = std::make_shared<CompiledPattern<CharT>>();
    try {
        // A malformed pattern fails here, before it is wrapped (so that the wrapping cannot
        // balance it).
        compiled->expression = Compile(pattern, base);
        compiled->states = pattern.size();
        compiled->readCost = 1 + LongestBracket(pattern) / kBracketUnitsPerStep;
        try {
            // The state-set executor walks the text once, its recursion bounded by the
            // pattern; the lazy lead-in makes one walk find a match that starts anywhere.
            const std::basic_string<CharT> wrapped = Widen<CharT>("[\\s\\S]*?(?:") + pattern + Widen<CharT>(")");
            compiled->expression = Compile(wrapped, base | rc::__polynomial);
            compiled->flags = rc::match_continuous;
            compiled->stateSet = true;
            compiled->states = CompiledStates(wrapped, base | rc::__polynomial);
            compiled->shares =
                std::clamp<uint64_t>((compiled->states + kStatesPerShare - 1) / kStatesPerShare, 1, kMaxShares);
        } catch (const std::regex_error& error) {
            // Back-references need the backtracking executor.
            if (error.code() != rc::error_complexity)
                throw;
        }
    } catch (const std::regex_error&) {
        compiled->bad = true;
        compiled->expression = {};
    }
    return compiled;
}

// The last patterns searched, compiled: a filter searches the same pattern in every message.
template <class CharT>
class PatternCache {
public:
    std::shared_ptr<const CompiledPattern<CharT>> Get(const std::basic_string<CharT>& pattern, bool matchCase)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (auto at = entries_.begin(); at != entries_.end(); ++at) {
                if (at->matchCase == matchCase && at->pattern == pattern) {
                    entries_.splice(entries_.begin(), entries_, at);
                    return entries_.front().compiled;
                }
            }
        }
        // Compiled outside the lock: another search need not wait for it.
        std::shared_ptr<const CompiledPattern<CharT>> compiled = CompilePattern(pattern, matchCase);
        const std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_front({pattern, matchCase, compiled});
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
        std::basic_string<CharT> pattern;
        bool matchCase;
        std::shared_ptr<const CompiledPattern<CharT>> compiled;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
};

template <class CharT>
std::shared_ptr<const CompiledPattern<CharT>> CachedPattern(const std::basic_string<CharT>& pattern, uint8_t caseFlag)
{
    static PatternCache<CharT> cache;
    return cache.Get(pattern, caseFlag == 1);
}

template <class CharT>
RegexOutcome SearchOnThisThread(const std::basic_string<CharT>& text, const std::basic_string<CharT>& pattern,
                                uint8_t caseFlag, SearchBudget& budget)
{
    namespace rc = std::regex_constants;
    const std::shared_ptr<const CompiledPattern<CharT>> compiled = CachedPattern(pattern, caseFlag);
    if (compiled->bad)
        return RegexOutcome::BadPattern;
    // Set by the first attempt; a second one only has what the first one left.
    if (budget.limit == 0) {
        const uint64_t bound = compiled->shares * (kWorkBase + kWorkPerUnit * static_cast<uint64_t>(text.size()));
        budget.limit = std::max<uint64_t>(1, std::min(bound, budget.most));
        // Every step of the state-set walk to the next text position first clears a mark for
        // every state of the pattern: that costs a step per kStatesPerStep states.
        budget.advanceCost = compiled->stateSet ? 1 + compiled->states / kStatesPerStep : 1;
        budget.readCost = compiled->readCost;
    }
    try {
        const BudgetedIterator<CharT> first(text.data(), &budget);
        const BudgetedIterator<CharT> last(text.data() + text.size(), &budget);
        using Results = std::match_results<BudgetedIterator<CharT>,
                                           BudgetedAllocator<std::sub_match<BudgetedIterator<CharT>>>>;
        Results match{typename Results::allocator_type(&budget)};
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

// Runs the work on a thread with a stack of kSearchStack and hands it the floor below which
// it is to give up; false when no such thread can be had.
template <class Work>
bool RunOnSearchStack(Work& work)
{
    struct Trampoline {
        static void* Run(void* argument)
        {
            // The stack grows down from about here; what lies below the floor is the reserve.
            const auto top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
            (*static_cast<Work*>(argument))(top - (kSearchStack - kSearchStackReserve));
            return nullptr;
        }
    };
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool started = pthread_attr_setstacksize(&attributes, kSearchStack) == 0;
    pthread_t thread{};
    started = started && pthread_create(&thread, &attributes, &Trampoline::Run, &work) == 0;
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
// (a long text for a backtracking search) is searched again on a thread of its own.
template <class CharT>
RegexOutcome SearchAnywhere(const std::basic_string<CharT>& text, const std::basic_string<CharT>& pattern,
                            uint8_t caseFlag, RegexWork* work = nullptr)
{
    if (pattern.size() > kMaxPatternUnits)
        return RegexOutcome::GaveUp;
    // One budget for both attempts (its limit is set by the first one).
    SearchBudget budget;
    if (work != nullptr)
        budget.most = std::min(work->most, kMostWork);
    const auto done = [&](RegexOutcome outcome) {
        if (work != nullptr) {
            work->limit = budget.limit;
            work->spent = budget.steps;
        }
        return outcome;
    };
    if (pattern.size() <= kMaxPatternOnCaller && CallerStackFloor() != 0) {
        budget.stackFloor = CallerStackFloor();
        const RegexOutcome outcome = SearchOnThisThread(text, pattern, caseFlag, budget);
        if (!budget.stackShort)
            return done(outcome);
        budget.stackShort = false;
    }
    RegexOutcome outcome = RegexOutcome::GaveUp;
    auto run = [&](uintptr_t stackFloor) {
        budget.stackFloor = stackFloor;
        try {
            outcome = SearchOnThisThread(text, pattern, caseFlag, budget);
        } catch (const std::exception&) {
            outcome = RegexOutcome::GaveUp;
        }
    };
    RunOnSearchStack(run);
    return done(outcome);
}

template <class CharT>
bool ValidateAnywhere(const std::basic_string<CharT>& pattern, std::string& message)
{
    if (pattern.size() > kMaxPatternUnits) {
        message = "The expression is too long.";
        return false;
    }
    bool valid = false;
    std::string error = "The expression is too complex.";
    auto work = [&](uintptr_t) {
        try {
            Compile(pattern, std::regex_constants::ECMAScript);
            valid = true;
        } catch (const std::exception& thrown) {
            error = thrown.what();
        }
    };
    if (pattern.size() <= kMaxPatternOnCaller)
        work(0);
    else
        RunOnSearchStack(work);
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
        return SearchAnywhere(ToRegexText(text), ToRegexText(pattern), caseFlag, &work);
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
        return SearchAnywhere(text, pattern, caseFlag) == RegexOutcome::Found;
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
        return ValidateAnywhere(ToRegexText(pattern), message);
    } catch (const std::exception& error) {
        message = error.what();
        return false;
    }
}

bool ValidateRegexA(const std::string& pattern, std::string& message)
{
    return ValidateAnywhere(pattern, message);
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
