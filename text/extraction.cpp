// Collecting the words, URLs and mail addresses of a text.
#include "text/extraction.h"

#include "text/char_classes.h"
#include "text/split.h"
#include "text/urlscheme.h"

#include <algorithm>
#include <unordered_set>

// Delimiters of word tokens. ".", "/", "@" and "-" split words, so "e-mail" gives "e" and "mail".
const std::u16string WordDelimitersKeepDigits =
    u"\r\n\t ,.<>/?[]{};:\"\\|`~!@#$%^&*()-_=+\u201C\u201D\u2026\u00A0";
// The same set with the ten digits added, used unless digits are kept, so "abc123def" gives "abc"
// and "def".
const std::u16string WordDelimiters = WordDelimitersKeepDigits + u"0123456789";
// Delimiters of URL tokens. ":", "/", "?" and "." are not among them, so a URL stays one token,
// but "#" and "%" split it, so its fragment becomes a separate token.
const std::u16string UrlDelimiters = u"\r\n\t \"<>#%{}|\\^~[]`";
const std::u16string EmailDelimiters = u"\r\n\t ,<>[];:\"\\()\u201C\u201D0123456789\u2026\u00A0";

namespace {

void Add(std::vector<std::u16string>& list, const std::u16string& token, std::uint8_t duplicates)
{
    // A duplicates value of 1 keeps every token; any other value makes a linear search of the
    // whole list for each token.
    if (duplicates == 1 || std::find(list.begin(), list.end(), token) == list.end())
        list.push_back(token);
}

// Room for the tokens that the text can hold at the minimum length.
void ReserveFor(std::vector<std::u16string>& list, const std::u16string& text, int minLength)
{
    const std::size_t length = text.size();
    const bool divide = minLength > 1 && static_cast<std::size_t>(minLength) < length;
    // 100 units with minLength 4 reserve 25 more slots; a minLength of 0 or 1, or one not below
    // the length, reserves one slot per unit.
    list.reserve(list.size() + (divide ? length / static_cast<std::size_t>(minLength) : length));
}

bool IsLongEnough(const std::u16string& token, int minLength)
{
    // The cast keeps a negative minLength negative, so that it admits any non-empty token instead
    // of comparing as a huge unsigned value.
    return !token.empty() && static_cast<long long>(token.size()) >= minLength;
}

} // namespace

void ExtractWords(const std::u16string& text, std::vector<std::u16string>& words, int minLength,
                  std::uint8_t duplicates, std::uint8_t pieces)
{
    if (text.empty())
        return;
    ReserveFor(words, text, minLength);
    std::u16string word;
    const auto take = [&] {
        if (IsLongEnough(word, minLength)) {
            Add(words, word, duplicates);
            if (pieces == 1)
                AddWordPieces(word, words, duplicates);
        }
        word.clear();
    };
    for (const char16_t c : text) {
        if (IsLetterChar(c))
            word.push_back(c);
        else
            take();
    }
    // The last run of letters has no delimiter after it, so it is taken here.
    take();
    words.shrink_to_fit();
}

void AddWordPieces(const std::u16string& word, std::vector<std::u16string>& words, std::uint8_t duplicates)
{
    const std::size_t length = word.size();
    if (length <= 2)
        return;
    for (std::size_t n = 2; n < length; ++n)
        Add(words, word.substr(0, n), duplicates);
    for (std::size_t n = 2; n < length; ++n)
        Add(words, word.substr(length - n), duplicates);
}

void ExtractWordTokens(const std::u16string& text, std::vector<std::u16string>& words, int minLength,
                       std::uint8_t keepDigits, std::uint8_t duplicates)
{
    ReserveFor(words, text, minLength);
    for (const std::u16string& token : TokenizeW(text, keepDigits == 1 ? WordDelimitersKeepDigits : WordDelimiters)) {
        if (IsLongEnough(token, minLength))
            Add(words, token, duplicates);
    }
    words.shrink_to_fit();
}

void ExtractUrls(const std::u16string& text, std::vector<std::u16string>& urls, std::uint8_t duplicates)
{
    for (const std::u16string& token : TokenizeW(text, UrlDelimiters)) {
        if (HasUrlScheme(token))
            Add(urls, token, duplicates);
    }
}

void ExtractEmailAddresses(const std::u16string& text, std::vector<std::u16string>& addresses,
                           std::uint8_t duplicates)
{
    for (const std::u16string& token : TokenizeW(text, EmailDelimiters)) {
        if (token.find(u'@') != std::u16string::npos)
            Add(addresses, token, duplicates);
    }
}

void ExtractBetween(const std::u16string& text, const std::u16string& marker, const std::u16string& endCharacters,
                    std::list<std::u16string>& pieces, std::uint8_t keepMarker)
{
    // The pieces already in the list, so that each new one is looked up once.
    std::unordered_set<std::u16string> listed(pieces.begin(), pieces.end());
    std::size_t from = 0;
    for (;;) {
        const auto at = text.find(marker, from);
        if (at == std::u16string::npos)
            return;
        const std::size_t start = at + marker.size();
        const auto end = text.find_first_of(endCharacters, start);
        if (end == std::u16string::npos)
            return;
        std::u16string piece = text.substr(start, end - start);
        if (keepMarker == 1)
            piece.insert(0, marker);
        // The set is filled from the list as it was, so a piece already listed, or found twice in
        // this text, is added once; with keepMarker 1 the marker is part of the compared piece.
        // "[a] and [b]" with marker "[" and end "]" gives "a" and "b".
        if (listed.insert(piece).second)
            pieces.push_back(std::move(piece));
        // The search goes on after the end character, so markers inside a piece are not looked
        // for.
        from = end + 1;
    }
}
