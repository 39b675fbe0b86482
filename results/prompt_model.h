// What the duplicate prompt computes without a window: its four answers, the texts it shows for a
// duplicate (the details and the header lines the comparison used), where its parts go in its
// client area, and its place on the screen, kept in the "Prompt" section of the settings.
#pragma once

#include "controls/window_place.h"
#include "engine/records.h"
#include "results/info_box_layout.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CAppSettings;

// One of the prompt's four buttons: its text, command id, icon, tooltip and the answer it gives.
struct STR_PROMPT_BUTTON {
    const char16_t* Text;
    uint32_t CommandId;
    uint32_t IconId;
    const char16_t* ToolTip;
    int32_t Action; // a DuplicateAction
};

// Delete, Mark, Skip, Add to Results, in this order.
inline constexpr std::array<STR_PROMPT_BUTTON, 4> kPromptButtons = {{
    {u"&Delete", 32875, 202, u"Delete this duplicate", ActionDelete},
    {u"&Mark", 32829, 201, u"Mark this duplicate 'Read'", ActionMark},
    {u"&Skip", 101, 236, u"No action - Skip this duplicate", ActionPrompt},
    {u"Add to &Results", 103, 136, u"Do nothing right now - Display at the Results window", ActionDisplay},
}};

// The answer of a command of the prompt; -1 for any other command.
int32_t PromptActionOfCommand(uint32_t commandId);

inline constexpr char16_t kPromptCaption[] = u"Duplicate Detected - Call for Action";
inline constexpr char16_t kPromptSection[] = u"Prompt";
inline constexpr int32_t kPromptMinimumSize = 400;
inline constexpr int32_t kPromptMaximumSize = 4000;
// The icon in the lower left corner.
inline constexpr uint32_t kPromptIconId = 221;

// A text longer than 30 characters becomes its first 27 and "...".
OutsideText ShortenPromptField(const OutsideText& text);

// The settings that choose which header lines the comparison used, from the settings mirror.
struct STR_PROMPT_HEADER_SETTINGS {
    int32_t HeadersCompare = 0;              // 0 all, 1 all except listed, 2 only listed, 3 none
    int16_t HeaderCriteria = 0;              // 0 content, 1 name, 2 both
    std::vector<std::u16string> HeaderNames; // the lines of "Headers.lst"
    std::u16string TempFolder;
};

// The label: the question, the duplicate's details (Subject and To shortened) and, last and
// without a line end, "Compared Headers: " ("None" after it when no header is compared).
std::u16string BuildPromptLabelText(const STR_FILE_ITEM& duplicate, int32_t headersCompare);

// The header lines of the message file's own header block that the comparison used, one a line
// ended by CR LF: the name as written (by name, or name and content), then ": " and the raw value
// (by content, or name and content). A file that cannot be read gives no lines.
// The value of a field that lists mailboxes (From, To, Cc ...) keeps its entries in their
// written order.
std::u16string BuildComparedHeadersText(const OutsideText& path, const STR_PROMPT_HEADER_SETTINGS& settings);

// Where the prompt's parts go in its client rectangle.
struct STR_PROMPT_LAYOUT {
    STR_RECT Icon;
    std::array<STR_RECT, 4> Buttons; // in the order of kPromptButtons
    STR_RECT Label;
    STR_RECT Headers;
    STR_RECT Preview;         // the duplicate's
    STR_RECT Caption;         // "Original"
    STR_RECT OriginalPreview;
};
STR_PROMPT_LAYOUT LayOutPrompt(const STR_RECT& client);

// The prompt's window rectangle as the settings keep it; by default 600 x 500 at 100, 100.
using STR_PROMPT_GEOMETRY = STR_WINDOW_PLACE;

// Reads the four values with their defaults, each taken as its absolute value.
STR_PROMPT_GEOMETRY ReadPromptGeometry(const CAppSettings& settings);
// Writes them: left and top as long values, width and height as int values.
void WritePromptGeometry(const CAppSettings& settings, const STR_PROMPT_GEOMETRY& geometry);
