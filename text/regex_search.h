// Regular-expression search: does an ECMAScript pattern match anywhere in a text?
// A pattern is compiled for every call. The search has a work bound: it gives up (and does
// not match) after 250,000 + 100 x (text length) steps of the matcher for every 32 states the
// pattern compiles to (a pattern with back-references gets the bound of one such share), when
// its stack runs short, or for a pattern over 16,384 units, so no pattern and text can crash
// or stall it.
// A pattern that does not compile simply does not match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class RegexOutcome { Found, NotFound, BadPattern, GaveUp };

// The search with how it ended: GaveUp when the pattern was too complex for the text.
RegexOutcome RegexSearchOutcome(const std::u16string& text, const std::u16string& pattern, uint8_t caseFlag);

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
