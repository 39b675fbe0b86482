// Splitting and joining.
#include "text/split.h"

#include "text/nocase.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// Calls found(from) for the next separator at or after from (npos when none) and take(piece) for each
// piece that the keep-empty rule lets through.
template <typename String, typename Find, typename Take>
void ForEachPiece(const String& text, std::size_t separatorLength, bool keepEmpty, Find find, Take take)
{
    // from is where the current piece starts; each separator found moves it past the separator, so
    // no piece holds separator text. Example: "a,,b" split at "," without keepEmpty: at 1 takes
    // "a" and from becomes 2, at 2 equals from so the empty piece is skipped, from becomes 3, no
    // more separators, and "b" is taken.
    std::size_t from = 0;
    for (std::size_t at = find(from); at != String::npos; at = find(from)) {
        if (at > from || keepEmpty)
            take(text.substr(from, at - from));
        from = at + separatorLength;
    }
    // The rest after the last separator; with keepEmpty a text ending in the separator gives a
    // last empty piece, and an empty text gives one empty piece.
    if (from < text.size() || keepEmpty)
        take(text.substr(from));
}

int AppendPieces(const std::u16string& text, const std::u16string& separator, std::list<std::u16string>& list,
                 bool keepEmpty, bool ignoreCase)
{
    // Nothing is appended for an empty text or separator; the result counts every entry of the
    // list, including those it held before the call.
    if (text.empty() || separator.empty())
        return 0;
    // Folding keeps every position, so the search runs in folded copies made once.
    const std::u16string searched = ignoreCase ? ToLowerW(text) : std::u16string();
    const std::u16string sought = ignoreCase ? ToLowerW(separator) : std::u16string();
    // Only the search runs in the folded copies: ForEachPiece cuts the pieces from the unfolded
    // text, so they keep their case.
    auto find = [&](std::size_t from) {
        return ignoreCase ? searched.find(sought, from) : text.find(separator, from);
    };
    ForEachPiece(text, separator.size(), keepEmpty, find,
                 [&](std::u16string piece) { list.push_back(std::move(piece)); });
    return static_cast<int>(list.size());
}

template <typename String>
String Repeat(const String& text, int n)
{
    // A count below 1 or an empty text gives an empty result.
    if (n < 1 || text.empty())
        return {};
    // If the reserved size is too long or cannot be allocated, the result is empty instead of the
    // exception reaching the caller.
    try {
        String out;
        out.reserve(text.size() * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            out += text;
        return out;
    } catch (const std::length_error&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace

int SplitToList(const std::u16string& text, const std::u16string& separator, std::list<std::u16string>& list,
                bool keepEmpty)
{
    return AppendPieces(text, separator, list, keepEmpty, false);
}

int SplitToListNoCase(const std::u16string& text, const std::u16string& separator,
                      std::list<std::u16string>& list, bool keepEmpty)
{
    return AppendPieces(text, separator, list, keepEmpty, true);
}

std::vector<std::u16string> SplitToVector(const std::u16string& text, const std::u16string& separator,
                                          bool keepEmpty)
{
    std::vector<std::u16string> pieces;
    // Unlike SplitTextA, an empty separator here gives no pieces at all.
    if (text.empty() || separator.empty())
        return pieces;
    ForEachPiece(
        text, separator.size(), keepEmpty, [&](std::size_t from) { return text.find(separator, from); },
        [&](std::u16string piece) { pieces.push_back(std::move(piece)); });
    return pieces;
}

std::vector<std::string> SplitTextA(const std::string& text, const std::string& separator, bool keepEmpty)
{
    std::vector<std::string> pieces;
    // An empty separator gives the whole text as its only piece, even when the text is empty.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    ForEachPiece(
        text, separator.size(), keepEmpty, [&](std::size_t from) { return text.find(separator, from); },
        [&](std::string piece) { pieces.push_back(std::move(piece)); });
    return pieces;
}

void SplitToVectorA(std::vector<std::string>& out, const std::string& text, const std::string& separator,
                    bool keepEmpty, bool append, const std::string& joinText)
{
    // Without append, earlier contents are cleared.
    if (!append)
        out.clear();
    if (separator.empty()) {
        out.push_back(text);
        return;
    }
    // A piece ending in the one-character joinText is held, and the next piece is appended to it
    // without the separator. Example: "a\\,b,c" at "," with joinText "\\" gives "a\\b" and "c".
    std::string held;
    bool holding = false;
    ForEachPiece(
        text, separator.size(), keepEmpty, [&](std::size_t from) { return text.find(separator, from); },
        [&](std::string piece) {
            // A held piece is appended to, never copied again, however many pieces join it.
            if (holding) {
                held += piece;
                piece = std::move(held);
                held.clear();
                holding = false;
            }
            if (!joinText.empty() && !piece.empty() && piece.back() == joinText[0] && joinText.size() == 1) {
                held = std::move(piece);
                holding = true;
                return;
            }
            out.push_back(std::move(piece));
        });
    // A held piece with nothing after it is kept as it is.
    if (holding)
        out.push_back(std::move(held));
}

// The buffer is changed: each delimiter in it is overwritten with '\0', and the tokens are copies.
// Runs of delimiters give no empty tokens.
void TokenizeA(std::vector<std::string>& out, char* buffer, const std::string& delimiters, bool append)
{
    if (!append)
        out.clear();
    if (buffer == nullptr)
        return;
    if (delimiters.empty()) {
        out.emplace_back(buffer);
        return;
    }
    std::string token;
    for (char* p = buffer; *p != '\0'; ++p) {
        if (delimiters.find(*p) == std::string::npos) {
            token.push_back(*p);
            continue;
        }
        *p = '\0';
        if (!token.empty())
            out.push_back(std::move(token));
        token.clear();
    }
    if (!token.empty())
        out.push_back(std::move(token));
}

// Each call returns the token at cursor and writes 0 over the delimiter that ends it, moving
// cursor past it. At the end of the string cursor becomes null, so the next call returns null. Two
// delimiters in a row give an empty token.
char16_t* NextToken(char16_t*& cursor, const char16_t* delimiters)
{
    if (cursor == nullptr)
        return nullptr;
    char16_t* token = cursor;
    for (char16_t* p = cursor; *p != 0; ++p) {
        for (const char16_t* d = delimiters; d != nullptr && *d != 0; ++d) {
            if (*p == *d) {
                *p = 0;
                cursor = p + 1;
                return token;
            }
        }
    }
    cursor = nullptr;
    return token;
}

std::u16string RepeatText(const std::u16string& text, int n)
{
    return Repeat(text, n);
}

std::string RepeatTextA(const std::string& text, int n)
{
    return Repeat(text, n);
}

std::vector<std::u16string> TokenizeW(const std::u16string& text, const std::u16string& delimiters)
{
    std::vector<std::u16string> tokens;
    // The text is read only up to its first NUL; find gives npos when there is none, so min keeps
    // the whole size.
    const std::u16string_view view(text.data(), std::min(text.size(), text.find(u'\0')));
    std::size_t at = 0;
    while (at < view.size()) {
        // Leading and repeated delimiters are skipped, so no token is empty.
        const std::size_t start = view.find_first_not_of(delimiters, at);
        if (start == std::u16string_view::npos)
            break;
        const std::size_t end = std::min(view.size(), view.find_first_of(delimiters, start));
        tokens.emplace_back(view.substr(start, end - start));
        at = end;
    }
    return tokens;
}
