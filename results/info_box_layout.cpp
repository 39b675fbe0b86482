#include "results/info_box_layout.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr size_t kLineWidth = 70;
constexpr int32_t kMaxLines = 10;
constexpr int32_t kLineHeight = 16;
constexpr int32_t kMargin = 5;
constexpr int32_t kIconSize = 32;

} // namespace

int32_t CountInfoBoxLines(const std::u16string& text)
{
    int32_t count = 0;
    size_t lineStart = 0;
    size_t lineEnd = text.find(u"\r\n");
    if (lineEnd == std::u16string::npos && text.size() > kLineWidth)
        count = static_cast<int32_t>(std::min<size_t>(text.size() / kLineWidth, kMaxLines));
    while (lineEnd != std::u16string::npos && count < kMaxLines) {
        ++count;
        if (lineEnd - lineStart > kLineWidth)
            ++count;
        lineStart = lineEnd + 2;
        lineEnd = text.find(u"\r\n", lineStart);
    }
    return std::min(count + 1, kMaxLines);
}

namespace {

// Height of the button row under the details (or under the main text without details).
constexpr int32_t kButtonRow = 50;

// The height the main text takes: its counted lines, or more where the font needs more room for
// it at the box's width (a font larger than the count assumes, a word broken into lines).
int32_t TextHeight(const std::u16string& text, int32_t clientWidth, const STR_INFO_BOX_METRICS* metrics)
{
    int32_t height = kLineHeight * CountInfoBoxLines(text);
    if (metrics != nullptr && metrics->TextHeight && !text.empty())
        height = std::max(height, metrics->TextHeight(text, std::max(clientWidth - 2 * kMargin, 1)));
    return height;
}

// The least height the details keep beside a main text that scrolls: one line in its frame.
int32_t DetailsLeast(const STR_INFO_BOX_METRICS* metrics)
{
    return metrics != nullptr ? metrics->DetailsLineHeight + metrics->DetailsChromeHeight : kLineHeight;
}

} // namespace

STR_INFO_BOX_LAYOUT LayOutInfoBox(const STR_RECT& client, int16_t kind, const std::u16string& text,
                                  const STR_INFO_BOX_METRICS* metrics, InfoBoxDetails details)
{
    STR_INFO_BOX_LAYOUT layout;
    const int32_t buttonTop = client.bottom - 35;
    const int32_t buttonBottom = buttonTop + 30;
    // The buttons keep their size and stand about the middle: one 100 wide, or two 90 wide
    // and 60 apart (at 480 wide: 190 to 290, or 120 to 210 and 270 to 360).
    const int32_t middle = client.left + (client.right - client.left) / 2;
    if (kind == 1)
        layout.Button1 = {middle - 120, buttonTop, middle - 30, buttonBottom};
    else
        layout.Button1 = {middle - 50, buttonTop, middle + 50, buttonBottom};
    layout.Button2 = {middle + 30, buttonTop, middle + 120, buttonBottom};
    // The main text never reaches into the button row, nor into the first line of the details
    // where there are any: a longer text scrolls in its rectangle.
    const int32_t lowest =
        client.bottom - kButtonRow - kMargin - (details == InfoBoxDetails::Shown ? DetailsLeast(metrics) : 0);
    const int32_t textBottom = std::min(kMargin + TextHeight(text, client.Width(), metrics), lowest);
    layout.Text = {kMargin, kMargin, client.right - kMargin, std::max(textBottom, kMargin)};
    layout.Details = {50, layout.Text.bottom + kMargin, client.right - kMargin, client.bottom - kButtonRow};
    layout.Icon1 = {kMargin, client.bottom - 37, kMargin + kIconSize, client.bottom - 37 + kIconSize};
    layout.Icon2 = {kMargin, layout.Details.top, kMargin + kIconSize, layout.Details.top + kIconSize};
    return layout;
}

STR_INFO_BOX_COLUMNS ArrangeInfoBoxColumns(const std::u16string& details, const InfoBoxTextWidth& width)
{
    STR_INFO_BOX_COLUMNS columns;
    columns.Text.reserve(details.size());
    int32_t widestCell = -1;
    size_t cellStart = 0;
    for (size_t i = 0; i < details.size(); ++i) {
        const char16_t c = details[i];
        if (c == u'\r' && i + 1 < details.size() && details[i + 1] == u'\n')
            continue;
        if (c == u'\t') {
            if (!columns.Text.empty() && columns.Text.back() == u'\t')
                continue;
            const std::u16string_view cell(columns.Text.data() + cellStart, columns.Text.size() - cellStart);
            widestCell = std::max(widestCell, width(cell));
        }
        columns.Text += c;
        if (c == u'\t' || c == u'\n')
            cellStart = columns.Text.size();
    }
    if (widestCell >= 0)
        columns.TabWidth = widestCell + kInfoBoxColumnGap;
    return columns;
}

int32_t InfoBoxLineWidth(std::u16string_view line, int32_t tabWidth, const InfoBoxTextWidth& width)
{
    const int32_t tab = tabWidth > 0 ? tabWidth : std::max(width(u" "), 1);
    int32_t x = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(u'\t', start);
        x += width(line.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos)
            return x;
        x = (x / tab + 1) * tab;
        start = end + 1;
    }
}

STR_BOX_SIZE SizeInfoBox(const std::u16string& text, const std::u16string& details, bool icon2,
                         const STR_INFO_BOX_METRICS& metrics, const STR_BOX_SIZE& available)
{
    // Left of the details stands the second icon.
    constexpr int32_t kDetailsLeft = 50;

    const STR_INFO_BOX_COLUMNS columns = ArrangeInfoBoxColumns(details, metrics.TextWidth);
    std::vector<int32_t> lineWidths;
    if (!details.empty()) {
        size_t start = 0;
        for (;;) {
            const size_t end = columns.Text.find(u'\n', start);
            const size_t length = end == std::u16string::npos ? std::u16string::npos : end - start;
            const std::u16string_view line = std::u16string_view(columns.Text).substr(start, length);
            lineWidths.push_back(InfoBoxLineWidth(line, columns.TabWidth, metrics.TextWidth));
            if (end == std::u16string::npos)
                break;
            start = end + 1;
        }
    }
    const int32_t widest = lineWidths.empty() ? 0 : *std::max_element(lineWidths.begin(), lineWidths.end());

    STR_BOX_SIZE size;
    const int32_t wanted = kDetailsLeft + metrics.DetailsChromeWidth + widest + kMargin;
    size.width = std::max(std::min(std::max(kInfoBoxWidth, wanted), available.width), 1);
    const int32_t textBottom = kMargin + TextHeight(text, size.width, &metrics);

    int32_t detailsHeight = 0;
    if (!lineWidths.empty()) {
        // Lines wider than the box break; each piece is a row.
        const int32_t room = std::max(size.width - kDetailsLeft - kMargin - metrics.DetailsChromeWidth, 1);
        int32_t rows = 0;
        for (const int32_t lineWidth : lineWidths)
            rows += std::max(1, (lineWidth + room - 1) / room);
        detailsHeight = rows * metrics.DetailsLineHeight + metrics.DetailsChromeHeight;
        if (icon2)
            detailsHeight = std::max(detailsHeight, kIconSize);
    }
    // Where the screen is too small the texts scroll (see LayOutInfoBox): the box never
    // reaches beyond the screen, where its buttons could not be clicked.
    size.height = std::max(std::min(textBottom + kMargin + kButtonRow + detailsHeight, available.height), 1);
    return size;
}

std::u16string InfoBoxButton1Text(const std::u16string& given, int16_t kind)
{
    if (!given.empty())
        return given;
    return kind == 1 ? u"&Yes" : u"&OK";
}

std::u16string InfoBoxButton2Text(const std::u16string& given)
{
    return given.empty() ? u"&No" : given;
}

CInfoBoxCountdown::CInfoBoxCountdown(int32_t seconds, std::u16string buttonText)
    : m_seconds(std::max(seconds, 0)), m_buttonText(std::move(buttonText)), m_shownText(m_buttonText)
{
}

bool CInfoBoxCountdown::Tick()
{
    if (!IsRunning())
        return false;
    ++m_elapsed;
    if (m_elapsed >= m_seconds) {
        m_finished = true;
        m_elapsed = 0;
        m_shownText = m_buttonText;
        return true;
    }
    const std::string left = std::to_string(m_seconds - m_elapsed);
    m_shownText = m_buttonText + u" [" + std::u16string(left.begin(), left.end()) + u"]";
    return false;
}
