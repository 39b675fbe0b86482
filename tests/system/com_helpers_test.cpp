#include "system/com_helpers.h"

#include "support/scratch_folder.h"
#include "text/charsets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(ComHelpers, ValueHelpers)
{
    struct Text { std::u16string text; bool isTrue; };
    for (const Text& t : {Text{u"true", true}, Text{u"TRUE", true}, Text{u"tRuE", true}, Text{u"yes", false},
                          Text{u"true ", false}, Text{u"", false}, Text{u"1", false}})
        EXPECT_EQ(IsTrueText(t.text), t.isTrue);

    struct Toggle { int before, after; };
    for (const Toggle& t : {Toggle{0, 1}, Toggle{1, 0}, Toggle{5, 0}, Toggle{-1, 0}}) {
        int value = t.before;
        EXPECT_EQ(ToggleInt(value), t.after);
        EXPECT_EQ(value, t.after);
        int16_t shortValue = static_cast<int16_t>(t.before);
        EXPECT_EQ(ToggleShort(shortValue), t.after);
        EXPECT_EQ(shortValue, t.after);
    }
    bool flag = false;
    EXPECT_TRUE(ToggleBool(flag));
    EXPECT_FALSE(ToggleBool(flag));
}

TEST(ComHelpers, CodePageConversionAndNames)
{
    std::u16string text = u"old";
    ConvertToUnicodeByMLang(1252, "", text, false);
    EXPECT_EQ(text, u"old");
    ConvertToUnicodeByMLang(123456, "abc", text, false);
    EXPECT_EQ(text, u"old");
    ConvertToUnicodeByMLang(1252, std::string("\x80x\0y", 4), text, true);
    EXPECT_EQ(text, std::u16string(u"\u20ACx\0y", 4));

    std::u16string name, description, expectedName, expectedDescription;
    uint8_t gdi = 0, expectedGdi = 0;
    GetCodePageNamesByMLang(1252, name, description, gdi, false);
    DescribeCodePage(1252, expectedName, expectedDescription, expectedGdi);
    EXPECT_EQ(name, expectedName);
    EXPECT_EQ(description, expectedDescription);
    EXPECT_EQ(gdi, expectedGdi);
    EXPECT_FALSE(name.empty());
}

TEST(ComHelpers, ExtractFolderItems)
{
    ScratchFolder folder;
    folder.Write("src/a.txt", "A");
    folder.Write("src/sub/b.txt", "B");
    folder.Write("dst/a.txt", "old");
    EXPECT_TRUE(ExtractWithShell(folder.Text("src"), folder.Text("dst"), false));
    EXPECT_TRUE(std::filesystem::exists(folder.Native("dst/sub/b.txt")));
    std::ifstream in(folder.Native("dst/a.txt"));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "A");

    EXPECT_FALSE(ExtractWithShell(folder.Text("src"), folder.Text("missing"), false));
    EXPECT_FALSE(ExtractWithShell(folder.Text("nothing"), folder.Text("dst"), false));
    EXPECT_FALSE(ExtractWithShell(folder.Text("src/a.txt"), folder.Text("dst"), false)); // not a ZIP file
    EXPECT_FALSE(std::filesystem::exists(folder.Native("missing")));
}

TEST(ComHelpers, NotAvailableObjects)
{
    EXPECT_EQ(GetBrowserWindowText(1, true), u"");
    ShowTaskbarButton(1, false);
    HideTaskbarButton(1, false);
    ComInitPair(true);
}

TEST(ComHelpers, ExtractZipFile)
{
    if (system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
    // A stored archive holding "z.txt" with the text "Z".
    static const char zip[] =
        "\x50\x4B\x03\x04\x14\x00\x00\x00\x00\x00\x00\x00\x21\x50\x67\x57\xBC\x59\x01\x00\x00\x00\x01\x00\x00\x00"
        "\x05\x00\x00\x00\x7A\x2E\x74\x78\x74\x5A\x50\x4B\x01\x02\x14\x03\x14\x00\x00\x00\x00\x00\x00\x00\x21\x50"
        "\x67\x57\xBC\x59\x01\x00\x00\x00\x01\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01"
        "\x00\x00\x00\x00\x7A\x2E\x74\x78\x74\x50\x4B\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x33\x00\x00\x00\x24"
        "\x00\x00\x00\x00\x00";
    ScratchFolder folder;
    folder.Write("a.zip", std::string(zip, sizeof zip - 1));
    std::filesystem::create_directories(folder.Native("out"));
    EXPECT_TRUE(ExtractWithShell(folder.Text("a.zip"), folder.Text("out"), false));
    std::ifstream in(folder.Native("out/z.txt"));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "Z");
    EXPECT_FALSE(ExtractWithShell(folder.Text("a.zip"), folder.Text("absent"), false));
}
