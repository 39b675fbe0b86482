// The results toolbar's file and its defaults.
#include "engine/toolbars.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

namespace {

// Builds the available-command list these tests pass in: entry 0 stays default apart from ShowText
// 1 and stands for the separator, followed by eight commands, each with ShowText 1 and a caption
// made of "c" and the last digit of its id.
std::vector<STR_TOOLBAR_BUTTON> Commands()
{
    std::vector<STR_TOOLBAR_BUTTON> commands(1); // the separator entry
    commands[0].ShowText = 1;
    for (const int32_t id : {32875, 32829, 32878, 32877, 32883, 32881, 32834, 32799}) {
        STR_TOOLBAR_BUTTON command;
        command.CommandId = id;
        // For example, 32875 % 10 = 5 gives the caption u"c5". The load test checks this after
        // reading the file, so captions come from this list and not from the file.
        command.Caption = u"c" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
        command.ShowText = 1;
        commands.push_back(command);
    }
    return commands;
}

// Reduces buttons to their ids, so that a whole order can be compared in one EXPECT_EQ.
std::vector<int32_t> Ids(const std::vector<STR_TOOLBAR_BUTTON>& buttons)
{
    std::vector<int32_t> ids;
    for (const STR_TOOLBAR_BUTTON& button : buttons)
        ids.push_back(button.CommandId);
    return ids;
}

TEST(Toolbars, DefaultsInTheirOrder)
{
    // The list starts with three stale entries, so the nine expected below show that the defaults
    // replace its content rather than append to it.
    std::vector<STR_TOOLBAR_BUTTON> list(3);
    SetDefaultToolbarButtons(Commands(), list);
    // Seven of the eight commands appear, with separators as -1 in two places; 32799 is available
    // but is not among the defaults.
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{32875, 32829, -1, 32878, 32877, 32883, 32881, -1, 32834}));
    // The last default, 32834, was offered with ShowText 1 but comes out as 0, so the defaults set
    // ShowText themselves.
    EXPECT_EQ(list.back().ShowText, 0);
    EXPECT_EQ(list[0].ShowText, 1);
    // Commands that are not available are left out, separators never.
    SetDefaultToolbarButtons(std::vector<STR_TOOLBAR_BUTTON>(1), list);
    // With only the separator entry available, every command is dropped but both separators stay.
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{-1, -1}));
}

TEST(Toolbars, FileReadDropsUnknownIdsAndSaveKeepsOtherContent)
{
    ScratchFolder scratch;
    // The file mixes cases: an id with a leading space (" 32875") is accepted, the unknown 99999
    // and a command without CommandId are dropped, and ShowText values 2 and -7 are read as 1.
    // Lines end in CRLF.
    scratch.Write("Toolbars.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<toolbars><head><title>Toolbars</title>"
                                  "</head><Other keep=\"1\"/><Results><command CommandId=\"-1\" ShowText=\"1\"/>"
                                  "<command CommandId=\" 32875\" ShowText=\"0\"/><command CommandId=\"99999\" "
                                  "ShowText=\"1\"/><command ShowText=\"1\"/><command CommandId=\"32829\" ShowText=\"2\"/>"
                                  "<command CommandId=\"32878\" ShowText=\"-7\"/></Results></toolbars>\r\n");
    const std::u16string path = scratch.Text("Toolbars.xml");
    std::vector<STR_TOOLBAR_BUTTON> buttons;
    LoadToolbarsXml(path, Commands(), buttons);
    ASSERT_EQ(Ids(buttons), (std::vector<int32_t>{-1, 32875, 32829, 32878}));
    EXPECT_EQ(buttons[1].ShowText, 0);
    // Any other number shows the caption, as 1 does.
    EXPECT_EQ(buttons[2].ShowText, 1);
    EXPECT_EQ(buttons[3].ShowText, 1);
    EXPECT_EQ(buttons[1].Caption, u"c5");

    // Saving keeps the unrelated Other element and writes each command as a self-closed element
    // with a space before the slash, followed by CRLF.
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
    // The file is cut off inside a command, so saving must fail and leave its bytes exactly as
    // they were.
    const std::string damaged = "<?xml version=\"1.0\"?><toolbars><Results><command CommandId=\"32875\"";
    scratch.Write("Toolbars.xml", damaged);
    EXPECT_FALSE(SaveToolbarsXml(scratch.Text("Toolbars.xml"), {}));
    EXPECT_EQ(scratch.Read("Toolbars.xml"), damaged);

    // What comes before the damage is read, and the file is told as not read whole.
    scratch.Write("Toolbars.xml", "<toolbars><Results><command CommandId=\"32875\" ShowText=\"1\"/><command Comm");
    std::vector<STR_TOOLBAR_BUTTON> buttons;
    EXPECT_FALSE(LoadToolbarsXml(scratch.Text("Toolbars.xml"), Commands(), buttons));
    EXPECT_EQ(Ids(buttons), (std::vector<int32_t>{32875}));
    // Once kept elsewhere, the damaged file is replaced by a whole one.
    ASSERT_TRUE(ReplaceToolbarsXml(scratch.Text("Toolbars.xml"), buttons));
    std::vector<STR_TOOLBAR_BUTTON> again;
    EXPECT_TRUE(LoadToolbarsXml(scratch.Text("Toolbars.xml"), Commands(), again));
    EXPECT_EQ(Ids(again), Ids(buttons));
    EXPECT_NE(scratch.Read("Toolbars.xml").find("<title>Toolbars</title>"), std::string::npos);
}

TEST(Toolbars, StartUpTakesTheDefaultsOnlyWithoutAToolbarFile)
{
    ScratchFolder scratch;
    const std::u16string path = scratch.Text("Toolbars.xml");
    std::vector<STR_TOOLBAR_BUTTON> commands, buttons;
    // No file exists yet, so the command list is filled with the separator first and the buttons
    // get the nine defaults.
    LoadResultsToolbar(path, commands, buttons);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].CommandId, -1);
    EXPECT_EQ(commands[0].ShowText, 1);
    // The default toolbar's nine items.
    EXPECT_EQ(Ids(buttons), (std::vector<int32_t>{32875, 32829, -1, 32878, 32877, 32883, 32881, -1, 32834}));
    EXPECT_EQ(buttons.back().ShowText, 0);

    // A toolbar file that holds no button keeps the toolbar empty.
    ASSERT_TRUE(SaveToolbarsXml(path, {}));
    EXPECT_TRUE(LoadResultsToolbar(path, commands, buttons));
    EXPECT_TRUE(buttons.empty());
    // A file without its root, or damaged before its first button, gives no button: the defaults.
    for (const char* content : {"<?xml version=\"1.0\"?><menus><Results/></menus>", "<toolbars><Results><comm", "\xFF", ""}) {
        scratch.Write("Toolbars.xml", content);
        EXPECT_FALSE(LoadResultsToolbar(path, commands, buttons)) << content;
        EXPECT_EQ(buttons.size(), 9u) << content;
    }
    // An empty file holds nothing that saving could lose.
    EXPECT_TRUE(SaveToolbarsXml(path, buttons));
    std::vector<STR_TOOLBAR_BUTTON> saved;
    EXPECT_TRUE(LoadToolbarsXml(path, commands, saved));
    EXPECT_EQ(Ids(saved), Ids(buttons));
}

TEST(Toolbars, FileWithoutItsRootIsNotWrittenOver)
{
    ScratchFolder scratch;
    const std::string other = "<?xml version=\"1.0\"?><menus><Results/></menus>";
    scratch.Write("Toolbars.xml", other);
    EXPECT_FALSE(SaveToolbarsXml(scratch.Text("Toolbars.xml"), Commands()));
    EXPECT_EQ(scratch.Read("Toolbars.xml"), other);

    // Apply tells whether the buttons were stored; the program's toolbar takes them either way.
    std::vector<STR_TOOLBAR_BUTTON> program;
    // The stamp is taken before applying. Apply returns false because the file has the wrong root,
    // yet the program's list still takes all nine entries; for the missing Fresh.xml it returns
    // true.
    STR_LIST_FILE_STAMP read = TakeListFileStamp(scratch.Text("Toolbars.xml"));
    EXPECT_FALSE(ApplyToolbarButtons(scratch.Text("Toolbars.xml"), Commands(), program, read, scratch.Text("Errors.log")));
    EXPECT_EQ(program.size(), Commands().size());
    STR_LIST_FILE_STAMP fresh = TakeListFileStamp(scratch.Text("Fresh.xml"));
    EXPECT_TRUE(ApplyToolbarButtons(scratch.Text("Fresh.xml"), Commands(), program, fresh, scratch.Text("Errors.log")));
}

TEST(Toolbars, CommandListFromTheResultsMenu)
{
    std::vector<STR_TOOLBAR_BUTTON> commands;
    // Of the menu's commands, 37 are kept; the ids in the loop below are left out.
    BuildToolbarCommandList(ResultsMenu(), commands);
    STR_TOOLBAR_BUTTON found;
    // Not offered: Close, Select None, Toggle Highlight, Refresh, the group commands.
    for (const int32_t id : {32786, 32885, 32808, 32812, 32866, 32867, 32868, 32869})
        EXPECT_EQ(FindToolbarCommand(id, commands, found), -1) << id;
    EXPECT_EQ(commands.size(), 37u);

    ASSERT_GE(FindToolbarCommand(32959, commands, found), 0);
    // The tooltip is the menu text with its shortcut in square brackets, while the caption can
    // hold a CRLF that splits it over two lines.
    EXPECT_EQ(found.ToolTip, u"Increase [Ctrl+[Num 8]]");
    EXPECT_EQ(found.Caption, u"Increase\r\nText Size");
    EXPECT_EQ(found.IsToggle, 0);
    ASSERT_GE(FindToolbarCommand(32799, commands, found), 0);
    EXPECT_EQ(found.Caption, u"Grid-Lines");
    EXPECT_EQ(found.ToolTip, u"Toggle Grid-Lines");
    EXPECT_EQ(found.IsToggle, 1);
    ASSERT_GE(FindToolbarCommand(32809, commands, found), 0);
    EXPECT_EQ(found.ToolTip, u"");
    ASSERT_GE(FindToolbarCommand(32875, commands, found), 0);
    EXPECT_EQ(found.Caption, u"Delete");
    EXPECT_EQ(found.ToolTip, u"Delete Selected Message(s) [Ctrl+D]");
    ASSERT_GE(FindToolbarCommand(32957, commands, found), 0);
    EXPECT_EQ(found.IconWidth, 48);
    EXPECT_EQ(found.ToolTip, u"Medium [Ctrl+[Num 5]]");
    EXPECT_EQ(found.IsToggle, 1);

    // Removes '&' and turns the tab-separated shortcut into " [shortcut]"; text without a tab
    // passes through unchanged.
    EXPECT_EQ(ToolbarTooltipFromMenuText(u"Toggle &Highlight\tCtrl+F2"), u"Toggle Highlight [Ctrl+F2]");
    EXPECT_EQ(ToolbarTooltipFromMenuText(u"Grid-Lines"), u"Grid-Lines");
}

} // namespace
