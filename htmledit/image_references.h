// The places of a document from which a browser fetches images, and the other things a page
// loads by itself, besides the src of an IMG: the srcset of IMG and SOURCE, the lowsrc and
// dynsrc of IMG, the src of an image INPUT, the background of BODY and of the table elements,
// the poster and src of VIDEO, the src of AUDIO, SOURCE, TRACK, EMBED, IFRAME, FRAME and
// BGSOUND, the data of OBJECT, the href of a LINK that fetches (icons, style sheets,
// preloading) and its imagesrcset, the href of an SVG image, feImage and use, the values an SVG
// set or animate gives an href, url(...) in the SVG presentation attributes (fill, filter, ...),
// url(...) and @import strings in style attributes and STYLE elements, the address of a META
// refresh, and every such place of the document an IFRAME's srcdoc holds (its IMG src too).
// Each place's URLs are found with where they stand in its text, so that they can be changed in
// place (blocked) and listed.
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
    Refresh,  // a META refresh's content: "seconds; url=address"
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
// and end 0): EditImageUrls edits them in a parse of the markup. A relative URL of a document
// that has a BASE of its own comes resolved against it, as it loads.
std::vector<ImageUrlSpan> ImageUrlsIn(const std::u16string& text, ImageValueForm form);

struct ImageSourceBase;

// How EditImageUrls walks the documents that srcdoc attributes hold.
struct ImageUrlWalk {
    // The base of the outermost document: given, a relative URL of a srcdoc document that has a
    // BASE of its own (or is inside one that has) is handed to edit resolved against that BASE,
    // as it loads, its span still that of its text.
    const ImageSourceBase* base = nullptr;
    // A srcdoc whose document lies deeper than the levels followed, cannot be read, or whose
    // edited markup would be more than twice as long (and 64 K) is emptied: nothing in it can load.
    bool dropUnfollowed = false;
};

// Calls edit for every URL of every place, the last URL of a place's text first, so that an
// edit of the text leaves the spans still to come in place; a place whose text an edit changed
// (edit returned true) is written back.
void EditImageUrls(const HtmlNode& root, const std::function<bool(std::u16string& text, const ImageUrlSpan& url)>& edit,
                   const ImageUrlWalk& walk = {});

// The remote URLs a "data:" URL loads when it is taken as a style sheet (a LINK's href, an
// @import): those of its url() and @import strings, and those of the data: sheets it imports in
// turn; unfollowed (when given) tells whether a sheet is imported deeper than the levels
// followed. Empty for any other URL, and for a data: URL of an image, a sound, a video or a font.
std::vector<std::u16string> RemoteUrlsOfDataSheet(const std::u16string& url, bool* unfollowed = nullptr);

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
    // The base of a document inside another (a srcdoc's) whose BASE has the href: a relative
    // href goes from the outer document's base.
    ImageSourceBase(const std::u16string& href, const ImageSourceBase& outer);
    bool IsRemote(const std::u16string& source) const;
    // The URL the source loads from, as far as it is known.
    std::u16string LoadedUrl(const std::u16string& source) const;
    // A source that blocking made: "data:" in front of a remote source. A data: image of the
    // message itself ("data:image/png;base64,...", always with a comma) is none.
    bool IsBlocked(const std::u16string& source) const;
};

// Blocks the remote sources of every place of the document besides IMG src (see
// FindImageSourcePlaces) for which blocks is true: "data:" goes in front of each, so that
// nothing loads and unblocking can take it away again. A srcdoc's sources are judged by its own
// BASE; a srcdoc deeper than the levels followed is emptied, and a data: style sheet that loads
// a blocked source (see RemoteUrlsOfDataSheet) becomes an empty one ("data:,"): these two stay so
// when unblocked.
void BlockRemoteImagePlaces(const HtmlNode& root, const ImageSourceBase& base,
                            const std::function<bool(const std::u16string& source)>& blocks);
