// The search of a pattern with lookaheads and no back-references, position by position from
// the text's end: for every position it finds once which states of the pattern can reach a match
// from there, and so answers every lookahead once per position. Its work is the pattern's states
// times the text's length. (The state-set walk of the standard facility searches a lookahead
// anew, to the text's end, from every position it is tried at.) Patterns are ECMAScript, read
// as the search of regex_search.h reads them: characters are code points, "^" and "$" hold only
// at the text's ends, case folds by ECMAScript's case classes, "\s" is its white space.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CPositionSearch {
public:
    enum class Answer { Found, NotFound, GaveUp };

    // The program of a pattern, null where it holds what this search does not read (a
    // back-reference, "\c", a class name, a quantifier it cannot take) or grows past the most
    // states it takes: such patterns are left to the standard facility.
    static std::unique_ptr<CPositionSearch> Read(const std::wstring& pattern, bool ignoreCase);

    // Whether the pattern matches anywhere in the text; GaveUp when its work would pass most
    // steps (a step is a state at a position). spent gets the steps taken.
    Answer Search(std::wstring_view text, uint64_t most, uint64_t& spent) const;

    ~CPositionSearch();
    CPositionSearch(const CPositionSearch&) = delete;
    CPositionSearch& operator=(const CPositionSearch&) = delete;

    struct Program;

private:
    explicit CPositionSearch(std::unique_ptr<Program> program);
    std::unique_ptr<Program> m_program;
};
