// The places of a document from which a browser fetches images, and the other things a page
// loads by itself, besides the src of an IMG: the srcset of IMG and SOURCE, the lowsrc and
// dynsrc of IMG, the src of an image INPUT, the background of BODY and of the table elements,
// the poster and src of VIDEO, the src of AUDIO, SOURCE, TRACK, EMBED, IFRAME, FRAME and
// BGSOUND, the data of OBJECT, the href of a LINK that fetches (icons, style sheets,
// preloading) and its imagesrcset, the href of an SVG image, feImage and use, the values an SVG
// set or animate gives an href, url(...) in the SVG presentation attributes (fill, filter, ...),
// url(...) and @import strings in style attributes and STYLE elements, and every such place of the
// document an IFRAME's srcdoc holds (its IMG src too). Each place's URLs are found with where they stand in its text, so that they can be
// changed in place (blocked) and listed.
#pragma once

#include "platform/mshtml/html_node.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

enum class ImageValueForm {
    Url,      // the whole value is one URL
    SrcSet,   // a srcset list: "url [descriptor], url [descriptor], ..."
    Css,      // a style text: url(...), image-set() and @import strings
    List,     // an animation's values: "url; url; ..."
    Document, // a document's markup (an IFRAME's srcdoc): the URLs of its own places
};

struct ImageSourcePlace {
    HtmlElementPtr element;
    std::u16string attribute;   // empty for the text of a STYLE element
    ImageValueForm form = ImageValueForm::Url;
};

// A URL inside a place's text: its span and its text as the browser reads it (CSS escapes
// decoded; blanks, tabs and line breaks not yet taken out).
struct ImageUrlSpan {
    size_t start = 0;
    size_t end = 0;
    std::u16string url;
};

// The places of the document in document order, IMG src left out (the image records hold it).
std::vector<ImageSourcePlace> FindImageSourcePlaces(const HtmlNode& root);
// The text of a place (an attribute's value, or a STYLE element's text); false when it has none.
bool ReadImageSourcePlace(const ImageSourcePlace& place, std::u16string& text);
// Writes the text back to the place.
void WriteImageSourcePlace(const ImageSourcePlace& place, const std::u16string& text);
// The URLs of a place's text, in order. Those of a Document's places come without a span (start
// and end 0): EditImageUrls edits them in a parse of the markup.
std::vector<ImageUrlSpan> ImageUrlsIn(const std::u16string& text, ImageValueForm form);
// Calls edit for every URL of every place, the last URL of a place's text first, so that an
// edit of the text leaves the spans still to come in place; a place whose text an edit changed
// (edit returned true) is written back.
void EditImageUrls(const HtmlNode& root, const std::function<bool(std::u16string& text, const ImageUrlSpan& url)>& edit);

// The href of the document's first BASE element that has one; empty when there is none.
std::u16string DocumentBaseHref(const HtmlNode& root);
// Whether the URL text (as a URL parser reads it) is relative: it has no scheme and is not
// empty. Such a source loads from where the document's base points.
bool IsRelativeUrl(const std::u16string& url);
// The relative URL resolved against a base of the "scheme://server/path" form, for listing;
// the URL itself when the base has another form.
std::u16string ResolveAgainstBase(const std::u16string& base, const std::u16string& relative);

// A source that loads from another machine: a URL other than file:, cid:, mid: or data:, or a
// protocol-relative ("//server/...") or UNC ("\\server\...") path, which a browser fetches as
// well. The source is taken as a browser's URL parser takes it: blanks around it and tabs or
// line breaks anywhere in it do not stop it from loading.
bool IsRemoteImageSource(const std::u16string& source);

// How the sources of one document load: a base that loads from another machine makes every
// relative source load from there too.
struct ImageSourceBase {
    std::u16string base;
    bool remote = false;

    explicit ImageSourceBase(const HtmlDocumentPtr& document);
    bool IsRemote(const std::u16string& source) const;
    // The URL the source loads from, as far as it is known.
    std::u16string LoadedUrl(const std::u16string& source) const;
    // A source that blocking made: "data:" in front of a remote source. A data: image of the
    // message itself ("data:image/png;base64,...", always with a comma) is none.
    bool IsBlocked(const std::u16string& source) const;
};

// Blocks the remote sources of every place of the document besides IMG src (see
// FindImageSourcePlaces) for which blocks is true: "data:" goes in front of each, so that
// nothing loads and unblocking can take it away again.
void BlockRemoteImagePlaces(const HtmlNode& root, const ImageSourceBase& base,
                            const std::function<bool(const std::u16string& source)>& blocks);
