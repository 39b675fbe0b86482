// Regular-expression search: does an ECMAScript pattern match anywhere in a text?
// The last few patterns searched are kept compiled. The search has a work bound: it gives up
// (and does not match) after 250,000 + 100 x (text length) steps of the matcher for every 32
// states the pattern compiles to (a pattern with back-references gets the bound of one such
// share), never after more than kRegexMostWork steps, when its stack runs short, or for a
// pattern over 16,384 units, so no pattern and text can crash or stall it.
// A pattern that does not compile simply does not match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class RegexOutcome { Found, NotFound, BadPattern, GaveUp };

// The most steps of the matcher a search spends, whatever the pattern and the text (about a
// second's work).
inline constexpr uint64_t kRegexMostWork = 30'000'000;

// What a search may spend (most, never above kRegexMostWork), and what its bound for the text
// was and what it spent.
struct RegexWork {
    uint64_t most = kRegexMostWork;
    uint64_t limit = 0;
    uint64_t spent = 0;
};

// The search with how it ended: GaveUp when the pattern was too complex for the text.
RegexOutcome RegexSearchOutcome(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag);
RegexOutcome RegexSearchOutcome(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag,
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
