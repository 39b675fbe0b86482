// The results toolbar's file and its defaults.
#include "engine/toolbars.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

namespace {

std::vector<STR_TOOLBAR_BUTTON> Commands()
{
    std::vector<STR_TOOLBAR_BUTTON> commands(1); // the separator entry
    commands[0].ShowText = 1;
    for (const int32_t id : {32875, 32829, 32878, 32877, 32883, 32881, 32834, 32799}) {
        STR_TOOLBAR_BUTTON command;
        command.CommandId = id;
        command.Caption = u"c" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
        command.ShowText = 1;
        commands.push_back(command);
    }
    return commands;
}

std::vector<int32_t> Ids(const std::vector<STR_TOOLBAR_BUTTON>& buttons)
{
    std::vector<int32_t> ids;
    for (const STR_TOOLBAR_BUTTON& button : buttons)
        ids.push_back(button.CommandId);
    return ids;
}

TEST(Toolbars, DefaultsInTheirOrder)
{
    std::vector<STR_TOOLBAR_BUTTON> list(3);
    SetDefaultToolbarButtons(Commands(), list);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{32875, 32829, -1, 32878, 32877, 32883, 32881, -1, 32834}));
    EXPECT_EQ(list.back().ShowText, 0);
    EXPECT_EQ(list[0].ShowText, 1);
    // Commands that are not available are left out, separators never.
    SetDefaultToolbarButtons(std::vector<STR_TOOLBAR_BUTTON>(1), list);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{-1, -1}));
}

TEST(Toolbars, FileReadDropsUnknownIdsAndSaveKeepsOtherContent)
{
    ScratchFolder scratch;
    scratch.Write("Toolbars.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<toolbars><head><title>Toolbars</title>"
                                  "</head><Other keep=\"1\"/><Results><command CommandId=\"-1\" ShowText=\"1\"/>"
                                  "<command CommandId=\" 32875\" ShowText=\"0\"/><command CommandId=\"99999\" "
                                  "ShowText=\"1\"/><command ShowText=\"1\"/></Results></toolbars>\r\n");
    const std::u16string path = scratch.Text("Toolbars.xml");
    std::vector<STR_TOOLBAR_BUTTON> buttons;
    LoadToolbarsXml(path, Commands(), buttons);
    ASSERT_EQ(Ids(buttons), (std::vector<int32_t>{-1, 32875}));
    EXPECT_EQ(buttons[1].ShowText, 0);
    EXPECT_EQ(buttons[1].Caption, u"c5");

    ASSERT_TRUE(SaveToolbarsXml(path, buttons));
    const std::string saved = scratch.Read("Toolbars.xml");
    EXPECT_NE(saved.find("<Other keep=\"1\" />"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("99999"), std::string::npos);
    EXPECT_NE(saved.find("<command CommandId=\"-1\" ShowText=\"1\" />\r\n"), std::string::npos) << saved;
    std::vector<STR_TOOLBAR_BUTTON> again;
    LoadToolbarsXml(path, Commands(), again);
    EXPECT_EQ(Ids(again), Ids(buttons));
}

TEST(Toolbars, DamagedFileIsNotWrittenOver)
{
    ScratchFolder scratch;
    const std::string damaged = "<?xml version=\"1.0\"?><toolbars><Results><command CommandId=\"32875\"";
    scratch.Write("Toolbars.xml", damaged);
    EXPECT_FALSE(SaveToolbarsXml(scratch.Text("Toolbars.xml"), {}));
    EXPECT_EQ(scratch.Read("Toolbars.xml"), damaged);
}

TEST(Toolbars, StartUpTakesTheDefaultsOnlyWithoutAToolbarFile)
{
    ScratchFolder scratch;
    const std::u16string path = scratch.Text("Toolbars.xml");
    std::vector<STR_TOOLBAR_BUTTON> commands, buttons;
    LoadResultsToolbar(path, commands, buttons);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].CommandId, -1);
    EXPECT_EQ(commands[0].ShowText, 1);
    EXPECT_EQ(Ids(buttons), (std::vector<int32_t>{-1, -1})); // no command is available yet

    // A toolbar file that holds no button keeps the toolbar empty.
    ASSERT_TRUE(SaveToolbarsXml(path, {}));
    LoadResultsToolbar(path, commands, buttons);
    EXPECT_TRUE(buttons.empty());
}

} // namespace
