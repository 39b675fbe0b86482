/*
 * Turns accelerator-table entries and hot keys into display text such as "\tCtrl+Shift+F5".
 * HotKeyToText first recasts a hot key as a virtual-key accelerator. AcceleratorToText then names
 * the modifiers and asks VirtualKeyName for the key. When the entry holds a character rather than
 * a virtual key, it goes through CharacterToVirtualKey first. Digits, letters, number-pad digits
 * and function keys are named by rule; all other keys come from one shared table.
 */
#include "system/key_texts.h"

#include <map>

namespace {

// Built once on first use as a function-local static and shared by key naming and the reverse
// character lookup.
const std::map<uint16_t, const char16_t*>& NamedKeys()
{
    static const std::map<uint16_t, const char16_t*> names = {
        {0x08, u"Backspace"}, {0x09, u"Tab"},       {0x0D, u"Enter"},     {0x10, u"Shift"},     {0x11, u"Ctrl"},
        {0x12, u"Alt"},       {0x13, u"Pause"},     {0x14, u"Caps Lock"}, {0x1B, u"Esc"},       {0x20, u"Space"},
        {0x21, u"Page Up"},   {0x22, u"Page Down"}, {0x23, u"End"},       {0x24, u"Home"},      {0x25, u"Left"},
        {0x26, u"Up"},        {0x27, u"Right"},     {0x28, u"Down"},      {0x2C, u"Prnt Scrn"}, {0x2D, u"Insert"},
        {0x2E, u"Delete"},    {0x6A, u"Num *"},     {0x6B, u"Num +"},     {0x6D, u"Num -"},     {0x6E, u"Num Del"},
        {0x6F, u"Num /"},     {0x90, u"Num Lock"},  {0x91, u"Scroll Lock"}, {0xBA, u";"},       {0xBB, u"="},
        {0xBC, u","},         {0xBD, u"-"},         {0xBE, u"."},         {0xBF, u"/"},         {0xC0, u"`"},
        {0xDB, u"["},         {0xDC, u"\\"},        {0xDD, u"]"},         {0xDE, u"'"},
    };
    return names;
}

} // namespace

uint32_t HotKeyToRegisterModifiers(uint16_t modifiers)
{
    // A value above 7 holds bits outside the three modifiers and gives 0.
    if (modifiers > 7) return 0;
    // Example: 1 (Shift) becomes 4, and 5 (Shift and Alt) becomes 4 | 1 = 5; Ctrl's bit 2 stays in
    // place.
    return (modifiers & 2u) | ((modifiers & 1u) << 2) | ((modifiers & 4u) >> 2);
}

std::u16string VirtualKeyName(uint16_t virtualKey)
{
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return std::u16string(1, static_cast<char16_t>(virtualKey));
    // Keys 0x60 to 0x69 are named "Num 0" to "Num 9".
    if (virtualKey >= 0x60 && virtualKey <= 0x69) return u"Num " + std::u16string(1, static_cast<char16_t>(u'0' + virtualKey - 0x60));
    // Keys 0x70 to 0x87 are named F1 to F24; for example, 0x7B gives number 12 and so "F12".
    if (virtualKey >= 0x70 && virtualKey <= 0x87) {
        const int number = virtualKey - 0x70 + 1;
        std::u16string name = u"F";
        if (number >= 10) name.push_back(static_cast<char16_t>(u'0' + number / 10));
        name.push_back(static_cast<char16_t>(u'0' + number % 10));
        return name;
    }
    auto it = NamedKeys().find(virtualKey);
    return it == NamedKeys().end() ? std::u16string() : std::u16string(it->second);
}

uint16_t CharacterToVirtualKey(char16_t c)
{
    // A lower-case letter maps to the upper-case letter's key.
    if (c >= u'a' && c <= u'z') return static_cast<uint16_t>(c - u'a' + 'A');
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return c;
    if (c == u' ') return 0x20;
    if (c == u'\t') return 0x09;
    if (c == u'\r') return 0x0D;
    // Only table entries from 0xBA upward are matched, and each has a one-character name, so ","
    // finds 0xBC and multi-character names such as "Tab" are never compared.
    for (const auto& [key, name] : NamedKeys())
        if (key >= 0xBA && name[0] == c && name[1] == 0) return key;
    return 0;
}

void AcceleratorToText(const ACCEL& accelerator, std::u16string& text)
{
    text += u'\t';
    // When fVirt bit 1 is clear, key holds a character and is mapped to a virtual key first; a
    // character with no key leaves the name empty after any modifiers.
    const std::u16string keyName = (accelerator.fVirt & 1)
                                       ? VirtualKeyName(accelerator.key)
                                       : VirtualKeyName(CharacterToVirtualKey(static_cast<char16_t>(accelerator.key)));
    std::u16string modifiers;
    // Modifiers are always written in the order Ctrl, Shift, Alt.
    for (auto [bit, name] : {std::pair<uint8_t, const char16_t*>{8, u"Ctrl"}, {4, u"Shift"}, {0x10, u"Alt"}})
        if (accelerator.fVirt & bit) {
            if (!modifiers.empty()) modifiers += u'+';
            modifiers += name;
        }
    if (!modifiers.empty()) text += modifiers + u"+";
    text += keyName;
}

void HotKeyToText(uint16_t virtualKey, uint16_t modifiers, std::u16string& text)
{
    // Example: key 0x41 with modifiers 3 sets fVirt to 1 | 8 | 4 and appends "\tCtrl+Shift+A".
    ACCEL accelerator;
    accelerator.fVirt = 1;
    // Only the low byte of the key is kept.
    accelerator.key = static_cast<uint16_t>(virtualKey & 0xFF);
    if (modifiers & 4) accelerator.fVirt |= 0x10 | 0x01;
    if (modifiers & 2) accelerator.fVirt |= 8;
    if (modifiers & 1) accelerator.fVirt |= 4;
    AcceleratorToText(accelerator, text);
}
