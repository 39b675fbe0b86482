#include "platform/mshtml/html_style.h"

#include "text/nocase.h"

#include <algorithm>
#include <unordered_map>
#include <string_view>

namespace {

using Kind = HtmlStyleValueKind;

struct PropertyRow {
    std::u16string_view name;
    Kind kind;
    // Longhands that a write of this shorthand replaces (up to four, separated by blanks in one
    // text to keep the table small).
    std::u16string_view longhands;
};

constexpr PropertyRow kProperties[] = {
    {u"font", Kind::Text, u"font-family font-size font-weight font-style font-variant line-height"},
    {u"font-family", Kind::Text, u""},
    {u"font-size", Kind::Variant, u""},
    {u"font-weight", Kind::Text, u""},
    {u"font-style", Kind::Text, u""},
    {u"font-variant", Kind::Text, u""},
    {u"color", Kind::Variant, u""},
    {u"background", Kind::Text, u"background-color background-image"},
    {u"background-color", Kind::Variant, u""},
    {u"background-image", Kind::Text, u""},
    {u"border", Kind::Text,
     u"border-width border-style border-color border-left border-right border-top border-bottom "
     u"border-left-width border-right-width border-top-width border-bottom-width "
     u"border-left-style border-right-style border-top-style border-bottom-style "
     u"border-left-color border-right-color border-top-color border-bottom-color"},
    {u"border-width", Kind::Text, u"border-left-width border-right-width border-top-width border-bottom-width"},
    {u"border-style", Kind::Text, u"border-left-style border-right-style border-top-style border-bottom-style"},
    {u"border-color", Kind::Variant, u"border-left-color border-right-color border-top-color border-bottom-color"},
    {u"border-left", Kind::Text, u"border-left-width border-left-style border-left-color"},
    {u"border-right", Kind::Text, u"border-right-width border-right-style border-right-color"},
    {u"border-top", Kind::Text, u"border-top-width border-top-style border-top-color"},
    {u"border-bottom", Kind::Text, u"border-bottom-width border-bottom-style border-bottom-color"},
    {u"border-left-width", Kind::Variant, u""},
    {u"border-right-width", Kind::Variant, u""},
    {u"border-top-width", Kind::Variant, u""},
    {u"border-bottom-width", Kind::Variant, u""},
    {u"border-left-style", Kind::Text, u""},
    {u"border-right-style", Kind::Text, u""},
    {u"border-top-style", Kind::Text, u""},
    {u"border-bottom-style", Kind::Text, u""},
    {u"border-left-color", Kind::Variant, u""},
    {u"border-right-color", Kind::Variant, u""},
    {u"border-top-color", Kind::Variant, u""},
    {u"border-bottom-color", Kind::Variant, u""},
    {u"margin", Kind::Text, u"margin-left margin-right margin-top margin-bottom"},
    {u"margin-left", Kind::Variant, u""},
    {u"margin-right", Kind::Variant, u""},
    {u"margin-top", Kind::Variant, u""},
    {u"margin-bottom", Kind::Variant, u""},
    {u"padding", Kind::Text, u"padding-left padding-right padding-top padding-bottom"},
    {u"padding-left", Kind::Variant, u""},
    {u"padding-right", Kind::Variant, u""},
    {u"padding-top", Kind::Variant, u""},
    {u"padding-bottom", Kind::Variant, u""},
    {u"text-align", Kind::Text, u""},
    {u"text-indent", Kind::Variant, u""},
    {u"text-justify", Kind::Text, u""},
    {u"text-align-last", Kind::Text, u""},
    {u"text-decoration", Kind::Text, u""},
    {u"display", Kind::Text, u""},
    {u"white-space", Kind::Text, u""},
    {u"height", Kind::Variant, u""},
    {u"width", Kind::Variant, u""},
    {u"line-height", Kind::Variant, u""},
    {u"list-style-type", Kind::Text, u""},
    {u"list-style-position", Kind::Text, u""},
    {u"outline", Kind::Text, u""},
};

const PropertyRow* FindRow(const std::u16string& name)
{
    for (const PropertyRow& row : kProperties) {
        if (EqualsNoCaseW(row.name, name))
            return &row;
    }
    return nullptr;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

std::u16string Trim(std::u16string_view text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsSpace(text[b]))
        ++b;
    while (e > b && IsSpace(text[e - 1]))
        --e;
    return std::u16string(text.substr(b, e - b));
}

std::vector<std::u16string> SplitWords(const std::u16string& text)
{
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t c : text + u" ") {
        if (IsSpace(c)) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

bool IsNameText(const std::u16string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

bool IsCssNameUnit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_' || c == u'\\' || c >= 0x80;
}

// Where a CSS scan stands: inside a string, a comment, an unquoted url(...), and the closers of
// the open blocks ("(", "[", "{"), innermost last.
struct CssScanState {
    char16_t quote = 0;
    bool comment = false;
    bool url = false;
    bool escapeAtEnd = false;   // a backslash with nothing after it to escape
    std::u16string closers;
};

bool IsHexUnit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Reads the escape whose backslash stands at i, as a CSS tokenizer does: up to six hex digits
// and one blank after them, or the one unit after the backslash. Returns the position of its
// last unit and gives the character (U+FFFD for a code point that is none); false for a
// backslash before a line break or at the end, which escapes nothing.
bool ReadCssEscape(const std::u16string& text, size_t i, size_t& last, char32_t& character)
{
    if (i + 1 >= text.size() || text[i + 1] == u'\n' || text[i + 1] == u'\r' || text[i + 1] == u'\f')
        return false;
    size_t at = i + 1;
    if (!IsHexUnit(text[at])) {
        last = at;
        character = text[at];
        return true;
    }
    char32_t value = 0;
    while (at < text.size() && at < i + 7 && IsHexUnit(text[at])) {
        const char16_t c = text[at++];
        value = value * 16 + static_cast<char32_t>(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
    }
    if (at < text.size() && (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\n' || text[at] == u'\f'))
        ++at;
    else if (at < text.size() && text[at] == u'\r')
        at += at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
    last = at - 1;
    character = value == 0 || (value >= 0xD800 && value < 0xE000) || value > 0x10FFFF ? 0xFFFD : value;
    return true;
}

// Whether the "(" at i opens an unquoted url(...), whose content a CSS tokenizer reads up to
// its ")" without comments or strings: the name before it reads "url" once its escapes are
// decoded ("u\72l", "\75rl"), and no quote follows.
bool OpensUnquotedUrl(const std::u16string& text, const std::u16string& name, size_t i)
{
    if (!EqualsNoCaseW(name, u"url"))
        return false;
    size_t next = i + 1;
    while (next < text.size() && IsSpace(text[next]))
        ++next;
    return next < text.size() && text[next] != u'"' && text[next] != u'\'';
}

// Reads the text from FROM the way a CSS tokenizer groups it (strings, comments, backslash
// escapes, unquoted URLs, nested blocks) and stops at the first ";" outside all of them,
// returning its position; the text's length when there is none. The state is left where the
// scan ended.
size_t ScanCss(const std::u16string& text, size_t from, CssScanState& state)
{
    // The name just before the current unit with its escapes decoded, as far as it can still
    // read "url" (a hash or at-keyword starts with its "#" or "@", so it never does).
    std::u16string name;
    const auto addToName = [&name](char32_t c) {
        if (name.size() < 4)
            name += c < 0x10000 ? static_cast<char16_t>(c) : u'\uFFFD';
    };
    for (size_t i = from; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (state.comment) {
            if (c == u'*' && i + 1 < text.size() && text[i + 1] == u'/') {
                state.comment = false;
                ++i;
            }
            continue;
        }
        if (c == u'\\') {
            size_t last = i;
            char32_t character = 0;
            const bool escape = ReadCssEscape(text, i, last, character);
            if (i + 1 >= text.size())
                state.escapeAtEnd = true;
            if (state.quote == 0 && !state.url) {
                if (escape)
                    addToName(character);
                else
                    name.clear();
            }
            // A backslash before a line break still keeps the line break from ending a string.
            i = escape ? last : std::min(i + 1, text.size() - 1);
            continue;
        }
        if (state.quote != 0) {
            if (c == state.quote)
                state.quote = 0;
            continue;
        }
        if (state.url) {
            if (c == u')')
                state.url = false;
            continue;
        }
        if (IsCssNameUnit(c) || c == u'#' || c == u'@') {
            addToName(c);
            continue;
        }
        if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            state.comment = true;
            ++i;
        } else if (c == u'"' || c == u'\'') {
            state.quote = c;
        } else if (c == u'(') {
            if (OpensUnquotedUrl(text, name, i))
                state.url = true;
            else
                state.closers += u')';
        } else if (c == u'[') {
            state.closers += u']';
        } else if (c == u'{') {
            state.closers += u'}';
        } else if (!state.closers.empty() && c == state.closers.back()) {
            state.closers.pop_back();
        } else if (c == u';' && state.closers.empty()) {
            return i;
        }
        name.clear();
    }
    return text.size();
}

// The value with an open comment, string, URL or block closed (and a backslash at its end,
// which would escape what follows, dropped), so that nothing after it in a style text can be
// read as part of it.
std::u16string Balance(std::u16string value)
{
    CssScanState state;
    ScanCss(value, 0, state);
    if (state.escapeAtEnd)
        value.pop_back();
    if (state.comment)
        value += u"*/";
    if (state.quote != 0)
        value += state.quote;
    if (state.url)
        value += u')';
    value.append(state.closers.rbegin(), state.closers.rend());
    return value;
}

// Braces end a rule of a style sheet: a value that holds one is no value.
bool HasBrace(const std::u16string& value)
{
    return value.find_first_of(u"{}") != std::u16string::npos;
}

// Where the first ";" outside strings, comments and blocks stands at or after FROM; the
// text's length when there is none.
size_t TopLevelSemicolon(const std::u16string& text, size_t from)
{
    CssScanState state;
    return ScanCss(text, from, state);
}

// A value as it may be stored: no ";" outside strings, comments or blocks would survive a
// parse, so such text is cut there; line breaks become blanks (a CSS string ends at one).
std::u16string CleanValue(const std::u16string& value)
{
    std::u16string out = value;
    for (char16_t& c : out) {
        if (c == u'\r' || c == u'\n' || c == u'\f')
            c = u' ';
    }
    out.resize(TopLevelSemicolon(out, 0));
    out = Trim(out);
    return HasBrace(out) ? std::u16string() : Balance(out);
}

bool IsWholeNumber(const std::u16string& text, std::int32_t& number)
{
    size_t i = (!text.empty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
    if (i >= text.size() || text.size() - i > 9)
        return false;
    std::int32_t value = 0;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] < u'0' || text[k] > u'9')
            return false;
        value = value * 10 + (text[k] - u'0');
    }
    number = text[0] == u'-' ? -value : value;
    return true;
}

} // namespace

HtmlVariant HtmlVariant::Text(std::u16string value)
{
    HtmlVariant v;
    v.type = Type::Text;
    v.text = std::move(value);
    return v;
}

HtmlVariant HtmlVariant::NullText()
{
    HtmlVariant v;
    v.type = Type::Text;
    v.nullText = true;
    return v;
}

HtmlVariant HtmlVariant::Null()
{
    HtmlVariant v;
    v.type = Type::Null;
    return v;
}

HtmlVariant HtmlVariant::Number(std::int32_t value)
{
    HtmlVariant v;
    v.type = Type::Number;
    v.number = value;
    return v;
}

std::vector<std::u16string> SplitCssDeclarationTexts(const std::u16string& text)
{
    std::vector<std::u16string> parts;
    for (size_t start = 0;;) {
        const size_t end = TopLevelSemicolon(text, start);
        parts.push_back(text.substr(start, end - start));
        if (end == text.size())
            break;
        start = end + 1;
    }
    return parts;
}

std::vector<CssDeclaration> ParseCssDeclarations(const std::u16string& text)
{
    std::vector<CssDeclaration> result;
    std::unordered_map<std::u16string, size_t> places; // name -> its declaration in result
    for (const std::u16string& part : SplitCssDeclarationTexts(text)) {
        const size_t colon = part.find(u':');
        if (colon == std::u16string::npos)
            continue;
        std::u16string name = ToLowerW(Trim(std::u16string_view(part).substr(0, colon)));
        std::u16string value = Trim(std::u16string_view(part).substr(colon + 1));
        for (char16_t& c : value) {
            if (c == u'\r' || c == u'\n')
                c = u' ';
        }
        if (!IsNameText(name) || value.empty() || HasBrace(value))
            continue;
        value = Balance(std::move(value));
        // A repeated name keeps its first place and takes the last value.
        const auto [at, added] = places.try_emplace(name, result.size());
        if (!added)
            result[at->second].value = std::move(value);
        else
            result.push_back({std::move(name), std::move(value)});
    }
    return result;
}

std::u16string FormatCssText(const std::vector<CssDeclaration>& declarations)
{
    std::u16string out;
    for (const CssDeclaration& d : declarations) {
        if (!out.empty())
            out += u"; ";
        for (char16_t c : d.name)
            out += UpperAscii(c);
        out += u": ";
        out += d.value;
    }
    return out;
}

bool FindStyleProperty(const std::u16string& name, HtmlStyleValueKind& kind)
{
    const PropertyRow* row = FindRow(name);
    if (row == nullptr)
        return false;
    kind = row->kind;
    return true;
}

std::vector<CssDeclaration> HtmlStyle::Declarations() const
{
    if (!element_)
        return {};
    if (kind_ == HtmlStyleKind::Runtime)
        return ParseCssDeclarations(element_->RuntimeCssText());
    std::u16string text;
    element_->GetAttribute(u"style", text);
    return ParseCssDeclarations(text);
}

void HtmlStyle::Store(const std::vector<CssDeclaration>& declarations)
{
    const std::u16string text = FormatCssText(declarations);
    if (kind_ == HtmlStyleKind::Runtime) {
        element_->SetRuntimeCssText(text);
    } else if (text.empty()) {
        element_->RemoveAttribute(u"style");
    } else {
        element_->SetAttribute(u"style", text);
    }
}

HRESULT HtmlStyle::Set(const std::u16string& property, const std::u16string& value)
{
    const PropertyRow* row = FindRow(property);
    if (row == nullptr)
        return E_INVALIDARG;
    if (!element_)
        return E_POINTER;
    std::vector<CssDeclaration> declarations = Declarations();
    const std::u16string name(row->name);
    std::vector<std::u16string> removed;
    if (!row->longhands.empty()) {
        std::u16string_view rest = row->longhands;
        while (!rest.empty()) {
            const size_t blank = rest.find(u' ');
            removed.emplace_back(rest.substr(0, blank));
            rest = blank == std::u16string_view::npos ? std::u16string_view() : rest.substr(blank + 1);
        }
    }
    const std::u16string cleaned = CleanValue(value);
    auto it = std::find_if(declarations.begin(), declarations.end(), [&](const CssDeclaration& d) { return d.name == name; });
    if (cleaned.empty()) {
        if (it != declarations.end())
            declarations.erase(it);
    } else if (it != declarations.end()) {
        it->value = cleaned;
    } else {
        declarations.push_back({name, cleaned});
    }
    declarations.erase(std::remove_if(declarations.begin(), declarations.end(),
                                      [&](const CssDeclaration& d) {
                                          return std::find(removed.begin(), removed.end(), d.name) != removed.end();
                                      }),
                       declarations.end());
    Store(declarations);
    return S_OK;
}

HRESULT HtmlStyle::GetText(const std::u16string& property, std::u16string& value) const
{
    const PropertyRow* row = FindRow(property);
    if (row == nullptr)
        return E_INVALIDARG;
    if (!element_)
        return E_POINTER;
    value.clear();
    for (const CssDeclaration& d : Declarations()) {
        if (d.name == row->name)
            value = d.value;
    }
    return S_OK;
}

HRESULT HtmlStyle::PutText(const std::u16string& property, const std::u16string& value)
{
    return Set(property, value);
}

HRESULT HtmlStyle::GetVariant(const std::u16string& property, HtmlVariant& value) const
{
    std::u16string text;
    const HRESULT hr = GetText(property, text);
    if (hr != S_OK)
        return hr;
    std::int32_t number = 0;
    if (text.empty())
        value = HtmlVariant::NullText();
    else if (IsWholeNumber(text, number))
        value = HtmlVariant::Number(number);
    else
        value = HtmlVariant::Text(text);
    return S_OK;
}

HRESULT HtmlStyle::PutVariant(const std::u16string& property, const HtmlVariant& value)
{
    switch (value.type) {
    case HtmlVariant::Type::Text:
        return Set(property, value.nullText ? std::u16string() : value.text);
    case HtmlVariant::Type::Number: {
        const std::string digits = std::to_string(value.number);
        return Set(property, std::u16string(digits.begin(), digits.end()));
    }
    case HtmlVariant::Type::Empty:
    case HtmlVariant::Type::Null:
        break;
    }
    return Set(property, std::u16string());
}

HRESULT HtmlStyle::GetCssText(std::u16string& text) const
{
    if (!element_)
        return E_POINTER;
    text = FormatCssText(Declarations());
    return S_OK;
}

HRESULT HtmlStyle::PutCssText(const std::u16string& text)
{
    if (!element_)
        return E_POINTER;
    // Declarations of properties the style objects do not know are kept as they are, as they
    // are when the markup is parsed: a style written back loses nothing.
    Store(ParseCssDeclarations(text));
    return S_OK;
}

HRESULT HtmlStyle::GetDecoration(const std::u16string& word, bool& value) const
{
    std::u16string text;
    const HRESULT hr = GetText(u"text-decoration", text);
    if (hr != S_OK)
        return hr;
    value = false;
    for (const std::u16string& part : SplitWords(text))
        value = value || EqualsNoCaseW(part, word);
    return S_OK;
}

HRESULT HtmlStyle::PutDecoration(const std::u16string& word, bool value)
{
    std::u16string text;
    const HRESULT hr = GetText(u"text-decoration", text);
    if (hr != S_OK)
        return hr;
    std::u16string result;
    for (const std::u16string& part : SplitWords(text)) {
        if (EqualsNoCaseW(part, word) || EqualsNoCaseW(part, u"none"))
            continue;
        result += (result.empty() ? u"" : u" ") + part;
    }
    if (value)
        result += (result.empty() ? u"" : u" ") + word;
    return Set(u"text-decoration", result.empty() && !text.empty() ? u"none" : result);
}

HtmlStylePtr InlineStyleOf(const HtmlElementPtr& element)
{
    return element ? std::make_shared<HtmlStyle>(element, HtmlStyleKind::Inline) : nullptr;
}

HtmlStylePtr RuntimeStyleOf(const HtmlElementPtr& element)
{
    return element ? std::make_shared<HtmlStyle>(element, HtmlStyleKind::Runtime) : nullptr;
}

namespace {

bool IsCssBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

void AppendCodePoint(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Reads the string whose opening quote stands at i; returns the position after it (after the
// closing quote, at a line break that ends it early, or at the end) and gives its content's span
// and decoded text.
size_t ReadCssString(const std::u16string& css, size_t i, size_t& start, size_t& end, std::u16string& value)
{
    const char16_t quote = css[i];
    start = ++i;
    value.clear();
    while (i < css.size()) {
        const char16_t c = css[i];
        if (c == quote) {
            end = i;
            return i + 1;
        }
        if (c == u'\n' || c == u'\r' || c == u'\f') {
            end = i;
            return i;   // a bad string: no URL
        }
        if (c == u'\\') {
            if (i + 1 < css.size() && (css[i + 1] == u'\n' || css[i + 1] == u'\r' || css[i + 1] == u'\f')) {
                i += css[i + 1] == u'\r' && i + 2 < css.size() && css[i + 2] == u'\n' ? 3 : 2;
                continue;
            }
            size_t last = i;
            char32_t character = 0;
            if (ReadCssEscape(css, i, last, character)) {
                AppendCodePoint(value, character);
                i = last + 1;
            } else {
                ++i;
            }
            continue;
        }
        value += c;
        ++i;
    }
    end = i;
    return i;
}

} // namespace

std::vector<CssUrlReference> FindCssUrls(const std::u16string& css)
{
    std::vector<CssUrlReference> urls;
    // Open functions and blocks: true where a string argument is an image's URL (image-set()).
    std::vector<bool> open;
    bool stringIsUrl = false;   // right after "url(" followed by a quote
    std::u16string name;        // the name just read, escapes decoded
    size_t i = 0;
    while (i < css.size()) {
        const char16_t c = css[i];
        if (c == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            const size_t close = css.find(u"*/", i + 2);
            i = close == std::u16string::npos ? css.size() : close + 2;
            name.clear();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            CssUrlReference url;
            i = ReadCssString(css, i, url.start, url.end, url.url);
            const bool closed = url.end < css.size() && css[url.end] == c;
            if (closed && (stringIsUrl || (!open.empty() && open.back())))
                urls.push_back(std::move(url));
            stringIsUrl = false;
            name.clear();
            continue;
        }
        stringIsUrl = stringIsUrl && IsCssBlank(c);
        if (c == u'\\' || IsCssNameUnit(c) || c == u'#' || c == u'@') {
            // A name (or number, hash, at-keyword): read whole, escapes decoded.
            name.clear();
            while (i < css.size()) {
                size_t last = i;
                char32_t character = 0;
                if (css[i] == u'\\') {
                    if (!ReadCssEscape(css, i, last, character))
                        break;
                    AppendCodePoint(name, character);
                    i = last + 1;
                } else if (IsCssNameUnit(css[i]) || ((css[i] == u'#' || css[i] == u'@') && name.empty())) {
                    name += css[i++];
                } else {
                    break;
                }
            }
            if (i >= css.size() || css[i] != u'(') {
                if (i < css.size() && css[i] == u'\\')
                    ++i;   // a backslash that escapes nothing
                // "@import" takes its sheet's URL as a string as well as by url().
                stringIsUrl = EqualsNoCaseW(name, u"@import");
                continue;
            }
            ++i;
            if (EqualsNoCaseW(name, u"url")) {
                size_t at = i;
                while (at < css.size() && IsCssBlank(css[at]))
                    ++at;
                if (at < css.size() && (css[at] == u'"' || css[at] == u'\'')) {
                    open.push_back(false);   // url("..."): a function whose string is the URL
                    stringIsUrl = true;
                    i = at;
                    name.clear();
                    continue;
                }
                // An unquoted URL up to ")"; blanks only at its ends, no quote, "(" or control.
                CssUrlReference url;
                url.start = at;
                bool bad = false;
                bool blankSeen = false;
                while (at < css.size() && css[at] != u')') {
                    const char16_t u = css[at];
                    if (IsCssBlank(u)) {
                        blankSeen = true;
                        ++at;
                        continue;
                    }
                    if (blankSeen || u == u'"' || u == u'\'' || u == u'(' || u < 0x20 || u == 0x7F)
                        bad = true;
                    if (u == u'\\') {
                        size_t last = at;
                        char32_t character = 0;
                        if (ReadCssEscape(css, at, last, character)) {
                            AppendCodePoint(url.url, character);
                            at = last + 1;
                            url.end = at;
                            continue;
                        }
                        bad = true;
                    }
                    url.url += u;
                    url.end = ++at;
                }
                if (url.end < url.start)
                    url.end = url.start;
                if (!bad && !url.url.empty())
                    urls.push_back(std::move(url));
                i = at < css.size() ? at + 1 : at;
            } else {
                open.push_back(EqualsNoCaseW(name, u"image-set") || EqualsNoCaseW(name, u"-webkit-image-set"));
            }
            name.clear();
            continue;
        }
        if (c == u'(' || c == u'[' || c == u'{')
            open.push_back(false);
        else if ((c == u')' || c == u']' || c == u'}') && !open.empty())
            open.pop_back();
        name.clear();
        ++i;
    }
    return urls;
}
