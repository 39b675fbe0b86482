#include "results/info_box_layout.h"

#include <algorithm>
#include <string>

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

STR_INFO_BOX_LAYOUT LayOutInfoBox(const STR_BOX_RECT& client, int16_t kind, const std::u16string& text)
{
    STR_INFO_BOX_LAYOUT layout;
    const int32_t buttonTop = client.bottom - 35;
    const int32_t buttonBottom = buttonTop + 30;
    if (kind == 1)
        layout.Button1 = {client.left + 120, buttonTop, client.left + 120 + 90, buttonBottom};
    else
        layout.Button1 = {client.left + 190, buttonTop, client.right - 190, buttonBottom};
    layout.Button2 = {client.right - 120 - 90, buttonTop, client.right - 120, buttonBottom};
    layout.Text = {kMargin, kMargin, client.right - kMargin, kMargin + kLineHeight * CountInfoBoxLines(text)};
    layout.Details = {50, layout.Text.bottom + kMargin, client.right - kMargin, client.bottom - 50};
    layout.Icon1 = {kMargin, client.bottom - 37, kMargin + kIconSize, client.bottom - 37 + kIconSize};
    layout.Icon2 = {kMargin, layout.Details.top, kMargin + kIconSize, layout.Details.top + kIconSize};
    return layout;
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
