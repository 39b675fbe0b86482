/*
 * Tests the resource text helpers. These load strings and HTML from a CResourceModule, turn menu
 * texts into labels, and give file filters, mnemonic characters and RemapCode results. Resources
 * are added in memory with Add, either to a module passed in or to the current module from
 * GetCurrentResourceModule. The HTML resources come as UTF-8, as UTF-16 with and without a byte
 * order mark, and with an embedded null, to check how each form is decoded.
 */
#include "system/resource_texts.h"

#include <gtest/gtest.h>

namespace {

// Each UTF-16 unit is laid out low byte first. The optional FF FE prefix is the little-endian byte
// order mark.
std::string Utf16Bytes(const std::u16string& text, bool byteOrderMark)
{
    std::string bytes;
    if (byteOrderMark) bytes += "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

} // namespace

TEST(ResourceTexts, LoadResourceText)
{
    CResourceModule module;
    // The module is filled under type "Texts" and read under "TEXTS", so type names match without
    // regard to case. The bytes are UTF-8.
    module.Add(u"Texts", 7, "Caf\xC3\xA9");
    std::u16string text = u"old";
    // A found text returns 5 here, for four characters. A miss returns 0 and leaves text
    // untouched.
    EXPECT_EQ(LoadResourceText(7, u"TEXTS", text, &module), 5u);
    EXPECT_EQ(text, u"Caf\u00E9");
    text = u"old";
    EXPECT_EQ(LoadResourceText(8, u"TEXTS", text, &module), 0u);
    EXPECT_EQ(LoadResourceText(7, u"OTHER", text, &module), 0u);
    // Without a module argument, the current module is searched, and it holds no such text.
    EXPECT_EQ(LoadResourceText(7, u"TEXTS", text), 0u); // not in the current module
    EXPECT_EQ(text, u"old");
}

TEST(ResourceTexts, HtmlResourceForms)
{
    CResourceModule& module = GetCurrentResourceModule();
    const std::u16string html = u"<html><body>\u00C4rger</body></html>";
    module.Add(RT_HTML_TYPE, 901, "<html><body>\xC3\x84rger</body></html>");
    // UTF-16 without a mark is recognised from its bytes alone.
    module.Add(RT_HTML_TYPE, 902, Utf16Bytes(u"<HtMl>\u00C4rger</html>", false));
    module.Add(RT_HTML_TYPE, 903, Utf16Bytes(u"x\u00C4", true));
    // The embedded null ends the text: "ab".
    module.Add(RT_HTML_TYPE, 904, std::string("ab\0cd", 5));
    // The bytes of "<ht" are too few for that test, so they are read as single-byte text and stop
    // at the first null, giving "<".
    module.Add(RT_HTML_TYPE, 905, Utf16Bytes(u"<ht", false)); // too short for the UTF-16 test
    EXPECT_EQ(LoadHtmlResource(901), html);
    EXPECT_EQ(LoadHtmlResource(902), u"<HtMl>\u00C4rger</html>");
    EXPECT_EQ(LoadHtmlResource(903), u"x\u00C4");
    EXPECT_EQ(LoadHtmlResource(904), u"ab");
    EXPECT_EQ(LoadHtmlResource(905), u"<");
    // An unknown id gives an empty text.
    EXPECT_EQ(LoadHtmlResource(999), u"");
}

TEST(ResourceTexts, MenuTextLabels)
{
    // Ampersands are dropped. Text after a tab is the shortcut, shown in brackets, and each
    // further tab opens another bracket. The label also loses a trailing "..." and any bracketed
    // part already in the menu text.
    struct Case { std::u16string menu, label, withShortcut; };
    const Case cases[] = {
        {u"&Open...\tCtrl+O", u"Open", u"Open... [Ctrl+O]"},
        {u"Save &As...", u"Save As", u"Save As"},
        {u"E&xit", u"Exit", u"Exit"},
        {u"Find [F3]...", u"Find", u"Find [F3]"},
        {u"A\tB\tC", u"A", u"A [B [C]"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        std::u16string label, withShortcut;
        MenuTextToLabels(c.menu, label, withShortcut, false);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(withShortcut, c.withShortcut);
    }
    std::u16string label = u"kept", withShortcut;
    // With the last argument false, label keeps its old value and only withShortcut is written.
    // With true, both are replaced.
    MenuTextToLabels(u"&Open\tCtrl+O", label, withShortcut, false);
    EXPECT_EQ(label, u"kept");
    EXPECT_EQ(withShortcut, u"Open [Ctrl+O]");
    withShortcut = u"kept too";
    MenuTextToLabels(u"&Open\tCtrl+O", label, withShortcut, true);
    EXPECT_EQ(label, u"Open");
    EXPECT_EQ(withShortcut, u"Open [Ctrl+O]");
}

TEST(ResourceTexts, FiltersMnemonicsAndCodes)
{
    EXPECT_EQ(GetPictureFileFilter(),
              u"Pictures (*.jpg;*.jpeg;*.gif;*.bmp;*.png;*.tiff)|*.jpg;*.jpeg;*.gif;*.bmp;*.png;*.tiff|");
    EXPECT_EQ(GetProgramFileFilter(false), u"Applications (*.exe;*.bat;*.cmd)|*.exe;*.bat;*.cmd|");
    EXPECT_EQ(GetProgramFileFilter(true), u"Scripts (*.vb;*.vbs;*.js;*.pl;*.py)|*.vb;*.vbs;*.js;*.pl;*.py|");

    struct Mnemonic { std::u16string label; char16_t c; };
    // The mnemonic follows the first single &, or the label's first letter when there is none. An
    // empty label gives 'Y', a trailing & gives '\0', and "&&" gives '&'.
    for (const Mnemonic& m : {Mnemonic{u"", u'Y'}, Mnemonic{u"Save", u'S'}, Mnemonic{u"Save &As", u'A'},
                              Mnemonic{u"Fish&", u'\0'}, Mnemonic{u"&&x", u'&'}})
        EXPECT_EQ(GetMnemonicChar(m.label), m.c) << std::string(m.label.begin(), m.label.end());

    const uint16_t expected[] = {0, 4, 2, 6, 1, 5, 3, 7, 0};
    // These are the expected results for codes 0 through 8. A code far outside that range, 0xFFFF,
    // gives 0.
    for (uint16_t code = 0; code <= 8; ++code) EXPECT_EQ(RemapCode(code), expected[code]) << code;
    EXPECT_EQ(RemapCode(0xFFFF), 0);
}
