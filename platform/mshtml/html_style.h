// Styles of the HTML document layer: the inline style of an element (its "style" attribute,
// read and written as declarations) and its run-time style (an overlay of declarations that
// is shown but never written as markup), with the value rules of the HTML engine's style
// objects:
// - Properties of the text kind (font-family, font-weight, display, ...) read and write text;
//   the empty text removes the declaration.
// - Properties of the variant kind (sizes, colours, widths, margins, paddings, text indent)
//   read and write an HtmlVariant. A stored value made only of digits (with an optional sign)
//   is handed out as a number, anything else as text; a number written is stored as its
//   digits. A null variant, an empty variant and a null or empty text remove the declaration.
// - A shorthand (font, background, border, margin, padding, ...) written replaces its own
//   longhand declarations; reading a longhand never expands a shorthand.
// - cssText is written in the engine's form: "NAME: value; NAME: value", property names in
//   upper case, declarations in the order in which they were first set.
// A style object is a view: every call reads and writes the element's current declarations,
// so two style objects of one element always agree.
#pragma once

#include "platform/mshtml/html_node.h"
#include "text/bstr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The VARIANT of the style properties: empty, null, a text (which may itself be null) or a
// 32-bit number.
struct HtmlVariant {
    enum class Type { Empty, Null, Text, Number };
    Type type = Type::Empty;
    std::u16string text;
    bool nullText = false;   // a text variant whose text is a null BSTR
    std::int32_t number = 0;

    static HtmlVariant Text(std::u16string value);
    static HtmlVariant NullText();
    static HtmlVariant Null();
    static HtmlVariant Number(std::int32_t value);
    // The text member as a reader sees it without looking at the type: the text of a text
    // variant; nothing (empty) for every other type.
    std::u16string TextMember() const { return type == Type::Text ? text : std::u16string(); }
};

struct CssDeclaration {
    std::u16string name;    // lower case
    std::u16string value;   // trimmed, as written
};

// The pieces of a style text between the ";" that end declarations: those outside strings,
// comments, url(...) and blocks, read as a CSS tokenizer reads them. The pieces stand as written.
std::vector<std::u16string> SplitCssDeclarationTexts(const std::u16string& text);
// Declarations of a style text ("a: b; c: d"); a declaration without name or value, or whose
// name holds other characters than letters, digits and "-", is left out. A name that comes
// again replaces the value at the place where it first stood.
std::vector<CssDeclaration> ParseCssDeclarations(const std::u16string& text);
// The engine's form of the declarations: "NAME: value" joined by "; ", no ";" at the end.
std::u16string FormatCssText(const std::vector<CssDeclaration>& declarations);

// A URL that a style text fetches: of a url(...) (unquoted, or its string), a string inside
// image-set(), or the string after "@import". start and end give where its text stands in the style text (inside the quotes
// of a string); url is that text with its escapes decoded.
struct CssUrlReference {
    size_t start = 0;
    size_t end = 0;
    std::u16string url;
};

// The URLs of a style text (declarations or a whole sheet), in order, found as a CSS tokenizer
// reads the text: comments and strings skip, escaped names count ("u\72l(" opens a URL).
std::vector<CssUrlReference> FindCssUrls(const std::u16string& css);

enum class HtmlStyleKind { Inline, Runtime };
enum class HtmlStyleValueKind { Text, Variant };

// The kind of a supported property (names in CSS form, compared without case); false for a
// property the style objects do not know.
bool FindStyleProperty(const std::u16string& name, HtmlStyleValueKind& kind);

class HtmlStyle {
public:
    HtmlStyle(HtmlElementPtr element, HtmlStyleKind kind) : element_(std::move(element)), kind_(kind) {}

    HtmlStyleKind Kind() const { return kind_; }
    const HtmlElementPtr& Element() const { return element_; }

    // E_INVALIDARG for an unknown property, E_POINTER without element; otherwise S_OK. A
    // text property that is absent reads as the empty text; a variant property as a null text.
    HRESULT GetText(const std::u16string& property, std::u16string& value) const;
    HRESULT PutText(const std::u16string& property, const std::u16string& value);
    HRESULT GetVariant(const std::u16string& property, HtmlVariant& value) const;
    HRESULT PutVariant(const std::u16string& property, const HtmlVariant& value);

    HRESULT GetCssText(std::u16string& text) const;
    HRESULT PutCssText(const std::u16string& text);

    // The "underline" and "line-through" words of text-decoration; putting one keeps the
    // other words of the declaration.
    HRESULT GetTextDecorationUnderline(bool& value) const { return GetDecoration(u"underline", value); }
    HRESULT GetTextDecorationLineThrough(bool& value) const { return GetDecoration(u"line-through", value); }
    HRESULT PutTextDecorationUnderline(bool value) { return PutDecoration(u"underline", value); }
    HRESULT PutTextDecorationLineThrough(bool value) { return PutDecoration(u"line-through", value); }

    // The declarations as they stand.
    std::vector<CssDeclaration> Declarations() const;

private:
    void Store(const std::vector<CssDeclaration>& declarations);
    HRESULT Set(const std::u16string& property, const std::u16string& value);
    HRESULT GetDecoration(const std::u16string& word, bool& value) const;
    HRESULT PutDecoration(const std::u16string& word, bool value);

    HtmlElementPtr element_;
    HtmlStyleKind kind_;
};
using HtmlStylePtr = std::shared_ptr<HtmlStyle>;

// The element's inline style and run-time style; null for a null element.
HtmlStylePtr InlineStyleOf(const HtmlElementPtr& element);
HtmlStylePtr RuntimeStyleOf(const HtmlElementPtr& element);
