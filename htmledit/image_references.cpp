/*
 * Finds the places in an HTML tree where a URL can make a browser fetch something (attributes,
 * srcset lists, style text, META refresh content, SVG animation values and iframe srcdoc
 * documents), splits each place's text into URL spans, and lets a caller edit those spans in
 * place. FindImageSourcePlaces lists the places, ReadImageSourcePlace and WriteImageSourcePlace
 * move their text, and ImageUrlsIn splits it by its ImageValueForm. EditImageUrls walks the
 * places, parses srcdoc markup and recurses into it up to kDocumentLevels deep, then writes
 * rewritten markup back. ImageSourceBase holds a document's BASE href and whether that base is
 * remote, which decides how relative sources are judged. BlockRemoteImagePlaces joins these: it
 * prefixes "data:" to blocked remote URLs and turns data: style sheets that reach remote content
 * into "data:,".
 */
#include "htmledit/image_references.h"

#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/html_style.h"
#include "platform/mshtml/url_helpers.h"
#include "text/base64.h"
#include "text/escaping.h"
#include "text/nocase.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace {

// HTML's ASCII whitespace only; other Unicode spaces, such as a no-break space, are not blank
// here.
bool IsHtmlBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Compares without case, so "td" matches u"TD"; an empty list gives false.
bool IsOneOf(const std::u16string& name, std::initializer_list<std::u16string_view> names)
{
    for (std::u16string_view candidate : names) {
        if (EqualsNoCaseW(name, candidate))
            return true;
    }
    return false;
}

// The type is trimmed of blanks before the caseless compare, so " Image " counts; an INPUT with no
// type attribute is not an image input.
bool IsImageInput(const HtmlElement& element)
{
    std::u16string type;
    if (!element.GetAttribute(u"type", type))
        return false;
    size_t begin = 0;
    size_t end = type.size();
    while (begin < end && IsHtmlBlank(type[begin]))
        ++begin;
    while (end > begin && IsHtmlBlank(type[end - 1]))
        --end;
    return EqualsNoCaseW(std::u16string_view(type).substr(begin, end - begin), u"image");
}

// Whether a LINK's rel makes a browser fetch its href (icons, style sheets, the preloading and
// connecting kinds); a plain reference (alternate, author, ...) fetches nothing.
bool IsFetchingLink(const HtmlElement& element)
{
    std::u16string rel;
    if (!element.GetAttribute(u"rel", rel))
        return false;
    // rel is a blank-separated list of words; one fetching word is enough.
    size_t at = 0;
    while (at < rel.size()) {
        while (at < rel.size() && IsHtmlBlank(rel[at]))
            ++at;
        const size_t start = at;
        while (at < rel.size() && !IsHtmlBlank(rel[at]))
            ++at;
        const std::u16string word = rel.substr(start, at - start);
        // Any word ending in "icon" counts, e.g. "icon", "apple-touch-icon" or the second word of
        // "shortcut icon"; an empty word from trailing blanks matches nothing.
        if (IsOneOf(word, {u"stylesheet", u"preload", u"prefetch", u"modulepreload", u"prerender", u"manifest",
                           u"dns-prefetch", u"preconnect", u"import"}) ||
            (word.size() >= 4 && EqualsNoCaseW(std::u16string_view(word).substr(word.size() - 4), u"icon")))
            return true;
    }
    return false;
}

// Whether the element is a META whose http-equiv is "refresh": its content names a page the
// browser goes to by itself.
bool IsRefreshMeta(const HtmlElement& element)
{
    std::u16string equiv;
    // The tag is checked by name only, so this is called for every HTML element and rejects the
    // others here.
    if (!EqualsNoCaseW(element.TagName(), u"META") || !element.GetAttribute(u"http-equiv", equiv))
        return false;
    size_t begin = 0;
    size_t end = equiv.size();
    while (begin < end && IsHtmlBlank(equiv[begin]))
        ++begin;
    while (end > begin && IsHtmlBlank(equiv[end - 1]))
        --end;
    return EqualsNoCaseW(std::u16string_view(equiv).substr(begin, end - begin), u"refresh");
}

// The address of a META refresh's content, read as a browser reads it: a number of seconds,
// a ";" or ",", then the address, after an optional "url =" and inside optional quotes.
std::optional<ImageUrlSpan> RefreshUrlIn(const std::u16string& text)
{
    const size_t size = text.size();
    size_t at = 0;
    while (at < size && IsHtmlBlank(text[at]))
        ++at;
    const size_t number = at;
    // The delay is digits and dots, e.g. "5" or "0.5"; content with no such number, e.g.
    // "url=a.html", yields no address.
    while (at < size && ((text[at] >= u'0' && text[at] <= u'9') || text[at] == u'.'))
        ++at;
    if (at == number)
        return std::nullopt;
    // Only a blank, ";" or "," may follow the delay, so "5x;url=a" yields nothing.
    if (at < size && !IsHtmlBlank(text[at]) && text[at] != u';' && text[at] != u',')
        return std::nullopt;
    while (at < size && IsHtmlBlank(text[at]))
        ++at;
    if (at < size && (text[at] == u';' || text[at] == u','))
        ++at;
    while (at < size && IsHtmlBlank(text[at]))
        ++at;
    // Content that is only a delay, e.g. "5;", names no address.
    if (at >= size)
        return std::nullopt;
    // "url", then "=": each letter that matches is passed over, as a browser does.
    size_t letters = 0;
    while (letters < 3 && at < size && (text[at] | 0x20) == u"url"[letters]) {
        ++at;
        ++letters;
    }
    // Example: "0; URL = 'a.html'" passes "URL", the blanks and "=", leaving at on the quote.
    if (letters == 3) {
        while (at < size && IsHtmlBlank(text[at]))
            ++at;
        if (at < size && text[at] == u'=') {
            ++at;
            while (at < size && IsHtmlBlank(text[at]))
                ++at;
        }
    }
    size_t end = size;
    // A quoted address ends at its closing quote, or at the end of the text when unclosed
    // ("0;url='a.png" gives "a.png"); an unquoted one runs to the end, trailing blanks included.
    if (at < size && (text[at] == u'\'' || text[at] == u'"')) {
        const char16_t quote = text[at++];
        end = std::min(text.find(quote, at), size);
    }
    if (end <= at)
        return std::nullopt;
    // The span's offsets are in the content text, so an edit can replace just the address.
    return ImageUrlSpan{at, end, text.substr(at, end - at)};
}

// Appends one place for each URL-bearing attribute the element has, chosen by namespace and tag;
// the style attribute and a STYLE element's text are added whatever the namespace.
void AddPlaces(const HtmlElementPtr& element, std::vector<ImageSourcePlace>& places)
{
    const std::u16string& tag = element->TagName();
    // An absent attribute adds no place.
    const auto add = [&](const char16_t* attribute, ImageValueForm form) {
        if (element->HasAttribute(attribute))
            places.push_back({element, attribute, form});
    };
    if (element->Namespace() == HtmlNamespace::Html) {
        if (EqualsNoCaseW(tag, u"IMG")) {
            add(u"srcset", ImageValueForm::SrcSet);
            add(u"lowsrc", ImageValueForm::Url);
            add(u"dynsrc", ImageValueForm::Url);
        } else if (EqualsNoCaseW(tag, u"SOURCE")) {
            add(u"srcset", ImageValueForm::SrcSet);
            add(u"src", ImageValueForm::Url);
        } else if (EqualsNoCaseW(tag, u"INPUT") && IsImageInput(*element)) {
            add(u"src", ImageValueForm::Url);
        } else if (IsOneOf(tag, {u"BODY", u"TABLE", u"THEAD", u"TBODY", u"TFOOT", u"TR", u"TD", u"TH"})) {
            add(u"background", ImageValueForm::Url);
        } else if (EqualsNoCaseW(tag, u"VIDEO")) {
            add(u"poster", ImageValueForm::Url);
            add(u"src", ImageValueForm::Url);
        } else if (IsOneOf(tag, {u"AUDIO", u"TRACK", u"EMBED", u"IFRAME", u"FRAME", u"BGSOUND"})) {
            add(u"src", ImageValueForm::Url);
        } else if (EqualsNoCaseW(tag, u"OBJECT")) {
            add(u"data", ImageValueForm::Url);
        } else if (EqualsNoCaseW(tag, u"LINK") && IsFetchingLink(*element)) {
            add(u"href", ImageValueForm::Url);
            add(u"imagesrcset", ImageValueForm::SrcSet);
        }
        // A separate check, so an IFRAME gets both its src and its srcdoc.
        if (EqualsNoCaseW(tag, u"IFRAME"))
            add(u"srcdoc", ImageValueForm::Document);
        if (IsRefreshMeta(*element))
            add(u"content", ImageValueForm::Refresh);
    } else if (element->Namespace() == HtmlNamespace::Svg) {
        if (IsOneOf(tag, {u"IMAGE", u"FEIMAGE", u"USE"})) {
            add(u"href", ImageValueForm::Url);
            add(u"xlink:href", ImageValueForm::Url);
        }
        // An animation that gives an element's href its values loads each of them.
        std::u16string animated;
        // attributeName is compared without case; only href and xlink:href animations are
        // followed.
        if (IsOneOf(tag, {u"SET", u"ANIMATE"}) && element->GetAttribute(u"attributeName", animated) &&
            IsOneOf(animated, {u"href", u"xlink:href"})) {
            for (const char16_t* attribute : {u"to", u"from", u"by"})
                add(attribute, ImageValueForm::Url);
            add(u"values", ImageValueForm::List);
        }
        // Presentation attributes that take a paint server, filter, mask, clip or marker by url().
        for (const char16_t* attribute : {u"fill", u"stroke", u"filter", u"mask", u"clip-path", u"marker-start",
                                          u"marker-mid", u"marker-end", u"cursor"})
            add(attribute, ImageValueForm::Css);
    }
    add(u"style", ImageValueForm::Css);
    // An empty attribute name stands for the element's own text, which ReadImageSourcePlace
    // collects from its text children.
    if (EqualsNoCaseW(tag, u"STYLE"))
        places.push_back({element, std::u16string(), ImageValueForm::Css});
}

} // namespace

// Places follow the order DescendantElements gives; an IMG's src is not listed here, unlike in
// PlacesWithImageSources.
std::vector<ImageSourcePlace> FindImageSourcePlaces(const HtmlNode& root)
{
    std::vector<ImageSourcePlace> places;
    for (const HtmlElementPtr& element : root.DescendantElements())
        AddPlaces(element, places);
    return places;
}

namespace {

// A document inside an attribute may hold another: so many levels are followed.
constexpr int kDocumentLevels = 8;

// The places of a document held in an attribute, the src of its IMG elements among them (no
// image records hold those).
std::vector<ImageSourcePlace> PlacesWithImageSources(const HtmlNode& root)
{
    std::vector<ImageSourcePlace> places;
    for (const HtmlElementPtr& element : root.DescendantElements()) {
        // The src is added before AddPlaces, so it comes first among this element's places.
        if (element->Namespace() == HtmlNamespace::Html && EqualsNoCaseW(element->TagName(), u"IMG") &&
            element->HasAttribute(u"src"))
            places.push_back({element, u"src", ImageValueForm::Url});
        AddPlaces(element, places);
    }
    return places;
}

// The base the sources of a srcdoc document load from: its own BASE (a relative href goes from
// the outer base), else the outer document's; null while no document on the way has a BASE.
std::optional<ImageSourceBase> InnerBase(const HtmlDocument& document, const ImageSourceBase* outer)
{
    const std::u16string href = DocumentBaseHref(document);
    if (href.empty())
        return outer ? std::optional<ImageSourceBase>(*outer) : std::nullopt;
    return ImageSourceBase(href, outer ? *outer : ImageSourceBase(HtmlDocumentPtr()));
}

// The URL a source of a srcdoc document stands for: a relative one resolved against the
// document's own base (one that blocking made, "data:" and a relative URL, likewise).
std::u16string UrlUnderBase(const std::u16string& source, const ImageSourceBase& base)
{
    // A base without a scheme ("//server/") has the one of the page.
    const bool schemeless = base.base.size() > 2 && (base.base[0] == u'/' || base.base[0] == u'\\') &&
                            (base.base[1] == u'/' || base.base[1] == u'\\');
    const std::u16string from = base.remote && schemeless ? u"http:" + base.base : base.base;
    const std::u16string url = UrlTextAsParsed(source);
    if (IsRelativeUrl(url))
        return ResolveAgainstBase(from, url);
    if (BeginsWithNoCaseW(url, u"data:")) {
        const std::u16string rest = url.substr(5);
        if (IsRelativeUrl(rest) && rest.find(u',') == std::u16string::npos)
            return u"data:" + ResolveAgainstBase(from, rest);
    }
    // An absolute source comes back as given, not in its parsed form.
    return source;
}

// Collects the URLs of srcdoc markup, nested srcdoc included; past kDocumentLevels or on a failed
// parse it adds nothing.
void UrlsOfDocument(const std::u16string& markup, int level, const ImageSourceBase* outer,
                    std::vector<ImageUrlSpan>& urls)
{
    const HtmlDocumentPtr document = HtmlDocument::Create();
    if (level >= kDocumentLevels || !ParseHtmlDocument(markup, *document))
        return;
    const std::optional<ImageSourceBase> base = InnerBase(*document, outer);
    std::u16string text;
    for (const ImageSourcePlace& place : PlacesWithImageSources(*document)) {
        if (!ReadImageSourcePlace(place, text))
            continue;
        if (place.form == ImageValueForm::Document) {
            // A nested document inherits this one's base, so a BASE found on the way is passed
            // down.
            UrlsOfDocument(text, level + 1, base ? &*base : nullptr, urls);
            continue;
        }
        for (ImageUrlSpan& url : ImageUrlsIn(text, place.form))
            urls.push_back({0, 0, base ? UrlUnderBase(url.url, *base) : std::move(url.url)});
    }
}

// Edits the places of one document; documentBase is the base its sources are judged by when
// it is not the outermost one's (null: the caller's own).
bool EditPlaces(const std::vector<ImageSourcePlace>& places, int level, const ImageSourceBase* documentBase,
                const ImageUrlWalk& walk, const std::function<bool(std::u16string& text, const ImageUrlSpan& url)>& edit)
{
    bool any = false;
    std::u16string text;
    for (const ImageSourcePlace& place : places) {
        if (!ReadImageSourcePlace(place, text))
            continue;
        bool changed = false;
        if (place.form == ImageValueForm::Document) {
            // Edited in a parse of the markup, which is written back when a URL in it changed.
            const HtmlDocumentPtr document = HtmlDocument::Create();
            // Beyond the level limit root stays null and is handled like markup that does not
            // parse.
            const HtmlElementPtr root = level < kDocumentLevels && ParseHtmlDocument(text, *document)
                                            ? document->DocumentElement()
                                            : nullptr;
            if (!root) {
                // Nothing in a document that is not followed may load.
                if (walk.dropUnfollowed && !text.empty()) {
                    text.clear();
                    changed = true;
                }
            } else {
                // A base is worked out only when the walk has one; the chain runs from the nearest
                // outer srcdoc base, else the walk's own.
                const std::optional<ImageSourceBase> base =
                    walk.base ? InnerBase(*document, documentBase ? documentBase : walk.base) : std::nullopt;
                // The inner URLs are resolved before editing only when this document or an outer
                // srcdoc has a BASE; otherwise the callback sees them raw and judges them by the
                // walk's base.
                const bool ownBase = base && (documentBase || !DocumentBaseHref(*document).empty());
                // The recursion edits the parsed tree's nodes; its result only decides whether the
                // markup is serialized again.
                if (EditPlaces(PlacesWithImageSources(*document), level + 1, ownBase ? &*base : nullptr, walk, edit)) {
                    // Markup written anew is escaped once more at each level: one grown many
                    // times longer (a hostile message's no-break spaces, say) goes when blocking.
                    std::u16string written = root->OuterHtml();
                    // Example: a 10,000-character srcdoc is emptied once its rewrite passes 85,536
                    // characters; without dropUnfollowed it is kept whatever its size.
                    if (walk.dropUnfollowed && written.size() > 2 * text.size() + 65536)
                        written.clear();
                    text = std::move(written);
                    changed = true;
                }
            }
        } else {
            const std::vector<ImageUrlSpan> urls = ImageUrlsIn(text, place.form);
            // URLs are edited from the last to the first, so an edit that changes length leaves
            // the earlier spans' offsets valid.
            for (auto url = urls.rbegin(); url != urls.rend(); ++url) {
                if (documentBase) {
                    // The copy keeps the span's offsets but carries the resolved URL, so the
                    // callback judges the loaded address while editing the stored text.
                    ImageUrlSpan resolved = *url;
                    resolved.url = UrlUnderBase(url->url, *documentBase);
                    // edit is called before the "||", so every URL is offered even after an
                    // earlier change.
                    changed = edit(text, resolved) || changed;
                } else {
                    changed = edit(text, *url) || changed;
                }
            }
        }
        // Only changed places are written, so untouched attributes keep their exact text.
        if (changed)
            WriteImageSourcePlace(place, text);
        any = any || changed;
    }
    return any;
}

// The text of a data: URL's content, its bytes as characters (enough to find the URLs in it);
// false for no data: URL, or one of an image, a sound, a video or a font.
bool DataSheetText(const std::u16string& url, std::u16string& text)
{
    const std::u16string parsed = UrlTextAsParsed(url);
    const size_t comma = parsed.find(u',');
    // Needs both the "data:" scheme and the comma that ends its type.
    if (!BeginsWithNoCaseW(parsed, u"data:") || comma == std::u16string::npos)
        return false;
    // The media type and parameters, between "data:" and the comma, lowercased for the checks
    // below.
    std::u16string type = ToLowerW(parsed.substr(5, comma - 5));
    const bool base64 = type.size() >= 7 && type.compare(type.size() - 7, 7, u";base64") == 0;
    size_t begin = 0;
    while (begin < type.size() && IsHtmlBlank(type[begin]))
        ++begin;
    // Leading blanks are skipped, so "data: image/png,..." still counts as an image and gives
    // false.
    for (const char16_t* media : {u"image/", u"audio/", u"video/", u"font/"}) {
        if (type.compare(begin, std::char_traits<char16_t>::length(media), media) == 0)
            return false;
    }
    text = parsed.substr(comma + 1);
    UnescapeUrlInPlace(text);
    if (base64) {
        std::string bytes;
        bytes.reserve(text.size());
        // Characters above ASCII become blanks before decoding.
        for (const char16_t c : text)
            bytes += c < 0x80 ? static_cast<char>(c) : ' ';
        std::string decoded;
        Base64DecodeToString(bytes.data(), bytes.size(), decoded);
        text.assign(decoded.begin(), decoded.end());
        // Widening a signed char makes 0xFF into 0xFFFF; the mask brings each character back to
        // its byte value.
        for (char16_t& c : text)
            c &= 0xFF;
    }
    return true;
}

// Gathers the remote URLs a data: style sheet refers to, following data: URLs inside it; other
// local URLs are ignored because DataSheetText rejects them.
void RemoteUrlsOfSheet(const std::u16string& url, int level, std::vector<std::u16string>& remote, bool& unfollowed)
{
    std::u16string text;
    if (!DataSheetText(url, text))
        return;
    // Checked after DataSheetText, so only a real data: sheet past the limit counts as unfollowed.
    if (level >= kDocumentLevels) {
        unfollowed = true;
        return;
    }
    for (CssUrlReference& reference : FindCssUrls(text)) {
        if (IsRemoteImageSource(reference.url))
            remote.push_back(std::move(reference.url));
        else
            RemoteUrlsOfSheet(reference.url, level + 1, remote, unfollowed);
    }
}

} // namespace

// False only for a null element or a missing attribute; an element with no text children gives
// true with empty text.
bool ReadImageSourcePlace(const ImageSourcePlace& place, std::u16string& text)
{
    text.clear();
    if (!place.element)
        return false;
    if (!place.attribute.empty())
        return place.element->GetAttribute(place.attribute, text);
    // Only direct text children are joined.
    for (const HtmlNodePtr& child : place.element->ChildNodes()) {
        if (child->Kind() == HtmlNodeKind::Text)
            text += child->Data();
    }
    return true;
}

void WriteImageSourcePlace(const ImageSourcePlace& place, const std::u16string& text)
{
    if (!place.element)
        return;
    // An attribute place is set whole, even when the text is empty.
    if (!place.attribute.empty()) {
        place.element->SetAttribute(place.attribute, text);
        return;
    }
    // The text goes into the element's first text; the others (the parser makes none) empty.
    bool written = false;
    for (const HtmlNodePtr& child : place.element->ChildNodes()) {
        if (child->Kind() != HtmlNodeKind::Text)
            continue;
        child->SetData(written ? std::u16string() : text);
        written = true;
    }
}

// Spans are half-open offsets [start, end) into text, except for Document, whose spans are 0,0.
std::vector<ImageUrlSpan> ImageUrlsIn(const std::u16string& text, ImageValueForm form)
{
    std::vector<ImageUrlSpan> urls;
    switch (form) {
    case ImageValueForm::Url:
        // The whole text is one URL, even when empty.
        urls.push_back({0, text.size(), text});
        break;
    case ImageValueForm::SrcSet: {
        // As a browser splits a srcset: blanks and commas between candidates, a URL up to a
        // blank (commas at its end belong to no URL), descriptors up to a comma outside "()".
        size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && (IsHtmlBlank(text[at]) || text[at] == u','))
                ++at;
            if (at >= text.size())
                break;
            const size_t start = at;
            while (at < text.size() && !IsHtmlBlank(text[at]))
                ++at;
            size_t end = at;
            // text[end - 1] exists because the URL's first character is neither blank nor comma; a
            // comma at its end also ends the candidate, so no descriptors are read.
            const bool commaEnded = text[end - 1] == u',';
            while (end > start && text[end - 1] == u',')
                --end;
            if (end > start)
                urls.push_back({start, end, text.substr(start, end - start)});
            if (commaEnded)
                continue;
            // depth lets a descriptor such as "f(1,2)" hold commas without ending the candidate.
            int depth = 0;
            while (at < text.size() && (text[at] != u',' || depth > 0)) {
                if (text[at] == u'(')
                    ++depth;
                else if (text[at] == u')' && depth > 0)
                    --depth;
                ++at;
            }
        }
        break;
    }
    case ImageValueForm::Css:
        for (CssUrlReference& url : FindCssUrls(text))
            urls.push_back({url.start, url.end, std::move(url.url)});
        break;
    case ImageValueForm::List:
        // The "<=" makes the entry after the last ";" count; entries are trimmed and empty ones
        // skipped, so "a.svg; ;b.svg" gives two spans.
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find(u';', at);
            if (end == std::u16string::npos)
                end = text.size();
            size_t start = at;
            size_t stop = end;
            while (start < stop && IsHtmlBlank(text[start]))
                ++start;
            while (stop > start && IsHtmlBlank(text[stop - 1]))
                --stop;
            if (stop > start)
                urls.push_back({start, stop, text.substr(start, stop - start)});
            at = end + 1;
        }
        break;
    case ImageValueForm::Document:
        UrlsOfDocument(text, 0, nullptr, urls);
        break;
    case ImageValueForm::Refresh:
        if (const std::optional<ImageUrlSpan> url = RefreshUrlIn(text))
            urls.push_back(*url);
        break;
    }
    return urls;
}

// edit may change text at the span it is given and returns whether it did.
void EditImageUrls(const HtmlNode& root, const std::function<bool(std::u16string& text, const ImageUrlSpan& url)>& edit,
                   const ImageUrlWalk& walk)
{
    EditPlaces(FindImageSourcePlaces(root), 0, nullptr, walk, edit);
}

// unfollowed may be null; when given, it reports whether a data: sheet lay too deep to read.
std::vector<std::u16string> RemoteUrlsOfDataSheet(const std::u16string& url, bool* unfollowed)
{
    std::vector<std::u16string> remote;
    bool deeper = false;
    RemoteUrlsOfSheet(url, 0, remote, deeper);
    if (unfollowed)
        *unfollowed = deeper;
    return remote;
}

// The first HTML BASE with an href wins, even an empty one, which callers treat as no base.
std::u16string DocumentBaseHref(const HtmlNode& root)
{
    for (const HtmlElementPtr& element : root.DescendantElements()) {
        std::u16string href;
        if (element->Namespace() == HtmlNamespace::Html && EqualsNoCaseW(element->TagName(), u"BASE") &&
            element->GetAttribute(u"href", href))
            return href;
    }
    return {};
}

bool IsRelativeUrl(const std::u16string& url)
{
    if (url.empty())
        return false;
    // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letter(url[0]))
        return true;
    for (size_t i = 1; i < url.size(); ++i) {
        const char16_t c = url[i];
        if (c == u':')
            return false;
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return true;
    }
    return true;
}

std::u16string ResolveAgainstBase(const std::u16string& base, const std::u16string& relative)
{
    if (relative.empty())
        return base;
    const size_t scheme = base.find(u"://");
    if (scheme == std::u16string::npos || !PathIsUrl(base))
        return relative;
    const auto slash = [](char16_t c) { return c == u'/' || c == u'\\'; };
    if (relative.size() >= 2 && slash(relative[0]) && slash(relative[1]))
        return base.substr(0, scheme + 1) + relative;
    size_t pathStart = base.find_first_of(u"/\\?#", scheme + 3);
    if (pathStart == std::u16string::npos)
        pathStart = base.size();
    if (slash(relative[0]))
        return base.substr(0, pathStart) + relative;
    size_t pathEnd = base.find_first_of(u"?#", pathStart);
    if (pathEnd == std::u16string::npos)
        pathEnd = base.size();
    if (relative[0] == u'#')
        return base.substr(0, base.find(u'#')) + relative;
    if (relative[0] == u'?')
        return base.substr(0, pathEnd) + relative;
    const std::u16string path = base.substr(pathStart, pathEnd - pathStart);
    const size_t lastSlash = path.find_last_of(u"/\\");
    const std::u16string directory = lastSlash == std::u16string::npos ? u"/" : path.substr(0, lastSlash + 1);
    return base.substr(0, pathStart) + directory + relative;
}

bool IsRemoteImageSource(const std::u16string& source)
{
    const std::u16string url = UrlTextAsParsed(source);
    // Files, and the message's own parts and data.
    for (const char16_t* local : {u"file:", u"cid:", u"mid:", u"data:"}) {
        if (BeginsWithNoCaseW(url, local))
            return false;
    }
    auto slash = [](char16_t c) { return c == u'/' || c == u'\\'; };
    // A scheme-relative "//host/x" loads from another machine.
    if (url.size() > 2 && slash(url[0]) && slash(url[1]))
        return true;
    return PathIsUrl(url);
}

ImageSourceBase::ImageSourceBase(const HtmlDocumentPtr& document)
{
    // A null document leaves the base empty, so it is not remote.
    if (document)
        base = UrlTextAsParsed(DocumentBaseHref(*document));
    remote = !base.empty() && IsRemoteImageSource(base);
}

bool ImageSourceBase::IsRemote(const std::u16string& source) const
{
    // A relative source counts as remote only under a remote base.
    return IsRemoteImageSource(source) || (remote && IsRelativeUrl(UrlTextAsParsed(source)));
}

std::u16string ImageSourceBase::LoadedUrl(const std::u16string& source) const
{
    const std::u16string url = UrlTextAsParsed(source);
    return remote && IsRelativeUrl(url) ? ResolveAgainstBase(base, url) : url;
}

bool ImageSourceBase::IsBlocked(const std::u16string& source) const
{
    const std::u16string url = UrlTextAsParsed(source);
    if (!BeginsWithNoCaseW(url, u"data:"))
        return false;
    const std::u16string rest = url.substr(5);
    return IsRemoteImageSource(rest) || (remote && IsRelativeUrl(rest) && rest.find(u',') == std::u16string::npos);
}

ImageSourceBase::ImageSourceBase(const std::u16string& href, const ImageSourceBase& outer)
{
    base = UrlTextAsParsed(href);
    if (outer.remote && IsRelativeUrl(base)) {
        base = ResolveAgainstBase(outer.base, base);
        remote = true;
    } else {
        remote = !base.empty() && IsRemoteImageSource(base);
    }
}

// blocks decides, for each remote source, whether it is kept from loading.
void BlockRemoteImagePlaces(const HtmlNode& root, const ImageSourceBase& base,
                            const std::function<bool(const std::u16string& source)>& blocks)
{
    const auto edit = [&](std::u16string& text, const ImageUrlSpan& url) {
        if (BeginsWithNoCaseW(UrlTextAsParsed(url.url), u"data:")) {
            // A data: style sheet that imports from another machine goes whole.
            bool unfollowed = false;
            const std::vector<std::u16string> loaded = RemoteUrlsOfDataSheet(url.url, &unfollowed);
            // A data: URL stays when it was read fully and nothing it reaches is blocked; an image
            // data: URL reaches nothing and stays.
            if (!unfollowed && std::none_of(loaded.begin(), loaded.end(), blocks))
                return false;
            // The whole URL becomes "data:,", an empty data URL.
            text.replace(url.start, url.end - url.start, u"data:,");
            return true;
        }
        if (!base.IsRemote(url.url) || !blocks(url.url))
            return false;
        text.insert(url.start, u"data:");
        return true;
    };
    // dropUnfollowed is set, so srcdoc markup too deep to follow, or grown too long by rewriting,
    // is emptied.
    EditImageUrls(root, edit, ImageUrlWalk{&base, true});
}
