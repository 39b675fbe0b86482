/*
 * Maps the program's clipboard kinds and format numbers onto MIME types of the Qt clipboard.
 * Writers build a fresh QMimeData and hand it to SetData, which gives it to the clipboard or
 * deletes it when there is no clipboard. Readers look at the current QMimeData through
 * CurrentData. HTML is written twice, whole under the program's own type and as the bare fragment
 * under text/html, and it is read back from the program's own type first.
 */
#include "system/gui/clipboard.h"

#include "system/file_names.h"
#include "system/gui/image_files.h"
#include "text/codepage.h"
#include "text/split.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

// This program's own form of "HTML Format" data, header included.
const QString kHtmlFormatMime = QStringLiteral("application/x-prvx-html-format");
// Rich text is written under both types and read from whichever is present first, so programs that
// use either name find it.
const QString kRtfMime = QStringLiteral("text/rtf");
const QString kRtfAltMime = QStringLiteral("application/rtf");

QString ToQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

const QMimeData* CurrentData()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard == nullptr ? nullptr : clipboard->mimeData();
}

// setMimeData takes ownership of the data; without a clipboard nothing would own it, so it is
// deleted here.
void SetData(QMimeData* data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        delete data;
        return;
    }
    clipboard->setMimeData(data);
}

uint32_t HtmlFormatNumber()
{
    return RegisterClipboardFormat(u"HTML Format");
}
uint32_t RichTextFormatNumber()
{
    return RegisterClipboardFormat(u"Rich Text Format");
}

} // namespace

void CopyTextToClipboard(const std::u16string& text)
{
    auto* data = new QMimeData;
    data->setText(ToQString(text));
    SetData(data);
}

void PutClipboardBytes(const std::string& bytes, int kind)
{
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    auto* data = new QMimeData;
    if (kind == ClipboardRichText) {
        data->setData(kRtfMime, raw);
        data->setData(kRtfAltMime, raw);
    } else if (kind == ClipboardHtml) {
        data->setData(kHtmlFormatMime, raw);
        // Other programs get the HTML document that the header frames (all of it without one).
        const std::string text = bytes.substr(0, bytes.find('\0'));
        const HtmlClipboardHeader header =
            ParseHtmlClipboardHeader(NarrowToWide(text, kCodePageUtf8, kCodePageUtf8));
        std::string html = text;
        // The header's offsets are used only when start is not negative, end is not before start
        // and end lies within the text. For example, startHtml 105 and endHtml 300 in a 320-byte
        // text give bytes 105 to 299. Otherwise the whole text goes out as HTML.
        if (header.startHtml >= 0 && header.endHtml >= header.startHtml &&
            static_cast<unsigned long>(header.endHtml) <= text.size())
            html = text.substr(static_cast<size_t>(header.startHtml),
                               static_cast<size_t>(header.endHtml - header.startHtml));
        data->setData(QStringLiteral("text/html"),
                      QByteArray(html.data(), static_cast<qsizetype>(html.size())));
    } else if (kind == ClipboardAnsiText) {
        // qstrnlen stops at the first NUL within the bytes, so trailing terminators never reach
        // the text.
        data->setText(QString::fromUtf8(raw.constData(),
                                        static_cast<qsizetype>(qstrnlen(raw.constData(), raw.size()))));
    } else {
        delete data;
        return;
    }
    SetData(data);
}

int ListClipboardKinds(std::array<bool, 16>& flags, uint32_t& htmlFormat)
{
    flags.fill(false);
    // 0 means there is no clipboard at all; an empty clipboard still gives 1, with every flag
    // false.
    if (QGuiApplication::clipboard() == nullptr)
        return 0;
    const QMimeData* data = CurrentData();
    if (data == nullptr)
        return 1;
    // Qt has a single text type, so text sets all three text kinds at once.
    if (data->hasText()) {
        flags[ClipboardAnsiText] = true;
        flags[ClipboardOemText] = true;
        flags[ClipboardUnicodeText] = true;
    }
    if (data->hasImage()) {
        flags[ClipboardBitmap] = true;
        flags[ClipboardDib] = true;
    }
    if (data->hasHtml() || data->hasFormat(kHtmlFormatMime)) {
        flags[ClipboardHtml] = true;
        // htmlFormat is written only when HTML is present; otherwise it keeps the caller's value.
        htmlFormat = HtmlFormatNumber();
    }
    return 1;
}

std::u16string GetClipboardText(uint32_t format, uint32_t htmlFormat)
{
    const QMimeData* data = CurrentData();
    if (data == nullptr)
        return {};
    if (format == CF_UNICODETEXT || format == CF_TEXT || format == CF_OEMTEXT)
        return data->hasText() ? data->text().toStdU16String() : std::u16string();
    QByteArray raw;
    // The header-aware path needs the HTML number as both format and htmlFormat. Asking for the
    // HTML number with htmlFormat 0 falls through to the branch below, which returns the raw data,
    // header included.
    if (htmlFormat != 0 && format == htmlFormat && format == HtmlFormatNumber()) {
        raw = data->hasFormat(kHtmlFormatMime) ? data->data(kHtmlFormatMime)
                                               : data->data(QStringLiteral("text/html"));
        return GetHtmlClipboardText(std::string(raw.constData(), static_cast<size_t>(raw.size())));
    }
    if (format == RichTextFormatNumber())
        raw = data->hasFormat(kRtfMime) ? data->data(kRtfMime) : data->data(kRtfAltMime);
    else if (format == HtmlFormatNumber())
        raw = data->hasFormat(kHtmlFormatMime) ? data->data(kHtmlFormatMime)
                                               : data->data(QStringLiteral("text/html"));
    else
        return {};
    const std::string bytes(raw.constData(), static_cast<size_t>(raw.size()));
    // Both rich text and raw HTML are read as UTF-8 and cut at the first NUL.
    return NarrowToWide(bytes.substr(0, bytes.find('\0')), kCodePageUtf8, kCodePageUtf8);
}

std::u16string SaveClipboardImage(const std::u16string& folder, unsigned short& width, unsigned short& height)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return {};
    const QImage image = clipboard->image();
    if (image.isNull())
        return {};
    const std::u16string path = BuildFilePath(folder, u"ImageFromClipboard", u"bmp", true, false, true);
    // Whatever the failed save left at the path is removed before the empty result is returned.
    if (!SaveBitmapToFile(path, image)) {
        QFile::remove(ToQString(path));
        return {};
    }
    // The size is set only on success; on failure, width and height keep their values.
    width = static_cast<unsigned short>(image.width());
    height = static_cast<unsigned short>(image.height());
    return path;
}

bool CopyFileListToClipboard(const std::u16string& list)
{
    if (QGuiApplication::clipboard() == nullptr)
        return false;
    QList<QUrl> urls;
    std::list<std::u16string> names;
    SplitToList(list, u"|", names, false);
    for (const std::u16string& name : names)
        urls.append(QUrl::fromLocalFile(ToQString(name)));
    auto* data = new QMimeData;
    data->setUrls(urls);
    SetData(data);
    return true;
}

bool GetFileListFromClipboard(std::list<std::u16string>& list)
{
    if (QGuiApplication::clipboard() == nullptr)
        return false;
    const QMimeData* data = CurrentData();
    // Missing data or the absence of URLs is not an error: the list is left as it was and the
    // result is true.
    if (data == nullptr || !data->hasUrls())
        return true;
    for (const QUrl& url : data->urls()) {
        // URLs that are not local files are skipped.
        if (url.isLocalFile())
            list.push_back(url.toLocalFile().toStdU16String());
    }
    return true;
}
