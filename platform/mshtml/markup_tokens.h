// Markup held as text, read token by token as a browser's tokenizer reads it. Every piece of
// code that looks for tags in markup text reads them here, so that a "<" or ">" inside a quoted
// attribute value, a comment or a SCRIPT is never taken for the edge of a tag.
//
// A tag starts at "<" followed by an ASCII letter (a start tag) or at "</" followed by one (an end
// tag); its name runs to a blank, "/" or ">"; a quoted attribute value runs to its closing quote,
// whatever it holds. "<!--" starts a comment that ends at "-->"; "<!", "<?" and "</" followed by
// anything else start one that ends at the next ">". Any other "<" is text. The content of
// SCRIPT, STYLE, TEXTAREA, TITLE, XMP, IFRAME, NOEMBED, NOFRAMES and NOSCRIPT is text up to the
// element's own end tag. A tag or comment without its end runs to the end of the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class MarkupTokenKind { Text, StartTag, EndTag, Comment };

struct MarkupToken {
    MarkupTokenKind kind = MarkupTokenKind::Text;
    size_t begin = 0;       // the token is [begin, end) of the text
    size_t end = 0;
    size_t nameBegin = 0;   // a tag's name is [nameBegin, nameEnd)
    size_t nameEnd = 0;
    bool closed = true;     // a tag or comment reached its ">" before the text ended
    bool selfClosing = false;   // a start tag ends with "/>"

    bool IsTag() const { return kind == MarkupTokenKind::StartTag || kind == MarkupTokenKind::EndTag; }
    std::u16string_view Name(std::u16string_view text) const { return text.substr(nameBegin, nameEnd - nameBegin); }
    std::u16string_view Text(std::u16string_view text) const { return text.substr(begin, end - begin); }
    // A tag of this kind whose name is the given one, without regard to ASCII case.
    bool Is(MarkupTokenKind k, std::u16string_view text, std::u16string_view name) const;
};

// Reads the tokens of a text in order.
class MarkupReader {
public:
    explicit MarkupReader(std::u16string_view text, size_t from = 0) : text_(text), at_(from) {}

    // The next token, false at the end of the text.
    bool Next(MarkupToken& token);
    // Reads on from the position (which starts a token), as text outside any SCRIPT or STYLE.
    void MoveTo(size_t at)
    {
        at_ = at;
        rawEnd_ = {};
    }
    size_t Position() const { return at_; }

private:
    std::u16string_view text_;
    size_t at_;
    std::u16string_view rawEnd_;   // the element whose content is being read as text
};

// The end of the tag that starts at the position ("<" followed by a letter, or "</" and one):
// one past its ">", or the text's length when it has none. A quoted value is skipped whole.
size_t MarkupTagEnd(std::u16string_view text, size_t lt);

// Whether the text ends in a "<" that a letter after it would make the start of a tag.
bool EndsWithTagOpener(std::u16string_view text);

// Whether the text holds a tag at all (text with a "<" that starts none holds none).
bool HoldsMarkupTag(std::u16string_view text);

