/*
 * Round-trips text, HTML, rich text, ANSI bytes, bitmaps and file lists through the application
 * clipboard. Every test shares that one clipboard, so each writes before it reads.
 * ListClipboardKinds fills sixteen flags indexed by the clipboard kind constants and reports the
 * registered HTML format id.
 */
#include "system/gui/clipboard.h"

#include "support/scratch_folder.h"
#include "system/gui/image_files.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

TEST(Clipboard, TextRoundTrip)
{
    CopyTextToClipboard(u"Grüße\r\nline two");
    EXPECT_EQ(GetClipboardText(CF_UNICODETEXT, 0), u"Grüße\r\nline two");
    // Text copied as Unicode also reads back through CF_TEXT, with the non-ASCII letters intact.
    EXPECT_EQ(GetClipboardText(CF_TEXT, 0), u"Grüße\r\nline two");
    std::array<bool, 16> flags{};
    uint32_t html = 0;
    // Plain text sets flags 5, 6 and 7 only, and the HTML id stays 0.
    EXPECT_EQ(ListClipboardKinds(flags, html), 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(flags[static_cast<size_t>(i)], i == 5 || i == 6 || i == 7) << i;
    EXPECT_EQ(html, 0u);

    CopyTextToClipboard(u"");
    EXPECT_EQ(GetClipboardText(CF_UNICODETEXT, 0), u"");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST(Clipboard, HtmlRoundTrip)
{
    const std::string fragment = "<b>Grüße</b>";
    const std::string before = "<html><body>";
    const std::string after = "</body></html>";
    // The header follows the HTML clipboard format, with four ten-digit offsets.
    std::string header = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\n"
                         "StartFragment:0000000000\r\nEndFragment:0000000000\r\n";
    // Writes the number right-aligned over the ten zeros, so the header's length never changes and
    // offsets measured from its end stay valid. The header is 105 bytes, so StartHTML becomes
    // 0000000105. The fragment is 14 UTF-8 bytes, because ü and ß take two each, so StartFragment
    // is 117 and EndFragment is 131.
    auto put = [&](const char* name, size_t value) {
        const size_t at = header.find(name) + std::strlen(name);
        const std::string digits = std::to_string(value);
        header.replace(at + 10 - digits.size(), digits.size(), digits);
    };
    const size_t start = header.size();
    put("StartHTML:", start);
    put("EndHTML:", start + before.size() + fragment.size() + after.size());
    put("StartFragment:", start + before.size());
    put("EndFragment:", start + before.size() + fragment.size());
    PutClipboardBytes(header + before + fragment + after, ClipboardHtml);

    std::array<bool, 16> flags{};
    uint32_t html = 0;
    ListClipboardKinds(flags, html);
    EXPECT_TRUE(flags[ClipboardHtml]);
    EXPECT_EQ(GetClipboardFormatText(html), u"HTML Format");
    // Reading in the HTML format returns only the bytes between the fragment offsets.
    EXPECT_EQ(GetClipboardText(html, html), u"<b>Grüße</b>");
    // Other programs see the document without the header.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->data("text/html").toStdString(), before + fragment + after);
}

TEST(Clipboard, HtmlOfAnotherProgramWithoutHeader)
{
    // The clipboard takes ownership of the mime data.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<p>plain</p>"));
    QGuiApplication::clipboard()->setMimeData(data);
    std::array<bool, 16> flags{};
    uint32_t html = 0;
    ListClipboardKinds(flags, html);
    ASSERT_TRUE(flags[ClipboardHtml]);
    // HTML without a header is returned whole.
    EXPECT_EQ(GetClipboardText(html, html), u"<p>plain</p>");
}

TEST(Clipboard, RichTextAndAnsiBytes)
{
    PutClipboardBytes("{\\rtf1 x}", ClipboardRichText);
    EXPECT_EQ(GetClipboardText(RegisterClipboardFormat(u"Rich Text Format"), 0), u"{\\rtf1 x}");
    PutClipboardBytes(std::string("abc\0def", 7), ClipboardAnsiText);
    // ANSI bytes are read only up to the first NUL.
    EXPECT_EQ(GetClipboardText(CF_UNICODETEXT, 0), u"abc");
    // Kind 3 leaves the clipboard as it was.
    PutClipboardBytes("ignored", 3);
    EXPECT_EQ(GetClipboardText(CF_UNICODETEXT, 0), u"abc");
}

TEST(Clipboard, SaveImage)
{
    ScratchFolder scratch;
    unsigned short width = 0, height = 0;
    CopyTextToClipboard(u"no picture");
    // With no picture on the clipboard, the result is an empty path.
    EXPECT_EQ(SaveClipboardImage(scratch.Text(), width, height), u"");

    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(CopyBitmapToClipboard(image));
    const std::u16string path = SaveClipboardImage(scratch.Text(), width, height);
    EXPECT_EQ(path, scratch.Text("ImageFromClipboard.bmp"));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 5);
    EXPECT_EQ(LoadImageFile(path).pixelColor(3, 3), QColor(Qt::green));
    // An existing file is not overwritten; the next name gets a _1 suffix.
    EXPECT_EQ(SaveClipboardImage(scratch.Text(), width, height), scratch.Text("ImageFromClipboard_1.bmp"));
    std::array<bool, 16> flags{};
    uint32_t html = 0;
    ListClipboardKinds(flags, html);
    EXPECT_TRUE(flags[ClipboardBitmap]);
    EXPECT_TRUE(flags[ClipboardDib]);
}

TEST(Clipboard, FileLists)
{
    // Paths are separated by '|' and may hold spaces and non-ASCII letters.
    EXPECT_TRUE(CopyFileListToClipboard(u"/tmp/a b.txt|/tmp/ä.eml"));
    std::list<std::u16string> files = {u"kept"};
    // Found files are appended after what the list already holds.
    EXPECT_TRUE(GetFileListFromClipboard(files));
    EXPECT_EQ(files, (std::list<std::u16string>{u"kept", u"/tmp/a b.txt", u"/tmp/ä.eml"}));
    CopyTextToClipboard(u"no files");
    std::list<std::u16string> none;
    // Text alone still counts as success and adds no files.
    EXPECT_TRUE(GetFileListFromClipboard(none));
    EXPECT_TRUE(none.empty());
}

} // namespace
