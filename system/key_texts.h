// Texts of accelerators and hot keys, key names, and the modifier bits of a hot key.
#pragma once

#include <cstdint>
#include <string>

// An accelerator-table entry.
struct ACCEL
{
    uint8_t fVirt = 0; // 1 virtual key, 4 Shift, 8 Ctrl, 0x10 Alt
    uint16_t key = 0;
    uint16_t cmd = 0;
};

// Hot-key control modifiers (1 Shift, 2 Ctrl, 4 Alt) as hot-key registration modifiers
// (1 Alt, 2 Ctrl, 4 Shift): the first and third bits swap; above 7 gives 0.
uint32_t HotKeyToRegisterModifiers(uint16_t modifiers);

// The keyboard's name of a virtual key ("F5", "Enter", "Num 0", "A"); empty when it has none.
std::u16string VirtualKeyName(uint16_t virtualKey);
// The virtual key that types the character, 0 when none does.
uint16_t CharacterToVirtualKey(char16_t c);

// Appends a tab, then "Ctrl", "Shift", "Alt" as present joined by "+", a "+" when any was
// written, and the key's name.
void AcceleratorToText(const ACCEL& accelerator, std::u16string& text);
// The hot key (modifiers 1 Shift, 2 Ctrl, 4 Alt) as an accelerator, then as above.
void HotKeyToText(uint16_t virtualKey, uint16_t modifiers, std::u16string& text);
