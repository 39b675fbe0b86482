/*
 * Computes what the duplicate prompt shows and where it shows it, with no window involved. It
 * gives the answer of a button's command, the detail label, the header lines read from the message
 * file, the rectangles of the prompt's parts, and the window geometry kept in the settings. Texts
 * from the message go through the shown-text helpers. Long Subject and To fields are first cut so
 * they show as at most 30 units.
 */
#include "results/prompt_model.h"

#include "results/results_list.h"

#include "engine/comparison_key.h"
#include "store/mime_message.h"
#include "system/app_settings.h"
#include "system/settings_keys.h"
#include "text/codepage.h"
#include "text/encoded_words.h"
#include "text/graphemes.h"
#include "text/nocase.h"
#include "text/shown_text.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

constexpr size_t kShownFieldLength = 30;
constexpr size_t kShortenedFieldLength = 27;

// The absolute value; the most negative value, which has none, becomes the largest.
int32_t AbsoluteValue(int value)
{
    // The check comes first because std::abs of the most negative int is undefined.
    if (value == std::numeric_limits<int>::min())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::abs(value));
}

// Whether the field's value is a list of mailboxes (RFC 5322 and the fields mailers add like them).
bool ListsMailboxes(const std::string& name)
{
    // Matched without regard to case, so "FROM" and "Resent-To" count; the value of any other
    // field is shown as plain text.
    static constexpr const char* kNames[] = {
        "from", "sender", "reply-to", "to", "cc", "bcc", "resent-from", "resent-sender", "resent-to", "resent-cc",
        "resent-bcc", "return-path", "delivered-to", "disposition-notification-to", "errors-to", "mail-followup-to",
        "mail-reply-to", "x-original-to", "apparently-to"};
    for (const char* known : kNames)
        if (EqualsNoCaseA(name, known))
            return true;
    return false;
}

} // namespace

int32_t PromptActionOfCommand(uint32_t commandId)
{
    // Looks the command up among the four buttons; for instance 101 gives the answer of Skip.
    for (const STR_PROMPT_BUTTON& button : kPromptButtons)
        if (button.CommandId == commandId)
            return button.Action;
    return -1;
}

OutsideText ShortenPromptField(const OutsideText& field)
{
    const std::u16string& text = field.Raw();
    // A text of 30 units or fewer is returned as it is; one of 31 or more keeps at most 27 units
    // and gains "...", so it shows as at most 30.
    if (text.size() <= kShownFieldLength)
        return field;
    // The cut falls before the character that would cross the limit, never inside a surrogate
    // pair or a cluster of a letter and its marks.
    const size_t cut = GraphemeCutAtMost(text, kShortenedFieldLength);
    return OutsideText(text.substr(0, cut) + u"...");
}

std::u16string BuildPromptLabelText(const STR_FILE_ITEM& duplicate, int32_t headersCompare)
{
    // Only Subject and To are shortened; From and the folder name are shown in full. Flagged and
    // Read show "Yes" and "Read" only for the value 1.
    std::u16string text = u"What would you like to do with this duplicate?\r\n\r\n";
    text += u"From: " + ShownListInLine(duplicate.From) + u"\r\n";
    text += u"Subject: " + ShownTextInLine(ShortenPromptField(duplicate.Subject)) + u"\r\n";
    text += u"To: " + ShownListInLine(ShortenPromptField(duplicate.To)) + u"\r\n";
    text += u"Date: " + ShownMessageDate(duplicate.SentDate, ShownTextPlace::InLine) + u"\r\n";
    text += u"Priority: " + duplicate.PriorityText + u"\r\n";
    text += u"Size: " + duplicate.SizeText + u" KB\r\n";
    text += std::u16string(u"Flagged: ") + (duplicate.IsFlagged == 1 ? u"Yes" : u"No") + u"\r\n";
    text += std::u16string(u"Read Status: ") + (duplicate.IsRead == 1 ? u"Read" : u"Unread") + u"\r\n";
    text += u"Mailfolder: " + ShownTextInLine(duplicate.FolderName) + u"\r\n";
    text += u"Compared Headers: ";
    // For any other setting the text ends open after "Compared Headers: ".
    if (headersCompare == 3)
        text += u"None";
    return text;
}

std::u16string BuildComparedHeadersText(const OutsideText& path, const STR_PROMPT_HEADER_SETTINGS& settings)
{
    CMimeMessage message;
    // A file that cannot be read leaves no fields; the box stays empty.
    message.LoadFromFile(path.Raw(), settings.TempFolder, 0, 0, MimeLoadHeaders, kMimeReadRegularFileOnly);
    std::u16string lines;
    const int rawCodePage = message.RawHeaderCodePage(message);
    for (const STR_MIME_HEADER& field : message.headerList) {
        // Setting 2 keeps only the fields named in HeaderNames, and setting 1 drops them.
        if (settings.HeadersCompare == 2 && !IsHeaderInList(settings.HeaderNames, field.name))
            continue;
        if (settings.HeadersCompare == 1 && IsHeaderInList(settings.HeaderNames, field.name))
            continue;
        // Criteria 1 gives the name alone, 0 gives ": " and the value alone, and 2 gives both, as
        // in "Subject: Hello".
        if (settings.HeaderCriteria == 1 || settings.HeaderCriteria == 2)
            lines += ShownText(NarrowToWideKeepingBytes(field.name, kCodePageUtf8, kCodePageUtf8));
        if (settings.HeaderCriteria == 0 || settings.HeaderCriteria == 2) {
            // The value as the list shows it: encoded words decoded, folds joined, one line.
            std::u16string value;
            DecodeHeaderValue(field.value, value, rawCodePage);
            lines += u": " + (ListsMailboxes(field.name) ? ShownListInLine(value) : ShownTextInLine(value));
        }
        lines += u"\r\n";
    }
    return lines;
}

STR_PROMPT_LAYOUT LayOutPrompt(const STR_RECT& c)
{
    STR_PROMPT_LAYOUT layout;
    // With a client of {0, 0, 600, 500}, the icon is {2, 452, 34, 484}. The buttons start at x 36,
    // stand 4 apart, and end at x 81, 130, 179 and 273, each from y 439 to 499.
    layout.Icon = {c.left + 2, c.bottom - 48, c.left + 2 + 32, c.bottom - 48 + 32};
    const int32_t widths[] = {45, 45, 45, 90};
    int32_t left = layout.Icon.right + 2;
    for (size_t i = 0; i < layout.Buttons.size(); ++i) {
        layout.Buttons[i] = {left, c.bottom - 61, left + widths[i], c.bottom - 1};
        left = layout.Buttons[i].right + 4;
    }
    // In the same example the label is {2, 2, 273, 172} and the headers box below it reaches y
    // 435. The area right of x 277 holds the duplicate's preview above y 230, the caption from 235
    // to 253, and the original's preview from 253 to 499, inset 5 on each side.
    layout.Label = {c.left + 2, c.top + 2, layout.Buttons[3].right, c.top + 2 + 170};
    layout.Headers = {layout.Label.left, layout.Label.bottom, layout.Label.right, c.bottom - 65};
    layout.Preview = {layout.Label.right + 4, c.top, c.right, c.top + c.Height() / 2 - 20};
    layout.Caption = {layout.Preview.left, layout.Preview.bottom + 5, layout.Preview.right,
                      layout.Preview.bottom + 5 + 18};
    layout.OriginalPreview = {layout.Caption.left + 5, layout.Caption.bottom, layout.Caption.right - 5,
                              c.bottom - 1};
    return layout;
}

STR_PROMPT_GEOMETRY ReadPromptGeometry(const CAppSettings& settings)
{
    const auto get = [&settings](const char16_t* key) {
        // A stored -120 reads as 120, and the most negative int reads as the largest int32_t.
        return AbsoluteValue(ReadSettingNumber(settings, kPromptSection, key));
    };
    STR_PROMPT_GEOMETRY geometry;
    geometry.Left = get(u"WindowLeft");
    geometry.Width = get(u"WindowWidth");
    geometry.Top = get(u"WindowTop");
    geometry.Height = get(u"WindowHeight");
    return geometry;
}

void WritePromptGeometry(const CAppSettings& settings, const STR_PROMPT_GEOMETRY& geometry)
{
    // The keys are written in the order left, top, width, height.
    WriteSettingNumber(settings, kPromptSection, u"WindowLeft", geometry.Left);
    WriteSettingNumber(settings, kPromptSection, u"WindowTop", geometry.Top);
    WriteSettingNumber(settings, kPromptSection, u"WindowWidth", geometry.Width);
    WriteSettingNumber(settings, kPromptSection, u"WindowHeight", geometry.Height);
}
