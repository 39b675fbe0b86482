// Messages the preview's benchmarks show: long DIV lists, sibling paragraphs, many links, deeply
// nested DIVs, a large table, a heavy inline style, a newsletter with a large inline "data:"
// picture, thousands of inline pictures, a long plain text, a message with one very long
// attribute and one with thousands of attachments.
#pragma once

#include "text/codepage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace preview_bench {

inline std::string HtmlMessage(const std::string& body)
{
    return "From: Alice <alice@example.com>\r\n"
           "Subject: Long\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "\r\n"
           "<html><head><style>.n{color:#333}</style></head><body>" +
           body + "</body></html>\r\n";
}

// One short line per DIV, as a long newsletter or a quoted thread has them.
inline std::string DivMessage(int divs)
{
    std::string body;
    for (int i = 0; i < divs; ++i)
        body += "<div class=n>line " + std::to_string(i) + "</div>\r\n";
    return HtmlMessage(body);
}

// One SPAN whose inline style holds that many declarations, amid 200 DIVs.
inline std::string HeavyStyleMessage(int declarations)
{
    std::string style;
    for (int i = 0; i < declarations; ++i)
        style += "x-" + std::to_string(i) + ": " + std::to_string(i) + "px; ";
    std::string body;
    for (int i = 0; i < 100; ++i)
        body += "<div>before " + std::to_string(i) + "</div>";
    body += "<div><span style=\"" + style + "\">styled</span></div>";
    for (int i = 0; i < 99; ++i)
        body += "<div>after " + std::to_string(i) + "</div>";
    return HtmlMessage(body);
}

// A newsletter: a table of forty linked items and a picture of about `bytes` bytes written into
// the page as a "data:" address, the HTML sent quoted-printable in lines of 76 characters.
inline std::string NewsletterMessage(size_t bytes)
{
    std::string html = "<html><head><style>body{font-family:Arial} .c{color:#333}</style></head><body>"
                       "<table width=600 align=center>";
    for (int i = 0; i < 40; ++i)
        html += "<tr><td class=c style=\"padding:8px;font-size:14px\"><a href=\"https://news.example/item" +
                std::to_string(i) + "?utm=x\">Item " + std::to_string(i) +
                "</a> Lorem ipsum dolor sit amet, consectetur adipiscing elit.</td></tr>";
    static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string picture = "iVBORw0KGgo";
    unsigned seed = 1;
    while (picture.size() < bytes / 3 * 4) {
        seed = seed * 1103515245u + 12345u;
        picture += kBase64[(seed >> 16) % 64];
    }
    html += "<tr><td><a href=\"https://news.example/\"><img alt=hero width=600 src=\"data:image/png;base64," +
            picture + "\"></a></td></tr></table></body></html>";
    // Quoted-printable: "=" written as "=3D", soft breaks after 75 characters.
    std::string encoded;
    size_t line = 0;
    for (const char c : html) {
        const std::string unit = c == '=' ? std::string("=3D") : std::string(1, c);
        if (line + unit.size() > 75) {
            encoded += "=\r\n";
            line = 0;
        }
        encoded += unit;
        line += unit.size();
    }
    return "From: News <news@example.com>\r\nTo: you@example.com\r\nSubject: Weekly news\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
           encoded + "\r\n";
}

// One IMG whose title is about `bytes` characters long, written in lines of 76.
inline std::string LongAttributeMessage(size_t bytes)
{
    const std::string chunk = std::string(76, 'a') + "\r\n";
    std::string title;
    title.reserve(bytes + chunk.size());
    while (title.size() < bytes)
        title += chunk;
    return "From: Mem <s@x.y>\r\nTo: d@e.f\r\nSubject: attribute\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
           "<html><body><p>x</p><img src=\"cid:img1@x\" title=\"" +
           title + "\"><p>after</p></body></html>\r\n";
}

inline std::string MessageHead(const std::string& subject)
{
    return "From: Speed <speed@example.org>\r\nTo: d@example.org\r\nSubject: " + subject +
           "\r\nMIME-Version: 1.0\r\n";
}

// DIVs nested `depth` deep around one word.
inline std::string NestedDivMessage(int depth)
{
    std::string html = "<html><body><p>NESTED</p>";
    for (int i = 0; i < depth; ++i)
        html += "<div>";
    html += "deep";
    for (int i = 0; i < depth; ++i)
        html += "</div>";
    return MessageHead("Nested") + "Content-Type: text/html; charset=utf-8\r\n\r\n" + html +
           "<p>END</p></body></html>\r\n";
}

// Sibling paragraphs, one short line each: a long page without any nesting.
inline std::string SiblingParagraphsMessage(int paragraphs)
{
    std::string html = "<html><body>";
    for (int i = 0; i < paragraphs; ++i)
        html += "<p>para " + std::to_string(i) + "</p>\r\n";
    return MessageHead("Paragraphs") + "Content-Type: text/html; charset=utf-8\r\n\r\n" + html +
           "</body></html>\r\n";
}

// Links one after another, each to an address of its own (none of them is ever loaded).
inline std::string LinksMessage(int links)
{
    std::string html = "<html><body>";
    for (int i = 0; i < links; ++i)
        html += "<a href=\"http://127.0.0.1:18662/a" + std::to_string(i) + "\">link " + std::to_string(i) + "</a>\r\n";
    return MessageHead("Links") + "Content-Type: text/html; charset=utf-8\r\n\r\n" + html +
           "</body></html>\r\n";
}

// A table of `rows` rows of ten numbered cells.
inline std::string TableMessage(int rows)
{
    std::string html = "<html><body><p>TABLE</p><table border=1>";
    for (int row = 0; row < rows; ++row) {
        html += "<tr>";
        for (int cell = 0; cell < 10; ++cell)
            html += "<td>" + std::to_string(row * 10 + cell) + "</td>";
        html += "</tr>\r\n";
    }
    return MessageHead("Table") + "Content-Type: text/html; charset=utf-8\r\n\r\n" + html +
           "</table><p>END</p></body></html>\r\n";
}

// An HTML body showing `images` small pictures, each a part of its own named by its Content-ID.
inline std::string InlineImagesMessage(int images)
{
    static const char kPicture[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    std::string message = MessageHead("Pictures") +
                          "Content-Type: multipart/related; boundary=\"B\"\r\n\r\n--B\r\n"
                          "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>PICTURES</p>";
    for (int i = 0; i < images; ++i)
        message += "<img src=\"cid:i" + std::to_string(i) + "@x\" width=8 height=8>\r\n";
    message += "<p>END</p></body></html>\r\n";
    for (int i = 0; i < images; ++i)
        message += "--B\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <i" +
                   std::to_string(i) + "@x>\r\n\r\n" + kPicture + "\r\n";
    return message + "--B--\r\n";
}

// A plain-text body of about `bytes` bytes in lines of 76.
inline std::string PlainTextMessage(size_t bytes)
{
    const std::string line = "The quick brown fox jumps over the lazy dog, line after line of plain text." +
                             std::string("\r\n");
    std::string body;
    body.reserve(bytes + line.size());
    while (body.size() < bytes)
        body += line;
    return MessageHead("Plain") + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
           body;
}

// A short plain text with `files` small attachments.
inline std::string AttachmentsMessage(int files)
{
    std::string message = MessageHead("Attachments") +
                          "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\n"
                          "Content-Type: text/plain; charset=utf-8\r\n\r\nATTACHMENTS\r\n";
    for (int i = 0; i < files; ++i)
        message += "--B\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                   "Content-Disposition: attachment; filename=\"file" +
                   std::to_string(i) + ".bin\"\r\n\r\naGVsbG8gd29ybGQ=\r\n";
    return message + "--B--\r\n";
}

// A message whose header block holds 20 address lines (4 each of From, Sender, Reply-To, To and
// Cc), each of `mailboxes` mailboxes with right-to-left names, encoded words, quoted pairs and
// comments holding ">" and "@": each line as long as the block lets a line be.
inline std::string AddressLinesMessage(int mailboxes)
{
    const char* names[] = {"\xD7\x90\xD7\x91\xD7\x92 ", "=?utf-8?b?2KfZhNmF2K/Zitix?= ", "\"Smith, \\\"J\\\" ",
                           "CEO (x>y@z) "};
    std::string header;
    for (const char* field : {"From", "Sender", "Reply-To", "To", "Cc"}) {
        for (int line = 0; line < 4; ++line) {
            std::string value;
            for (int i = 0; i < mailboxes; ++i) {
                const std::string n = std::to_string(i);
                std::string name = names[(i + line) % 4];
                if (name[0] == '"')
                    name = "\"Smith, \\\"J\\\" " + n + "\" ";
                else if (name[0] != '=')
                    name += n + " ";
                value += (i == 0 ? "" : ",\r\n ") + name + "<u" + n + "(c>@)@d" + n + ".example>";
            }
            header += std::string(field) + ": " + value + "\r\n";
        }
    }
    return header + "Subject: Address lines\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                    "<html><body><p>address lines</p></body></html>\r\n";
}

// A folder of message files, removed with the object.
class MessageFolder
{
  public:
    MessageFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/prvx-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
    }
    ~MessageFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    MessageFolder(const MessageFolder&) = delete;
    MessageFolder& operator=(const MessageFolder&) = delete;

    // Writes the message under the name; its path.
    std::u16string Add(const std::string& name, const std::string& content) const
    {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << content;
        return NarrowToWide(folder_ + "/" + name, kCodePageUtf8, kCodePageUtf8);
    }
    std::u16string Folder() const { return NarrowToWide(folder_, kCodePageUtf8, kCodePageUtf8); }

  private:
    std::string folder_;
};

} // namespace preview_bench
