/*
 * Small text helpers: they test for and set the left-to-right mark filler, fill blank content with
 * a filler and wrap it in a start and end tag, count or drop one character, scale an int by a
 * percentage, and make two in-place passes over NUL-terminated byte strings. The functions are
 * independent of each other except that WrapInEndTag fills its content through FillBlankContent
 * first.
 */
#include "htmledit/fillers.h"

#include "htmledit/html_constants.h"
#include "platform/mshtml/html_tags.h"
#include "text/nocase.h"
#include "text/trim.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

bool IsEmptyOrLrm(const std::u16string& text)
{
    return text.empty() || (text.size() == 1 && text[0] == htmltext::kLrmChar);
}

bool SetLrmIfEmpty(std::u16string& text)
{
    if (!text.empty())
        return false;
    text = htmltext::kLrm;
    return true;
}

bool FillBlankContent(std::u16string& text, const std::u16string& filler)
{
    bool changed = false;
    std::u16string trimmed = text;
    // Trimming works on a copy, so the text keeps its blanks for the replacement: "  " becomes the
    // filler twice. An empty text also passes this test and counts as changed, and the next step
    // then makes it the filler. A text made only of tabs passes too, but keeps its tabs, since
    // only spaces are replaced.
    if (TrimWhiteSpace(trimmed).empty()) {
        ReplaceAllW(text, u" ", filler);
        changed = true;
    }
    if (IsEmptyOrLrm(text)) {
        text = filler;
        changed = true;
    }
    return changed;
}

std::u16string WrapInEndTag(std::u16string content, const std::u16string& startTag)
{
    FillBlankContent(content, std::u16string(htmltext::kNbsp));
    return startTag + content + MakeEndTag(GetTagNameOfMarkup(startTag));
}

std::u16string RemoveCharacter(const std::u16string& text, const int& ch)
{
    std::u16string out;
    for (char16_t c : text) {
        if (static_cast<int>(c) != ch)
            out += c;
    }
    return out;
}

int CountCharacter(const std::u16string& text, const int& ch)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [&](char16_t c) { return c == ch; }));
}

int CountOtherCharacters(const std::u16string& text, const int& ch)
{
    return static_cast<int>(text.size()) - CountCharacter(text, ch);
}

int AdjustByPercent(int value, int percent)
{
    // The product is taken in 64 bits, so value × percent cannot overflow. For example, value 200
    // at 150 percent gives d = 300 and a result of 500; at 50 percent it gives d = 100 and a
    // result of 100; at 100 percent the value is kept. The clamp brings the result back into int
    // range.
    const std::int64_t d = static_cast<std::int64_t>(value) * percent / 100;
    std::int64_t result = value;
    if (percent > 100)
        result = value + d;
    else if (percent < 100)
        result = value - d;
    return static_cast<int>(std::clamp<std::int64_t>(result, INT32_MIN, INT32_MAX));
}

void ReplaceNbspBytes(char* text)
{
    if (text == nullptr)
        return;
    // Reading text[i - 1] while counting down from the length reaches byte 0 without the unsigned
    // index going below zero.
    for (size_t i = std::strlen(text); i > 0; --i) {
        if (static_cast<unsigned char>(text[i - 1]) == 0xA0)
            text[i - 1] = ' ';
    }
}

void CollapseBlankLines(char* text)
{
    if (text == nullptr)
        return;
    char* read = text;
    char* write = text;
    for (;;) {
        // The five bytes are compared one by one, so the test never reads past the NUL.
        if (read[0] == '\n' && read[1] == '\r' && read[2] == '\n' && read[3] == '\r' && read[4] == '\n')
            read += 2;
        *write = *read;
        // The NUL is copied before the loop ends, so the shortened text stays terminated. For
        // example, "a\n\r\n\r\nb" skips the first "\n\r" at the match and becomes "a\n\r\nb".
        if (*read == '\0')
            break;
        ++read;
        ++write;
    }
}
