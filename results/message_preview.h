// What the preview shows of a message file: one HTML page made by our MIME reader (the HTML
// body with the style sheets of its head, or the plain body in a PRE block), with every "cid:"
// image pointing at the saved part it names, and a short block of header lines (with the
// attachments listed) that the window draws itself above the page, out of the reach of
// anything the message holds. The page is parsed once into a document of our HTML layer; the
// view is given that document's markup, so the element lists read from it describe exactly
// what is shown.
#pragma once

#include "platform/mshtml/html_node.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct PreviewResource
{
    std::string mimeType;
    std::string bytes;
};

struct PreviewPage
{
    HtmlDocumentPtr document; // never null once built
    // Parts the page refers to by relative address ("part/1", ...).
    std::map<std::string, PreviewResource> resources;
    // The message's header lines as label and value ("From:", ...): plain text, never markup.
    std::vector<std::pair<std::u16string, std::u16string>> headerLines;
};

// An empty page (what "about:blank" shows).
PreviewPage MakeEmptyPreviewPage();
// A page holding the given markup as it stands (a body set by the program, or a document).
PreviewPage MakeHtmlPreviewPage(const std::u16string& html);
// Reads the message file and builds its page; a file that cannot be read gives a page that
// says so, never an error of the view.
PreviewPage MakeMessagePreviewPage(const std::u16string& path, const std::u16string& tempFolder);

// The markup the view is given for the page.
std::u16string PreviewPageMarkup(const PreviewPage& page);
