// Developer tool for the HTML document layer.
//   prvx-html imgs FILE       each IMG of the file's HTML: source, content id, local path (tab-separated)
//   prvx-html serialize FILE  the document's markup as the document layer writes it
//   prvx-html bodyop OP FORM FILE
//                             runs one body operation (number 0-15 or name, e.g. FlattenSpans;
//                             16 or ConvertToEditorHtml: the editor's lines, each also listed)
//                             and prints the result count, the text in the output form (number
//                             0-4 or name) and what the operation collected
//   prvx-html build [--mode br|div|p|pre] [--quote PREFIX] [--quote-tag TAG] [--face FACE]
//                   [--size POINTS] [--version N] [--doctype] [--body-only] [FILE]
//                             an editor document made from plain text (FILE or standard input):
//                             the whole document with the editor's style sheet, or its body only
// Files are read as UTF-8.
#include "htmledit/body_operations.h"
#include "htmledit/document_builder.h"
#include "platform/mshtml/html_body_document.h"
#include "platform/mshtml/html_parser.h"
#include "text/codepage.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::cerr << "usage: prvx-html imgs FILE\n       prvx-html serialize FILE\n       prvx-html bodyop OP FORM FILE\n"
                 "       prvx-html build [--mode br|div|p|pre] [--quote PREFIX] [--quote-tag TAG] [--face FACE]\n"
                 "                       [--size POINTS] [--version N] [--doctype] [--body-only] [FILE]\n";
    return 2;
}

bool ReadBytes(const char* path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(bytes.data(), size));
}

bool ReadFile(const char* path, std::u16string& text)
{
    std::string bytes;
    return ReadBytes(path, bytes) && DecodeCodePage(kCodePageUtf8, bytes, text);
}

std::string Utf8(const std::u16string& text)
{
    std::string bytes;
    EncodeCodePage(kCodePageUtf8, text, bytes);
    return bytes;
}

bool ParseNumber(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return true;
}

// Plain text with its line ends made CR LF, as the editor's text arrives.
std::u16string WithCrLf(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        if (text[i] == u'\n' || text[i] == u'\r')
            out += u"\r\n";
        else
            out += text[i];
    }
    return out;
}

int Build(int argc, char** argv)
{
    STR_HTML_DOC_OPTIONS options;
    options.wholeDocument = true;
    options.quoteStartTag = u"<BLOCKQUOTE class=cite>";
    options.fontFace = u"Arial";
    int sizeIndex = 2;
    const char* file = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        std::u16string value;
        if (arg == "--mode" && hasValue) {
            const std::string mode = argv[++i];
            if (mode == "br")
                options.lineMode = LinesJoinedByBr;
            else if (mode == "div")
                options.lineMode = LinePerDiv;
            else if (mode == "p")
                options.lineMode = LinePerP;
            else if (mode == "pre")
                options.lineMode = LinePerPre;
            else
                return Usage();
        } else if ((arg == "--quote" || arg == "--quote-tag" || arg == "--face") && hasValue) {
            if (!DecodeCodePage(kCodePageUtf8, argv[++i], value))
                return Usage();
            if (arg == "--quote") {
                options.quotePrefix = value;
                options.quoting = true;
            } else if (arg == "--quote-tag") {
                options.quoteStartTag = value;
            } else {
                options.fontFace = value;
            }
        } else if (arg == "--size" && hasValue) {
            if (!ParseNumber(argv[++i], options.fontSize))
                return Usage();
        } else if (arg == "--version" && hasValue) {
            if (!ParseNumber(argv[++i], options.browserVersion))
                return Usage();
        } else if (arg == "--doctype") {
            options.doctype = true;
        } else if (arg == "--body-only") {
            options.wholeDocument = false;
        } else if (arg.rfind("--", 0) != 0 && file == nullptr) {
            file = argv[i];
        } else {
            return Usage();
        }
    }
    std::u16string text;
    if (file != nullptr) {
        if (!ReadFile(file, text)) {
            std::cerr << "prvx-html: cannot read " << file << "\n";
            return 1;
        }
    } else {
        std::ostringstream bytes;
        bytes << std::cin.rdbuf();
        if (!DecodeCodePage(kCodePageUtf8, bytes.str(), text)) {
            std::cerr << "prvx-html: the input is not UTF-8\n";
            return 1;
        }
    }
    text = WithCrLf(text);
    // A last line end closes the last line; it opens no empty line of its own.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
        text.resize(text.size() - 2);
    options.text = text;
    options.styleSheetText = BuildEditorStyleSheet(options.fontFace, sizeIndex, options.browserVersion);
    std::cout << Utf8(BuildHtmlDocument(options));
    return 0;
}

// A number in the range or one of the names (compared exactly); -1 when neither.
int ParseChoice(const std::string& text, const std::vector<std::string>& names)
{
    int value = 0;
    if (ParseNumber(text, value))
        return value < static_cast<int>(names.size()) ? value : -1;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

int BodyOperation(char** argv)
{
    const int operation = ParseChoice(
        argv[2], {"RemoveActiveContent", "SimplifyForEditor", "NormalizeFontElements", "FlattenSpans", "CidToFile",
                  "FileToCid", "AddLocalImageParts", "CollectRemoteImageUrls", "BlockRemoteImages",
                  "UnblockRemoteImages", "MapOriginalLocations", "SetPartContentIds", "MarkInlineParts",
                  "CollectImagesOnly", "Reserialize", "SummarizeDivs", "ConvertToEditorHtml"});
    const int form = ParseChoice(argv[3], {"BodyOuterText", "BodyInnerHtml", "BodyOuterHtml", "HeadAndBody",
                                           "WholeDocument"});
    if (operation < 0 || form < 0)
        return Usage();
    std::u16string html;
    if (!ReadFile(argv[4], html)) {
        std::cerr << "prvx-html: cannot read " << argv[4] << "\n";
        return 1;
    }
    CHtmlBodyDocument document;
    document.Load(html, false);
    if (!document.m_loaded) {
        std::cerr << "prvx-html: the markup is over the document's limits\n";
        return 1;
    }
    CHtmlBodyOperations operations(document);
    int result = 0;
    if (operation == 16) {
        document.SetQuoteFormat(u"<BLOCKQUOTE>", 0, 0, true);
        operations.ConvertToEditorHtml(form);
    } else {
        result = operations.RunOperation(operation, form);
    }
    std::cout << "result\t" << result << "\n" << Utf8(document.m_htmlText) << "\n";
    for (const STR_HTML_IMAGE& image : document.m_images)
        std::cout << "image\t" << Utf8(image.source) << '\t' << Utf8(image.contentId) << '\t' << Utf8(image.filePath)
                  << '\n';
    for (const STR_URL_PARTS& url : document.m_remoteImageUrls)
        std::cout << "remote\t" << url.schemeCode << '\t' << Utf8(url.server) << '\t' << Utf8(url.objectPath) << '\n';
    for (const STR_HTML_BLOCK& line : document.m_lines)
        std::cout << "line\t" << Utf8(line.outerHtml) << '\n';
    document.Close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "build")
        return Build(argc, argv);
    if (argc == 5 && std::string(argv[1]) == "bodyop")
        return BodyOperation(argv);
    if (argc != 3)
        return Usage();
    const std::string command = argv[1];
    if (command != "imgs" && command != "serialize")
        return Usage();
    std::string bytes;
    std::u16string html;
    if (!ReadBytes(argv[2], bytes)) {
        std::cerr << "prvx-html: cannot read " << argv[2] << "\n";
        return 1;
    }
    // Markup the document layer would refuse is refused before it is converted.
    if (IsHtmlMarkupOverLimits(bytes)) {
        std::cerr << "prvx-html: the markup is over the document's limits\n";
        return 1;
    }
    if (!DecodeCodePage(kCodePageUtf8, bytes, html)) {
        std::cerr << "prvx-html: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::string().swap(bytes);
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
