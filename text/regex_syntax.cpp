#include "text/regex_syntax.h"

#include <cstddef>

namespace {

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The length of a counted quantifier ("{2}", "{2,}", "{2,5}") at the place, 0 when none stands
// there (the library's reader judges a "{" of any other kind).
size_t CountedQuantifierLength(const std::wstring& pattern, size_t at)
{
    size_t i = at + 1;
    const auto digits = [&] {
        const size_t start = i;
        while (i < pattern.size() && IsDigit(pattern[i]))
            ++i;
        return i > start;
    };
    if (!digits())
        return 0;
    if (i < pattern.size() && pattern[i] == L',') {
        ++i;
        digits();
    }
    return i < pattern.size() && pattern[i] == L'}' ? i + 1 - at : 0;
}

class SyntaxReader {
public:
    SyntaxReader(const std::wstring& pattern, std::wstring& read) : m_pattern(pattern), m_read(read) {}

    bool Read(std::string& error)
    {
        m_read.clear();
        m_read.reserve(m_pattern.size());
        // Whether the last thing read can take a quantifier: a character, a class, a group.
        bool repeatable = false;
        while (m_at < m_pattern.size()) {
            const wchar_t c = m_pattern[m_at];
            if (c == L'\\') {
                const bool assertion = m_at + 1 < m_pattern.size() &&
                                       (m_pattern[m_at + 1] == L'b' || m_pattern[m_at + 1] == L'B');
                if (!Escape(error))
                    return false;
                repeatable = !assertion;
            } else if (c == L'[') {
                if (!Bracket(error))
                    return false;
                repeatable = true;
            } else if (c == L'(') {
                Take(1);
                // "(?:", "(?=" and "(?!" open a group as "(" does; the library judges any other "(?".
                if (m_at < m_pattern.size() && m_pattern[m_at] == L'?') {
                    const bool known = m_at + 1 < m_pattern.size() && (m_pattern[m_at + 1] == L':' ||
                                                                        m_pattern[m_at + 1] == L'=' ||
                                                                        m_pattern[m_at + 1] == L'!');
                    Take(known ? 2 : 1);
                }
                repeatable = false;
            } else if (c == L'|' || c == L'^' || c == L'$') {
                Take(1);
                repeatable = false;
            } else if (c == L'*' || c == L'+' || c == L'?' || (c == L'{' && CountedQuantifierLength(m_pattern, m_at) > 0)) {
                if (!repeatable) {
                    error = "A quantifier stands where there is nothing to repeat.";
                    return false;
                }
                Take(c == L'{' ? CountedQuantifierLength(m_pattern, m_at) : 1);
                // "?" after a quantifier makes it lazy.
                if (m_at < m_pattern.size() && m_pattern[m_at] == L'?')
                    Take(1);
                repeatable = false;
            } else {
                // A character, ".", ")" closing a group, or a "{", "}" or "]" the library judges.
                Take(1);
                repeatable = true;
            }
        }
        return true;
    }

private:
    void Take(size_t count)
    {
        m_read.append(m_pattern, m_at, count);
        m_at += count;
    }

    // The escape at the place: "\c" and a letter as a hexadecimal escape of its control character.
    bool Escape(std::string& error)
    {
        if (m_at + 1 >= m_pattern.size()) {
            Take(1); // a lone backslash at the end: the library tells it
            return true;
        }
        if (m_pattern[m_at + 1] != L'c') {
            Take(2);
            return true;
        }
        if (m_at + 2 >= m_pattern.size() || !IsAsciiLetter(m_pattern[m_at + 2])) {
            error = "\"\\c\" is not followed by a letter.";
            return false;
        }
        static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
        const unsigned control = static_cast<unsigned>(m_pattern[m_at + 2]) % 32;
        m_read += L"\\x";
        m_read += kHex[control / 16];
        m_read += kHex[control % 16];
        m_at += 3;
        return true;
    }

    // A bracket expression, to its first "]" that no backslash escapes ("[]" is the empty class).
    bool Bracket(std::string& error)
    {
        Take(1);
        if (m_at < m_pattern.size() && m_pattern[m_at] == L'^')
            Take(1);
        while (m_at < m_pattern.size() && m_pattern[m_at] != L']') {
            if (m_pattern[m_at] == L'\\') {
                if (!Escape(error))
                    return false;
            } else if (m_pattern[m_at] == L'[') {
                m_read += L"\\[";
                ++m_at;
            } else {
                Take(1);
            }
        }
        if (m_at < m_pattern.size())
            Take(1); // without its "]" the library tells the bracket open
        return true;
    }

    const std::wstring& m_pattern;
    std::wstring& m_read;
    size_t m_at = 0;
};

} // namespace

bool ReadEcmaScriptSyntax(const std::wstring& pattern, std::wstring& read, std::string& error)
{
    return SyntaxReader(pattern, read).Read(error);
}
