// Text from outside the program: what a message, a file or a folder brings to the records the
// windows show (a sender, a subject, recipients, a message's own Date field, a folder's name, a
// file's path). It has a type of its own so that the compiler, not a reader, keeps it away from a
// widget: it turns into no std::u16string, view or QString by itself, and joined to the
// program's words it does not compile. Its one road to a widget's text is the shown-text helper
// (text/shown_text.h), which takes it as it is.
//
// Where the program uses such a text as data (compares, sorts or hashes it, opens the file it
// names, writes it to a log or a list file), it takes it out with Raw(): a reader sees that the
// text leaves its type there, and the source check keeps Raw() off every line that hands text to
// a widget. The program's own words, counts and dates are plain std::u16string.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <utility>

class OutsideText {
public:
    OutsideText() = default;
    explicit OutsideText(std::u16string text) : m_text(std::move(text)) {}
    explicit OutsideText(std::u16string_view text) : m_text(text) {}
    explicit OutsideText(const char16_t* text) : m_text(text) {}

    // A record's field is filled with what was read: the text comes in as it is.
    OutsideText& operator=(std::u16string text)
    {
        m_text = std::move(text);
        return *this;
    }

    // The text as data: for comparing, sorting, hashing, file and log I/O. Never for a widget.
    const std::u16string& Raw() const { return m_text; }

    bool empty() const { return m_text.empty(); }
    void clear() { m_text.clear(); }

    friend bool operator==(const OutsideText&, const OutsideText&) = default;
    friend std::strong_ordering operator<=>(const OutsideText& first, const OutsideText& second)
    {
        return first.m_text.compare(second.m_text) <=> 0;
    }
    friend bool operator==(const OutsideText& first, std::u16string_view second) { return first.m_text == second; }

private:
    std::u16string m_text;
};
