/*
 * Drives the settings window with Qt's test helpers against the shared application object that
 * SettingsTestBase prepares, and checks what each user action leaves in the window and in the
 * stored settings. Before each case the fixture switches the store to the INI file (mode 1) and
 * sets up the data paths again. Open builds a FormSettings for a category, shows it and flushes
 * pending events, so the shown page and its widgets exist before findChild looks them up. Cases
 * read the window through its accessors (CurrentCategory, ShownPage, ApplyButton, Page) and the
 * application through theApp fields and m_Settings reads. A last group fills a folder menu from
 * tree items and checks how it nests them.
 */
#include "settings/form_settings.h"
#include "settings/misc_page.h"
#include "settings/settings_entry.h"
#include "settings_fixture.h"

#include "controls/open_windows.h"
#include "controls/tab_control.h"
#include "engine/toolbars.h"
#include "support/file_text.h"
#include "support/info_box_recorder.h"
#include "system/settings_keys.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace {

// A window that counts the toolbar updates posted to it.
class CountingWindow final : public QWidget {
public:
    // Counts every event whose type matches UiUpdateToolbarEvent(), then passes each event on to
    // QWidget so normal handling still runs.
    bool event(QEvent* event) override
    {
        if (event->type() == UiUpdateToolbarEvent())
            ++toolbarUpdates;
        return QWidget::event(event);
    }
    // The toolbar case expects this to be exactly 1 after a single Apply.
    int toolbarUpdates = 0;
};

// A click on a check box's or radio's box (a click beside its text hits nothing).
void ClickBox(QAbstractButton* button)
{
    // The point 6 pixels in from the left edge, at half the height, is taken to lie on the
    // indicator, so the click toggles the button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Each case gets a fresh fixture, so settings written by one case start from SettingsTestBase's
// state in the next.
class FormSettingsTest : public SettingsTestBase {
protected:
    void SetUp() override
    {
        SettingsTestBase::SetUp();
        theApp.m_Settings.m_mode = 1;
        // Runs after the mode is set, as the registry case further down does too, so the data
        // paths match the INI store.
        theApp.InitDataPaths();
    }
    std::unique_ptr<FormSettings> Open(int16_t category)
    {
        auto window = std::make_unique<FormSettings>(category);
        window->show();
        // Without this the show and layout events are still queued, and the page widgets may not
        // be laid out when a case starts measuring or clicking them.
        QApplication::processEvents();
        return window;
    }
    template <typename Widget>
    static Widget* Child(QWidget* parent, const char* name)
    {
        Widget* child = parent->findChild<Widget*>(QString::fromLatin1(name));
        // A missing widget fails the case with its object name. The pointer is returned either
        // way, so a caller gets null in that case.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

TEST_F(FormSettingsTest, CategoryLastOpensTheStoredCategoryOrHeaders)
{
    // Stored LastCategory values and the category expected on screen: 9 and -5 fall outside the
    // list and give Headers (0), while 6 is kept.
    const std::pair<int, int16_t> cases[] = {{9, 0}, {-5, 0}, {6, 6}};
    for (const auto& [stored, shown] : cases) {
        theApp.m_Settings.SetInt(kSectionSettings, u"LastCategory", stored);
        auto window = Open(CategoryLast);
        EXPECT_EQ(window->CurrentCategory(), shown) << stored;
        EXPECT_EQ(window->CategoryList()->currentRow(), shown);
        EXPECT_EQ(window->ShownPage()->Logic().Category(), shown);
        // Only the fallback case checks the title, because the Headers title text is known.
        if (shown == 0) {
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Settings - Headers"));
        }
    }
    // An explicit category wins over LastCategory, which still holds 6 from the last loop pass.
    auto window = Open(CategoryAutoStop);
    EXPECT_EQ(window->ShownPage(), window->Page(SettingsPageId::AutoStop));
}

TEST_F(FormSettingsTest, EveryCategoryNameFitsTheList)
{
    auto window = Open(CategoryLast);
    QListWidget* list = window->CategoryList();
    // As on a screen where the list is too short for all categories.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QApplication::processEvents();
    const QFontMetrics metrics(list->font());
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        // Needed width is the icon width plus the text's advance. Each item rect must be at least
        // that wide and must end inside the viewport, and a horizontal scroll maximum of 0 shows
        // that no item spills over.
        const int needed = list->iconSize().width() + metrics.horizontalAdvance(item->text());
        const QRect rect = list->visualItemRect(item);
        EXPECT_GE(rect.width(), needed) << item->text().toStdString();
        EXPECT_LE(rect.right(), list->viewport()->width()) << item->text().toStdString();
    }
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->findItems(QStringLiteral("Originals Detection Rules"), Qt::MatchExactly).size(), 1);
}

TEST_F(FormSettingsTest, MovingTheFocusDoesNotChangeAPageButChangingAValueDoes)
{
    auto window = Open(CategoryMessageText);
    CSettingsPage* page = window->ShownPage();
    // Two Tab presses move the focus from trimLeading on to the next widgets. The focus moves
    // alone must leave Changed at 0 and Apply disabled.
    auto* leading = Child<QCheckBox>(page, "trimLeading");
    leading->setFocus();
    QTest::keyClick(leading, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(page->Logic().Changed(), 0);
    EXPECT_FALSE(window->ApplyButton()->isEnabled());

    // Toggling the check box marks the page changed (1) and enables Apply.
    ClickBox(leading);
    QApplication::processEvents();
    EXPECT_EQ(page->Logic().Changed(), 1);
    EXPECT_TRUE(window->ApplyButton()->isEnabled());

    // Another page shown: Apply follows it; coming back shows the touched page's state again.
    window->SelectCategory(CategoryHeaders);
    // The Headers page is untouched, so Apply follows it and is disabled.
    EXPECT_FALSE(window->ApplyButton()->isEnabled());
    window->SelectCategory(CategoryMessageText);
    EXPECT_TRUE(window->ApplyButton()->isEnabled());

    QTest::mouseClick(window->ApplyButton(), Qt::LeftButton);
    EXPECT_FALSE(window->ApplyButton()->isEnabled());
    EXPECT_TRUE(theApp.m_bTrimTextLeading);
    // Apply sets the application flag and writes the INI value as the text "1".
    EXPECT_EQ(theApp.m_Settings.GetString(kSectionSettings, u"TrimTextLeading", u""), u"1");
}

TEST_F(FormSettingsTest, EscapeEnterAndCloseLeaveTheWindowOpen)
{
    auto window = Open(CategoryHeaders);
    auto* name = Child<QLineEdit>(window->ShownPage(), "nameBox");
    name->setFocus();
    // Return and Escape in the line edit, then close(), must all leave the window visible. Only
    // cancelButton hides it, with result 0.
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Escape);
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(Child<QPushButton>(window.get(), "cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), 0);
}

TEST_F(FormSettingsTest, HeaderEditsTakeEffectOnOkAndCancelDropsThem)
{
    // A copy of the list, so the Cancel and OK outcomes can be compared with it.
    const std::vector<std::u16string> before = theApp.m_HeaderNames;
    {
        auto window = Open(CategoryHeaders);
        Child<QLineEdit>(window->ShownPage(), "nameBox")->setText(QStringLiteral("X-Spam"));
        QTest::mouseClick(Child<QPushButton>(window->ShownPage(), "addButton"), Qt::LeftButton);
        // The page's list grows by one at once, while theApp keeps the old list until OK.
        EXPECT_EQ(Child<QListWidget>(window->ShownPage(), "nameList")->count(), static_cast<int>(before.size()) + 1);
        QTest::mouseClick(Child<QPushButton>(window.get(), "cancelButton"), Qt::LeftButton);
    }
    EXPECT_EQ(theApp.m_HeaderNames, before);
    {
        auto window = Open(CategoryHeaders);
        Child<QLineEdit>(window->ShownPage(), "nameBox")->setText(QStringLiteral("X-Spam"));
        QTest::mouseClick(Child<QPushButton>(window->ShownPage(), "addButton"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(window.get(), "okButton"), Qt::LeftButton);
        // OK ends the dialog with result 1, where Cancel ended it with 0.
        EXPECT_EQ(window->result(), 1);
    }
    EXPECT_EQ(theApp.m_HeaderNames.back(), u"X-Spam");
    // OK also stores the shown category, which is 0 here because Headers is shown.
    EXPECT_EQ(theApp.m_Settings.GetInt(kSectionSettings, u"LastCategory", -1), 0);
}

TEST_F(FormSettingsTest, OkWithNothingTouchedStoresOnlyTheCategory)
{
    auto window = Open(CategoryUnderTheHood);
    QTest::mouseClick(Child<QPushButton>(window.get(), "okButton"), Qt::LeftButton);
    EXPECT_EQ(theApp.m_Settings.GetInt(kSectionSettings, u"LastCategory", -1), 5);
    // The whole section reads back as exactly this one CRLF-ended line, which proves that OK on an
    // untouched page wrote no other value.
    EXPECT_EQ(theApp.m_Settings.ReadIniSection(kSectionSettings), u"LastCategory=5\r\n");
}

TEST_F(FormSettingsTest, ToolbarTabAppliesTheToolbarAndUpdatesOpenResultsWindows)
{
    STR_TOOLBAR_BUTTON mark;
    mark.CommandId = 32829;
    mark.Caption = u"Mark";
    // Entry 0 is a default-built button and entry 1 carries the command id 32829 with the caption
    // "Mark". The toolbar starts empty.
    theApp.m_ToolbarCommands = {STR_TOOLBAR_BUTTON{}, mark};
    theApp.m_ToolbarButtons.clear();
    CountingWindow results;
    // Registers the stack window so that Apply's update reaches it. It is removed again at the
    // end, before the window goes out of scope.
    AddOpenWindow(&results);

    auto window = Open(CategoryResults);
    EXPECT_TRUE(window->ResultsTabs()->isVisible());
    EXPECT_EQ(window->ResultsTabs()->currentIndex(), 0);
    EXPECT_EQ(window->ShownPage(), window->Page(SettingsPageId::Results));
    // Switching the Results tab changes ShownPage to the toolbar page, which the next lines then
    // edit.
    window->ResultsTabs()->setCurrentIndex(1);
    CSettingsPage* toolbar = window->ShownPage();
    ASSERT_EQ(toolbar, window->Page(SettingsPageId::ResultsToolbar));

    auto* commands = Child<QListWidget>(toolbar, "allCommandsList");
    commands->setCurrentRow(1);
    QTest::mouseClick(Child<QPushButton>(toolbar, "addToolbarButton"), Qt::LeftButton);
    commands->setCurrentRow(0);
    // Row 1 (Mark) is added first and row 0 second, so the saved toolbar begins with Mark.
    QTest::mouseClick(Child<QPushButton>(toolbar, "addToolbarButton"), Qt::LeftButton);
    EXPECT_EQ(Child<QListWidget>(toolbar, "toolbarButtonsList")->count(), 2);
    EXPECT_TRUE(theApp.m_ToolbarButtons.empty()) << "nothing before Apply";

    // The General tab is untouched: Apply stores only the toolbar.
    QTest::mouseClick(window->ApplyButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(theApp.m_ToolbarButtons.size(), 2u);
    // One Apply posts exactly one toolbar update to the registered window.
    EXPECT_EQ(results.toolbarUpdates, 1);
    std::vector<STR_TOOLBAR_BUTTON> saved;
    // Reads back the file that Apply wrote, resolving its entries against the same command list.
    LoadToolbarsXml(theApp.m_strToolbarsFile, theApp.m_ToolbarCommands, saved);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].CommandId, 32829);
    // The General page's key stays absent, so only the changed toolbar page was stored.
    EXPECT_EQ(theApp.m_Settings.GetString(kSectionResults, u"DisplayOriginals", u"<missing>"), u"<missing>");

    // Leaving Results on the Toolbar tab and coming back shows General.
    window->SelectCategory(CategoryMiscellaneous);
    window->SelectCategory(CategoryResults);
    // Coming back to Results opens tab 0 again, even though the Toolbar tab was current when the
    // category was left.
    EXPECT_EQ(window->ResultsTabs()->currentIndex(), 0);
    EXPECT_EQ(window->ShownPage(), window->Page(SettingsPageId::Results));
    RemoveOpenWindow(&results);
}

TEST_F(FormSettingsTest, AFailedMoveOfTheSettingsIsShownAndChangesNothing)
{
    // The registry store (mode 0) holds ThresholdHours=42. A plain file at program/blocked means
    // that a config file path below it cannot be created, so switching to the config file store
    // fails.
    theApp.m_Settings.m_mode = 0;
    theApp.InitDataPaths();
    theApp.m_Settings.SetInt(kSectionSettings, u"ThresholdHours", 42);
    WriteFile(m_scratch.Native("program/blocked"), "");
    theApp.m_strConfigFile = m_scratch.Text("program/blocked/PRVX.cfg");
    InfoBoxRecorder boxes;

    auto window = Open(CategoryMiscellaneous);
    ClickBox(Child<QRadioButton>(window->ShownPage(), "storeConfigFile"));
    ASSERT_TRUE(window->ApplyButton()->isEnabled());
    QTest::mouseClick(window->ApplyButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // Exactly one message box is shown, and its text names the config file.
    EXPECT_NE(boxes.boxes[0].Text.find(u"PRVX.cfg"), std::u16string::npos);
    EXPECT_TRUE(window->ApplyButton()->isEnabled()) << "the page is still changed";
    // After the failure the store mode and the stored value are both unchanged.
    EXPECT_EQ(theApp.m_Settings.m_mode, 0);
    EXPECT_EQ(theApp.m_Settings.GetInt(kSectionSettings, u"ThresholdHours", 0), 42);
}

TEST_F(FormSettingsTest, ResetShowsTheDefaultsOfTheShownPageOnly)
{
    // Set before Open, so the page loads a thread priority of 4.
    theApp.m_nThreadsPriority = 4;
    theApp.m_bDisplayOriginals = false;
    auto window = Open(CategoryUnderTheHood);
    EXPECT_EQ(Child<QSlider>(window->ShownPage(), "threadsPriority")->value(), 4);
    QTest::mouseClick(Child<QPushButton>(window.get(), "resetButton"), Qt::LeftButton);
    // Reset puts the default of 2 in the slider and enables Apply, but stores nothing. The Results
    // page, which is not shown, stays unchanged.
    EXPECT_EQ(Child<QSlider>(window->ShownPage(), "threadsPriority")->value(), 2);
    EXPECT_TRUE(window->ApplyButton()->isEnabled());
    EXPECT_EQ(theApp.m_nThreadsPriority, 4) << "Reset stores nothing";
    EXPECT_EQ(window->Page(SettingsPageId::Results)->Logic().Changed(), 0);
}

TEST_F(FormSettingsTest, HelpOpensTheSameTopicForEveryCategory)
{
    std::vector<std::u16string> topics;
    // The handler is static and captures the local vector by reference, so it is cleared before
    // the case ends.
    FormSettings::SetHelpHandler([&topics](const std::u16string& topic) { topics.push_back(topic); });
    auto window = Open(CategoryHeaders);
    for (int16_t category : {CategoryHeaders, CategoryResults, CategoryMiscellaneous}) {
        window->SelectCategory(category);
        QTest::mouseClick(Child<QPushButton>(window.get(), "helpButton"), Qt::LeftButton);
    }
    FormSettings::SetHelpHandler({});
    // Each of the three help clicks asks for the same topic, whatever category is shown.
    EXPECT_EQ(topics, (std::vector<std::u16string>(3, u"Index.htm")));
}

TEST_F(FormSettingsTest, SettingsMenuCommandsOpenTheirCategoryModally)
{
    const std::pair<uint32_t, int16_t> commands[] = {{32899, CategoryAttachments}, {32955, CategoryResults}};
    for (const auto& [command, category] : commands) {
        int16_t shown = -2;
        // The zero-delay timer fires inside the modal loop that RunSettingsCommand starts. It
        // records the shown category and calls done(0) so that the call returns. The value -2
        // stays in place if no modal FormSettings was found.
        QTimer::singleShot(0, [&shown] {
            if (auto* window = qobject_cast<FormSettings*>(QApplication::activeModalWidget())) {
                shown = window->CurrentCategory();
                window->done(0);
            }
        });
        EXPECT_TRUE(RunSettingsCommand(command));
        EXPECT_EQ(shown, category) << command;
    }
    // An id outside the settings commands is refused, and no window opens.
    EXPECT_FALSE(RunSettingsCommand(32875)) << "not a settings command";
}

} // namespace

namespace {

TEST(FolderMenu, AccountsHoldTheirFoldersAndItemsCarryTheFolderIds)
{
    // Builds a tree item from an id, full path, display name and scannable flag.
    auto folder = [](int32_t id, const char16_t* path, const char16_t* name, int32_t scannable) {
        STR_TREE_ITEM item;
        item.FolderId = id;
        item.FullPath = path;
        item.Name = name;
        item.IsScannable = scannable;
        return item;
    };
    // As the folder tree lists them: the folder read last first.
    const std::vector<STR_TREE_ITEM> folders = {folder(90013, u"/s/Local/Sent", u"Sent", 1),
                                                folder(90012, u"/s/Local/Inbox/Old", u"Old", 1),
                                                folder(90011, u"/s/Local/Inbox", u"Inbox", 1),
                                                folder(90010, u"/s/Local", u"Local Folders", 0)};
    QMenu menu;
    // The unscannable root becomes the single top-level action, carrying a submenu. Inside it,
    // Inbox comes first as an action with its FolderId as data, then a submenu action holding Old,
    // then Sent, even though the input lists them in the other order.
    FillFolderMenu(&menu, folders);
    ASSERT_EQ(menu.actions().size(), 1);
    QMenu* account = menu.actions()[0]->menu();
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Local Folders"));
    const QList<QAction*> items = account->actions();
    ASSERT_EQ(items.size(), 3); // Inbox, its submenu, Sent
    EXPECT_EQ(items[0]->data().toInt(), 90011);
    ASSERT_NE(items[1]->menu(), nullptr);
    EXPECT_EQ(items[1]->menu()->actions()[0]->data().toInt(), 90012);
    EXPECT_EQ(items[2]->data().toInt(), 90013);
}

} // namespace
