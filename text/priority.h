// Names of the X-Priority levels.
#pragma once

#include <cstdint>
#include <string>

// 1 "Highest", 2 "High", 4 "Low", 5 "Lowest", "Normal" for any other number; with numeric
// set the number in decimal digits.
std::string PriorityToTextA(std::int16_t priority, bool numeric);
std::u16string PriorityToText(std::int16_t priority, bool numeric);

// "1 (highest)" to "5 (lowest)" without regard to case, or the digits 1, 2, 4, 5; any other
// text gives 3.
std::int16_t PriorityFromText(const std::u16string& text);
