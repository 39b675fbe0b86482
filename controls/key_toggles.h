// The toggle state of the lock keys (Caps Lock, Num Lock, Scroll Lock) and of Insert, as the
// key-state panes of the status bar show it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

constexpr uint16_t VK_INSERT = 45;
constexpr uint16_t VK_CAPITAL = 20;
constexpr uint16_t VK_NUMLOCK = 144;
constexpr uint16_t VK_SCROLL = 145;

// On or off for the key; nothing when the state cannot be read.
using KeyToggleReader = std::function<std::optional<bool>(uint16_t virtualKey)>;

// The lock keys come from the X keyboard's indicators when the program runs on an X display
// (nothing elsewhere); Insert toggles with each press of it that this program sees.
std::optional<bool> ReadKeyToggle(uint16_t virtualKey);
// Tests install a scripted reader; an empty function restores the default.
void SetKeyToggleReader(KeyToggleReader reader);
