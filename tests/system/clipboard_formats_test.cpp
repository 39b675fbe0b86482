/*
 * Checks the clipboard format names and registration, and the parsing of "HTML Format" data: the
 * header fields at the top, and the fragment cut out between the offsets they name. HtmlData
 * builds correct data in the way a clipboard writer would, while the other tests feed hand-made
 * headers with bad, missing or out-of-range offsets. In each case they check that
 * GetHtmlClipboardText falls back to the whole text.
 */
#include "system/clipboard_formats.h"

#include <gtest/gtest.h>

namespace {

TEST(ClipboardFormats, StandardAndRegisteredNames)
{
    EXPECT_EQ(GetClipboardFormatText(1), u"Text");
    EXPECT_EQ(GetClipboardFormatText(9), u"Colour Palette");
    EXPECT_EQ(GetClipboardFormatText(16), u"Text Locale Identifier");
    EXPECT_EQ(GetClipboardFormatText(17), u"Unknown");
    // Format 0 and numbers beyond the standard ones give "Unknown".
    EXPECT_EQ(GetClipboardFormatText(0), u"Unknown");
    const uint32_t html = RegisterClipboardFormat(u"HTML Format");
    EXPECT_GE(html, 0xC000u);
    // Registering a name again, in any case, gives the same number. Other names get other numbers,
    // and an empty name gives 0.
    EXPECT_EQ(RegisterClipboardFormat(u"html format"), html);
    EXPECT_NE(RegisterClipboardFormat(u"Rich Text Format"), html);
    EXPECT_EQ(GetClipboardFormatText(html), u"HTML Format");
    EXPECT_EQ(RegisterClipboardFormat(u""), 0u);
}

// "HTML Format" data with the fragment at the offsets its header names.
std::string HtmlData(const std::string& fragment, const char* startName = "StartFragment:")
{
    const std::string before = "<html><body><!--StartFragment-->";
    const std::string after = "<!--EndFragment--></body></html>";
    // Every offset is written as ten zero-padded digits, so the header has the same length
    // whatever the values. This is why measuring it with zeros on the next line gives the true
    // size.
    auto make = [&](size_t startHtml, size_t startFragment, size_t endFragment, size_t endHtml) {
        char header[256];
        std::snprintf(
            header, sizeof header,
            "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\n%s%010zu\r\nEndFragment:%010zu\r\n",
            startHtml, endHtml, startName, startFragment, endFragment);
        return std::string(header);
    };
    // The header is 13 + 22 + 20 + 26 + 24 = 105 characters, the value the next test expects for
    // StartHTML.
    const size_t headerSize = make(0, 0, 0, 0).size();
    // The 32 characters of "before" put the fragment at 137. The offsets count bytes, so
    // multi-byte UTF-8 letters in the fragment move EndFragment on by their byte length.
    const size_t startFragment = headerSize + before.size();
    const size_t endFragment = startFragment + fragment.size();
    return make(headerSize, startFragment, endFragment, endFragment + after.size()) + before + fragment +
           after;
}

TEST(ClipboardFormats, HtmlFragmentBetweenOffsets)
{
    const std::string data = HtmlData("<b>Grüße</b> & more");
    const HtmlClipboardHeader header = ParseHtmlClipboardHeader(std::u16string(data.begin(), data.end()));
    EXPECT_EQ(header.startHtml, 105);
    // A field missing from the header reads as -1.
    EXPECT_EQ(header.startSelection, -1);
    // The fragment bytes are decoded as UTF-8, so the umlaut and the sharp s come back as single
    // characters.
    EXPECT_EQ(GetHtmlClipboardText(data), u"<b>Grüße</b> & more");
    // Field names are matched without case.
    EXPECT_EQ(GetHtmlClipboardText(HtmlData("x", "startfragment:")), u"x");
}

TEST(ClipboardFormats, HtmlFragmentOfFixedOffsets)
{
    std::string data = "Version:0.9\r\nStartFragment:151\r\nEndFragment:190\r\nSourceURL:http://a/\r\n";
    // Spaces pad the data to 151 bytes, so the fragment starts exactly at StartFragment.
    // EndFragment is exclusive, so 190 - 151 = 39 characters come back, "0" to "8" of the fourth
    // ten.
    data.resize(151, ' ');
    data += "0123456789012345678901234567890123456789tail";
    EXPECT_EQ(GetHtmlClipboardText(data), u"012345678901234567890123456789012345678");
    // The SourceURL value keeps the colons after the first one.
    EXPECT_EQ(ParseHtmlClipboardHeader(u"V\r\nSourceURL:http://a/\r\n").sourceUrl, u"http://a/");
}

TEST(ClipboardFormats, HeaderBeyondEighthLineIsNotSeen)
{
    const std::string data =
        "Version:0.9\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nStartFragment:0\r\nEndFragment:3\r\n<p>";
    // The fragment fields sit on the ninth and tenth lines, so they are not seen, and the whole
    // data comes back as text.
    EXPECT_EQ(GetHtmlClipboardText(data), std::u16string(data.begin(), data.end()));
    // The first line is never a field.
    EXPECT_EQ(ParseHtmlClipboardHeader(u"StartFragment:5\r\n").startFragment, -1);
    // The eighth line is, however long the text after it, and a header of fewer lines too.
    std::u16string page = u"Version:0.9\r\n2\r\n3\r\n4\r\n5\r\n6\r\nEndFragment:7\r\nsourceurl:file:///8\r\n";
    for (int i = 0; i < 200000; ++i)
        page += u"<p>\r\n";
    const HtmlClipboardHeader header = ParseHtmlClipboardHeader(page);
    EXPECT_EQ(header.endFragment, 7);
    EXPECT_EQ(header.sourceUrl, u"file:///8");
    // A last line with no CRLF is still read.
    EXPECT_EQ(ParseHtmlClipboardHeader(u"V\r\nEndHTML:12").endHtml, 12);
    EXPECT_EQ(ParseHtmlClipboardHeader(u"").endHtml, -1);
}

TEST(ClipboardFormats, OffsetsOutsideDataGiveWholeText)
{
    const std::string beyond = "Version:0.9\r\nStartFragment:10\r\nEndFragment:5000\r\nbody";
    // An end offset beyond the data gives the whole text.
    EXPECT_EQ(GetHtmlClipboardText(beyond), std::u16string(beyond.begin(), beyond.end()));
    const std::string reversed = "Version:0.9\r\nStartFragment:20\r\nEndFragment:10\r\nbody";
    // A start after the end gives the whole text too.
    EXPECT_EQ(GetHtmlClipboardText(reversed), std::u16string(reversed.begin(), reversed.end()));
    const std::string huge = "Version:0.9\r\nStartFragment:99999999999999999999\r\nEndFragment:2\r\n";
    // A number too large to hold is treated as invalid, not wrapped round.
    EXPECT_EQ(GetHtmlClipboardText(huge), std::u16string(huge.begin(), huge.end()));
    EXPECT_EQ(GetHtmlClipboardText(""), u"");
}

} // namespace
