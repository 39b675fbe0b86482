// The pages the preview makes of message files: the body shown with the style sheets of its
// head, "cid:" images pointing at the saved parts, the header lines kept apart from the page,
// and a file that cannot be read.
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_parser.h"
#include "results/message_preview.h"
#include "support/address_order.h"
#include "support/encoded_header_words.h"
#include "support/own_mounts.h"
#include "support/reference_addresses.h"
#include "support/scratch_folder.h"
#include "text/base64.h"
#include "text/codepage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

const char kRelatedMessage[] = "From: Alice <alice@example.com>\r\n"
                               "Subject: Figures\r\n"
                               "MIME-Version: 1.0\r\n"
                               "Content-Type: multipart/related; boundary=\"b1\"\r\n"
                               "\r\n"
                               "--b1\r\n"
                               "Content-Type: text/html; charset=utf-8\r\n"
                               "\r\n"
                               "<html><body><p>See <IMG src=\"CID:Logo1@Example.com\" alt=logo> and "
                               "<img src=\"cid:missing@example.com\"></p></body></html>\r\n"
                               "--b1\r\n"
                               "Content-Type: image/png; name=\"logo.png\"\r\n"
                               "Content-Transfer-Encoding: base64\r\n"
                               "Content-ID: <logo1@example.com>\r\n"
                               "Content-Disposition: inline; filename=\"logo.png\"\r\n"
                               "\r\n"
                               "iVBORw0KGgo=\r\n"
                               "--b1--\r\n";

const char kPlainMessage[] = "From: Bob <bob@example.com>\r\n"
                             "Subject: Plain <b>not bold</b>\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\n"
                             "\r\n"
                             "Line one <script>alert(1)</script>\r\n"
                             "Line & two\r\n";

std::u16string HeaderLine(const PreviewPage& page, const std::u16string& label)
{
    for (const auto& [name, value] : page.headerLines) {
        if (name == label)
            return value;
    }
    return u"(none)";
}

// The attachment lines: the one labelled "Attachments:" and the lines without a label after it.
std::vector<std::u16string> AttachmentLines(const PreviewPage& page)
{
    std::vector<std::u16string> lines;
    for (const auto& [name, value] : page.headerLines) {
        if (name == u"Attachments:" || (!lines.empty() && name.empty()))
            lines.push_back(value);
        else if (!lines.empty())
            break;
    }
    return lines;
}

std::vector<HtmlElementPtr> ElementsNamed(const PreviewPage& page, const char16_t* name)
{
    const HtmlElementCollection found = page.document->GetElementsByTagName(name);
    return {found.begin(), found.end()};
}

} // namespace

// A "cid:" reference, also written with %-escapes (RFC 2392) or with spaces around it (no part of
// its URL), shows its saved part, which then is no attachment of the header block; a reference to
// no part stays as written.
TEST(MessagePreview, CidImagesPointAtTheSavedPartsAndOthersStay)
{
    for (const std::string reference :
         {"CID:Logo1@Example.com", "cid:logo%31%40example.com", " CID:Logo1@Example.com\t"}) {
        SCOPED_TRACE(reference);
        std::string message = kRelatedMessage;
        const std::string plain = "CID:Logo1@Example.com";
        message.replace(message.find(plain), plain.size(), reference);
        ScratchFolder folder;
        folder.Write("m.eml", message);
        folder.Write("tmp/.keep", "");
        const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text("tmp"));
        const auto images = ElementsNamed(page, u"IMG");
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(GetElementAttribute(images[0], u"src"), u"part/1");
        EXPECT_EQ(GetElementAttribute(images[1], u"src"), u"cid:missing@example.com");
        ASSERT_EQ(page.resources.count("part/1"), 1u);
        EXPECT_EQ(page.resources.at("part/1").mimeType, "image/png");
        EXPECT_EQ(page.resources.at("part/1").bytes.toStdString(), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(HeaderLine(page, u"Subject:"), u"Figures");
        EXPECT_EQ(HeaderLine(page, u"Attachments:"), u"(none)");
    }
}

// Long base64 "data:" images are parts of the page wherever the page loads them as images,
// decoded once; the same text anywhere else, and every address the view would not show as an
// image, stays exactly as written.
TEST(MessagePreview, LongDataImagesBecomePartsOfThePageAndOtherTextStays)
{
    std::string picture = "\x89PNG\r\n\x1a\n";
    for (int i = 0; picture.size() < 3000; ++i)
        picture += static_cast<char>(i * 7 % 256);
    const std::string data = Base64EncodeText(picture, kBase64NoLineBreaks); // 4,000 characters, padded
    const std::string wrapped = Base64EncodeText(picture, 0);                // in lines of 76
    const std::string url = "data:image/png;base64," + data;
    const std::string odd = "data:image/png;base64," + data.substr(0, 2049); // no base64 length
    const std::string html =
        "<html><head><style>.hero{background:url(\"" + url + "\")}</style></head><body>"
        "<img id=a src=\"" + url + "\">"
        "<img id=b src='DATA:Image/PNG;name=x.png;BASE64," + wrapped + "'>"
        "<img id=c srcset=\"" + url + " 2x, small.png 1x\">"
        "<table><tr><td id=d background=\"" + url + "\">cell</td></tr></table>"
        "<img id=e src=\"data:image/png;base64,iVBORw0KGgo=\">"
        "<img id=f src=\"data:text/html;base64," + data + "\">"
        "<img id=g src=\"" + odd + "\">"
        "<a id=h href=\"" + url + "\" title=\"" + url + "\">" + url + "</a>"
        "<!--" + url + "--></body></html>";
    ScratchFolder folder;
    folder.Write("m.eml", "From: a@b.c\r\nSubject: Data\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
                              html + "\r\n");
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text("tmp"));
    const auto wide = [](const std::string& text) { return NarrowToWide(text, kCodePageUtf8, kCodePageUtf8); };
    const auto byId = [&](const char16_t* id) {
        for (const HtmlElementPtr& element : page.document->All())
            if (element->Id() == id)
                return element;
        return HtmlElementPtr();
    };

    const std::u16string address = GetElementAttribute(byId(u"a"), u"src");
    EXPECT_TRUE(address.rfind(u"part/d", 0) == 0) << WideToNarrow(address.substr(0, 80), kCodePageUtf8, kCodePageUtf8);
    ASSERT_EQ(page.resources.count(WideToNarrow(address, kCodePageUtf8, kCodePageUtf8)), 1u);
    const PreviewResource& part = page.resources.at(WideToNarrow(address, kCodePageUtf8, kCodePageUtf8));
    EXPECT_EQ(part.mimeType, "image/png");
    EXPECT_EQ(part.bytes.toStdString(), picture);
    const std::u16string other = GetElementAttribute(byId(u"b"), u"src");
    ASSERT_TRUE(other.rfind(u"part/d", 0) == 0);
    EXPECT_EQ(page.resources.at(WideToNarrow(other, kCodePageUtf8, kCodePageUtf8)).bytes.toStdString(), picture);
    EXPECT_EQ(GetElementAttribute(byId(u"c"), u"srcset").find(u"part/d"), 0u);
    EXPECT_EQ(GetElementAttribute(byId(u"c"), u"srcset").find(u"small.png 1x") != std::u16string::npos, true);
    EXPECT_EQ(GetElementAttribute(byId(u"d"), u"background").find(u"part/d"), 0u);
    // The page's read-only sheet and its own come first.
    const std::u16string sheet = page.document->GetElementsByTagName(u"STYLE").Item(2)->InnerHtml();
    EXPECT_NE(sheet.find(u"url(\"part/d"), std::u16string::npos) << WideToNarrow(sheet.substr(0, 200), kCodePageUtf8, kCodePageUtf8);

    // Short ones, other types and texts no image can be made of stay in the markup.
    EXPECT_EQ(GetElementAttribute(byId(u"e"), u"src"), u"data:image/png;base64,iVBORw0KGgo=");
    EXPECT_EQ(GetElementAttribute(byId(u"f"), u"src"), wide("data:text/html;base64," + data));
    EXPECT_EQ(GetElementAttribute(byId(u"g"), u"src"), wide(odd));
    // Links, other attributes, text and comments keep the text as written.
    EXPECT_EQ(GetElementAttribute(byId(u"h"), u"href"), wide(url));
    EXPECT_EQ(GetElementAttribute(byId(u"h"), u"title"), wide(url));
    EXPECT_EQ(byId(u"h")->InnerText(), wide(url));
    const std::u16string markup = PreviewPageMarkup(page);
    EXPECT_NE(markup.find(u"<!--" + wide(url) + u"-->"), std::u16string::npos);
    EXPECT_EQ(markup.find(u"prvxdata"), std::u16string::npos);
    // What the view is given is what the document holds.
    EXPECT_EQ(page.markup.size(), static_cast<qsizetype>(WideToNarrow(markup, kCodePageUtf8, kCodePageUtf8).size()));
}

TEST(MessagePreview, PlainBodyIsEscapedInAPreBlock)
{
    ScratchFolder folder;
    folder.Write("m.eml", kPlainMessage);
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
    const auto pre = ElementsNamed(page, u"PRE");
    ASSERT_EQ(pre.size(), 1u);
    EXPECT_NE(GetElementInnerText(pre[0]).find(u"Line one <script>alert(1)</script>"), std::u16string::npos);
    EXPECT_TRUE(ElementsNamed(page, u"SCRIPT").empty());
    EXPECT_TRUE(ElementsNamed(page, u"B").empty());
    // The header lines are text for the window to draw, never part of the page.
    EXPECT_EQ(HeaderLine(page, u"Subject:"), u"Plain <b>not bold</b>");
    EXPECT_EQ(HeaderLine(page, u"From:"), u"Bob <bob@example.com>");
    EXPECT_EQ(PreviewPageMarkup(page).find(u"bob@example.com"), std::u16string::npos);
}

TEST(MessagePreview, UnreadableFileGivesAPageThatSaysSo)
{
    ScratchFolder folder;
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("absent.eml"), folder.Text());
    ASSERT_TRUE(page.document);
    EXPECT_NE(GetElementInnerText(page.document->Body()).find(u"cannot be read"), std::u16string::npos);
    EXPECT_TRUE(page.resources.empty());
}

// A body with more tags than our documents take is not shown, and the page says why: the
// header lines stay, and one line gives the message's size.
TEST(MessagePreview, MessageTooLargeToPreviewSaysSoWithItsSize)
{
    std::string tags;
    for (size_t i = 0; i <= HtmlParseLimits::kMaxMarkupTags; ++i)
        tags += "<b>";
    ScratchFolder folder;
    folder.Write("m.eml", "From: Bob <bob@example.com>\r\nSubject: Huge\r\n"
                          "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>start " +
                              tags + "</p></body></html>\r\n");
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
    ASSERT_TRUE(page.document);
    EXPECT_EQ(GetElementInnerText(page.document->Body()), u"This message is too large to preview (3.1 MB).");
    EXPECT_TRUE(ElementsNamed(page, u"B").empty());
    EXPECT_EQ(HeaderLine(page, u"From:"), u"Bob <bob@example.com>");
    EXPECT_EQ(HeaderLine(page, u"Subject:"), u"Huge");
    EXPECT_FALSE(page.markup.isEmpty());
}

// Whether a page can be made is decided on the markup our parser is handed: its bytes in UTF-8,
// 64 MiB at most, whatever its characters (three bytes each for CJK text, under the limit in
// UTF-16 units; a lone surrogate is handed over as U+FFFD).
TEST(MessagePreview, MarkupIsTooLargeByTheBytesTheParserIsHanded)
{
    constexpr size_t kLimit = HtmlParseLimits::kMaxInputBytes;
    const struct {
        const char* name;
        size_t count;
        std::u16string unit;
        bool over;
    } markups[] = {
        {"ASCII at the limit", kLimit, u"a", false},
        {"ASCII one byte over", kLimit + 1, u"a", true},
        {"CJK over in UTF-8, a third of the limit in UTF-16", kLimit / 3 + 1, u"\u4e00", true},
        {"pairs of surrogates at the limit", kLimit / 4, u"\U0001F600", false},
        {"lone surrogates one over", kLimit / 3 + 1, u"\xD800", true},
    };
    // One buffer for every row, filled by doubling: memory is touched once, not once a row.
    std::u16string markup;
    markup.reserve(kLimit + 16);
    std::string utf8;
    for (const auto& c : markups) {
        SCOPED_TRACE(c.name);
        const size_t units = c.count * c.unit.size();
        markup = c.unit;
        while (markup.size() < units)
            markup.append(markup, 0, std::min(markup.size(), units - markup.size()));
        EXPECT_EQ(IsPreviewMarkupTooLarge(markup), c.over);
        // The parser is handed exactly these bytes.
        ASSERT_TRUE(EncodeCodePage(kCodePageUtf8, markup, utf8));
        EXPECT_EQ(utf8.size() > kLimit, c.over) << utf8.size();
    }
}

// A body whose page is over the parser's size says that the message is too large, plain text and
// HTML alike, where its characters keep it under the limit in UTF-16 units; a page under it is made.
TEST(MessagePreview, PagesOverTheParsersSizeSayTheMessageIsTooLarge)
{
    constexpr size_t kLimit = HtmlParseLimits::kMaxInputBytes;
    const std::u16string tooLarge = u"This message is too large to preview (N MB).";
    const auto bodyText = [](const PreviewPage& page) {
        return page.document->Body() ? GetElementInnerText(page.document->Body()) : std::u16string();
    };
    const struct {
        const char* name;
        size_t count;
        char16_t character;
        bool shown;
    } plain[] = {
        {"CJK, over the limit in UTF-8, under it in UTF-16", kLimit / 3 + 1000, u'\u4e00', false},
        {"CJK, a megabyte", 1u << 20, u'\u4e00', true},
    };
    for (const auto& c : plain) {
        SCOPED_TRACE(c.name);
        const PreviewPage page = MakePlainTextPreviewPage(std::u16string(c.count, c.character), [&] { return tooLarge; });
        ASSERT_TRUE(page.document);
        if (c.shown) {
            const auto pre = ElementsNamed(page, u"PRE");
            ASSERT_EQ(pre.size(), 1u);
            ASSERT_EQ(pre[0]->ChildNodes().size(), 1u);
            EXPECT_EQ(pre[0]->ChildNodes()[0]->Data(), std::u16string(c.count, c.character));
        } else {
            EXPECT_EQ(bodyText(page), tooLarge);
        }
    }

    // An HTML body in the same band, read from its message file.
    ScratchFolder folder;
    {
        std::ofstream out(folder.Native("m.eml"), std::ios::binary);
        out << "From: Bob <bob@example.com>\r\nSubject: Wide\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>";
        std::string line;
        for (int i = 0; i < 1000; ++i)
            line += "\xE4\xB8\x80";
        for (size_t written = 0; written < kLimit + 3000; written += line.size())
            out << line << "\r\n";
        out << "</p>\r\n";
    }
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
    EXPECT_TRUE(bodyText(page).starts_with(u"This message is too large to preview ("));
    EXPECT_EQ(HeaderLine(page, u"From:"), u"Bob <bob@example.com>");
}

namespace {

std::vector<std::u16string> AddressTexts(const std::u16string& value, const std::vector<PreviewTextSpan>& spans)
{
    std::vector<std::u16string> texts;
    for (const PreviewTextSpan& span : spans)
        texts.push_back(value.substr(span.start, span.end - span.start));
    return texts;
}

} // namespace

// What draws nothing is left out of a header value; every other space is a blank, a run of them
// one; none of them counts against the value's length.
TEST(MessagePreview, HeaderValuesLeaveOutWhatDrawsNothingAndMergeBlanks)
{
    const struct {
        char32_t character;
        bool blank;
    } cases[] = {
        {0x200B, false}, {0x200C, false}, {0x200D, false}, {0x2060, false}, {0x2062, false},
        {0xFEFF, false}, {0x180E, false}, {0x00AD, false}, {0x034F, false}, {0x3164, false},
        {0x115F, false}, {0x1160, false}, {0xFFA0, false}, {0x2800, false}, {0xFFF9, false},
        {0xE0020, false}, {0xE0001, false}, {0xFE0F, false}, {0xE0100, false}, {0x180B, false},
        {0x061C, false}, {0x202E, false}, {0x2067, false},
        {0x00A0, true},  {0x3000, true},  {0x2003, true},  {0x1680, true},  {0x202F, true},
        {0x205F, true},  {0x2028, true},  {0x0085, true},  {0x0009, true},
    };
    for (const auto& c : cases) {
        const std::u16string character = QString::fromUcs4(&c.character, 1).toStdU16String();
        SCOPED_TRACE(QString::number(c.character, 16).toStdString());
        std::u16string run;
        for (int i = 0; i < 600; ++i)
            run += character;
        EXPECT_EQ(PreviewHeaderValue(u"ab" + run + u"cd" + run), c.blank ? u"ab cd" : u"abcd");
        EXPECT_EQ(PreviewHeaderValue(run + u"x " + character + u" y" + run), u"x y");
    }
    // The object replacement character and the noncharacters are drawn as U+FFFD.
    EXPECT_EQ(PreviewHeaderValue(u"a\uFFFCb\uFDD0c\uFFFE\U0001FFFF"), u"a\uFFFDb\uFFFDc\uFFFD\uFFFD");
    // Other characters, those outside the first plane among them, stay as they are.
    EXPECT_EQ(PreviewHeaderValue(u"Caf\u00e9 \U0001F600 \u05e9\u05dc\u05d5\u05dd"), u"Caf\u00e9 \U0001F600 \u05e9\u05dc\u05d5\u05dd");
}

// A control that is no white space (C0 but the tab and the line ends, DEL, C1 but NEL) is written
// by its code: a value that holds one is shown neither as the value with a blank there nor as the
// value without it. White space stays a blank.
TEST(MessagePreview, HeaderValuesWriteControlsThatAreNoBlankByTheirCode)
{
    const struct {
        char32_t character;
        const char16_t* shown;
    } cases[] = {
        {0x0000, u"ab<U+0000>cd"}, {0x0001, u"ab<U+0001>cd"}, {0x0008, u"ab<U+0008>cd"},
        {0x001C, u"ab<U+001C>cd"}, {0x001F, u"ab<U+001F>cd"}, {0x007F, u"ab<U+007F>cd"},
        {0x0080, u"ab<U+0080>cd"}, {0x009F, u"ab<U+009F>cd"},
        {0x0009, u"ab cd"}, {0x000A, u"ab cd"}, {0x000B, u"ab cd"}, {0x000C, u"ab cd"},
        {0x000D, u"ab cd"}, {0x0085, u"ab cd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.character));
        const std::u16string character(1, static_cast<char16_t>(c.character));
        EXPECT_EQ(PreviewHeaderValue(u"ab" + character + u"cd"), c.shown);
        EXPECT_NE(PreviewHeaderValue(u"ab" + character + u"cd"), PreviewHeaderValue(u"abcd"));
    }
    EXPECT_NE(PreviewHeaderValue(std::u16string(u"a\0b", 3)), PreviewHeaderValue(u"a b"));
    EXPECT_EQ(PreviewHeaderValue(std::u16string(u"\0\0 x", 4)), u"<U+0000><U+0000> x");
}

// An address line keeps apart what the raw value holds as an address: a display name that
// decodes to an address, a quoted string or a comment holding one are names.
TEST(MessagePreview, AddressLinesKnowTheirAddressesFromTheRawValue)
{
    const std::u16string fake = u"CEO <ceo@yourcompany.example>";
    const auto padded = [&fake](char16_t padding) {
        return FoldedEncodedWords(QString::fromStdU16String(fake + std::u16string(490, padding)));
    };
    const struct {
        const char* name;
        std::string raw;
        std::u16string shown;
        std::vector<std::u16string> addresses;
        int rawCodePage = 0;
    } cases[] = {
        {"encoded name padded with zero-width spaces", padded(u'\u200b') +
             " <mallory@evil.example>", fake + u" <mallory@evil.example>", {u"<mallory@evil.example>"}},
        {"encoded name padded with ideographic spaces", padded(u'\u3000') +
             "<mallory@evil.example>", fake + u" <mallory@evil.example>", {u"<mallory@evil.example>"}},
        {"quoted name", "\"ceo@yourcompany.example\" <m@evil.example>", u"\"ceo@yourcompany.example\" <m@evil.example>",
         {u"<m@evil.example>"}},
        {"comment", "m@evil.example (CEO <ceo@yourcompany.example>)", u"m@evil.example (CEO <ceo@yourcompany.example>)",
         {u"m@evil.example"}},
        {"Q word writing brackets", "=?utf-8?q?CEO_=3Cceo=40yourcompany=2Eexample=3E?= <m@evil.example>",
         u"CEO <ceo@yourcompany.example> <m@evil.example>", {u"<m@evil.example>"}},
        // An encoded word cannot hold "<": what it writes there is read as a mail reader reads it.
        {"sloppy Q word", "=?utf-8?q?CEO_<m@evil.example>?= <ceo@yourcompany.example>",
         u"=?utf-8?q?CEO_ <m@evil.example> ?= <ceo@yourcompany.example>",
         {u"<m@evil.example>", u"<ceo@yourcompany.example>"}},
        // Two angle addresses are two mailboxes, the first of them the one a reply goes to first.
        {"two angle addresses", "CEO <m@evil.example><ceo@yourcompany.example>",
         u"CEO <m@evil.example> <ceo@yourcompany.example>", {u"<m@evil.example>", u"<ceo@yourcompany.example>"}},
        // Inside the angle brackets comments and folds may stand around the local part, the "@"
        // and the domain, and a comment may hold ">": the address is the one read, shown as
        // itself, and the comments follow it.
        {"comment holding \">\" in the brackets", "\"Chief Executive\" <(ceo@yourcompany.example>) (Office) mallory@evil.example>",
         u"\"Chief Executive\" <mallory@evil.example> (ceo@yourcompany.example>) (Office)", {u"<mallory@evil.example>"}},
        {"comment in the local part", "Chief Executive <mallory(ceo@yourcompany.example>)@evil.example>",
         u"Chief Executive <mallory@evil.example> (ceo@yourcompany.example>)", {u"<mallory@evil.example>"}},
        {"comment after the domain", "CEO <ceo.x@evil.example (ceo@yourcompany.example)>",
         u"CEO <ceo.x@evil.example> (ceo@yourcompany.example)", {u"<ceo.x@evil.example>"}},
        {"folds and comments around every word", "< (a)\r\n john (b) . doe\r\n\t@ (c) x . example (d) >",
         u"<john.doe@x.example> (a) (b) (c) (d)", {u"<john.doe@x.example>"}},
        {"route and quoted local part", "Bob <@yourcompany.example,@b.example:\"john doe\"@[ 192.0.2.1 ]>",
         u"Bob <\"john doe\"@[192.0.2.1]>", {u"<\"john doe\"@[192.0.2.1]>"}},
        {"forged name over an encoded word's opener", "\"CEO =?us-ascii?q?x\\\"?= <ceo@yourcompany.example>\" <mallory@evil.example>",
         u"\"CEO =?us-ascii?q?x\\\"?= <ceo@yourcompany.example>\" <mallory@evil.example>", {u"<mallory@evil.example>"}},
        {"address words before the angle address", "ceo@yourcompany.example <m@evil.example>, a@x.example b@y.example",
         u"ceo@yourcompany.example <m@evil.example>, a@x.example b@y.example",
         {u"<m@evil.example>", u"a@x.example", u"b@y.example"}},
        {"list and group", "Alice <a@x.example>, bob@y.example, Team: c@z.example;",
         u"Alice <a@x.example>, bob@y.example, Team: c@z.example;", {u"<a@x.example>", u"bob@y.example", u"c@z.example"}},
        {"no address", "undisclosed-recipients:;", u"undisclosed-recipients:;", {}},
        // A group's name holding "@" is read as mail readers read it: an address, then a group.
        {"group named like an address", "ceo@yourcompany.example:; <mallory@evil.example>",
         u"ceo@yourcompany.example:; <mallory@evil.example>", {u"ceo@yourcompany.example", u"<mallory@evil.example>"}},
        {"folded list", "Demo <d@x.example>,\r\n\t=?utf-8?Q?Isabelle_Lef=C3=A8vre?= <i@x.example>",
         u"Demo <d@x.example>, Isabelle Lef\u00E8vre <i@x.example>", {u"<d@x.example>", u"<i@x.example>"}},
        {"folded name", "Jean\r\n\tDupont\r\n\t<j@x.example>", u"Jean Dupont <j@x.example>", {u"<j@x.example>"}},
        {"unclosed angle", "Bob <bob@example.com", u"Bob <bob@example.com>", {u"<bob@example.com>"}},
        // In an address, what would not show as itself is written out: a look-alike is never
        // drawn as the address it imitates.
        {"zero-width space in an address", "CEO <ceo@yourcompany\xE2\x80\x8B.example>",
         u"CEO <ceo@yourcompany\\u200B.example>", {u"<ceo@yourcompany\\u200B.example>"}},
        {"soft hyphen and filler in an address", "c\xC2\xAD" "eo@yourcompany.example\xE3\x85\xA4 (CEO)",
         u"c\\u00ADeo@yourcompany.example\\u3164 (CEO)", {u"c\\u00ADeo@yourcompany.example\\u3164"}},
        {"direction override in an address", "CEO <\xE2\x80\xAE" "elpmaxe.live@yrollam>",
         u"CEO <\\u202Eelpmaxe.live@yrollam>", {u"<\\u202Eelpmaxe.live@yrollam>"}},
        {"tag character and a space in an address", "<ceo@yourcompany.example\xF3\xA0\x80\xA0\xC2\xA0>",
         u"<ceo@yourcompany.example\\U000E0020\\u00A0>", {u"<ceo@yourcompany.example\\U000E0020\\u00A0>"}},
        // A character a label draws otherwise than it measures stands in a name as U+FFFD.
        {"object replacement in a name", "CEO\xEF\xBF\xBC\xEF\xB7\x90 <m@evil.example>",
         u"CEO\uFFFD\uFFFD <m@evil.example>", {u"<m@evil.example>"}},
        {"long name", std::string(3000, 'X') + " <mallory@evil.example>",
         std::u16string(500, u'X') + u"\u2026 <mallory@evil.example>", {u"<mallory@evil.example>"}},
        {"long address", "To <" + std::string(600, 'a') + "@example.com>",
         u"To <" + std::u16string(249, u'a') + u"\u2026" + std::u16string(236, u'a') + u"@example.com>",
         {u"<" + std::u16string(249, u'a') + u"\u2026" + std::u16string(236, u'a') + u"@example.com>"}},
        // Raw 8-bit bytes read alike in words, quoted strings, comments and addresses: in the
        // message's charset, else in Windows-1252; well-formed UTF-8 stays UTF-8.
        {"raw bytes in a quoted name", "\"M\xFCller, Hans\" <h@x.example>", u"\"M\u00FCller, Hans\" <h@x.example>",
         {u"<h@x.example>"}},
        {"raw bytes in a comment", "h@x.example (B\xE4r)", u"h@x.example (B\u00E4r)", {u"h@x.example"}},
        {"raw bytes in a word", "J\xFCrgen <j@x.example>", u"J\u00FCrgen <j@x.example>", {u"<j@x.example>"}},
        {"raw bytes in an address", "<j\xFCrgen@x.example>", u"<j\u00FCrgen@x.example>", {u"<j\u00FCrgen@x.example>"}},
        {"UTF-8 in a quoted name", "\"M\xC3\xBCller\" (B\xC3\xA4r) <h@x.example>",
         u"\"M\u00FCller\" (B\u00E4r) <h@x.example>", {u"<h@x.example>"}},
        {"raw bytes in the message's charset", "\"\xA3ukasz\" (\xA3) \xA3 <\xA3@x.example>",
         u"\"\u0141ukasz\" (\u0141) \u0141 <\u0141@x.example>", {u"<\u0141@x.example>"}, 28592},
        {"UTF-8 whatever the message's charset", "\"\xC5\x81ukasz\" <l@x.example>", u"\"\u0141ukasz\" <l@x.example>",
         {u"<l@x.example>"}, 28592},
        // Encoded words in a comment (RFC 2047 section 5), as the results list decodes them.
        {"Q word in a comment", "vondruch@redhat.com (=?ISO-8859-2?Q?V=EDt_Ondruch?=)",
         u"vondruch@redhat.com (V\u00EDt Ondruch)", {u"vondruch@redhat.com"}},
        {"B word in a comment beside an address in angles", "<v@x.example> (=?UTF-8?B?VsOtdA==?= O.)",
         u"<v@x.example> (V\u00EDt O.)", {u"<v@x.example>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PreviewTextSpan> spans;
        const std::u16string shown = PreviewAddressValue(c.raw, spans, c.rawCodePage);
        EXPECT_EQ(QString::fromStdU16String(shown).toStdString(), QString::fromStdU16String(c.shown).toStdString());
        EXPECT_EQ(AddressTexts(shown, spans), c.addresses);
    }
    // A list longer than a line can ever show ends with "…".
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "Person " + std::to_string(i) + " <p" + std::to_string(i) + "@example.com>, ";
    std::vector<PreviewTextSpan> spans;
    const std::u16string shown = PreviewAddressValue(many, spans);
    EXPECT_TRUE(shown.ends_with(u" \u2026"));
    EXPECT_LT(shown.size(), kPreviewAddressLineMostUnits + 100);
    EXPECT_EQ(AddressTexts(shown, spans).front(), u"<p0@example.com>");
}

// Every address field has its line, in the file's order: a message with two From fields shows
// both.
TEST(MessagePreview, EveryAddressFieldHasItsLine)
{
    ScratchFolder folder;
    folder.Write("m.eml", "From: CEO <ceo@yourcompany.example>\r\n"
                          "To: you@yourcompany.example\r\n"
                          "From: <mallory@evil.example>\r\n"
                          "Subject: Two senders\r\n"
                          "Content-Type: text/plain; charset=utf-8\r\n\r\nBody.\r\n");
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
    std::vector<std::u16string> lines;
    for (const auto& [label, value] : page.headerLines)
        lines.push_back(label + u" " + value);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"From: CEO <ceo@yourcompany.example>", u"From: <mallory@evil.example>",
                                                  u"To: you@yourcompany.example", u"Subject: Two senders"}));
    ASSERT_EQ(page.headerAddresses.size(), lines.size());
    EXPECT_EQ(page.headerAddresses[1], (std::vector<PreviewTextSpan>{{0, 22}}));

    // Raw 8-bit bytes in a name are read in the message's charset, as in its subject.
    folder.Write("raw.eml", "From: \"\xA3ukasz\" <l@x.example>\r\n"
                            "Subject: \xA3\xF3" "d\xBC\r\n"
                            "Content-Type: text/plain; charset=iso-8859-2\r\n\r\nBody.\r\n");
    const PreviewPage raw = MakeMessagePreviewPage(folder.Text("raw.eml"), folder.Text());
    lines.clear();
    for (const auto& [label, value] : raw.headerLines)
        lines.push_back(label + u" " + value);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"From: \"\u0141ukasz\" <l@x.example>", u"Subject: \u0141\u00F3d\u017A"}));
}

// A message with thousands of To and Cc fields shows the first few of each and one line more
// that says how many it leaves out, not a line for every field.
TEST(MessagePreview, ManyFieldsOfANameShowTheFirstFewAndAnEllipsis)
{
    ScratchFolder folder;
    std::string header = "From: a@x.example\r\nFrom: b@x.example\r\n";
    constexpr int kFields = 5'000;
    for (int i = 0; i < kFields; ++i)
        header += (i % 2 == 0 ? "To: <to" : "Cc: <cc") + std::to_string(i) + "@x.example>\r\n";
    folder.Write("m.eml", header + "Subject: Many\r\nContent-Type: text/plain\r\n\r\nBody.\r\n");
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
    std::vector<std::u16string> lines;
    for (const auto& [label, value] : page.headerLines)
        lines.push_back(label + u" " + value);
    std::vector<std::u16string> expected = {u"From: a@x.example", u"From: b@x.example"};
    for (size_t i = 0; i < kPreviewMostLinesOfAField; ++i)
        expected.push_back(u"To: <to" + QString::number(2 * i).toStdU16String() + u"@x.example>");
    expected.push_back(u"To: \u2026 " + QString::number(kFields / 2 - kPreviewMostLinesOfAField).toStdU16String() +
                       u" more");
    for (size_t i = 0; i < kPreviewMostLinesOfAField; ++i)
        expected.push_back(u"Cc: <cc" + QString::number(2 * i + 1).toStdU16String() + u"@x.example>");
    expected.push_back(u"Cc: \u2026 " + QString::number(kFields / 2 - kPreviewMostLinesOfAField).toStdU16String() +
                       u" more");
    expected.push_back(u"Subject: Many");
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(page.headerAddresses.size(), lines.size());
    EXPECT_TRUE(page.headerAddresses[2 + kPreviewMostLinesOfAField].empty());
}

namespace {

// The addresses of an address line without the angle brackets around them.
std::vector<std::string> MarkedAddresses(const std::string& raw)
{
    std::vector<PreviewTextSpan> spans;
    const std::u16string shown = PreviewAddressValue(raw, spans);
    std::vector<std::string> addresses;
    for (std::u16string address : AddressTexts(shown, spans)) {
        if (address.starts_with(u'<') && address.ends_with(u'>'))
            address = address.substr(1, address.size() - 2);
        addresses.push_back(QString::fromStdU16String(address).toStdString());
    }
    return addresses;
}

} // namespace

// Fields no mailer writes, made to show another sender than the one a reply goes to: the address
// a mail parser reads first is the first one marked.
TEST(MessagePreview, MalformedAddressFieldsMarkTheAddressAMailParserReadsFirst)
{
    const std::string ceo = "ceo@yourcompany.example";
    const std::string mallory = "mallory@evil.example";
    std::string padding;
    for (int i = 0; i < 90; ++i)
        padding += " Office";
    const struct {
        const char* name;
        std::string raw;
        bool referenceAgrees; // the reference parser reads the same first address
    } cases[] = {
        {"encoded word over a closing quote",
         "\"Chief Executive <" + ceo + "> =?us-ascii?q?x\"?= <" + mallory + "> \" <" + ceo + ">", true},
        {"the same, padded", "\"CEO =?us-ascii?q?x\"?=" + padding + " <" + mallory + ">", true},
        {"the same, nothing after", "\"Chief Executive =?us-ascii?q?x\"?= <" + mallory + ">", true},
        {"encoded word over a comment's end", "CEO (=?us-ascii?q?x)?= <" + mallory + ">) <" + ceo + ">", true},
        {"two angle addresses", "CEO <" + mallory + "> <" + ceo + ">", true},
        {"comment holding \">\" in the brackets", "\"Chief Executive\" <(" + ceo + ">) (" + padding + ") " + mallory + ">", true},
        {"comment holding \">\" in the local part", "Chief Executive <mallory(" + ceo + ">)@evil.example>", true},
        {"comment opening the brackets", "<(x>y)" + mallory + ">", true},
        {"comment holding an address", "(CEO <" + ceo + ">) " + mallory, true},
        {"escaped quotes", "\"CEO \\\"<" + ceo + ">\\\" \" <" + mallory + ">", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> marked = MarkedAddresses(c.raw);
        ASSERT_FALSE(marked.empty());
        EXPECT_EQ(marked.front(), mallory);
        if (const auto reference = ReferenceAddresses(c.raw); reference && c.referenceAgrees) {
            ASSERT_FALSE(reference->empty());
            EXPECT_EQ(reference->front(), marked.front());
        }
    }
}

// Fitting a line to its width shortens the names and never an address, as long as the
// addresses fit; measured here one unit of width per UTF-16 unit.
TEST(MessagePreview, HeaderLinesFitTheirWidthKeepingTheAddresses)
{
    const struct {
        std::string raw;
        int width;
        std::u16string shown;
    } cases[] = {
        {"=?utf-8?q?CEO_=3Cceo=40yourcompany=2Eexample=3E?= <mallory@evil.example>", 52,
         u"CEO <ceo@yourcompany.example> <mallory@evil.example>"},
        {"\"CEO <ceo@yourcompany.example>\" <mallory@evil.example>", 41,
         u"\"CEO <ceo@yourcom\u2026 <mallory@evil.example>"},
        {"=?utf-8?q?CEO_=3Cceo=40yourcompany=2Eexample=3E?= <mallory@evil.example>", 40,
         u"CEO <ceo@yourcom\u2026 <mallory@evil.example>"},
        {"=?utf-8?q?CEO_=3Cceo=40yourcompany=2Eexample=3E?= <mallory@evil.example>", 23, u"<mallory@evil.example>"},
        {"=?utf-8?q?CEO_=3Cceo=40yourcompany=2Eexample=3E?= <mallory@evil.example>", 10, u"<mall\u2026ple>"},
        // the first angle address is the one kept whole, the second is text
        {"CEO <mallory@evil.example> <ceo@yourcompany.example>", 40, u"<mallory@evil.example> \u2026"},
        // a comment written after the domain inside the brackets follows the address: a cut
        // keeps the domain
        {"Chief Executive <ceo.yourcompany.example." + std::string(40, 'x') + "@evil.example (ceo@yourcompany.example)>",
         30, u"<ceo.yourcompan\u2026@evil.example>"},
        // the long name gives up more than the short one
        {"Al <a@x.example>, " + std::string(30, 'B') + " <b@y.example>", 50,
         u"Al <a@x.example>, BBBBBBBBBBBBBBBBB\u2026 <b@y.example>"},
        {"Al <a@x.example>, Bo <b@y.example>, Cy <c@z.example>", 30, u"<a@x.example> <b@y.example> \u2026"},
        {"Al <a@x.example>, Bo <b@y.example>", 12, u"<a@x.\u2026ple> \u2026"},
        {"Plain text without an address", 12, u"Plain text\u2026"},
        // no room at all: "…" is the least a line shows
        {"Al <a@x.example>", 0, u"\u2026"},
        {"Plain text", -5, u"\u2026"},
    };
    const auto measure = [](const std::u16string& text) { return static_cast<int>(text.size()); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw + " at " + std::to_string(c.width));
        std::vector<PreviewTextSpan> spans;
        const std::u16string value = PreviewAddressValue(c.raw, spans);
        std::vector<PreviewTextSpan> fitted;
        const std::u16string shown = FitHeaderValue(value, spans, c.width, measure, &fitted);
        EXPECT_EQ(QString::fromStdU16String(shown).toStdString(), QString::fromStdU16String(c.shown).toStdString());
        EXPECT_LE(measure(shown), std::max(c.width, 1));
        // The fitted line knows where its addresses stand: whole, or cut in their middle.
        const std::vector<std::u16string> addresses = AddressTexts(value, spans);
        for (const std::u16string& address : AddressTexts(shown, fitted)) {
            EXPECT_TRUE(std::find(addresses.begin(), addresses.end(), address) != addresses.end() ||
                        (address.find(u'\u2026') != std::u16string::npos && address.starts_with(u'<') &&
                         address.ends_with(u'>')) ||
                        address == u"\u2026") // no room at all
                << QString::fromStdU16String(address).toStdString();
        }
    }
}

// Fitting a line measures what the line can show, not the whole value: a line of 300 mailboxes
// costs no more than one of 150, both far less than the value's length, and what the line shows
// is no wider than the line, its addresses whole.
TEST(MessagePreview, FittingALineMeasuresOnlyWhatItCanShow)
{
    const auto raw = [](int mailboxes, const std::string& name) {
        std::string value;
        for (int i = 0; i < mailboxes; ++i)
            value += (i == 0 ? "" : ", ") + name + std::to_string(i) + " <member" + std::to_string(i) +
                     "@lists.example.org>";
        return value;
    };
    for (const std::string& name : {std::string("Member "), std::string("\xD7\x90\xD7\x91\xD7\x92 "),
                                    std::string(60, 'N') + " "}) {
        for (const int width : {100, 1000}) {
            SCOPED_TRACE(name + " at " + std::to_string(width));
            size_t measured[2] = {0, 0};
            const int counts[2] = {150, 300};
            for (int i = 0; i < 2; ++i) {
                std::vector<PreviewTextSpan> spans;
                const std::u16string value = PreviewAddressValue(raw(counts[i], name), spans);
                ASSERT_GT(value.size(), 3000u);
                size_t& units = measured[i];
                const auto measure = [&units](const std::u16string& text) {
                    units += text.size();
                    return static_cast<int>(7 * text.size());
                };
                std::vector<PreviewTextSpan> fitted;
                const std::u16string shown = FitHeaderValue(value, spans, width, measure, &fitted);
                EXPECT_LE(7 * static_cast<int>(shown.size()), width);
                const std::vector<std::u16string> addresses = AddressTexts(value, spans);
                for (const std::u16string& address : AddressTexts(shown, fitted))
                    EXPECT_TRUE(std::find(addresses.begin(), addresses.end(), address) != addresses.end() ||
                                address.find(u'\u2026') != std::u16string::npos)
                        << QString::fromStdU16String(address).toStdString();
            }
            EXPECT_LE(measured[1], measured[0] + 64) << "the work grows with the mailboxes beyond the line";
            EXPECT_LE(measured[1], static_cast<size_t>(20 * width / 7)) << "far more measured than the line shows";
        }
    }
}

// A line is drawn from left to right as a whole, each address from left to right apart from the
// text around it, the text between in its own direction; a copy holds none of those marks.
TEST(MessagePreview, HeaderLinesKeepTheirAddressesLeftToRight)
{
    std::vector<PreviewTextSpan> spans;
    std::vector<PreviewTextSpan> separators;
    const std::u16string value =
        PreviewAddressValue("=?utf-8?b?15DXkdeS?= <2024@10.example>, b@y.example", spans, 0, &separators);
    ASSERT_EQ(value, u"\u05D0\u05D1\u05D2 <2024@10.example>, b@y.example");
    EXPECT_EQ(separators, (std::vector<PreviewTextSpan>{{21, 22}}));
    const std::u16string drawn = HeaderValueForDrawing(value, spans, separators);
    // The list's separator stands where it is written, outside every isolate.
    EXPECT_EQ(drawn, u"\u200E\u2068\u05D0\u05D1\u05D2\u2069 \u2066<\u20682024\u2069@\u206810\u2069.\u2068example\u2069>\u2069"
                     u", \u2066\u2068b\u2069@\u2068y\u2069.\u2068example\u2069\u2069");
    EXPECT_EQ(WithoutDirectionMarks(drawn), value);
    EXPECT_EQ(HeaderValueForDrawing(u"\u05E9\u05DC\u05D5\u05DD 2024", {}), u"\u200E\u2068\u05E9\u05DC\u05D5\u05DD 2024\u2069");
    // A name cannot carry marks of its own to end an isolate early: they draw nothing and are left out.
    const std::u16string forged = PreviewAddressValue("=?utf-8?b?4oGp4oCu?= <a@x.example>", spans);
    EXPECT_EQ(forged, u"<a@x.example>");
}

// An address holding right-to-left letters is drawn in its written order: its labels, "@" and
// the dots stand from left to right as they are written; a label keeps only its own direction.
TEST(MessagePreview, AddressesWithRightToLeftLettersAreDrawnInTheirWrittenOrder)
{
    const char* const values[] = {
        "CEO <\xD7\x93\xD7\x95\xD7\x92\xD7\x9E\xD7\x94@10.example>",
        "CEO <mallory@\xD7\x93\xD7\x95\xD7\x92\xD7\x9E\xD7\x94.10.example>",
        "CEO <\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.2024@evil.example>",
        "\xD8\xB4\xD9\x84\xD9\x88\xD9\x85 <\xD8\xB4\xD9\x84\xD9\x88\xD9\x85@1.2.\xD8\xB4\xD9\x84\xD9\x88\xD9\x85>, x@9.\xD7\x90",
    };
    for (const char* raw : values) {
        SCOPED_TRACE(raw);
        std::vector<PreviewTextSpan> spans;
        const std::u16string value = PreviewAddressValue(raw, spans);
        ASSERT_FALSE(spans.empty());
        const std::u16string drawn = HeaderValueForDrawing(value, spans);
        ASSERT_EQ(WithoutDirectionMarks(drawn), value);
        const LaidOutText laidOut = LayOutText(drawn);
        ASSERT_EQ(laidOut.plain, value);
        for (const PreviewTextSpan& span : spans)
            EXPECT_TRUE(InWrittenOrder(laidOut, span.start, span.end));
    }
}

// A control byte inside an address is part of it, as mail readers read it, and is drawn by its
// code: the address is never drawn as the address without it.
TEST(MessagePreview, ControlBytesInAnAddressAreShownByTheirCode)
{
    std::vector<unsigned char> bytes;
    for (unsigned char b = 1; b < 0x20; ++b)
        if (b != '\t' && b != '\r' && b != '\n')
            bytes.push_back(b);
    bytes.push_back(0x7F);
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    for (unsigned char b : bytes) {
        const std::u16string code = std::u16string(u"\\u00") + kDigits[b >> 4] + kDigits[b & 15];
        const struct {
            std::string raw;
            std::u16string address;
        } rows[] = {
            {"CEO <ce" + std::string(1, static_cast<char>(b)) + "o@yourcompany.example>", u"<ce" + code + u"o@yourcompany.example>"},
            {"CEO <ceo@your" + std::string(1, static_cast<char>(b)) + "company.example>", u"<ceo@your" + code + u"company.example>"},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(static_cast<int>(b));
            std::vector<PreviewTextSpan> spans;
            const std::u16string value = PreviewAddressValue(row.raw, spans);
            ASSERT_EQ(spans.size(), 1u);
            EXPECT_EQ(value.substr(spans[0].start, spans[0].end - spans[0].start), row.address);
        }
    }
}

TEST(MessagePreview, OnlyRegularFilesAreRead)
{
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo(folder.Native("pipe.eml").c_str(), 0600), 0);
    folder.Write("sub/.keep", "");
    for (const char* name : {"pipe.eml", "sub"}) {
        const PreviewPage page = MakeMessagePreviewPage(folder.Text(name), folder.Text());
        EXPECT_NE(GetElementInnerText(page.document->Body()).find(u"cannot be read"), std::u16string::npos)
            << name;
    }
}

TEST(MessagePreview, AttachmentsAreListedByTheNameTheMessageGives)
{
    const std::string attachment = "--b1\r\n"
                                   "Content-Type: text/plain; name=\"list.txt\"\r\n"
                                   "Content-Disposition: attachment; filename=\"list.txt\"\r\n"
                                   "\r\n"
                                   "one\r\n";
    const std::string message = "From: Eve <eve@example.com>\r\n"
                                "Subject: Files\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
                                "\r\n"
                                "--b1\r\n"
                                "Content-Type: text/plain; charset=utf-8\r\n"
                                "\r\n"
                                "See the lists.\r\n" +
                                attachment + attachment + "--b1--\r\n";
    ScratchFolder folder;
    folder.Write("m.eml", message);
    // The second file is saved under another name; the message calls both "list.txt".
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
    EXPECT_EQ(AttachmentLines(page), (std::vector<std::u16string>{u"list.txt", u"list.txt"}));
}

// Each attachment has a line of its own, so that a name holding the separators a list would put
// between names still reads as one name; a folded field reads as one line, each fold a blank, as
// Python's email unfolds it (RFC 5322). A block lists a few names and says how many more there are.
TEST(MessagePreview, AttachmentsCountAsTheyAreAndFoldsReadAsBlanks)
{
    const auto attachment = [](const std::string& parameter) {
        return "--B\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; " + parameter +
               "\r\n\r\nx\r\n";
    };
    const auto message = [](const std::string& fields, const std::string& parts) {
        return "From: a@b.example\r\n" + fields + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n"
               "\r\n--B\r\nContent-Type: text/plain\r\n\r\nhi\r\n" + parts + "--B--\r\n";
    };
    const struct {
        const char* what;
        std::string message;
        std::u16string date;
        std::u16string subject;
        std::vector<std::u16string> attachments;
    } rows[] = {
        {"names holding the separators of a list",
         message("Subject: Files\r\nDate: Tue, 15 Dec 2026 10:00:00 +0000\r\n",
                 attachment("filename=\"invoice.pdf; payload.exe\"") +
                     attachment("filename*=utf-8''a%0D%0AContent-Type%3A%20x.exe") +
                     attachment("filename=\"one; two; three.txt\"")),
         u"Tue, 15 Dec 2026 10:00:00 +0000", u"Files",
         {u"invoice.pdf; payload.exe", u"a Content-Type: x.exe", u"one; two; three.txt"}},
        {"more names than the block lists",
         message("Subject: Many\r\n", attachment("filename=\"1.txt\"") + attachment("filename=\"2.txt\"") +
                                           attachment("filename=\"3.txt\"") + attachment("filename=\"4.txt\"") +
                                           attachment("filename=\"5.txt\"") + attachment("filename=\"6.txt\"")),
         u"(none)", u"Many", {u"1.txt", u"2.txt", u"3.txt", u"4.txt", u"\u2026 2 more"}},
        {"a folded date and subject",
         message("Subject: Quarterly\r\n report\r\nDate: Tue, 15 Dec\r\n\t2026 10:00:00 +0000\r\n", ""),
         u"Tue, 15 Dec 2026 10:00:00 +0000", u"Quarterly report", {}},
        {"a date folded before its comment",
         message("Subject: s\r\nDate: Tue, 15 Dec 2026 10:00:00 +0000\r\n (Coordinated Universal Time)\r\n", ""),
         u"Tue, 15 Dec 2026 10:00:00 +0000 (Coordinated Universal Time)", u"s", {}},
        {"a date that is no date, folded",
         message("Subject: s\r\nDate: sometime soon\r\n\tPriority: High (FORGED)\r\n", ""),
         u"sometime soon Priority: High (FORGED)", u"s", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchFolder folder;
        folder.Write("m.eml", row.message);
        const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
        EXPECT_EQ(HeaderLine(page, u"Date:"), row.date);
        EXPECT_EQ(HeaderLine(page, u"Subject:"), row.subject);
        EXPECT_EQ(AttachmentLines(page), row.attachments);
    }
}

TEST(MessagePreview, StyleSheetsOfTheMessagesHeadAreKeptInTheirOrder)
{
    const std::string html =
        "<html><head><style>.big{color:red}</style><style>.big{color:blue}</style></head>"
        "<body><p class=big>BIG<img src=\"cid:logo1@example.com\"></p></body></html>";
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"with an embedded image",
         "From: Alice <alice@example.com>\r\nSubject: Styled\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/related; boundary=\"b1\"\r\n\r\n--b1\r\n"
         "Content-Type: text/html; charset=utf-8\r\n\r\n" +
             html +
             "\r\n--b1\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n"
             "Content-ID: <logo1@example.com>\r\n\r\niVBORw0KGgo=\r\n--b1--\r\n"},
        {"without one", "From: Alice <alice@example.com>\r\nSubject: Styled\r\n"
                        "Content-Type: text/html; charset=utf-8\r\n\r\n" +
                            html + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        folder.Write("m.eml", c.message);
        const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
        std::vector<std::u16string> sheets;
        for (const HtmlElementPtr& style : page.document->Head()->GetElementsByTagName(u"STYLE"))
            sheets.push_back(GetElementInnerHtml(style, 0));
        ASSERT_EQ(sheets.size(), 4u); // the page's read-only sheet and its own, then the message's
        EXPECT_EQ(sheets[2], u".big{color:red}");
        EXPECT_EQ(sheets[3], u".big{color:blue}");
        EXPECT_TRUE(page.document->Body()->GetElementsByTagName(u"STYLE").Items().empty());
    }
}

TEST(MessagePreview, ShowingAMessageLeavesNoFilesBehind)
{
    ScratchFolder folder;
    folder.Write("m.eml", kRelatedMessage);
    folder.Write("tmp/.keep", "");
    for (int view = 0; view < 3; ++view) {
        const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text("tmp"));
        ASSERT_EQ(page.resources.count("part/1"), 1u);
        EXPECT_EQ(page.resources.at("part/1").bytes.toStdString(), std::string("\x89PNG\r\n\x1a\n", 8));
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Native("tmp")))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{".keep"});
}

// With no folder for the program's temporary files (TMPDIR, the system's and the user's folders
// all read-only), a message shows as it does elsewhere, or its page says what is wrong and names
// the folder: never that a readable message cannot be read.
TEST(MessagePreview, WithoutATemporaryFolderAPageShowsTheMessageOrNamesTheFolder)
{
    ScratchFolder folder;
    const struct {
        const char* name;
        std::string bytes;
        const char16_t* shown;
    } messages[] = {
        {"plain.eml", kPlainMessage, u"Line & two"},
        {"html.eml",
         "Subject: h\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hello <b>there</b></p>\r\n",
         u"Hello there"},
        {"attachment.eml",
         "Subject: a\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n--m\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\nThe notes are attached.\r\n--m\r\n"
         "Content-Type: text/plain; name=\"notes.txt\"\r\nContent-Disposition: attachment; filename=\"notes.txt\"\r\n\r\n"
         "Some notes.\r\n--m--\r\n",
         u"The notes are attached."},
        {"inline.eml", kRelatedMessage, u"See"},
    };
    for (const auto& message : messages)
        folder.Write(message.name, message.bytes);
    std::filesystem::create_directories(folder.Native("tmp"));
    const int result = RunWithOwnMounts([&] {
        if (!MountReadOnly(folder.Native("tmp")) || !MountReadOnly("/tmp") || !MountReadOnly(folder.Path()))
            return 10;
        ::setenv("TMPDIR", folder.Native("tmp").c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("XDG_CACHE_HOME", folder.Native("cache").c_str(), 1);
        int step = 20;
        for (const auto& message : messages) {
            ++step;
            const PreviewPage page = MakeMessagePreviewPage(folder.Text(message.name), std::u16string());
            const std::u16string text = page.document ? GetElementInnerText(page.document->Body()) : std::u16string();
            const bool shown = text.find(message.shown) != std::u16string::npos;
            const bool named = text.find(u"temporary folder cannot be made in " + folder.Text("tmp")) != std::u16string::npos;
            if ((!shown && !named) || text.find(u"cannot be read") != std::u16string::npos)
                return step;
        }
        return 0;
    });
    if (result == kNoOwnMounts)
        GTEST_SKIP() << "no mount namespace of our own here";
    EXPECT_EQ(result, 0);
}

// What a message's fields decode to is shown whole: a NUL in a sender's name, a subject or an
// attachment's name (an encoded word, RFC 2231 "%00") is shown as the block shows every control
// that is no white space (by its code) with the rest after it, so that "invoice.pdf" NUL ".exe"
// can pass neither for "invoice.pdf" nor for "invoice.pdf .exe"; raw 8-bit bytes without a charset (a Subject in KOI8-R) read as the words they
// are, as the list and the prompt read them.
TEST(MessagePreview, HeaderBlockShowsEveryCharacterTheFieldsDecodeTo)
{
    ScratchFolder folder;
    const PreviewPage page = MakeMessagePreviewPage(
        NarrowToWide(std::string(PRVX_TEST_DATA_DIR) + "/store/nul_in_fields.eml", 65001, 65001), folder.Text());
    EXPECT_EQ(HeaderLine(page, u"From:"), u"Your Bank<U+0000> (not really) <x@evil.example>");
    EXPECT_EQ(HeaderLine(page, u"Subject:"), u"Account safe<U+0000> - this is a phishing test");
    EXPECT_EQ(AttachmentLines(page),
              (std::vector<std::u16string>{u"invoice.pdf<U+0000>.exe", u"report.pdf<U+0000>.scr", u"a<U+0000>b.bat"}));

    folder.Write("k.eml", "From: a@example.com\r\nSubject: \xD4\xC5\xD3\xD4 \xD4\xC5\xD3\xD4\r\n\r\nBody.\r\n");
    EXPECT_EQ(HeaderLine(MakeMessagePreviewPage(folder.Text("k.eml"), folder.Text()), u"Subject:"),
              u"\u0442\u0435\u0441\u0442 \u0442\u0435\u0441\u0442");
}

// A signed message whose signed part carries no Content-Type (only its transfer encoding, as a
// mail client writes it) shows that part's text: the part is text/plain (RFC 2045 section 5.2),
// not a nameless file.
TEST(MessagePreview, APartWithoutContentTypeShowsItsText)
{
    ScratchFolder folder;
    folder.Write("m.eml",
                 "From: Writer <writer@example.org>\r\nSubject: signed note\r\nMIME-Version: 1.0\r\n"
                 "Content-Type: multipart/signed; boundary=\"=-=-=\"; micalg=pgp-sha1; "
                 "protocol=\"application/pgp-signature\"\r\n\r\n--=-=-=\r\n"
                 "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                 "The whole text of the message is here, and it is long enough to see.\r\nSecond line =\r\nof the text.\r\n\r\n"
                 "--=-=-=\r\nContent-Type: application/pgp-signature\r\n\r\n-----BEGIN PGP SIGNATURE-----\r\nAAAA\r\n"
                 "-----END PGP SIGNATURE-----\r\n--=-=-=--\r\n");
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
    const auto pre = ElementsNamed(page, u"PRE");
    ASSERT_EQ(pre.size(), 1u);
    EXPECT_NE(GetElementInnerText(pre[0]).find(u"The whole text of the message is here, and it is long enough to see."),
              std::u16string::npos);
    EXPECT_NE(GetElementInnerText(pre[0]).find(u"Second line of the text."), std::u16string::npos);
    EXPECT_TRUE(AttachmentLines(page).empty());
}
