// Builds the document layer's tree from markup with gumbo. Message HTML is untrusted: the
// markup is bounded before gumbo sees it (size, nesting depth, open formatting elements,
// number of tags, attributes), so that parsing stays fast and nothing recurses per nesting
// level. The tree gumbo built is measured before it is used: deeper than kMaxBuiltDepth, the
// markup is parsed again with every start tag counted as staying open; gumbo's memory is
// capped and released in one go, never through its own recursive release.
#pragma once

#include "platform/function_ref.h"
#include "platform/mshtml/html_node.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct HtmlParseLimits {
    static constexpr size_t kMaxInputBytes = 64u << 20;   // UTF-8 bytes of one markup text
    static constexpr size_t kMaxDepth = 512;              // nesting of elements
    static constexpr size_t kMaxOpenFormatting = 24;      // open B, I, FONT, ... at one time
    // Tags and comments of one markup text (elements cost gumbo and the tree about 400 bytes each).
    static constexpr size_t kMaxTags = 1u << 18;
    // Formatting elements the parser opens again inside later elements (each one an element).
    static constexpr size_t kMaxReopenedFormatting = 1u << 15;
    static constexpr size_t kMaxAttributesPerTag = 64;
    static constexpr size_t kMaxAttributes = 1u << 18;    // attributes of one markup text
    // Markup with more tags than this is refused before it is converted or parsed: the guard
    // would leave out three quarters of them and more, and converting and bounding tens of
    // megabytes of such markup alone took seconds and hundreds of megabytes.
    static constexpr size_t kMaxMarkupTags = 4 * kMaxTags;
    // Depth of the built tree: the nesting above plus what the parser adds by itself (the
    // document's own elements, table sections, formatting elements opened again).
    static constexpr size_t kMaxBuiltDepth = kMaxDepth + kMaxOpenFormatting + 16;
    // Memory gumbo may hold during one parse: a fixed part (about what the tag limit allows)
    // and a part per byte of markup (gumbo takes about 200 bytes for an element written in 3).
    static constexpr size_t kParseMemoryBase = 96u << 20;
    static constexpr size_t kParseMemoryPerByte = 96;
};

// What the last parse on this thread measured (for the fuzz target and the tests).
struct HtmlParseStats {
    size_t inputBytes = 0;     // UTF-8 bytes gumbo was given (the last attempt)
    size_t builtDepth = 0;     // deepest element of gumbo's tree in the first attempt
    size_t peakBytes = 0;      // most memory gumbo held at once, in any attempt
    bool strictRetry = false;  // the first tree was too deep: parsed again in strict mode
    bool overCap = false;      // gumbo needed more memory than the cap: the parse failed
};
const HtmlParseStats& LastHtmlParseStats();

// Whether markup is over the limits the parser refuses at once, before any conversion: more
// UTF-8 bytes (or UTF-16 units) than kMaxInputBytes, or more tags ("<" before a letter, "/",
// "!" or "?") than kMaxMarkupTags.
bool IsHtmlMarkupOverLimits(std::string_view utf8);
bool IsHtmlMarkupOverLimits(std::u16string_view html);

// The same test over markup given in consecutive pieces, all UTF-16 or all UTF-8: after the
// last piece, Over() is IsHtmlMarkupOverLimits of the pieces joined.
class HtmlMarkupLimitCount {
public:
    void Add(std::u16string_view piece);
    void Add(std::string_view utf8Piece);
    bool Over() const { return over_; }

private:
    template <class Char>
    void Count(std::basic_string_view<Char> piece);

    size_t units_ = 0;
    size_t tags_ = 0;
    bool afterOpen_ = false; // the last unit so far is "<"
    bool over_ = false;
};

// Replaces the content of the document by the parsed markup; false when the markup is
// larger than the limit or cannot be parsed (the document is then left empty).
bool ParseHtmlDocument(const std::u16string& html, HtmlDocument& document);

// How a fragment is read: markup of the plainest kind (text without character references,
// and properly nested elements that the parser places exactly as written: DIV, BLOCKQUOTE,
// SPAN, B, I, U, FONT, A, BR, IMG, ...) in a DIV is read without the full parser, giving the
// same nodes; FullParser always uses the parser.
enum class HtmlFragmentReader { Any, FullParser };

// The "src" value of every IMG element of the document that ParseHtmlDocument would build from
// the markup, handed to take as UTF-8 (valid, character references decoded) in no particular
// order, read from the parser's own tree without building that document; a value is valid only
// during its call. makeMarkup writes the markup as UTF-8 into its argument (false when it has
// none), once for each parse, so that nothing keeps it for a second parse; the markup is released
// before the values are handed out. The caller has checked the markup against
// IsHtmlMarkupOverLimits. False when ParseHtmlDocument would fail.
bool ReadHtmlImageSources(FunctionRef<bool(std::string&)> makeMarkup, FunctionRef<void(std::string_view)> take);

// Parses markup as the content of an element with the given tag name; false when the markup
// is larger than the limit or cannot be parsed.
bool ParseHtmlFragment(const std::u16string& html, const std::u16string& contextTagName,
                       std::vector<HtmlNodePtr>& nodes, HtmlFragmentReader reader = HtmlFragmentReader::Any);

// The nesting guard on its own: start tags that would open an element deeper than the
// limits allow are taken out of the UTF-8 markup; their content stays. True when it changed.
// In strict mode no element is taken as closed, so the limit holds whatever the parser builds.
bool BoundHtmlNesting(std::string& utf8, bool strict = false);
