/*
 * Finds where the next line of a kept file starts and checks that the rest of a line holds only
 * spaces and tabs, for byte and UTF-16 text alike; both IsBlankRest overloads share the BlanksOnly
 * template.
 */
#include "text/kept_lines.h"

namespace {

template <typename Char>
bool BlanksOnly(std::basic_string_view<Char> rest)
{
    for (const Char c : rest)
        if (c != Char(' ') && c != Char('\t'))
            return false;
    return true;
}

} // namespace

std::size_t NextKeptLineStart(std::string_view text, std::size_t from)
{
    // A from equal to the size passes on; the search below then finds nothing and gives npos.
    // Worked case: "a\r\nb" with from 2 moves to 3 and gives npos.
    if (from > text.size())
        return std::string_view::npos;
    // An LF right after a CR before `from` ends the same line as that CR.
    if (from > 0 && from < text.size() && text[from - 1] == '\r' && text[from] == '\n')
        ++from;
    const std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos)
        return std::string_view::npos;
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        return end + 2;
    return end + 1;
}

bool IsBlankRest(std::string_view rest)
{
    return BlanksOnly(rest);
}

bool IsBlankRest(std::u16string_view rest)
{
    return BlanksOnly(rest);
}
