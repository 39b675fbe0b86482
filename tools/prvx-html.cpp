// Developer tool for the HTML document layer.
//   prvx-html imgs FILE       each IMG of the file's HTML: source, content id, local path (tab-separated)
//   prvx-html serialize FILE  the document's markup as the document layer writes it
// The file is read as UTF-8.
#include "platform/mshtml/html_body_document.h"
#include "text/codepage.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

int Usage()
{
    std::cerr << "usage: prvx-html imgs FILE\n       prvx-html serialize FILE\n";
    return 2;
}

bool ReadFile(const char* path, std::u16string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return DecodeCodePage(kCodePageUtf8, bytes.str(), text);
}

std::string Utf8(const std::u16string& text)
{
    std::string bytes;
    EncodeCodePage(kCodePageUtf8, text, bytes);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    const std::string command = argv[1];
    if (command != "imgs" && command != "serialize")
        return Usage();
    std::u16string html;
    if (!ReadFile(argv[2], html)) {
        std::cerr << "prvx-html: cannot read " << argv[2] << "\n";
        return 1;
    }
    CHtmlBodyDocument document;
    document.Load(html, false);
    if (!document.m_loaded) {
        std::cerr << "prvx-html: the markup is over the document's limits\n";
        return 1;
    }
    if (command == "imgs") {
        document.RunOperation(CollectImagesOnly, WholeDocument);
        for (const STR_HTML_IMAGE& image : document.m_images)
            std::cout << Utf8(image.source) << '\t' << Utf8(image.contentId) << '\t' << Utf8(image.filePath) << '\n';
    } else {
        document.ReadDocumentHtml(WholeDocument);
        std::cout << Utf8(document.m_htmlText) << '\n';
    }
    document.Close();
    return 0;
}
