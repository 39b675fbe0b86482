/*
 * Answers whether an ECMAScript-style pattern matches anywhere in a text, without capturing
 * anything. PatternReader reads the pattern into a tree of Nodes and CharSets. Program::Emit
 * writes that tree out back to front as automaton states, with one sub-program per lookahead plus
 * the main one, and Read then records for each state the states that have an empty move into it.
 * Search walks the text from its end to its start; at each position it marks the states from which
 * a match can be reached, using the next position's marks and the lookaheads' answers at this
 * position, within a work budget.
 */
#include "text/regex_position_search.h"

#include "text/regex_ecmascript_chars.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Char = wchar_t;

// The most states a program may have (a counted repeat is written out, copy by copy), and the
// deepest nesting of groups the reading follows.
constexpr size_t kMostStates = 100'000;
// Depth counts nested groups only: Disjunction and Term go one level deeper per group, so a
// pattern with 2,001 nested "(" fails at reading.
constexpr int kMostDepth = 2'000;
// A Repeat's max for "*", "+" and "{n,}".
constexpr int kUnbounded = -1;

// Bits for \d, \D, \w, \W, \s and \S. A set may hold several, as "[\d\s]" does, and then takes a
// character that any one of them takes.
enum ClassBits : uint8_t {
    kDigit = 1,
    kNotDigit = 2,
    kWord = 4,
    kNotWord = 8,
    kSpace = 16,
    kNotSpace = 32,
};

// The characters an atom matches: ranges and classes, the whole perhaps negated.
struct CharSet {
    std::vector<std::pair<Char, Char>> ranges;
    uint8_t classes = 0;
    bool negated = false;
};

// Ranges are tried first, then the class bits; a character is in the set when any range or any set
// bit takes it. Negation is not applied here.
bool InSet(const CharSet& set, Char c)
{
    for (const auto& [low, high] : set.ranges)
        if (low <= c && c <= high)
            return true;
    if (set.classes == 0)
        return false;
    const bool digit = c >= L'0' && c <= L'9';
    const bool word = IsEcmaScriptWordCharacter(c);
    const bool space = IsEcmaScriptSpace(c);
    return ((set.classes & kDigit) != 0 && digit) || ((set.classes & kNotDigit) != 0 && !digit) ||
           ((set.classes & kWord) != 0 && word) || ((set.classes & kNotWord) != 0 && !word) ||
           ((set.classes & kSpace) != 0 && space) || ((set.classes & kNotSpace) != 0 && !space);
}

// ECMAScript's test of a character against a set: with case ignored, a character matches when
// any character alike to it is in the set; a negated set is negated after that.
bool SetMatches(const CharSet& set, Char c, bool ignoreCase)
{
    // With case ignored, the members of c's class are tried as well: "[a-z]" takes "Q" through its
    // member "q". A character with nothing alike has an empty class, so only c itself is tried.
    bool found = InSet(set, c);
    if (!found && ignoreCase) {
        for (const char16_t alike : EcmaScriptCaseClass(c)) {
            if (alike != c && InSet(set, alike)) {
                found = true;
                break;
            }
        }
    }
    // For a negated set the answer flips after the case test, so "[^a]" with case ignored rejects
    // "A" too.
    return found != set.negated;
}

enum class NodeKind { Sequence, Set, Begin, End, WordBoundary, NotWordBoundary, Look, NegativeLook, Alternation, Repeat };

// kids are indices into the nodes vector, and set indexes the sets vector for a Set node. min and
// max belong to a Repeat, whose max may be kUnbounded. A Sequence with no kids stands for the
// empty pattern.
struct Node {
    NodeKind kind = NodeKind::Sequence;
    int set = -1;
    int min = 0;
    int max = 0;
    std::vector<int> kids;
};

// Reads a pattern into nodes; gives up (ok false) on anything it does not read.
class PatternReader {
public:
    PatternReader(const std::wstring& pattern, std::vector<Node>& nodes, std::vector<CharSet>& sets)
        : m_pattern(pattern), m_nodes(nodes), m_sets(sets)
    {
    }

    // Reading must reach the pattern's end: a stray ")" at top level stops Alternative and
    // Disjunction early, so "a)b" gives false.
    bool Read(int& root)
    {
        root = Disjunction(0);
        return m_ok && m_at == m_pattern.size();
    }

private:
    bool Peek(Char c) const { return m_at < m_pattern.size() && m_pattern[m_at] == c; }

    // Moving to the end stops every reading loop, and the empty node returned keeps the callers'
    // indices valid until Read reports the failure.
    int Fail()
    {
        m_ok = false;
        m_at = m_pattern.size();
        return Add(Node{});
    }

    int Add(Node node)
    {
        m_nodes.push_back(std::move(node));
        return static_cast<int>(m_nodes.size() - 1);
    }

    int AddSet(CharSet set)
    {
        m_sets.push_back(std::move(set));
        Node node;
        node.kind = NodeKind::Set;
        node.set = static_cast<int>(m_sets.size() - 1);
        return Add(std::move(node));
    }

    int AddKind(NodeKind kind, std::vector<int> kids = {})
    {
        Node node;
        node.kind = kind;
        node.kids = std::move(kids);
        return Add(std::move(node));
    }

    int Disjunction(int depth)
    {
        if (depth > kMostDepth)
            return Fail();
        // An empty alternative gives an empty Sequence, so "a|" and "|a" are read and can match
        // the empty text.
        std::vector<int> alternatives{Alternative(depth)};
        while (m_ok && Peek(L'|')) {
            ++m_at;
            alternatives.push_back(Alternative(depth));
        }
        return alternatives.size() == 1 ? alternatives[0] : AddKind(NodeKind::Alternation, std::move(alternatives));
    }

    int Alternative(int depth)
    {
        std::vector<int> terms;
        // Stops at "|" and ")" without consuming them; the caller decides whether they belong to
        // it.
        while (m_ok && m_at < m_pattern.size() && m_pattern[m_at] != L'|' && m_pattern[m_at] != L')')
            terms.push_back(Term(depth));
        return terms.size() == 1 ? terms[0] : AddKind(NodeKind::Sequence, std::move(terms));
    }

    int Term(int depth)
    {
        const Char c = m_pattern[m_at];
        // Anchors and word boundaries take no quantifier, so "^*" and "\b+" fail.
        if (c == L'^' || c == L'$') {
            ++m_at;
            return Unquantified(AddKind(c == L'^' ? NodeKind::Begin : NodeKind::End));
        }
        if (c == L'\\' && m_at + 1 < m_pattern.size() && (m_pattern[m_at + 1] == L'b' || m_pattern[m_at + 1] == L'B')) {
            const bool boundary = m_pattern[m_at + 1] == L'b';
            m_at += 2;
            return Unquantified(AddKind(boundary ? NodeKind::WordBoundary : NodeKind::NotWordBoundary));
        }
        int atom = -1;
        if (c == L'(') {
            ++m_at;
            NodeKind look = NodeKind::Sequence;
            // After "(?" only ":", "=" and "!" are taken; "(?<=" and every other form fail. A
            // plain "(" group is just its inner node, since nothing is captured.
            if (Peek(L'?')) {
                const Char kind = m_at + 1 < m_pattern.size() ? m_pattern[m_at + 1] : 0;
                if (kind == L'=')
                    look = NodeKind::Look;
                else if (kind == L'!')
                    look = NodeKind::NegativeLook;
                else if (kind != L':')
                    return Fail();
                m_at += 2;
            }
            const int inner = Disjunction(depth + 1);
            if (!m_ok || !Peek(L')'))
                return Fail();
            ++m_at;
            atom = look == NodeKind::Sequence ? inner : AddKind(look, {inner});
        } else {
            atom = Atom();
        }
        return m_ok ? Quantified(atom) : atom;
    }

    bool AtQuantifier() const
    {
        return Peek(L'*') || Peek(L'+') || Peek(L'?') || Peek(L'{');
    }

    int Unquantified(int node) { return AtQuantifier() ? Fail() : node; }

    bool Number(int& value)
    {
        constexpr int kMostCount = 1'000'000;
        const size_t start = m_at;
        value = 0;
        for (; m_at < m_pattern.size() && m_pattern[m_at] >= L'0' && m_pattern[m_at] <= L'9'; ++m_at)
            value = std::min(kMostCount, value * 10 + static_cast<int>(m_pattern[m_at] - L'0'));
        return m_at > start;
    }

    int Quantified(int atom)
    {
        if (!AtQuantifier())
            return atom;
        int min = 0;
        int max = kUnbounded;
        const Char c = m_pattern[m_at++];
        if (c == L'+') {
            min = 1;
        } else if (c == L'?') {
            max = 1;
        } else if (c == L'{') {
            // A "{" not followed by digits fails rather than standing for itself: "a{", "a{x}" and
            // "a{,3}" are not read.
            if (!Number(min))
                return Fail();
            max = min;
            if (Peek(L',')) {
                ++m_at;
                max = kUnbounded;
                if (!Peek(L'}') && !Number(max))
                    return Fail();
            }
            // A missing "}" fails, as does a max below min, as in "a{3,2}".
            if (!Peek(L'}') || (max != kUnbounded && max < min))
                return Fail();
            ++m_at;
        }
        if (Peek(L'?'))
            ++m_at; // lazy or greedy, the same for whether there is a match
        // A second quantifier, as in "a**" or "a{2}+", fails.
        if (AtQuantifier())
            return Fail();
        Node node;
        node.kind = NodeKind::Repeat;
        node.min = min;
        node.max = max;
        node.kids = {atom};
        return Add(std::move(node));
    }

    static CharSet OneCharacter(Char c)
    {
        CharSet set;
        set.ranges.push_back({c, c});
        return set;
    }

    static bool IsAsciiLetterOrDigit(Char c)
    {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
    }

    // Exactly the given number of hex digits, in either case: "\x41" gives 'A', while "\x4" fails
    // and leaves m_at just past the "x".
    bool Hex(size_t digits, Char& value)
    {
        if (m_at + digits > m_pattern.size())
            return false;
        value = 0;
        for (size_t i = 0; i < digits; ++i) {
            const Char c = m_pattern[m_at + i];
            const int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                              : c >= L'a' && c <= L'f' ? c - L'a' + 10
                              : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                       : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        m_at += digits;
        return true;
    }

    // The escape after a backslash (the position past it): a character, or class bits; false for
    // one this reading does not take. In a bracket, "\b" is the backspace.
    bool Escape(bool inBracket, Char& value, uint8_t& classes)
    {
        classes = 0;
        if (m_at >= m_pattern.size())
            return false;
        const Char e = m_pattern[m_at++];
        switch (e) {
        case L'd': classes = kDigit; return true;
        case L'D': classes = kNotDigit; return true;
        case L'w': classes = kWord; return true;
        case L'W': classes = kNotWord; return true;
        case L's': classes = kSpace; return true;
        case L'S': classes = kNotSpace; return true;
        case L'n': value = L'\n'; return true;
        case L'r': value = L'\r'; return true;
        case L't': value = L'\t'; return true;
        case L'f': value = L'\f'; return true;
        case L'v': value = L'\v'; return true;
        case L'b':
            value = L'\b';
            return inBracket;
        // \0 is NUL only when no digit follows, so "\01" fails.
        case L'0':
            value = 0;
            return !(m_at < m_pattern.size() && m_pattern[m_at] >= L'0' && m_pattern[m_at] <= L'9');
        case L'x': return Hex(2, value);
        case L'u': return Hex(4, value);
        // Any other non-alphanumeric character escapes itself, so "\." is '.'. Other letters and
        // digits fail, so backreferences such as "\1" and escapes such as "\p" or "\c" are not
        // read.
        default:
            value = e;
            return !IsAsciiLetterOrDigit(e);
        }
    }

    int Atom()
    {
        const Char c = m_pattern[m_at];
        switch (c) {
        case L'.': {
            ++m_at;
            CharSet set;
            // The dot is a negated set of \n, \r, U+2028 and U+2029, so it matches NUL and every
            // other character.
            set.ranges = {{L'\n', L'\n'}, {L'\r', L'\r'}, {0x2028, 0x2029}};
            set.negated = true;
            return AddSet(std::move(set));
        }
        case L'[':
            return Bracket();
        case L'\\': {
            ++m_at;
            Char value = 0;
            uint8_t classes = 0;
            if (!Escape(false, value, classes))
                return Fail();
            CharSet set = classes != 0 ? CharSet{} : OneCharacter(value);
            set.classes = classes;
            return AddSet(std::move(set));
        }
        // A quantifier or a closing bracket where an atom should start fails, as in "*a", "a|+b"
        // or "]". A ")" or "|" never gets here, because Alternative stops at them.
        case L'*':
        case L'+':
        case L'?':
        case L'{':
        case L'}':
        case L']':
        case L')':
        case L'|':
            return Fail();
        default:
            ++m_at;
            return AddSet(OneCharacter(c));
        }
    }

    // One character of a bracket expression: false for one this reading does not take.
    bool BracketAtom(Char& value, uint8_t& classes)
    {
        classes = 0;
        const Char c = m_pattern[m_at];
        // The POSIX forms "[:", "[=" and "[." inside a bracket fail.
        if (c == L'[' && m_at + 1 < m_pattern.size() &&
            (m_pattern[m_at + 1] == L':' || m_pattern[m_at + 1] == L'=' || m_pattern[m_at + 1] == L'.'))
            return false;
        ++m_at;
        if (c != L'\\') {
            value = c;
            return true;
        }
        return Escape(true, value, classes);
    }

    int Bracket()
    {
        ++m_at;
        CharSet set;
        if (Peek(L'^')) {
            set.negated = true;
            ++m_at;
        }
        while (m_at < m_pattern.size() && m_pattern[m_at] != L']') {
            Char low = 0;
            uint8_t lowClasses = 0;
            if (!BracketAtom(low, lowClasses))
                return Fail();
            // A "-" makes a range only when something other than "]" follows it, so "[a-]" holds
            // 'a' and '-'. A class at either end of a range fails, as in "[\d-z]", and so does a
            // reversed range such as "[z-a]".
            if (Peek(L'-') && m_at + 1 < m_pattern.size() && m_pattern[m_at + 1] != L']') {
                ++m_at;
                Char high = 0;
                uint8_t highClasses = 0;
                if (m_at >= m_pattern.size() || !BracketAtom(high, highClasses) || lowClasses != 0 || highClasses != 0 ||
                    high < low)
                    return Fail();
                set.ranges.push_back({low, high});
            } else if (lowClasses != 0) {
                set.classes |= lowClasses;
            } else {
                set.ranges.push_back({low, low});
            }
        }
        // An unclosed bracket fails. "[]" closes at once and matches nothing, while "[^]" matches
        // any character.
        if (m_at >= m_pattern.size())
            return Fail();
        ++m_at;
        return AddSet(std::move(set));
    }

    const std::wstring& m_pattern;
    std::vector<Node>& m_nodes;
    std::vector<CharSet>& m_sets;
    size_t m_at = 0;
    bool m_ok = true;
};

// Character consumes one text character. Split, Assert and Look are empty moves: Split goes to
// next or to next2, and Assert and Look go to next when their condition holds at the position.
// Match ends its program.
enum class Op : uint8_t { Character, Split, Assert, Look, Match };

struct State {
    Op op = Op::Split;
    NodeKind assertion = NodeKind::Begin; // of an Assert
    bool negative = false;                // of a Look
    int arg = -1;                          // the set of a Character, the program of a Look or Match
    int next = -1;
    int next2 = -1;
};

} // namespace

// The states of the pattern and of each lookahead's own program (the main program last), as
// a lookahead's answer at a position needs those of the lookaheads inside it first.
struct CPositionSearch::Program {
    std::vector<CharSet> sets;
    std::vector<State> states;
    // These reverse edges let Search go from the states known to reach a match back to the states
    // that lead to them. Character and Match states have no empty moves and appear in no list.
    std::vector<std::vector<int>> before;          // the states with an empty move to each state
    // The Character states of each program, checked against the text at every position.
    std::vector<std::vector<int>> characterStates; // per program
    std::vector<int> start;                        // per program
    std::vector<int> match;                        // per program
    std::vector<int> order;                        // the programs, inner lookaheads first, main last
    bool ignoreCase = false;
    bool tooBig = false;

    int NewState(State state)
    {
        // Past the limit no state is added and tooBig is set. next is returned so that Emit can go
        // on with a valid index, and Read then gives nullptr.
        if (states.size() >= kMostStates) {
            tooBig = true;
            return state.next;
        }
        states.push_back(state);
        return static_cast<int>(states.size() - 1);
    }

    int NewProgram()
    {
        characterStates.emplace_back();
        start.push_back(-1);
        match.push_back(-1);
        return static_cast<int>(start.size() - 1);
    }

    // The states of a node before the state next; the first of them.
    int Emit(const std::vector<Node>& nodes, int index, int next, int program)
    {
        if (tooBig)
            return next;
        const Node& node = nodes[static_cast<size_t>(index)];
        switch (node.kind) {
        case NodeKind::Sequence:
            // Kids are emitted last first, since each needs the first state of what follows it:
            // for "abc", c is emitted before next, then b before c, then a before b.
            for (auto kid = node.kids.rbegin(); kid != node.kids.rend(); ++kid)
                next = Emit(nodes, *kid, next, program);
            return next;
        case NodeKind::Set: {
            const int state = NewState(State{Op::Character, NodeKind::Begin, false, node.set, next, -1});
            if (!tooBig)
                characterStates[static_cast<size_t>(program)].push_back(state);
            return state;
        }
        case NodeKind::Begin:
        case NodeKind::End:
        case NodeKind::WordBoundary:
        case NodeKind::NotWordBoundary:
            return NewState(State{Op::Assert, node.kind, false, -1, next, -1});
        case NodeKind::Alternation: {
            std::vector<int> starts;
            for (const int kid : node.kids)
                starts.push_back(Emit(nodes, kid, next, program));
            // Alternatives are chained by Splits, each offering one alternative or the rest, so
            // a|b|c starts at Split(a, Split(b, c)).
            int first = starts.back();
            for (size_t i = starts.size() - 1; i-- > 0;)
                first = NewState(State{Op::Split, NodeKind::Begin, false, -1, starts[i], first});
            return first;
        }
        case NodeKind::Look:
        case NodeKind::NegativeLook: {
            // A lookahead gets its own program, ending in its own Match state, and its body is
            // emitted into it. Any lookahead nested inside is emitted first, so it enters order
            // earlier. The outer program sees only a Look state, which moves to next when the
            // inner program holds, or does not hold for "(?!".
            const int inner = NewProgram();
            const int matchState = NewState(State{Op::Match, NodeKind::Begin, false, inner, -1, -1});
            match[static_cast<size_t>(inner)] = matchState;
            start[static_cast<size_t>(inner)] = Emit(nodes, node.kids[0], matchState, inner);
            order.push_back(inner);
            return NewState(State{Op::Look, NodeKind::Begin, node.kind == NodeKind::NegativeLook, inner, next, -1});
        }
        case NodeKind::Repeat: {
            int after = next;
            if (node.max == kUnbounded) {
                // The loop Split is made before its body, the body is emitted to return to it, and
                // the Split's first move is then patched in, so "a*" is loop = Split(a then loop,
                // next). An empty body leaves the loop pointing to itself.
                const int loop = NewState(State{Op::Split, NodeKind::Begin, false, -1, -1, next});
                if (tooBig)
                    return next;
                const int body = Emit(nodes, node.kids[0], loop, program);
                states[static_cast<size_t>(loop)].next = body;
                after = loop;
            } else {
                // Each optional copy is a Split between one more copy and what follows: a{0,2}
                // becomes S2 = Split(a then S1, S1), where S1 = Split(a then next, next).
                for (int i = node.min; i < node.max && !tooBig; ++i)
                    after = NewState(State{Op::Split, NodeKind::Begin, false, -1, Emit(nodes, node.kids[0], after, program),
                                           after});
            }
            // The required copies come in front, so a{2,3} is a, a, then one optional a. Every
            // copy is a fresh run of states, so nested counts multiply the state total.
            for (int i = 0; i < node.min && !tooBig; ++i)
                after = Emit(nodes, node.kids[0], after, program);
            return after;
        }
        }
        return next;
    }
};

std::unique_ptr<CPositionSearch> CPositionSearch::Read(const std::wstring& pattern, bool ignoreCase)
{
    auto program = std::make_unique<Program>();
    std::vector<Node> nodes;
    int root = -1;
    PatternReader reader(pattern, nodes, program->sets);
    // A pattern the reader does not take gives nullptr, as does one that needs more than
    // kMostStates states.
    if (!reader.Read(root))
        return nullptr;
    program->ignoreCase = ignoreCase;
    // The main program is number 0 but goes last in order, after every lookahead program that Emit
    // pushes.
    const int main = program->NewProgram();
    const int matchState = program->NewState(State{Op::Match, NodeKind::Begin, false, main, -1, -1});
    program->match[static_cast<size_t>(main)] = matchState;
    program->start[static_cast<size_t>(main)] = program->Emit(nodes, root, matchState, main);
    program->order.push_back(main);
    if (program->tooBig)
        return nullptr;
    program->before.resize(program->states.size());
    for (size_t s = 0; s < program->states.size(); ++s) {
        const State& state = program->states[s];
        if (state.op == Op::Split || state.op == Op::Assert || state.op == Op::Look) {
            program->before[static_cast<size_t>(state.next)].push_back(static_cast<int>(s));
            if (state.op == Op::Split)
                program->before[static_cast<size_t>(state.next2)].push_back(static_cast<int>(s));
        }
    }
    return std::unique_ptr<CPositionSearch>(new CPositionSearch(std::move(program)));
}

CPositionSearch::CPositionSearch(std::unique_ptr<Program> program) : m_program(std::move(program)) {}

// Defined here, where Program is a complete type, because std::unique_ptr<Program> needs the full
// type to delete it.
CPositionSearch::~CPositionSearch() = default;

// Finds whether the main program matches starting at some position. Work is counted as the number
// of states per position visited; past most it gives up, and spent reports the total. For example,
// 200 states over a 999-character text cost 200 × 1,000 = 200,000 when nothing is found.
CPositionSearch::Answer CPositionSearch::Search(std::wstring_view text, uint64_t most, uint64_t& spent) const
{
    const Program& program = *m_program;
    const size_t count = program.states.size();
    const size_t length = text.size();
    // Which states reach a match from the position, and from the one after it.
    std::vector<uint8_t> here(count, 0);
    // after starts all zero, since nothing lies past the end of the text.
    std::vector<uint8_t> after(count, 0);
    std::vector<uint8_t> lookHolds(program.start.size(), 0);
    std::vector<int> work;
    const auto wordAt = [&](size_t at) { return at < length && IsEcmaScriptWordCharacter(text[at]); };
    spent = 0;
    // Positions run from length down to 0, with length itself included, so empty matches and a "$"
    // at the end are tried.
    for (size_t at = length + 1; at-- > 0;) {
        spent += count;
        if (spent > most)
            return Answer::GaveUp;
        std::fill(here.begin(), here.end(), 0);
        // A boundary lies where the characters on the two sides differ in being word characters;
        // the space before the start and past the end count as non-word.
        const bool boundary = (at > 0 && wordAt(at - 1)) != wordAt(at);
        const auto passes = [&](const State& state) {
            switch (state.op) {
            case Op::Split:
                return true;
            case Op::Look:
                return (lookHolds[static_cast<size_t>(state.arg)] != 0) != state.negative;
            case Op::Assert:
                switch (state.assertion) {
                case NodeKind::Begin: return at == 0;
                case NodeKind::End: return at == length;
                case NodeKind::WordBoundary: return boundary;
                default: return !boundary;
                }
            default:
                return false;
            }
        };
        const auto reach = [&](int state) {
            if (here[static_cast<size_t>(state)] == 0) {
                here[static_cast<size_t>(state)] = 1;
                work.push_back(state);
            }
        };
        // Programs go in order, innermost lookaheads first, so an outer program's Look state reads
        // a lookHolds value that its inner program has just set for this position.
        for (const int each : program.order) {
            const auto index = static_cast<size_t>(each);
            // A program's Match state is reached at every position: a lookahead needs its body to
            // match from here with anything after it, and the main program may end its match
            // anywhere, not only at the text's end.
            reach(program.match[index]);
            if (at < length) {
                for (const int state : program.characterStates[index]) {
                    const State& character = program.states[static_cast<size_t>(state)];
                    // A Character state reaches a match here when its set takes the character at
                    // this position and the state it moves to reached a match from the next
                    // position.
                    if (after[static_cast<size_t>(character.next)] != 0 &&
                        SetMatches(program.sets[static_cast<size_t>(character.arg)], text[at], program.ignoreCase))
                        reach(state);
                }
            }
            // Empty moves are walked backwards: an earlier state is marked when it moves into a
            // marked state and its condition holds here. A Split always passes, so either branch
            // marks it.
            while (!work.empty()) {
                const int state = work.back();
                work.pop_back();
                for (const int earlier : program.before[static_cast<size_t>(state)])
                    if (here[static_cast<size_t>(earlier)] == 0 && passes(program.states[static_cast<size_t>(earlier)]))
                        reach(earlier);
            }
            // The program holds at this position when its start state was marked.
            lookHolds[index] = here[static_cast<size_t>(program.start[index])];
        }
        // The main program is last in order; once it holds at a position, a match starts there and
        // the search stops.
        if (lookHolds[static_cast<size_t>(program.order.back())] != 0)
            return Answer::Found;
        // This position's marks become the following position's marks for the next step; the
        // buffer swapped out is cleared at the top of the loop.
        here.swap(after);
    }
    return Answer::NotFound;
}
