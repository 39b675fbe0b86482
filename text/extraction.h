// Collecting the words, URLs and mail addresses of a text into a list, and the pieces that follow a
// marker. A token is a run of characters between runs of delimiters. Flags count as set only when they
// equal 1; without the duplicate flag a token that the list already holds (exact comparison) is not
// appended again.
#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

// Blanks, line ends, punctuation, the digits, typographic quotes, the ellipsis and the no-break space.
// The apostrophe is in none of the word sets, so "it's" stays one word.
extern const std::u16string WordDelimiters;
// The same without the digits.
extern const std::u16string WordDelimitersKeepDigits;
// Blanks, line ends and the characters that cannot stand in a URL unescaped.
extern const std::u16string UrlDelimiters;
// Blanks, line ends, the punctuation around addresses in mail text, the digits, typographic quotes,
// the ellipsis and the no-break space.
extern const std::u16string EmailDelimiters;

// Each run of letters (any script) at least minLength long; with pieces also its prefixes and suffixes.
void ExtractWords(const std::u16string& text, std::vector<std::u16string>& words, int minLength,
                  std::uint8_t duplicates, std::uint8_t pieces);
// The word's first 2 .. length-1 characters, then its last 2 .. length-1; nothing for short words.
void AddWordPieces(const std::u16string& word, std::vector<std::u16string>& words, std::uint8_t duplicates);
// Each token between WordDelimiters (WordDelimitersKeepDigits with keepDigits) at least minLength long.
void ExtractWordTokens(const std::u16string& text, std::vector<std::u16string>& words, int minLength,
                       std::uint8_t keepDigits, std::uint8_t duplicates);
// Each token between UrlDelimiters that begins with a URL scheme.
void ExtractUrls(const std::u16string& text, std::vector<std::u16string>& urls, std::uint8_t duplicates);
// Each token between EmailDelimiters that holds an at sign (an address with digits is cut at them).
void ExtractEmailAddresses(const std::u16string& text, std::vector<std::u16string>& addresses,
                           std::uint8_t duplicates);
// Every piece from after an occurrence of the marker (exact case) up to the next end character, once
// each, with the marker in front when keepMarker; a last piece without an end character is not taken.
void ExtractBetween(const std::u16string& text, const std::u16string& marker, const std::u16string& endCharacters,
                    std::list<std::u16string>& pieces, std::uint8_t keepMarker);
