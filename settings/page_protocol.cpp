/*
 * Holds the table of settings categories and the lookups from a category number or a menu command
 * to its entry, together with the base page's changed-flag handling. MarkChanged and Apply keep
 * m_nChanged and the Apply button in step through PostApplyState. ResetToDefaults goes through
 * MarkChanged, so a reset page still has to be applied before anything is stored. Two free helpers
 * trim blanks from text and format a time of day.
 */
#include "settings/page_protocol.h"


#include <array>
#include <cstdio>

namespace {

// Entries sit in the order of SettingsCategory, so an entry's index equals its category number;
// SettingsCategoryInfo relies on that when it indexes directly.
constexpr std::array<STR_SETTINGS_CATEGORY, kCategoryCount> kCategories = {{
    {CategoryHeaders, u"Headers", 32898, 161},
    {CategoryMessageText, u"Message Text", 32900, 165},
    {CategoryAttachments, u"Attachments", 32899, 163},
    {CategoryOriginalsRules, u"Originals Detection Rules", 32901, 166},
    {CategoryAutoStop, u"Auto-Stop Scanning", 32954, 172},
    {CategoryUnderTheHood, u"Under the Hood", 32952, 171},
    {CategorySchedule, u"Scan on Schedule", 32902, 197},
    {CategoryResults, u"Results", 32955, 136},
    {CategoryMiscellaneous, u"Miscellaneous", 32903, 160},
}};

constexpr uint32_t kCategoryCommand = 32807;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

const STR_SETTINGS_CATEGORY& SettingsCategoryInfo(int16_t category)
{
    // An out-of-range number, CategoryLast included, gives the Headers entry instead of failing.
    if (category < 0 || category >= kCategoryCount)
        return kCategories[0];
    return kCategories[static_cast<size_t>(category)];
}

int16_t CategoryForCommand(uint32_t commandId)
{
    // This command names no single page; it gives CategoryLast so the window opens on the category
    // last closed with OK.
    if (commandId == kCategoryCommand)
        return CategoryLast;
    for (const STR_SETTINGS_CATEGORY& entry : kCategories)
        if (entry.commandId == commandId)
            return entry.category;
    return -2;
}

int16_t ResolveStartCategory(int16_t requested, int lastCategory)
{
    // The stored value is kept as 16 bits, as the window's member holds it.
    int16_t category = requested < 0 ? static_cast<int16_t>(lastCategory & 0xFFFF) : requested;
    // Example: a stored 0x10003 keeps its low 16 bits and gives 3; a stored 65535 becomes -1 and,
    // like any value of 9 or more, falls back to Headers.
    if (category < 0 || category > kCategoryCount - 1)
        category = CategoryHeaders;
    return category;
}

void CSettingsPageLogic::MarkChanged()
{
    m_nChanged = 1;
    PostApplyState(1);
}

bool CSettingsPageLogic::Apply()
{
    // An untouched page stores nothing and returns false, so callers can tell that nothing was
    // applied.
    if (m_nChanged == 0)
        return false;
    // Both messages are cleared first, so after this call LastError reflects only this Store.
    m_strError.clear();
    m_strErrorDetails.clear();
    if (!Store())
        return false;
    // Only a successful Store clears the flag; after a failed one the page stays changed and Apply
    // stays enabled.
    m_nChanged = 0;
    PostApplyState(0);
    return true;
}

void CSettingsPageLogic::ResetToDefaults()
{
    SetDefaults();
    MarkChanged();
}

void CSettingsPageLogic::PostApplyState(uint16_t changed) const
{
    if (m_UpdateApplyButton)
        m_UpdateApplyButton(changed);
}

std::u16string TrimBlanks(std::u16string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    // The second loop stops at first, so an all-blank text gives an empty string.
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return std::u16string(text.substr(first, last - first));
}

std::u16string TimeOfDaySettingText(int hour, int minute, int second)
{
    char buffer[16] = {};
    // Example: 7, 5, 0 gives "07:05:00"; the text is plain ASCII, so widening each char to
    // char16_t keeps it unchanged.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hour, minute, second);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}
