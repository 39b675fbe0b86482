// The lines of the files the program keeps and reads back (the settings hive and its journal, the
// INI files, the store's state file, the lists in the data folder, the download cache's index),
// read as any writer may have left them: CR LF, LF and a lone CR each end a line, so a file saved
// by an editor with other line ends, or converted on a copy, reads as the lines it holds.
//
// A line holds one entry. Whatever follows an entry on its line other than blanks (a second entry
// whose line end was lost, or a line end changed to another byte) makes the line damaged: its
// reader keeps it and names it as it does a line it cannot read, and never drops it in silence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Splits text that comes in pieces (a file read in blocks) into lines. A CR at the end of one
// piece and an LF at the start of the next end one line.
template <typename Char>
class CKeptLineSplitter {
public:
    using View = std::basic_string_view<Char>;

    // Calls visit(line) for each line that the piece ends, without its line end. The part of the
    // piece after its last line end waits for the next piece, or for Finish.
    template <typename Visit>
    void Feed(View piece, Visit&& visit)
    {
        std::size_t start = 0;
        if (m_afterCr && !piece.empty()) {
            m_afterCr = false;
            if (piece.front() == Char('\n'))
                start = 1;
        }
        for (std::size_t at = start; at < piece.size(); ++at) {
            const Char c = piece[at];
            if (c != Char('\r') && c != Char('\n'))
                continue;
            if (m_open.empty()) {
                visit(piece.substr(start, at - start));
            } else {
                m_open.append(piece.substr(start, at - start));
                visit(View(m_open));
                m_open.clear();
            }
            if (c == Char('\r')) {
                if (at + 1 == piece.size())
                    m_afterCr = true; // an LF first in the next piece belongs to this line end
                else if (piece[at + 1] == Char('\n'))
                    ++at;
            }
            start = at + 1;
        }
        m_open.append(piece.substr(start));
    }

    // Calls visit(line) for the last line when the text did not end with a line end.
    template <typename Visit>
    void Finish(Visit&& visit)
    {
        if (!m_open.empty())
            visit(View(m_open));
        m_open.clear();
        m_afterCr = false;
    }

    // The bytes of the line not yet ended.
    std::size_t OpenSize() const { return m_open.size(); }

private:
    std::basic_string<Char> m_open;
    bool m_afterCr = false;
};

// Calls visit(line) for each line of a whole text, in order, each without its line end; the
// views point into text. A last line without a line end is a line too; an empty text has none.
template <typename Char, typename Visit>
void ForEachKeptLine(std::basic_string_view<Char> text, Visit&& visit)
{
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const Char c = text[at];
        if (c != Char('\r') && c != Char('\n'))
            continue;
        visit(text.substr(start, at - start));
        if (c == Char('\r') && at + 1 < text.size() && text[at + 1] == Char('\n'))
            ++at;
        start = at + 1;
    }
    if (start < text.size())
        visit(text.substr(start));
}

template <typename Visit>
void ForEachKeptLine(std::string_view text, Visit&& visit)
{
    ForEachKeptLine<char>(text, visit);
}

// Where the first line that starts at or after `from` starts; npos when no line end comes at or
// after from (a CR LF counts as one end).
std::size_t NextKeptLineStart(std::string_view text, std::size_t from);

// Whether what follows an entry on its line is only blanks (spaces and tabs), so that the line is
// whole; anything else makes it a damaged line.
bool IsBlankRest(std::string_view rest);
bool IsBlankRest(std::u16string_view rest);
