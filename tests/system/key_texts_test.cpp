/*
 * Tests the key-text helpers on fixed tables: remapping hot-key modifier bits for registration,
 * virtual-key names, character-to-key mapping, and the tab-led shortcut text appended to menu
 * labels.
 */
#include "system/key_texts.h"

#include <gtest/gtest.h>

TEST(KeyTexts, RegisterModifiersSwapFirstAndThirdBit)
{
    // Bits 1 and 4 trade places and bit 2 stays: 1 gives 4 and 3 gives 6. A value of 8 gives 0,
    // and so does 0x0101.
    const uint32_t expected[] = {0, 4, 2, 6, 1, 5, 3, 7, 0};
    for (uint16_t m = 0; m <= 8; ++m) EXPECT_EQ(HotKeyToRegisterModifiers(m), expected[m]) << m;
    EXPECT_EQ(HotKeyToRegisterModifiers(0x0101), 0u);
}

TEST(KeyTexts, KeyNames)
{
    struct Case { uint16_t key; std::u16string name; };
    for (const Case& c : {Case{0x74, u"F5"}, Case{0x7B, u"F12"}, Case{0x87, u"F24"}, Case{'A', u"A"}, Case{'7', u"7"},
                          Case{0x0D, u"Enter"}, Case{0x2E, u"Delete"}, Case{0x63, u"Num 3"}, Case{0xBD, u"-"},
                          Case{0x07, u""}, Case{0xFF, u""}})
        EXPECT_EQ(VirtualKeyName(c.key), c.name) << c.key;
    EXPECT_EQ(CharacterToVirtualKey(u'q'), 'Q');
    EXPECT_EQ(CharacterToVirtualKey(u'/'), 0xBF);
    EXPECT_EQ(CharacterToVirtualKey(u'\u00E9'), 0);
}

TEST(KeyTexts, AcceleratorAndHotKeyTexts)
{
    struct Case { ACCEL accelerator; std::u16string text; };
    // From the expected texts: 8 means Ctrl, 4 means Shift and 0x10 means Alt. Without flag 1, the
    // key is read as a character, so 0x2E shows as "." and 'a' shows as "A".
    const Case cases[] = {
        {{1, 0x74, 0}, u"\tF5"},
        {{1 | 8, 'O', 0}, u"\tCtrl+O"},
        {{1 | 8 | 4 | 0x10, 0x2E, 0}, u"\tCtrl+Shift+Alt+Delete"},
        {{4 | 0x10, 0x2E, 0}, u"\tShift+Alt+."}, // a character key: the character's own key
        {{0, 'a', 0}, u"\tA"},
    };
    for (const Case& c : cases) {
        std::u16string text = u"Open";
        AcceleratorToText(c.accelerator, text);
        EXPECT_EQ(text, u"Open" + c.text);
    }
    std::u16string text = u"Refresh";
    // Hot-key modifiers use other bits: here 2 is Ctrl, 1 is Shift and 4 is Alt.
    HotKeyToText(0x74, 2 | 1, text);
    EXPECT_EQ(text, u"Refresh\tCtrl+Shift+F5");
    text.clear();
    HotKeyToText(0x141, 4, text); // only the low byte of the key counts
    EXPECT_EQ(text, u"\tAlt+A");
}
