/*
 * Maps X-Priority numbers to English names and back. PriorityToText widens PriorityToTextA's ASCII
 * result. PriorityFromText tries the named forms without regard to case, then the bare digits, and
 * falls back to 3.
 */
#include "text/priority.h"

#include "text/codepage.h"
#include "text/nocase.h"

#include <string_view>

std::string PriorityToTextA(std::int16_t priority, bool numeric)
{
    if (numeric) {
        return std::to_string(priority);
    }
    switch (priority) {
    case 1:
        return "Highest";
    case 2:
        return "High";
    case 4:
        return "Low";
    case 5:
        return "Lowest";
    default:
        return "Normal";
    }
}

std::u16string PriorityToText(std::int16_t priority, bool numeric)
{
    return NarrowToWide(PriorityToTextA(priority, numeric), kCodePageUtf8, kCodePageUtf8);
}

std::int16_t PriorityFromText(const std::u16string& text)
{
    struct Level {
        std::u16string_view named;
        std::u16string_view digit;
        std::int16_t priority;
    };
    constexpr Level kLevels[] = {
        {u"1 (highest)", u"1", 1},
        {u"2 (high)", u"2", 2},
        {u"4 (low)", u"4", 4},
        {u"5 (lowest)", u"5", 5},
    };
    for (const auto& level : kLevels) {
        if (CompareNoCaseW(text, std::u16string(level.named)) == 0) {
            return level.priority;
        }
    }
    // Digits compare exactly, so " 1", "01" or "1 " give 3.
    for (const auto& level : kLevels) {
        if (text == level.digit) {
            return level.priority;
        }
    }
    // Level 3, "Normal", "3 (normal)" and any unknown text all end here.
    return 3;
}
