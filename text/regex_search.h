// Regular-expression search: does an ECMAScript pattern match anywhere in a text? Every
// position is judged as ECMAScript's search judges it, with the character before it in view
// (inside lookaheads too): "^" holds only at the text's start, "$" only at its end.
// The last patterns searched are kept compiled. A pattern without back-references is searched
// by a walk over the text that keeps a set of the pattern's states, whose work grows with the
// states times the text: it has no bound. A lookahead there is a new search from each position
// it is tried at: such a walk gives up after many times the work of one walk (never before
// about 200,000,000 steps). A pattern with back-references is searched by backtracking, which
// can take exponential time: it gives up after 250,000 + 100 x (text length) steps of the
// matcher and one per state of the pattern (a lookahead's set-up costs that many too). Any
// search gives up when its stack runs short, so no pattern and text can crash it.
// Patterns are read by ECMAScript's grammar (regex_syntax.h): a quantifier on a quantifier is
// no pattern, "\cA" is the control character U+0001. A pattern that does not compile simply
// does not match.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

enum class RegexOutcome { Found, NotFound, BadPattern, GaveUp };

// No bound on the work.
inline constexpr uint64_t kRegexNoBound = std::numeric_limits<uint64_t>::max();

// What a search may spend at most (its bound is never set above this), and what its bound for
// the text was and what it spent, in steps of the matcher.
struct RegexWork {
    uint64_t most = kRegexNoBound;
    uint64_t limit = 0;
    uint64_t spent = 0;
};

// The search with how it ended: GaveUp when the pattern was too complex for the text.
RegexOutcome RegexSearchOutcome(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag);
RegexOutcome RegexSearchOutcome(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag,
                                RegexWork& work);

// The same over bytes (each byte one character), as RegexSearchA searches.
RegexOutcome RegexSearchOutcomeA(const std::string& text, const std::string& pattern, uint8_t caseFlag,
                                 RegexWork& work);

// The case flag: 1 compiles the pattern case-sensitive, any other value ignores the case of
// the letters A to Z.
bool RegexSearch(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag);
bool RegexSearchW(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag);
bool RegexSearchA(const std::string& text, const std::string& pattern, uint8_t caseFlag);

// True when the pattern compiles (ECMAScript, case-sensitive); otherwise false and message
// gets the error's text.
bool ValidateRegex(const std::u16string& pattern, std::string& message);
bool ValidateRegexW(const std::u16string& pattern, std::string& message);
bool ValidateRegexA(const std::string& pattern, std::string& message);

// The HTML test's pattern: an end tag or a self-closed tag anywhere.
inline constexpr std::string_view kEndOrSelfClosedTagPattern = "(?:</[^<]+>)|(?:<[^<]+/>)";

// The same answer as searching kEndOrSelfClosedTagPattern, in one pass over the text.
bool HasEndOrSelfClosedTagA(std::string_view text);
