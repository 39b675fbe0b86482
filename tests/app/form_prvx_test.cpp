#include "app/folder_properties.h"
#include "app/folder_tree_view.h"
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "app/main_scan.h"
#include "app/main_dialog_questions.h"
#include "controls/status_bar.h"
#include "support/address_order.h"
#include "support/folder_store_fixture.h"
#include "support/hostile_texts.h"
#include "support/settings_catalogue_check.h"
#include "system/settings_keys.h"
#include "text/codepage.h"
#include "text/date_time.h"
#include "text/date_zone_fixture.h"
#include "text/native_path.h"
#include "text/shown_text.h"

#include "controls/rich_edit.h"
#include "engine/error_log.h"
#include "engine/filters.h"
#include "engine/scan_driver.h"
#include "platform/taken_file.h"
#include "platform/trash.h"
#include "support/file_text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

// The store interface as far as the dialog uses it: its directory.
class FakeStore final : public IStoreNamespace {
public:
    FakeStore(std::string directory, HRESULT initializeResult, int& released)
        : m_directory(std::move(directory)), m_initializeResult(initializeResult), m_released(released)
    {
    }
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override
    {
        ++m_released;
        delete this;
        return 0;
    }
    HRESULT Initialize(HWND, uint32_t) override { return m_initializeResult; }
    HRESULT GetDirectory(char* path, uint32_t capacity) override
    {
        if (capacity == 0)
            return E_INVALIDARG;
        std::strncpy(path, m_directory.c_str(), capacity - 1);
        path[capacity - 1] = '\0';
        return S_OK;
    }
    HRESULT OpenSpecialFolder(uint32_t, uint32_t, IStoreFolder**) override { return E_NOTIMPL; }
    HRESULT OpenFolder(STOREFOLDERID, uint32_t, IStoreFolder**) override { return E_NOTIMPL; }
    HRESULT CreateFolder(STOREFOLDERID, const char*, uint32_t, STOREFOLDERID*) override { return E_NOTIMPL; }
    HRESULT RenameFolder(STOREFOLDERID, uint32_t, const char*) override { return E_NOTIMPL; }
    HRESULT MoveFolder(STOREFOLDERID, STOREFOLDERID, uint32_t) override { return E_NOTIMPL; }
    HRESULT DeleteFolder(STOREFOLDERID, uint32_t) override { return E_NOTIMPL; }
    HRESULT GetFolderProps(STOREFOLDERID, uint32_t, FOLDERPROPS*) override { return E_NOTIMPL; }

private:
    std::string m_directory;
    HRESULT m_initializeResult;
    int& m_released;
};

class FormPrvxTest : public FolderStoreTest {
protected:
    void SetUp() override
    {
        FolderStoreTest::SetUp();
        UseStore(S_OK, S_OK);
        SetMainDialogQuestion([this](const STR_QUESTION& question) {
            m_questions.push_back(question);
            return 1;
        });
    }
    void TearDown() override
    {
        SetStoreNamespaceFactory(nullptr);
        SetMainDialogQuestion(nullptr);
        FolderStoreTest::TearDown();
    }

    // The factory's result and, when it gives a store, that store's Initialize result.
    void UseStore(HRESULT created, HRESULT initialized)
    {
        const std::string directory = m_scratch.Native("store") + "/";
        SetStoreNamespaceFactory([this, created, initialized, directory](IStoreNamespace** store) {
            *store = nullptr;
            if (FAILED(created))
                return created;
            *store = new FakeStore(directory, initialized, m_released);
            return S_OK;
        });
    }

    QModelIndex IndexOf(FormPrvx& dialog, int32_t folderId)
    {
        return dialog.FolderTreeModel()->IndexOf(dialog.FolderTree().FindNode(folderId));
    }

    int m_released = 0;
    std::vector<STR_QUESTION> m_questions;
};

QString MenuTitles(const QMenuBar* bar)
{
    QStringList titles;
    for (const QAction* action : bar->actions())
        titles << action->text();
    return titles.join('|');
}

} // namespace

TEST_F(FormPrvxTest, OpensWithItsMenusKeysButtonsAndTooltips)
{
    FormPrvx dialog;
    ASSERT_TRUE(dialog.IsSetUp());
    EXPECT_EQ(dialog.objectName(), QStringLiteral("Parvex"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parvex"));
    EXPECT_EQ(MenuTitles(dialog.MenuBar()), QStringLiteral("S&ession|&View|&Folders|F&ilters|&Action|&Settings|&Help"));
    // The main-menu button's popup: the menu bar without "S&ession", then End Session.
    QStringList popup;
    for (const QAction* action : dialog.MainMenuPopup()->actions())
        popup << action->text();
    EXPECT_EQ(popup.join('|'),
              QStringLiteral("&View|&Folders|F&ilters|&Action|&Settings|&Help|&End Session\tCtrl+W"));

    // Every command of the table reaches the dialog by its keys, keypad keys included.
    const std::pair<uint32_t, QKeySequence> keys[] = {
        {ID_CHECK_ALL, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
        {ID_CLEAR_ALL, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))},
        {ID_CHECK_SUBFOLDERS, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier, Qt::Key_Plus))},
        {ID_NEXT_SUMMARY, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_6))},
        {ID_END_SESSION, QKeySequence(Qt::CTRL | Qt::Key_W)},
        {IDC_MAIN_MENU_BUTTON, QKeySequence(Qt::ALT | Qt::Key_M)},
        {ID_ABOUT, QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        {ID_STACK, QKeySequence(Qt::CTRL | Qt::Key_F6)},
    };
    for (const auto& [id, key] : keys) {
        QAction* action = dialog.Action(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(action->shortcuts().contains(key)) << id;
        EXPECT_TRUE(dialog.actions().contains(action)) << id;
    }
    // Buttons carry their command ids; tooltips as the user reads them.
    const std::pair<uint32_t, const char*> tips[] = {
        {ID_CROSS_FOLDERS, "Cross-Folders Comparison"},
        {ID_ACTION_DELETE, "Action on Duplicates: Delete"},
        {ID_START_SCAN, "Start/Stop the Scan"},
        {ID_PAUSE_SCAN, "Pause the Scan"},
        {ID_PREVIOUS_SUMMARY, "View Previous Summary [Ctrl+Num 4]"},
        {IDC_MAIN_MENU_BUTTON, "Main Menu [Alt+M]"},
        {IDC_COMPARE_BUTTON, "Compare Messages Manually"},
        {IDC_FOLDER_TREE, "Storage Folders"},
        {IDC_FILTER_CRITERIA, "New/Edited Filter Criteria"},
        {IDC_FILTER_LIST, "Filters"},
    };
    for (const auto& [id, tip] : tips) {
        ASSERT_NE(dialog.Control(id), nullptr) << id;
        EXPECT_EQ(dialog.Control(id)->toolTip(), QString::fromUtf8(tip)) << id;
    }
    EXPECT_FALSE(dialog.Control(ID_PAUSE_SCAN)->isEnabled());
    // The stored choices: Standard method and "Display Results" by default.
    EXPECT_TRUE(dialog.Action(ID_STANDARD_METHOD)->isChecked());
    EXPECT_TRUE(qobject_cast<QToolButton*>(dialog.Control(ID_ACTION_DISPLAY))->isChecked());
    EXPECT_EQ(dialog.StatusBar()->Pane(0)->text, u"Ready. For Help, press F1.");

    // Start the Scan is only announced; the scan is not the dialog's.
    int starts = 0;
    QObject::connect(&dialog, &FormPrvx::StartScanRequested, [&] { ++starts; });
    qobject_cast<QToolButton*>(dialog.Control(ID_START_SCAN))->click();
    EXPECT_EQ(starts, 1);
}

// The one option button that Tab reaches shows when it has the focus, pressed or not.
TEST_F(FormPrvxTest, TheOptionButtonTabReachesShowsItsFocus)
{
    FormPrvx dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* button = qobject_cast<QToolButton*>(dialog.Control(ID_CROSS_FOLDERS));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
    for (bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "released");
        button->setChecked(pressed);
        dialog.Control(IDC_FOLDER_TREE)->setFocus();
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_FALSE(button->grab().toImage() == unfocused) << "the focus leaves no mark";
    }
}

// The sentence at the end of a Mark scan of which the store refused some, as a user met it, is
// read whole in the status line at the dialog's size as it first opens.
TEST_F(FormPrvxTest, TheEndOfAScanWithRefusalsIsReadWholeInTheStatusLine)
{
    FormPrvx dialog;
    dialog.show();
    STR_SCAN_ITEM scan;
    scan.Action = ActionMark;
    scan.TotalDuplicates = 35;
    scan.DuplicatesHandled = 35;
    const std::u16string text = ScanEndStatusText(scan, false);
    dialog.Scan().SetStatusText(text, ScanStatusCompleted);
    EXPECT_EQ(dialog.StatusBar()->ShownPaneText(0).toStdString(), QString::fromStdU16String(text).toStdString());
}

// A message file that a deletion cut short left under its hidden name, found by a settling of its
// folder while the dialog is open (a listing, Refresh, a scan, on any thread): the status line says
// where the file is now, by its path, as the error log does.
TEST_F(FormPrvxTest, AFileAStepCutShortLeftIsToldInTheStatusLineWhereItIsNow)
{
    theApp.m_strErrorsFile = m_scratch.Text("Errors.log");
    FormPrvx dialog;
    dialog.show();
    const std::string folder = m_scratch.Native("store") + "/Storage Folders/Inbox";
    // Left by a process of another system two days ago.
    const std::string taken = TakenNameBeside(folder + "/msg-00000007.eml", "trashing",
                                              "99999999-1-0123456789abcdef0123456789abcdef.4026531836-Zx81Lr");
    WriteFile(taken, "From: a\r\n\r\nleft behind\r\n");
    std::filesystem::last_write_time(taken, std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    std::thread settling([&] { EXPECT_EQ(SettleTakenFiles(folder).size(), 1u); });
    settling.join();
    QCoreApplication::processEvents();
    const std::u16string shown = dialog.StatusBar()->Pane(0)->text;
    EXPECT_NE(shown.find(u" is back at its path \"" + FromNativePath(folder) + u"/msg-00000007.eml\"."), std::u16string::npos)
        << QString::fromStdU16String(shown).toStdString();
}

TEST_F(FormPrvxTest, LaysOutItsChildrenByTheTable)
{
    FormPrvx dialog;
    dialog.show(); // a hidden window hears of its new size only when it is shown
    for (const QSize& client : {QSize(700, 500), QSize(1200, 900)}) {
        const int menuHeight = dialog.LayoutArea().top();
        dialog.resize(client.width(), client.height() + menuHeight);
        ASSERT_EQ(dialog.LayoutArea().size(), client);
        for (const STR_LAYOUT_RECT& rect : ComputeMainDialogLayout(client.width(), client.height())) {
            const QWidget* control = dialog.Control(rect.id);
            ASSERT_NE(control, nullptr) << rect.id;
            const QRect geometry = control->geometry();
            EXPECT_EQ(geometry.left(), rect.left) << rect.id;
            EXPECT_EQ(geometry.top(), rect.top + menuHeight) << rect.id;
            EXPECT_EQ(geometry.width(), rect.Width()) << rect.id;
            const bool combo =
                rect.id == IDC_FILTER_CRITERIA || rect.id == IDC_FILTER_CONDITION || rect.id == IDC_FILTER_VALUE;
            EXPECT_EQ(geometry.height(), combo ? 21 : rect.Height()) << rect.id;
        }
    }
}

// A store outside the platform root (kept elsewhere on purpose, or named by its absolute path in
// a copied root) is named above its folders, where a scan's deletions and marks go; one inside
// the root leaves the caption as it is.
TEST_F(FormPrvxTest, AStoreOutsideThePlatformRootIsNamedAboveItsFolders)
{
    const QString store = QString::fromStdU16String(StoreFolder());
    {
        const ScopedVariable root("PRVX_PLATFORM_ROOT", m_scratch.Path());
        FormPrvx dialog;
        dialog.show();
        const auto* caption = qobject_cast<const QLabel*>(dialog.Control(IDC_FOLDERS_CAPTION));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QStringLiteral("Folders"));
        EXPECT_TRUE(caption->toolTip().isEmpty());
    }
    const ScopedVariable root("PRVX_PLATFORM_ROOT", m_scratch.Native("platform"));
    {
        FormPrvx dialog;
        dialog.show();
        const auto* caption = qobject_cast<const QLabel*>(dialog.Control(IDC_FOLDERS_CAPTION));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QStringLiteral("Folders - ") + store);
        EXPECT_TRUE(caption->toolTip().endsWith(QStringLiteral("\n") + store)) << caption->toolTip().toStdString();
    }
    // A store's path longer than the caption is cut in its middle to the caption's width, whatever
    // the width: the caption's start and the store's last folder show, and the tooltip has it whole.
    const std::string longStore = "/" + std::string(300, 'x') + "/the store/";
    SetStoreNamespaceFactory([this, longStore](IStoreNamespace** made) {
        *made = new FakeStore(longStore, S_OK, m_released);
        return S_OK;
    });
    FormPrvx dialog;
    dialog.show();
    const auto* caption = qobject_cast<const QLabel*>(dialog.Control(IDC_FOLDERS_CAPTION));
    ASSERT_NE(caption, nullptr);
    for (const int width : {1200, 700}) {
        dialog.resize(width, dialog.height());
        const QString text = caption->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Folders - /xx"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("/the store/"))) << text.toStdString();
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(text), caption->contentsRect().width()) << width;
        EXPECT_TRUE(caption->toolTip().endsWith(QStringLiteral("\n") + QString::fromStdString(longStore)));
    }
}

TEST_F(FormPrvxTest, TreeChecksPropagateAndSurviveARestart)
{
    {
        FormPrvx dialog;
        CFolderTreeModel* model = dialog.FolderTreeModel();
        ASSERT_EQ(model->rowCount(), 3);
        EXPECT_EQ(model->data(model->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("Storage Folders"));
        const QModelIndex local = model->index(1, 0);
        EXPECT_EQ(model->data(model->index(0, 0, local), Qt::DisplayRole).toString(), QStringLiteral("Inbox [2]"));
        EXPECT_FALSE(model->data(local, Qt::DecorationRole).isNull());
        EXPECT_TRUE(dialog.FolderTreeView()->isExpanded(local));

        // A folder the user opened stays open when its mark changes; checking a folder opens
        // its parent again.
        CFolderTreeView* view = dialog.FolderTreeView();
        view->expand(IndexOf(dialog, 2));
        emit view->ToggleRequested(IndexOf(dialog, 2));
        EXPECT_TRUE(view->isExpanded(IndexOf(dialog, 2)));
        emit view->ToggleRequested(IndexOf(dialog, 2));
        view->collapse(IndexOf(dialog, 2));
        view->collapse(local);
        emit view->ToggleRequested(IndexOf(dialog, 4));
        EXPECT_TRUE(view->isExpanded(local));
        EXPECT_FALSE(view->isExpanded(IndexOf(dialog, 2)));
        emit view->ToggleRequested(IndexOf(dialog, 4));

        // A click on the check box, Space on the selected node, and the menu commands.
        emit dialog.FolderTreeView()->ToggleRequested(IndexOf(dialog, 3));
        EXPECT_EQ(dialog.FolderTree().FindNode(1)->state, CheckPartly);
        EXPECT_TRUE(dialog.FolderTreeView()->isExpanded(IndexOf(dialog, 2)));
        dialog.FolderTreeView()->setCurrentIndex(IndexOf(dialog, 30));
        dialog.OnCommand(ID_CHECK_SELECTED);
        EXPECT_EQ(dialog.FolderTree().FindNode(31)->state, CheckSet) << "an account takes its folders along";
        dialog.OnCommand(ID_CLEAR_ALL);
        EXPECT_EQ(dialog.FolderTree().FindNode(31)->state, CheckCleared);
        dialog.OnCommand(ID_CHECK_ALL);
        dialog.FolderTreeView()->setCurrentIndex(IndexOf(dialog, 2));
        dialog.OnCommand(ID_CLEAR_SUBFOLDERS); // the selected folder and everything below it
        EXPECT_EQ(dialog.FolderTree().FindNode(2)->state, CheckCleared);
        EXPECT_EQ(dialog.FolderTree().FindNode(3)->state, CheckCleared);
        EXPECT_EQ(dialog.FolderTree().FindNode(4)->state, CheckSet);
        // Refresh keeps the marks: it writes the list before it reloads.
        dialog.OnCommand(ID_REFRESH_FOLDERS);
        EXPECT_EQ(dialog.FolderTree().FindNode(3)->state, CheckCleared);
        EXPECT_EQ(dialog.FolderTree().FindNode(4)->state, CheckSet);
        dialog.OnCommand(ID_ACTION_MARK);
        dialog.close();
    }
    EXPECT_EQ(m_released, 1);
    EXPECT_EQ(theApp.m_Settings.GetInt(kSectionSettings, u"Action", -1), 2);
    FormPrvx again;
    for (int32_t id : {4, 21, 31})
        EXPECT_EQ(again.FolderTree().FindNode(id)->state, CheckSet) << id;
    for (int32_t id : {2, 3})
        EXPECT_EQ(again.FolderTree().FindNode(id)->state, CheckCleared) << id;
    EXPECT_EQ(again.FolderTree().FindNode(1)->state, CheckPartly);
    EXPECT_EQ(again.m_nAction, 2);
    EXPECT_TRUE(again.Action(ID_ACTION_MARK)->isChecked());
    EXPECT_FALSE(again.Action(ID_ACTION_DISPLAY)->isChecked());
}

TEST_F(FormPrvxTest, PropertiesShowTheFolderPathOrUnknown)
{
    FormPrvx dialog;
    std::vector<std::pair<QString, QString>> shown;
    dialog.m_ShowFolderProperties = [&](FormPropertiesFolder& properties) {
        shown.emplace_back(properties.windowTitle(), properties.PathText());
        EXPECT_EQ(properties.NameText(), properties.windowTitle().chopped(11));
        // Neither the close box nor Escape closes it.
        properties.show();
        EXPECT_FALSE(properties.close());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&properties, &escape);
        EXPECT_TRUE(properties.isVisible());
        EXPECT_EQ(properties.result(), 0);
        properties.hide();
    };
    dialog.OnCommand(ID_FOLDER_PROPERTIES); // the first account is selected
    dialog.FolderTreeView()->setCurrentIndex(IndexOf(dialog, 4));
    std::filesystem::remove_all(m_scratch.Native("store/Storage Folders/Sent Items"));
    dialog.OnCommand(ID_FOLDER_PROPERTIES);
    dialog.FolderTreeView()->setCurrentIndex(QModelIndex());
    dialog.OnCommand(ID_FOLDER_PROPERTIES);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, QStringLiteral("pop account Properties"));
    EXPECT_EQ(shown[0].second, QString::fromStdU16String(PathOf("pop account")));
    EXPECT_EQ(shown[1].first, QStringLiteral("Sent Items Properties"));
    EXPECT_EQ(shown[1].second, QStringLiteral("<Unknown>"));
}

// A folder whose name holds characters that override or isolate the direction of the text shows
// them by their code in the tree and in its properties, and " Properties" is not turned around.
TEST_F(FormPrvxTest, FolderNamesShowInTheOrderTheyAreWritten)
{
    const std::u16string name = u"\u202Eredlof \u2067\u05E9\u05DC\u05D5\u05DD\u2069 %s";
    Folder(50, name, "Storage Folders/\u202Eredlof", true);
    Message("Storage Folders/\u202Eredlof", 5);
    theApp.m_MailStore.m_folders = m_rows;
    FormPrvx dialog;
    ASSERT_NE(dialog.FolderTree().FindNode(50), nullptr);
    const QString shown = QString::fromStdU16String(u"<U+202E>redlof <U+2067>\u05E9\u05DC\u05D5\u05DD<U+2069> %s");
    // The program's count stands after the name, apart from it: a right-to-left name cannot take it in.
    EXPECT_EQ(dialog.FolderTreeModel()->data(IndexOf(dialog, 50), Qt::DisplayRole).toString(),
              QChar(0x2068) + shown + QChar(0x2069) + " [1]");
    EXPECT_EQ(dialog.FolderTree().FindNode(50)->text, name) << "the stored name is kept";
    EXPECT_EQ(FolderNodeCount(*dialog.FolderTree().FindNode(50)), u" [1]");
    int opened = 0;
    dialog.m_ShowFolderProperties = [&](FormPropertiesFolder& properties) {
        ++opened;
        // The title's name stands apart from " Properties": it holds right-to-left letters.
        EXPECT_EQ(properties.windowTitle(), QChar(0x2068) + shown + QChar(0x2069) + " Properties");
        EXPECT_EQ(properties.NameText(), shown);
        EXPECT_EQ(properties.PathText(),
                  QString::fromStdU16String(m_scratch.Text("store/Storage Folders/") + u"<U+202E>redlof/"));
    };
    dialog.FolderTreeView()->setCurrentIndex(IndexOf(dialog, 50));
    dialog.OnCommand(ID_FOLDER_PROPERTIES);
    EXPECT_EQ(opened, 1);
}

// Generated names of folders, as the store gives them: the tree shows each name whole (or its start
// and "…") on one line, nothing that breaks or turns a line as itself, and the program's count
// after it, drawn right of every character of the name whatever direction the name runs in.
TEST_F(FormPrvxTest, GeneratedFolderNamesKeepTheirCountAfterThem)
{
    const uint32_t seed = HostileTextSeed(8107);
    const std::vector<std::u16string> names = HostileTexts(seed, 40);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string directory = "Storage Folders/g" + std::to_string(i);
        Folder(static_cast<int32_t>(100 + i), names[i], directory, true);
        for (size_t m = 0; m <= i % 3; ++m)
            Message(directory, static_cast<int>(m));
    }
    theApp.m_MailStore.m_folders = m_rows;
    FormPrvx dialog;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", name " + std::to_string(i));
        const std::u16string shown =
            dialog.FolderTreeModel()->data(IndexOf(dialog, static_cast<int32_t>(100 + i)), Qt::DisplayRole).toString().toStdU16String();
        const std::u16string count = u" [" + NarrowToWide(std::to_string(i % 3 + 1), 65001, 65001) + u"]";
        ASSERT_GT(shown.size(), count.size());
        ASSERT_EQ(shown.substr(shown.size() - count.size()), count);
        const std::u16string name = shown.substr(0, shown.size() - count.size());
        for (char16_t c : shown)
            EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E))
                << static_cast<int>(c);
        std::u16string back = ReadShownText(name);
        if (!back.empty() && back.back() == kShownTextCut)
            EXPECT_EQ(names[i].compare(0, back.size() - 1, back, 0, back.size() - 1), 0);
        else
            EXPECT_EQ(back, names[i]);
        const LaidOutText laidOut = LayOutText(shown);
        const size_t countStart = laidOut.plain.size() - count.size();
        int32_t nameRight = -1;
        for (size_t at = 0; at < countStart; ++at)
            nameRight = std::max(nameRight, laidOut.places[at]);
        for (size_t at = countStart; at < laidOut.plain.size(); ++at)
            EXPECT_GT(laidOut.places[at], nameRight) << "the count is drawn into the name";
    }
}

TEST_F(FormPrvxTest, AFailedStoreLeavesAReducedDialogThatWritesNothingBack)
{
    m_scratch.Write("Checked.lst", "kept\r\n");
    theApp.m_Settings.SetInt(kSectionSettings, u"Action", 3);
    theApp.m_Settings.SetInt(kSectionWindows, u"MainLeft", 123);
    for (const auto& [created, initialized] : {std::pair{REGDB_E_CLASSNOTREG, S_OK}, std::pair{S_OK, E_FAIL}}) {
        UseStore(created, initialized);
        m_released = 0;
        {
            FormPrvx dialog;
            EXPECT_FALSE(dialog.IsSetUp());
            EXPECT_EQ(dialog.Store(), nullptr);
            EXPECT_EQ(m_released, SUCCEEDED(created) ? 1 : 0) << "a store that fails to start is released";
            EXPECT_EQ(dialog.FolderTreeModel()->rowCount(), 0);
            EXPECT_EQ(MenuTitles(dialog.MenuBar()).count('|'), 6);
            EXPECT_TRUE(dialog.Control(IDC_FOLDER_TREE)->toolTip().isEmpty());
            // Commands that use the store or the tree do nothing and do not crash.
            for (uint32_t id : std::initializer_list<uint32_t>{ID_REFRESH_FOLDERS, ID_CHECK_ALL, ID_CLEAR_ALL, ID_CHECK_SELECTED,
                                ID_CHECK_SUBFOLDERS, ID_FOLDER_PROPERTIES, ID_ACTION_DELETE})
                dialog.OnCommand(id);
            dialog.resize(800, 600);
            dialog.close();
        }
        EXPECT_EQ(m_scratch.Read("Checked.lst"), "kept\r\n");
        EXPECT_EQ(theApp.m_Settings.GetInt(kSectionSettings, u"Action", -1), 3);
        EXPECT_EQ(theApp.m_Settings.GetInt(kSectionWindows, u"MainLeft", -1), 123);
    }
}

TEST_F(FormPrvxTest, RestoresTheStoredChoicesAndPlacement)
{
    const CAppSettings& settings = theApp.m_Settings;
    settings.SetInt(kSectionWindows, u"MainLeft", -50);
    settings.SetInt(kSectionWindows, u"MainTop", -20);
    // A place inside the test's 800 x 800 screen, with room for a frame.
    settings.SetInt(kSectionWindows, u"MainWidth", -700);
    settings.SetInt(kSectionWindows, u"MainHight", 640);
    settings.SetInt(kSectionSettings, u"Action", 7);
    WriteSettingNumber(settings, kSectionFilters, u"Suspended", 1);
    WriteSettingNumber(settings, kSectionFilters, u"MatchAll", 1);
    theApp.m_nMethod = 1;
    theApp.m_bCrossFoldersComparison = true;
    FormPrvx dialog;
    EXPECT_EQ(dialog.pos(), QPoint(50, 20));
    EXPECT_EQ(dialog.size(), QSize(700, 640));
    EXPECT_EQ(dialog.m_nAction, 0) << "an unknown action is Display Results";
    EXPECT_TRUE(dialog.Action(ID_ACTION_DISPLAY)->isChecked());
    EXPECT_TRUE(dialog.Action(ID_SUSPEND_FILTERS)->isChecked());
    EXPECT_TRUE(dialog.Action(ID_MATCH_ALL)->isChecked());
    EXPECT_FALSE(dialog.Action(ID_MATCH_ANY)->isChecked());
    EXPECT_TRUE(dialog.Action(ID_LIGHT_METHOD)->isChecked());
    EXPECT_TRUE(qobject_cast<QToolButton*>(dialog.Control(ID_LIGHT_METHOD))->isChecked());
    EXPECT_FALSE(qobject_cast<QToolButton*>(dialog.Control(ID_STANDARD_METHOD))->isChecked());
    EXPECT_TRUE(qobject_cast<QToolButton*>(dialog.Control(ID_CROSS_FOLDERS))->isChecked());
    // Clicking the pressed Light button keeps Light; two cross-folder clicks change nothing.
    qobject_cast<QToolButton*>(dialog.Control(ID_LIGHT_METHOD))->click();
    EXPECT_TRUE(qobject_cast<QToolButton*>(dialog.Control(ID_LIGHT_METHOD))->isChecked());
    EXPECT_EQ(theApp.m_nMethod, 1);
    qobject_cast<QToolButton*>(dialog.Control(ID_CROSS_FOLDERS))->click();
    EXPECT_FALSE(theApp.m_bCrossFoldersComparison);
    qobject_cast<QToolButton*>(dialog.Control(ID_CROSS_FOLDERS))->click();
    EXPECT_TRUE(theApp.m_bCrossFoldersComparison);
    EXPECT_TRUE(dialog.Action(ID_CROSS_FOLDERS)->isChecked());
}

// What End Session writes is what the next start reads, in either store: each choice of the
// dialog comes back, and the dialog writes no value the catalogue of settings does not hold.
TEST_F(FormPrvxTest, EndSessionChoicesComeBackAtTheNextStartInEitherStore)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 1 ? "INI file" : "registry");
        theApp.m_Settings.m_mode = mode;
        theApp.SetMirrorDefaults(); // a first start of this store
        {
            FormPrvx dialog;
            ASSERT_FALSE(dialog.Action(ID_MATCH_ALL)->isChecked());
            for (uint32_t id : std::initializer_list<uint32_t>{ID_MATCH_ALL, ID_SUSPEND_FILTERS, ID_LIGHT_METHOD,
                                                               ID_CROSS_FOLDERS, ID_ACTION_DELETE, ID_ALWAYS_ON_TOP})
                dialog.OnCommand(id);
            dialog.move(60, 40);
            dialog.resize(720, 530);
            dialog.close();
        }
        // The next start: a new application state over the same store.
        const CAppSettings store = theApp.m_Settings;
        const std::u16string checkedFile = theApp.m_strCheckedFile;
        ResetAppState();
        theApp.m_Settings = store;
        theApp.m_strCheckedFile = checkedFile;
        theApp.ReadSettingsMirror();

        FormPrvx again;
        EXPECT_TRUE(again.Action(ID_MATCH_ALL)->isChecked());
        EXPECT_FALSE(again.Action(ID_MATCH_ANY)->isChecked());
        EXPECT_TRUE(theApp.m_bFiltersMatchAll);
        EXPECT_TRUE(again.Action(ID_SUSPEND_FILTERS)->isChecked());
        EXPECT_TRUE(again.Action(ID_LIGHT_METHOD)->isChecked());
        EXPECT_FALSE(again.Action(ID_CROSS_FOLDERS)->isChecked());
        EXPECT_EQ(again.m_nAction, static_cast<int>(ActionDelete));
        EXPECT_TRUE(again.Action(ID_ALWAYS_ON_TOP)->isChecked());
        EXPECT_EQ(again.pos(), QPoint(60, 40));
        EXPECT_EQ(again.size(), QSize(720, 530));
        if (mode == 1) {
            EXPECT_EQ(UncataloguedIniValues(WideToNarrow(store.m_iniPath, kCodePageUtf8, kCodePageUtf8)),
                      std::vector<std::string>{});
        }
    }
}

TEST_F(FormPrvxTest, MenuChecksAlwaysMatchTheButtons)
{
    FormPrvx dialog;
    const uint32_t actions[] = {ID_ACTION_DISPLAY, ID_ACTION_PROMPT, ID_ACTION_MARK, ID_ACTION_DELETE};
    const uint32_t methods[] = {ID_STANDARD_METHOD, ID_LIGHT_METHOD};
    auto expectAgreement = [&](uint32_t action, uint32_t method) {
        for (uint32_t id : actions) {
            EXPECT_EQ(dialog.Action(id)->isChecked(), id == action) << id;
            EXPECT_EQ(qobject_cast<QToolButton*>(dialog.Control(id))->isChecked(), id == action) << id;
        }
        for (uint32_t id : methods) {
            EXPECT_EQ(dialog.Action(id)->isChecked(), id == method) << id;
            EXPECT_EQ(qobject_cast<QToolButton*>(dialog.Control(id))->isChecked(), id == method) << id;
        }
        EXPECT_EQ(dialog.Action(ID_CROSS_FOLDERS)->isChecked(), theApp.m_bCrossFoldersComparison);
        EXPECT_EQ(qobject_cast<QToolButton*>(dialog.Control(ID_CROSS_FOLDERS))->isChecked(),
                  theApp.m_bCrossFoldersComparison);
    };
    // By menu item, by button, and the pressed button clicked again.
    dialog.Action(ID_ACTION_DELETE)->trigger();
    expectAgreement(ID_ACTION_DELETE, ID_STANDARD_METHOD);
    qobject_cast<QToolButton*>(dialog.Control(ID_ACTION_MARK))->click();
    expectAgreement(ID_ACTION_MARK, ID_STANDARD_METHOD);
    EXPECT_EQ(dialog.m_nAction, ActionMark);
    qobject_cast<QToolButton*>(dialog.Control(ID_ACTION_MARK))->click();
    expectAgreement(ID_ACTION_MARK, ID_STANDARD_METHOD);
    const bool crossFolders = theApp.m_bCrossFoldersComparison;
    dialog.Action(ID_LIGHT_METHOD)->trigger();
    dialog.Action(ID_CROSS_FOLDERS)->trigger();
    expectAgreement(ID_ACTION_MARK, ID_LIGHT_METHOD);
    EXPECT_NE(theApp.m_bCrossFoldersComparison, crossFolders);
    qobject_cast<QToolButton*>(dialog.Control(ID_STANDARD_METHOD))->click();
    dialog.Action(ID_ACTION_PROMPT)->trigger();
    expectAgreement(ID_ACTION_PROMPT, ID_STANDARD_METHOD);
    // While a scan runs the choices cannot change, not even by key.
    theApp.m_bScanning = true;
    dialog.Action(ID_ACTION_DELETE)->trigger();
    dialog.OnCommand(ID_LIGHT_METHOD);
    theApp.m_bScanning = false;
    expectAgreement(ID_ACTION_PROMPT, ID_STANDARD_METHOD);
    // No message window is open: closing them returns at once.
    dialog.OnCommand(ID_CLOSE_OPEN_MESSAGES);
}

STR_FILTER_ITEM TextFilter(int32_t criteria, int32_t option, const std::u16string& text, int32_t matchCase = 0)
{
    STR_FILTER_ITEM filter;
    filter.Criteria = criteria;
    filter.ConjunctionOption = option;
    filter.TextField = text;
    filter.MatchCase = matchCase;
    return filter;
}

std::vector<int> SelectedRows(FormPrvx& dialog)
{
    std::vector<int> rows;
    QTreeWidget* list = dialog.FilterList();
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->isSelected())
            rows.push_back(row);
    return rows;
}

void SelectOnly(FormPrvx& dialog, std::initializer_list<int> rows)
{
    dialog.FilterList()->clearSelection();
    for (int row : rows)
        dialog.FilterList()->topLevelItem(row)->setSelected(true);
}

TEST_F(FormPrvxTest, FilterEditorAddsUpdatesEditsMovesAndRemoves)
{
    theApp.m_Filters = {TextFilter(0, 0, u"alice"), TextFilter(1, 2, u"News", 1), TextFilter(2, 4, u"bob"),
                        TextFilter(0, 1, u"spam")};
    FormPrvx dialog;
    QTreeWidget* list = dialog.FilterList();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Subject"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("is"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("News"));
    EXPECT_EQ(list->topLevelItem(1)->background(0).color(), QColor(0xFF, 0xFF, 0x00));
    EXPECT_FALSE(dialog.Action(ID_FILTER_EDIT)->isEnabled());

    // Adding a filter equal to an existing one (texts without regard to case) selects its row.
    auto* criteria = qobject_cast<QComboBox*>(dialog.Control(IDC_FILTER_CRITERIA));
    auto* condition = qobject_cast<QComboBox*>(dialog.Control(IDC_FILTER_CONDITION));
    auto* text = qobject_cast<CRichEditCtrlEx*>(dialog.Control(IDC_FILTER_TEXT));
    auto* matchCase = qobject_cast<QCheckBox*>(dialog.Control(IDC_MATCH_CASE));
    criteria->setCurrentIndex(2);
    dialog.OnCriteriaChanged();
    condition->setCurrentIndex(4);
    text->SetText(u"BOB", 0, true, 11);
    SelectOnly(dialog, {0});
    qobject_cast<QPushButton*>(dialog.Control(IDC_ADD_FILTER))->click();
    EXPECT_EQ(theApp.m_Filters.size(), 4u);
    EXPECT_EQ(SelectedRows(dialog), (std::vector<int>{0, 2}));
    // An empty text adds nothing; a new filter is appended.
    text->SetText(u"", 0, true, 11);
    dialog.OnCommand(IDC_ADD_FILTER);
    EXPECT_EQ(theApp.m_Filters.size(), 4u);
    text->SetText(u"carol", 0, true, 11);
    dialog.OnCommand(IDC_ADD_FILTER);
    ASSERT_EQ(theApp.m_Filters.size(), 5u);
    EXPECT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(4)->text(2), QStringLiteral("carol"));

    // "Update" with a filter equal to another one selects that row and changes nothing.
    SelectOnly(dialog, {3});
    text->SetText(u"alice", 0, true, 11);
    criteria->setCurrentIndex(0);
    dialog.OnCriteriaChanged();
    dialog.OnCommand(IDC_UPDATE_FILTER);
    EXPECT_EQ(theApp.m_Filters[3].TextField, u"spam");
    EXPECT_EQ(SelectedRows(dialog), (std::vector<int>{0, 3}));

    // "Edit" of a Match Case filter leaves the unchecked box unchecked; "Update" then stores 0.
    SelectOnly(dialog, {1});
    matchCase->setChecked(false);
    dialog.OnCommand(ID_FILTER_EDIT);
    EXPECT_EQ(criteria->currentIndex(), 1);
    EXPECT_EQ(condition->currentIndex(), 2);
    EXPECT_EQ(text->GetText(0, false), u"News");
    EXPECT_FALSE(matchCase->isChecked());
    text->SetText(u"Newsletter", 0, true, 11);
    dialog.OnCommand(IDC_UPDATE_FILTER);
    EXPECT_EQ(theApp.m_Filters[1].TextField, u"Newsletter");
    EXPECT_EQ(theApp.m_Filters[1].MatchCase, 0);

    // Enter on a row edits it, the keypad's too; Enter in the text box adds no line break to
    // the value.
    dialog.show();
    SelectOnly(dialog, {2});
    list->setCurrentItem(list->topLevelItem(2), 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(criteria->currentIndex(), 2);
    EXPECT_EQ(text->GetText(0, false), u"bob");
    SelectOnly(dialog, {0});
    list->setCurrentItem(list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(criteria->currentIndex(), 0);
    EXPECT_EQ(text->GetText(0, false), u"alice");
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(text->GetText(0, false), u"alice");
    SelectOnly(dialog, {1});
    dialog.OnCommand(ID_FILTER_EDIT);
    text->SetText(u"Newsletter", 0, true, 11);
    dialog.OnCommand(IDC_UPDATE_FILTER);

    // Rows 0 and 1 selected: "Move Up" is disabled. Rows 2 and 3: both move up and stay selected.
    SelectOnly(dialog, {0, 1});
    EXPECT_FALSE(dialog.Action(ID_FILTER_MOVE_UP)->isEnabled());
    EXPECT_TRUE(dialog.Action(ID_FILTER_MOVE_DOWN)->isEnabled());
    SelectOnly(dialog, {2, 3});
    EXPECT_TRUE(dialog.Action(ID_FILTER_MOVE_UP)->isEnabled());
    dialog.OnCommand(ID_FILTER_MOVE_UP);
    EXPECT_EQ(theApp.m_Filters[1].TextField, u"bob");
    EXPECT_EQ(theApp.m_Filters[2].TextField, u"spam");
    EXPECT_EQ(theApp.m_Filters[3].TextField, u"Newsletter");
    EXPECT_EQ(SelectedRows(dialog), (std::vector<int>{1, 2}));
    SelectOnly(dialog, {4});
    EXPECT_FALSE(dialog.Action(ID_FILTER_MOVE_DOWN)->isEnabled());
    dialog.OnCommand(ID_FILTER_MOVE_DOWN);  // the last row does not move
    EXPECT_EQ(theApp.m_Filters[4].TextField, u"carol");
    SelectOnly(dialog, {0});
    dialog.OnCommand(ID_FILTER_MOVE_DOWN);
    EXPECT_EQ(theApp.m_Filters[1].TextField, u"alice");
    EXPECT_EQ(SelectedRows(dialog), std::vector<int>{1});

    // Remove takes every selected row.
    SelectOnly(dialog, {0, 2, 4});
    dialog.OnCommand(ID_FILTER_REMOVE);
    ASSERT_EQ(theApp.m_Filters.size(), 2u);
    EXPECT_EQ(theApp.m_Filters[0].TextField, u"alice");
    EXPECT_EQ(theApp.m_Filters[1].TextField, u"Newsletter");
    EXPECT_TRUE(SelectedRows(dialog).empty());
    EXPECT_FALSE(dialog.Action(ID_FILTER_REMOVE)->isEnabled());
    EXPECT_FALSE(dialog.Control(IDC_UPDATE_FILTER)->isEnabled());

    // Suspending greys every row and names the mode; "All" while suspended keeps that caption.
    auto* caption = qobject_cast<QLabel*>(dialog.Control(IDC_FILTERS_CAPTION));
    dialog.OnCommand(ID_MATCH_ANY);
    EXPECT_EQ(caption->text(), QStringLiteral("Filters - Match Any"));
    dialog.Action(ID_SUSPEND_FILTERS)->trigger();
    EXPECT_TRUE(theApp.m_bFiltersSuspended);
    EXPECT_EQ(caption->text(), QStringLiteral("Filters - Suspended"));
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        EXPECT_EQ(list->topLevelItem(row)->foreground(0).color(), QColor(0xC0, 0xC0, 0xC0));
    dialog.Action(ID_MATCH_ALL)->trigger();
    EXPECT_TRUE(theApp.m_bFiltersMatchAll);
    EXPECT_TRUE(dialog.Action(ID_MATCH_ALL)->isChecked());
    EXPECT_FALSE(dialog.Action(ID_MATCH_ANY)->isChecked());
    EXPECT_EQ(caption->text(), QStringLiteral("Filters - Suspended"));
    dialog.Action(ID_SUSPEND_FILTERS)->trigger();
    EXPECT_EQ(caption->text(), QStringLiteral("Filters - Match All"));
    EXPECT_EQ(list->topLevelItem(0)->foreground(0).color(), QColor(Qt::black));
}

// A Date filter means the day that was picked in every locale, those whose short date has a
// two-digit year among them: "Edit" puts that day back in the picker, the row shows it with its
// whole year, and the scan's test takes a message of that day as of that day.
TEST_F(FormPrvxTest, ADateFilterKeepsItsDayInEveryLocale)
{
    const QDate days[] = {{1900, 1, 1},  {1945, 12, 31}, {1970, 1, 1},  {1999, 12, 31}, {2000, 1, 1},
                          {2024, 1, 5},  {2026, 12, 16}, {2045, 12, 31}, {2046, 1, 1},  {2050, 12, 31},
                          {2099, 12, 31}};
    for (const char* locale : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP"}) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        PinnedZone zone("UTC", locale);
        theApp.m_Filters.clear();
        FormPrvx dialog;
        auto* criteria = qobject_cast<QComboBox*>(dialog.Control(IDC_FILTER_CRITERIA));
        auto* condition = qobject_cast<QComboBox*>(dialog.Control(IDC_FILTER_CONDITION));
        auto* picker = qobject_cast<QDateTimeEdit*>(dialog.Control(IDC_FILTER_DATE));
        ASSERT_NE(picker, nullptr);
        for (const QDate& day : days) {
            SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
            criteria->setCurrentIndex(3);
            dialog.OnCriteriaChanged();
            condition->setCurrentIndex(0);
            picker->setDate(day);
            dialog.OnCommand(IDC_ADD_FILTER);
            ASSERT_FALSE(theApp.m_Filters.empty());
            const int row = static_cast<int>(theApp.m_Filters.size()) - 1;
            const STR_FILTER_ITEM filter = theApp.m_Filters.back();
            EXPECT_TRUE(dialog.FilterList()->topLevelItem(row)->text(2).contains(QString::number(day.year())));

            picker->setDate(QDate(2011, 6, 15));
            SelectOnly(dialog, {row});
            dialog.OnCommand(ID_FILTER_EDIT);
            EXPECT_EQ(picker->date(), day);

            STR_FILE_ITEM message;
            message.Size = 2048;
            std::u16string received;
            OleDateTimeToDateTimeText(COleDateTime(day.year(), day.month(), day.day(), 10, 20, 30), received, false,
                                      true);
            message.ReceivedDate = CMessageDate::Own(received);
            EXPECT_TRUE(ApplyFilters(message, {filter}, true, false)) << ToNativePath(received);
            STR_FILTER_ITEM after = filter;
            after.ConjunctionOption = 3;
            EXPECT_FALSE(ApplyFilters(message, {after}, true, false));
            const COleDateTime nextDay(COleDateTime(day.year(), day.month(), day.day(), 10, 20, 30).GetDate() + 1);
            OleDateTimeToDateTimeText(nextDay, received, false, true);
            message.ReceivedDate = CMessageDate::Own(received);
            EXPECT_TRUE(ApplyFilters(message, {after}, true, false)) << ToNativePath(received);
        }
    }
    QLocale::setDefault(QLocale::system());
}

// A row is one line: line breaks in a value read from a file show as one space each run.
TEST_F(FormPrvxTest, FilterRowsShowTheirValueOnOneLine)
{
    const struct {
        std::u16string value;
        std::u16string shown;
    } cases[] = {
        {u"alice\r\n", u"alice "},
        {u"alice\r\n\r\nbob", u"alice bob"},
        {u"a\nb\rc", u"a b c"},
        {u"\r\nx", u" x"},
        {u"plain", u"plain"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(FilterRowText(TextFilter(0, 0, test.value), 2), test.shown);
        STR_FILTER_ITEM date;
        date.Criteria = 3;
        date.Date = test.value;
        EXPECT_EQ(FilterRowText(date, 2), test.shown);
    }
    // The filter itself keeps its value.
    theApp.m_Filters = {TextFilter(0, 0, u"alice\r\n")};
    FormPrvx dialog;
    EXPECT_EQ(dialog.FilterList()->topLevelItem(0)->text(2), QStringLiteral("alice "));
    EXPECT_EQ(theApp.m_Filters[0].TextField, u"alice\r\n");
}

// Shift+F10 on the filter list opens its popup at the first selected row, as the menu key does;
// without a selected row it opens nothing.
TEST_F(FormPrvxTest, ShiftF10OnTheFilterListOpensItsPopup)
{
    theApp.m_Filters = {TextFilter(0, 0, u"alice"), TextFilter(1, 0, u"offer")};
    FormPrvx dialog;
    dialog.show();
    std::vector<std::pair<QString, QPoint>> opened;
    dialog.m_OpenPopup = [&](QMenu* menu, const QPoint& pos) { opened.emplace_back(menu->title(), pos); };
    QApplication::setActiveWindow(&dialog);
    QTreeWidget* list = dialog.FilterList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(opened.empty());
    SelectOnly(dialog, {1});
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, QStringLiteral("Selected"));
    EXPECT_EQ(opened[0].second, list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(1)).topLeft()));
    // F10 alone is no request for it.
    opened.clear();
    QTest::keyClick(list, Qt::Key_F10);
    EXPECT_TRUE(opened.empty());
}

// "Update" of a filter may change its Match Case or the case of its text (it is no duplicate of
// itself), while a filter equal to another row is still refused and that row selected.
TEST_F(FormPrvxTest, UpdateChangesMatchCaseOrTheCaseOfTheTextButMakesNoDuplicate)
{
    const struct {
        const char* what;
        std::u16string text;
        bool matchCase;
        std::u16string storedText;
        int32_t storedMatchCase;
        std::vector<int> selected;
    } cases[] = {
        {"Match Case only", u"epsilon", false, u"epsilon", 0, {0}},
        {"the case of the text only", u"Epsilon", true, u"Epsilon", 1, {0}},
        {"both", u"EPSILON", false, u"EPSILON", 0, {0}},
        {"nothing", u"epsilon", true, u"epsilon", 1, {0}},
        {"equal to another row", u"Delta", true, u"epsilon", 1, {0, 1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        theApp.m_Filters = {TextFilter(1, 0, u"epsilon", 1), TextFilter(1, 0, u"delta")};
        FormPrvx dialog;
        SelectOnly(dialog, {0});
        dialog.OnCommand(ID_FILTER_EDIT);
        qobject_cast<CRichEditCtrlEx*>(dialog.Control(IDC_FILTER_TEXT))->SetText(test.text, 0, true, 11);
        qobject_cast<QCheckBox*>(dialog.Control(IDC_MATCH_CASE))->setChecked(test.matchCase);
        dialog.OnCommand(IDC_UPDATE_FILTER);
        ASSERT_EQ(theApp.m_Filters.size(), 2u);
        EXPECT_EQ(theApp.m_Filters[0].TextField, test.storedText);
        EXPECT_EQ(theApp.m_Filters[0].MatchCase, test.storedMatchCase);
        EXPECT_EQ(theApp.m_Filters[1].TextField, u"delta");
        EXPECT_EQ(SelectedRows(dialog), test.selected);
        EXPECT_EQ(dialog.FilterList()->topLevelItem(0)->text(2), QString::fromStdU16String(test.storedText));
    }
}

// The size value takes digits only, as many as a filter holds: a typed letter never turns into a
// filter of 0 KB.
TEST_F(FormPrvxTest, TheSizeValueTakesDigitsOnly)
{
    theApp.m_Filters.clear();
    FormPrvx dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* criteria = qobject_cast<QComboBox*>(dialog.Control(IDC_FILTER_CRITERIA));
    criteria->setCurrentIndex(4);
    dialog.OnCriteriaChanged();
    auto* size = qobject_cast<QLineEdit*>(dialog.Control(IDC_FILTER_SIZE));
    ASSERT_TRUE(size->isVisible());
    const struct {
        const char* typed;
        QString shown;
    } cases[] = {
        {"12a3-x4", QStringLiteral("1234")},
        {"250 KB", QStringLiteral("250")},
        {"12345678901", QStringLiteral("123456789")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.typed);
        size->clear();
        size->setFocus();
        QTest::keyClicks(size, QString::fromLatin1(test.typed));
        EXPECT_EQ(size->text(), test.shown);
    }
    size->clear();
    QTest::keyClicks(size, QStringLiteral("7b5"));
    dialog.OnCommand(IDC_ADD_FILTER);
    ASSERT_EQ(theApp.m_Filters.size(), 1u);
    EXPECT_EQ(theApp.m_Filters[0].NumericField, 75);
    EXPECT_EQ(dialog.FilterList()->topLevelItem(0)->text(2), QStringLiteral("75 KB"));
}

TEST_F(FormPrvxTest, FilterFilesRoundTrip)
{
    STR_FILTER_ITEM size;
    size.Criteria = 4;
    size.ConjunctionOption = 3;
    size.NumericField = 250;
    STR_FILTER_ITEM priority;
    priority.Criteria = 5;
    priority.NumericValue = 2;
    theApp.m_Filters = {TextFilter(0, 0, u"alice"), size, priority};
    FormPrvx dialog;
    EXPECT_EQ(dialog.FilterList()->topLevelItem(1)->text(2), QStringLiteral("250 KB"));
    EXPECT_EQ(dialog.FilterList()->topLevelItem(2)->text(2), QStringLiteral("High"));
    std::vector<std::u16string> titles;
    std::u16string chosen;
    dialog.m_ChooseFilterFile = [&](bool, const std::u16string& title) {
        titles.push_back(title);
        return chosen;
    };
    // ".xml" is added to a name without it; a name ending in ".XML" is kept.
    chosen = m_scratch.Text("saved");
    dialog.OnCommand(ID_SAVE_FILTERS);
    EXPECT_TRUE(std::filesystem::exists(m_scratch.Native("saved.xml")));
    chosen = m_scratch.Text("Upper.XML");
    dialog.OnCommand(ID_SAVE_FILTERS);
    EXPECT_TRUE(std::filesystem::exists(m_scratch.Native("Upper.XML")));
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("Upper.XML.xml")));
    // Saving again replaces the file; appending adds to it.
    chosen = m_scratch.Text("saved.xml");
    dialog.OnCommand(ID_SAVE_FILTERS);
    dialog.OnCommand(ID_CLEAR_FILTERS);
    EXPECT_EQ(dialog.FilterList()->topLevelItemCount(), 0);
    dialog.OnCommand(ID_LOAD_FILTERS);
    ASSERT_EQ(theApp.m_Filters.size(), 3u);
    EXPECT_EQ(theApp.m_Filters[1].NumericField, 250);
    EXPECT_EQ(theApp.m_Filters[2].NumericValue, 2);
    EXPECT_EQ(dialog.FilterList()->topLevelItemCount(), 3);
    theApp.m_Filters = {TextFilter(1, 5, u"report")};
    dialog.OnCommand(ID_APPEND_FILTERS_TO_FILE);
    theApp.m_Filters = {TextFilter(0, 0, u"alice")};
    dialog.OnCommand(ID_APPEND_FILTERS_FROM_FILE);  // adds only what the list does not hold
    ASSERT_EQ(theApp.m_Filters.size(), 4u);
    EXPECT_EQ(theApp.m_Filters[3].TextField, u"report");
    // A cancelled dialog changes nothing.
    chosen.clear();
    dialog.OnCommand(ID_LOAD_FILTERS);
    EXPECT_EQ(theApp.m_Filters.size(), 4u);
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Save Filters to File", u"Save Filters to File",
                                                   u"Save Filters to File", u"Load Filters from File",
                                                   u"Append Filters to File", u"Append Filters from File",
                                                   u"Load Filters from File"}));
}

// Saving asks before it replaces the file it writes (the name with ".xml" added), and "No"
// shows the file dialog again; appending and a new name never ask.
TEST_F(FormPrvxTest, SavingAsksAboutTheFileItWillReplace)
{
    const struct {
        const char* what;
        uint32_t command;
        const char* typed;
        int answer;
        std::vector<std::u16string> asked;
        size_t dialogs;
        size_t filtersInKept;
        bool writeFails = false; // the new list cannot be written beside the file
    } cases[] = {
        {"an existing name without its extension, replaced", ID_SAVE_FILTERS, "kept", 1,
         {u"kept.xml already exists.\r\nDo you want to replace it?"}, 1, 1},
        {"an existing name, not replaced", ID_SAVE_FILTERS, "kept", 0,
         {u"kept.xml already exists.\r\nDo you want to replace it?"}, 2, 2},
        {"an existing name in other case", ID_SAVE_FILTERS, "kept.XML", 0, {}, 1, 2},
        {"a new name", ID_SAVE_FILTERS, "fresh", 1, {}, 1, 2},
        {"appended", ID_APPEND_FILTERS_TO_FILE, "kept", 1, {}, 1, 3},
        {"replacing, the new list not written: the old one stays and the user is told", ID_SAVE_FILTERS, "kept", 1,
         {u"kept.xml already exists.\r\nDo you want to replace it?", u"The filters could not be saved to kept.xml."},
         1, 2, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        for (const char* name : {"kept.xml", "kept.XML", "fresh.xml", "kept.xml.new"})
            std::filesystem::remove_all(m_scratch.Native(name));
        if (test.writeFails) // a folder that is not empty stands where the new list goes
            std::filesystem::create_directories(m_scratch.Native("kept.xml.new/held"));
        SaveFilters(m_scratch.Text("kept.xml"), {TextFilter(0, 0, u"alice"), TextFilter(0, 0, u"bob")});
        theApp.m_Filters = {TextFilter(1, 5, u"report")};
        FormPrvx dialog;
        size_t dialogs = 0;
        dialog.m_ChooseFilterFile = [&](bool, const std::u16string&) {
            // After a "No" the user cancels the dialog shown again.
            return dialogs++ == 0 ? m_scratch.Text(test.typed) : std::u16string();
        };
        std::vector<std::u16string> asked;
        SetMainDialogQuestion([&](const STR_QUESTION& question) {
            asked.push_back(question.text);
            return test.answer;
        });
        dialog.OnCommand(test.command);
        EXPECT_EQ(asked, test.asked);
        EXPECT_EQ(dialogs, test.dialogs);
        std::vector<STR_FILTER_ITEM> loaded;
        LoadFilters(m_scratch.Text("kept.xml"), loaded, false);
        EXPECT_EQ(loaded.size(), test.filtersInKept);
        EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("kept.xml.xml")));
    }
}

// A file that does not read as a filter list, loaded or appended by mistake: the filters stay as
// they were (so End writes them back unchanged) and the user is told.
TEST_F(FormPrvxTest, LoadingAFileThatIsNotAFilterListKeepsTheFiltersAndSaysSo)
{
    SaveFilters(m_scratch.Text("good.xml"), {TextFilter(0, 0, u"alice"), TextFilter(0, 0, u"bob")});
    std::string good = m_scratch.Read("good.xml");
    const struct {
        const char* what;
        const char* name;
        std::string text;
    } cases[] = {
        {"not XML at all", "plain.xml", "this is not xml at all\n"},
        {"another program's XML", "other.xml", "<?xml version=\"1.0\"?>\r\n<scans><body/></scans>\r\n"},
        {"a filter list cut short", "cut.xml", good.substr(0, good.rfind("<filter"))},
        {"an empty file", "empty.xml", ""},
    };
    for (const uint32_t command : {ID_LOAD_FILTERS, ID_APPEND_FILTERS_FROM_FILE}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(std::string(test.what) + (command == ID_LOAD_FILTERS ? ", loaded" : ", appended"));
            m_scratch.Write(test.name, test.text);
            theApp.m_Filters = {TextFilter(1, 5, u"report"), TextFilter(0, 0, u"carol")};
            FormPrvx dialog;
            dialog.m_ChooseFilterFile = [&](bool, const std::u16string&) { return m_scratch.Text(test.name); };
            std::vector<std::u16string> asked;
            SetMainDialogQuestion([&](const STR_QUESTION& question) {
                asked.push_back(question.text);
                return 1;
            });
            dialog.OnCommand(command);
            EXPECT_EQ(asked, (std::vector<std::u16string>{
                                 std::filesystem::path(test.name).u16string() +
                                 u" could not be read as a filter list. The filters are left as they were."}));
            ASSERT_EQ(theApp.m_Filters.size(), 2u);
            EXPECT_EQ(theApp.m_Filters[0].TextField, u"report");
            EXPECT_EQ(theApp.m_Filters[1].TextField, u"carol");
            EXPECT_EQ(dialog.FilterList()->topLevelItemCount(), 2);
        }
    }
    // A filter list loads without a word.
    FormPrvx dialog;
    dialog.m_ChooseFilterFile = [&](bool, const std::u16string&) { return m_scratch.Text("good.xml"); };
    size_t asked = 0;
    SetMainDialogQuestion([&](const STR_QUESTION&) { return ++asked, 1; });
    dialog.OnCommand(ID_LOAD_FILTERS);
    EXPECT_EQ(asked, 0u);
    ASSERT_EQ(theApp.m_Filters.size(), 2u);
    EXPECT_EQ(theApp.m_Filters[0].TextField, u"alice");
}

// Entries of the error log that cannot be written (its folder is gone): once no scan runs, one
// box says so for all of them; a log that is written says nothing.
TEST_F(FormPrvxTest, AnErrorLogThatCannotBeWrittenIsToldInOneBoxAfterTheScan)
{
    FormPrvx dialog;
    std::vector<STR_QUESTION> asked;
    SetMainDialogQuestion([&](const STR_QUESTION& question) {
        asked.push_back(question);
        return 1;
    });
    const std::u16string lost = m_scratch.Text("gone/Errors.log");
    EXPECT_TRUE(AppendErrorLogEntry(m_scratch.Text("Errors.log"), {u"Error: written"}));
    theApp.m_bScanning = true;
    EXPECT_FALSE(AppendErrorLogEntry(lost, {u"Error: one"}));
    EXPECT_FALSE(AppendErrorLogEntry(lost, {u"Error: two"}));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(asked.empty()) << "a box in the middle of a scan";
    theApp.m_bScanning = false;
    for (int wait = 0; wait < 300 && asked.empty(); ++wait) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    QApplication::processEvents();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              u"The program's error log cannot be written, so what went wrong is not recorded there:\r\n" + lost);
    EXPECT_EQ(asked[0].parent, &dialog);
    // A later loss is told again.
    EXPECT_FALSE(AppendErrorLogEntry(lost, {u"Error: three"}));
    QApplication::processEvents();
    EXPECT_EQ(asked.size(), 2u);
    // Losses while the box is open wait for it to close: one more box, never one over another.
    int open = 0;
    int mostOpen = 0;
    SetMainDialogQuestion([&](const STR_QUESTION& question) {
        asked.push_back(question);
        mostOpen = std::max(mostOpen, ++open);
        if (asked.size() == 3) {
            EXPECT_FALSE(AppendErrorLogEntry(lost, {u"Error: five"}));
            EXPECT_FALSE(AppendErrorLogEntry(lost, {u"Error: six"}));
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
        }
        --open;
        return 1;
    });
    EXPECT_FALSE(AppendErrorLogEntry(lost, {u"Error: four"}));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(mostOpen, 1);
    EXPECT_EQ(asked.size(), 4u);
}

// "Always on Top" remembered from the last session changes nothing of the dialog's look: the
// menu bar and the folder tree keep the dialog's font.
TEST_F(FormPrvxTest, AlwaysOnTopAtStartKeepsTheFonts)
{
    const auto fontsOf = [](FormPrvx& dialog) {
        dialog.show();
        QApplication::processEvents();
        auto* tree = dialog.findChild<QWidget*>(QStringLiteral("FolderTree"));
        return std::vector<std::string>{dialog.MenuBar()->font().toString().toStdString(),
                                        tree->font().toString().toStdString(),
                                        std::to_string(dialog.MenuBar()->fontInfo().pixelSize()),
                                        std::to_string(tree->fontInfo().pixelSize())};
    };
    std::vector<std::string> usual;
    {
        FormPrvx dialog;
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        usual = fontsOf(dialog);
    }
    theApp.m_Settings.SetBool(kSectionWindows, u"MainAlwaysOnTop", true);
    FormPrvx dialog;
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog.Action(ID_ALWAYS_ON_TOP)->isChecked());
    EXPECT_EQ(fontsOf(dialog), usual);
}

// The real file dialogs: "Save to File..." asks before it replaces a file, "Append to File..."
// adds to the file without that question.
TEST_F(FormPrvxTest, OnlySavingAFilterFileAsksToReplaceIt)
{
    theApp.m_strProgramFolder = m_scratch.Text();
    const std::u16string file = m_scratch.Text("mine.xml");
    SaveFilters(file, {TextFilter(0, 0, u"alice")});
    FormPrvx dialog;

    std::vector<QString> titles;
    std::vector<QString> questions; // asked by the file dialog itself
    QString typed = QString::fromStdU16String(file);
    QPointer<QFileDialog> answered;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions.push_back(box->text());
            box->button(QMessageBox::Yes)->click();
        } else if (auto* chooser = qobject_cast<QFileDialog*>(modal);
                   chooser != nullptr && chooser->isVisible() && chooser != answered) {
            answered = chooser;
            titles.push_back(chooser->windowTitle());
            // Typed into the name box, as a user would (the box has the focus).
            if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(typed);
            // Later, so that a question the dialog asks meets this timer running again.
            QMetaObject::invokeMethod(chooser, &QDialog::accept, Qt::QueuedConnection);
        }
    });
    driver.start();

    theApp.m_Filters = {TextFilter(1, 5, u"report")};
    dialog.OnCommand(ID_APPEND_FILTERS_TO_FILE);
    EXPECT_TRUE(questions.empty()) << questions.front().toStdString();
    EXPECT_TRUE(m_questions.empty());
    std::vector<STR_FILTER_ITEM> loaded;
    LoadFilters(file, loaded, false);
    EXPECT_EQ(loaded.size(), 2u);

    // Saving under the name without ".xml" asks about the file it will replace, once.
    typed = QString::fromStdU16String(m_scratch.Text("mine"));
    dialog.OnCommand(ID_SAVE_FILTERS);
    EXPECT_TRUE(questions.empty()) << questions.front().toStdString();
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].text, u"mine.xml already exists.\r\nDo you want to replace it?");
    loaded.clear();
    LoadFilters(file, loaded, false);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].TextField, u"report");
    driver.stop();
    EXPECT_EQ(titles, (std::vector<QString>{"Append Filters to File", "Save Filters to File"}));
}

TEST_F(FormPrvxTest, ResetAsksThenWaitsForTheClientAndEndsWithTheRestartFlags)
{
    FormPrvx dialog;
    dialog.show();
    // Refused during a scan; "No" changes nothing.
    theApp.m_bScanning = true;
    dialog.OnCommand(ID_RESET);
    theApp.m_bScanning = false;
    EXPECT_TRUE(m_questions.empty());
    SetMainDialogQuestion([this](const STR_QUESTION& question) {
        m_questions.push_back(question);
        return 0;
    });
    dialog.OnCommand(ID_RESET);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].caption, u"Reset Settings?");
    EXPECT_EQ(m_questions[0].text, u"Parvex will now restart and reset all settings to default values.\r\n\r\n"
                                   u"Do you want to go ahead with this?");
    EXPECT_FALSE(theApp.m_bReset);
    EXPECT_NE(dialog.Store(), nullptr);

    // "Yes": every control a scan disables, and Start and Pause too, until the dialog ends.
    SetMainDialogQuestion([](const STR_QUESTION&) { return 1; });
    dialog.OnCommand(ID_RESET);
    EXPECT_TRUE(theApp.m_bReset);
    EXPECT_FALSE(theApp.m_bRestart);
    for (uint32_t id : {ID_START_SCAN, ID_PAUSE_SCAN, ID_ACTION_DELETE, ID_STANDARD_METHOD, IDC_FOLDER_TREE,
                        IDC_FILTER_LIST, IDC_ADD_FILTER})
        EXPECT_FALSE(dialog.Control(id)->isEnabled()) << id;
    EXPECT_FALSE(dialog.MenuBar()->actions().front()->isEnabled());
    EXPECT_EQ(dialog.StatusBar()->Pane(0)->text, u"Restarting in progress, please wait.");
    EXPECT_EQ(dialog.Store(), nullptr);
    EXPECT_EQ(m_released, 1);
    // No mail client runs here: the dialog ends at the timer's first look.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (dialog.isVisible() && std::chrono::steady_clock::now() < limit)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(theApp.m_bRestart);
    EXPECT_EQ(m_released, 1);
    // The checked folders were still written though the store was already given back.
    EXPECT_TRUE(std::filesystem::exists(m_scratch.Native("Checked.lst")));
}

TEST_F(FormPrvxTest, TheMouseOnTheCheckBoxAndSpaceToggleEnterOpens)
{
    FormPrvx dialog;
    dialog.show();
    CFolderTreeView* view = dialog.FolderTreeView();
    const QModelIndex sent = IndexOf(dialog, 4);
    const QRect item = view->visualRect(sent);
    auto click = [&](const QPoint& point) {
        QMouseEvent press(QEvent::MouseButtonPress, point, view->viewport()->mapToGlobal(point), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, view->viewport()->mapToGlobal(point), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
    };
    click(QPoint(item.left() + 6, item.center().y()));
    EXPECT_EQ(dialog.FolderTree().FindNode(4)->state, CheckSet);
    click(QPoint(item.left() + 80, item.center().y())); // on the text: selects only
    EXPECT_EQ(dialog.FolderTree().FindNode(4)->state, CheckSet);
    EXPECT_EQ(view->currentIndex(), sent);

    auto key = [&](int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    };
    key(Qt::Key_Space);
    EXPECT_EQ(dialog.FolderTree().FindNode(4)->state, CheckCleared);
    const QModelIndex inbox = IndexOf(dialog, 2);
    view->setCurrentIndex(inbox);
    EXPECT_FALSE(view->isExpanded(inbox));
    key(Qt::Key_Return);
    EXPECT_TRUE(view->isExpanded(inbox));
    key(Qt::Key_Return);
    EXPECT_FALSE(view->isExpanded(inbox));
    // Escape and Enter never close the dialog.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(FormPrvxTest, StatusPaneClicksAndClosingDuringAScan)
{
    FormPrvx dialog;
    dialog.show();
    CStatusBarEx* bar = dialog.StatusBar();
    const uint32_t left = 2 | (0x201u << 16);
    const uint32_t right = 2 | (0x204u << 16);
    emit bar->PaneCommandSent(left);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].caption, u"Statusbar Text");
    EXPECT_EQ(m_questions[0].text, u"Ready. For Help, press F1.");

    // While a scan runs the pane changes the scanning speed, between 0 and 4, and asks nothing.
    theApp.m_bScanning = true;
    theApp.m_nScanningSpeed = 2;
    for (int i = 0; i < 4; ++i)
        emit bar->PaneCommandSent(right);
    EXPECT_EQ(theApp.m_nScanningSpeed, 4);
    for (int i = 0; i < 6; ++i)
        emit bar->PaneCommandSent(left);
    EXPECT_EQ(theApp.m_nScanningSpeed, 0);
    EXPECT_EQ(m_questions.size(), 1u);

    // Closing asks first; any answer but the first button keeps the dialog and the scan.
    SetMainDialogQuestion([this](const STR_QUESTION& question) {
        m_questions.push_back(question);
        return 0;
    });
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(theApp.m_bStop);
    EXPECT_EQ(m_questions.back().text, u"Scan is currently in progress.\r\n\r\nDo you want to halt the scan and exit?");
    // "Yes" stops the scan; the dialog ends only after the scan has returned, so the store its
    // frames use is still held.
    SetMainDialogQuestion([](const STR_QUESTION&) { return 1; });
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(theApp.m_bStop);
    EXPECT_TRUE(dialog.m_bEndAfterScan);
    EXPECT_EQ(m_released, 0);
    theApp.m_bScanning = false;
}
