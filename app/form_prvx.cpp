/*
 * Builds and runs the program's main dialog. The constructor makes the menus from MainCommands and
 * MainMenuShape, then the controls, tray, timers and scan helper. InitDialog then opens the mail
 * store through the installed or the default factory, loads the folder tree and restores the
 * stored choices, and ComputeMainDialogLayout places the children. Menu actions, option buttons
 * and keys all lead to OnCommand, which during a scan lets through only commands that
 * IsCommandAllowedDuringScan accepts, and otherwise passes each one to the scan helper, the tree,
 * the filters, the settings or CommandRequested. Closing waits for a running scan or pending
 * worker actions, then releases the store and writes the choices and placement back.
 */
#include "app/form_prvx.h"

#include "app/app_instance.h"
#include "app/context_menu_watch.h"
#include "app/folder_properties.h"
#include "app/folder_tree_view.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "app/main_dialog_questions.h"
#include "app/main_scan.h"
#include "app/main_timers.h"
#include "app/main_tray.h"
#include "app/menu_icons.h"
#include "controls/button_mnemonics.h"
#include "controls/combo_box.h"
#include "controls/dynamic_label.h"
#include "controls/elliptic_button.h"
#include "controls/menu_picture_style.h"
#include "controls/open_windows.h"
#include "controls/press_gate.h"
#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/rich_edit.h"
#include "controls/status_bar.h"
#include "controls/system_colours.h"
#include "controls/window_placement.h"
#include "controls/window_pos_batch.h"
#include "engine/settled_files.h"
#include "text/native_path.h"
#include "engine/app_lifecycle.h"
#include "platform/win_error.h"
#include "engine/error_log.h"
#include "engine/prvx_app.h"
#include "engine/scan_driver.h"
#include "results/form_prompt.h"
#include "results/results_window_logic.h"
#include "settings/settings_entry.h"
#include "platform/platformroot.h"
#include "platform/windowdirectory.h"
#include "system/settings_keys.h"
#include "text/shown_text.h"
#include "text/nocase.h"
#include "system/path_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// A function-local static holds the factory installed by SetStoreNamespaceFactory. While it is
// empty, InitDialog uses CreateStoreNamespace.
StoreNamespaceFactory& InstalledStoreFactory()
{
    static StoreNamespaceFactory factory;
    return factory;
}

// Both sides hold UTF-16, so the code units pass unchanged into a new QString.
QString ToQString(std::u16string_view text)
{
    return QStringView(text).toString();
}

// A COLORREF keeps red in its low byte, then green, then blue. For example, 0x00FF8040 gives red
// 0x40, green 0x80 and blue 0xFF.
QColor ToQColor(COLORREF colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The dialog's colour: the inactive caption's gradient colour of the desktop's visual style.
constexpr COLORREF kDialogColour = GetSysColor(COLOR_GRADIENTINACTIVECAPTION);
// Height the combo boxes show; their table rectangles include the opened list.
constexpr int kComboVisibleHeight = 21;
// The dialog template's size (490 x 366 dialog units of "Tahoma" 8) in pixels.
constexpr int kTemplateWidth = 735;
constexpr int kTemplateHeight = 595;


// Only these commands get a check mark in the menus. Their checks are kept in step with the stored
// choices and the option buttons by the Set and Toggle methods and by RefreshChoiceChecks.
bool IsCheckableCommand(uint32_t id)
{
    switch (id) {
    case ID_STANDARD_METHOD:
    case ID_LIGHT_METHOD:
    case ID_CROSS_FOLDERS:
    case ID_ACTION_DISPLAY:
    case ID_ACTION_PROMPT:
    case ID_ACTION_MARK:
    case ID_ACTION_DELETE:
    case ID_ALWAYS_ON_TOP:
    case ID_SUSPEND_FILTERS:
    case ID_MATCH_ALL:
    case ID_MATCH_ANY:
        return true;
    default:
        return false;
    }
}

} // namespace

// InitDialog reads the factory only when a dialog is constructed, so a factory installed later
// applies only to dialogs made after it.
void SetStoreNamespaceFactory(StoreNamespaceFactory factory)
{
    InstalledStoreFactory() = std::move(factory);
}

FormPrvx::FormPrvx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Parvex"));
    setWindowTitle(QStringLiteral("Parvex"));
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    // "Always on Top" of the last session belongs to the first flags: a flag changed later,
    // before the window exists, takes the dialog's font from the menu bar and the folder tree.
    if (ReadSettingBool(theApp.m_Settings, kSectionWindows, u"MainAlwaysOnTop"))
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setSizeGripEnabled(false);
    // Lets the palette's Window colour, set just below, fill the dialog's background.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(kDialogColour));
    setPalette(palette);
    setFont(MakeProgramFont(-11, 400, false, false, false, QStringLiteral("Tahoma")));
    setWindowIcon(LoadIconResource(129, 0, 0));
    setMinimumSize(kMainDialogMinWidth, kMainDialogMinHeight);
    setMaximumSize(kMainDialogMaxWidth, kMainDialogMaxHeight);
    // Sized before any child exists. A resize this early finds no controls to place, and
    // LayoutControls returns without moving anything.
    resize(kTemplateWidth, kTemplateHeight);

    // Menus come first. PreferButtonMnemonic needs the menu bar, and InitDialog calls
    // Action(id)->setChecked without a null test, so every action must already exist.
    CreateMenus();
    CreateControls();
    PreferButtonMnemonic(*m_btnStartScan, *m_menuBar);
    m_pTray = new CMainTray(this);
    connect(m_pTray, &CMainTray::Clicked, this, &FormPrvx::ShowFromTray);
    m_pTimers = new CMainTimers(*this);
    // The scan helper must exist before InitDialog and OnLastSummary run, and before any command
    // can reach OnCommand.
    m_pScan = std::make_unique<CMainScan>(*this);
    m_pScan->m_Prompt = [this](const STR_FILE_ITEM& duplicate, const std::function<void(int32_t)>& answer) {
        return OpenFormPrompt(duplicate, this, answer);
    };
    // What the opening of the store (and each later listing of a folder) finds that a step cut
    // short left under a private name, and puts right, is named in the error log, and where the
    // file is now in the status line (the settling may run on any thread).
    TellSettledFilesInErrorLog([] { return theApp.m_strErrorsFile; }, {}, [this](const std::u16string& summary) {
        // The summary is queued to the dialog's thread and captured by value, so it outlives the
        // settling thread's call. The status bar is tested because the call may land before or
        // after it exists.
        QMetaObject::invokeMethod(
            this,
            [this, summary] {
                if (m_statusBar != nullptr)
                    m_statusBar->SetPaneText(0, ShownTextInLine(summary));
            },
            Qt::QueuedConnection);
    });
    // m_bSetUp records whether the store opened. Without a store the dialog still shows, but loads
    // no filters or summary and starts no timers, and SaveDialogState and SaveCheckedFolders later
    // write nothing.
    m_bSetUp = InitDialog();
    if (m_bSetUp) {
        OnUpdateFiltersList();    // the filters start-up loaded
        m_pScan->OnLastSummary(); // the newest stored summary, or the empty pane
        m_pTimers->StartAfterSetUp();
    }
    // Runs even when the set-up failed, so the reduced dialog still places its controls.
    LayoutControls();
    SetHandoverReceiver([this](const COMMANDLINE_HANDOVER& record) { OnCopyData(&record); });
    // Entries may be lost on any thread: the dialog hears of them on its own.
    SetErrorLogWatcher([this](const std::u16string& path) {
        // Queued so that OnErrorLogUnwritable always runs on the dialog's own thread, with its own
        // copy of the path.
        QMetaObject::invokeMethod(this, [this, path] { OnErrorLogUnwritable(path); }, Qt::QueuedConnection);
    });
}

void FormPrvx::OnErrorLogUnwritable(const std::u16string& path)
{
    // Only the newest path is kept. While a box waits for a scan to end, a later path only
    // replaces the text. While a box is open, the stored path is empty again, so a new one calls
    // TellUnwritableErrorLog, which returns at once, and the call after the box shows it.
    const bool first = m_strUnwritableLog.empty(); // later ones join the box on its way
    m_strUnwritableLog = path;
    if (first)
        TellUnwritableErrorLog();
}

void FormPrvx::TellUnwritableErrorLog()
{
    if (m_strUnwritableLog.empty() || m_bTellingUnwritableLog)
        return;
    // A box in the middle of a scan would hold the scan up: it waits for the scan's end.
    if (theApp.m_bScanning) {
        // Tries again every 500 milliseconds until no scan is running, keeping the newest path
        // meanwhile.
        QTimer::singleShot(500, this, [this] { TellUnwritableErrorLog(); });
        return;
    }
    STR_QUESTION question;
    question.text = u"The program's error log cannot be written, so what went wrong is not recorded there:\r\n" +
                    ShownTextInLine(m_strUnwritableLog);
    question.details = u"The disk of the program's data folder may be full, or the folder may have been removed or "
                       u"made read-only. Deletions and marks that were refused are not recorded either.";
    question.icon1 = 129;
    question.caption = theApp.m_Settings.m_productName;
    question.parent = this;
    // Cleared before the box opens, so that any path arriving while it is open counts as new and
    // is shown by the call after it.
    m_strUnwritableLog.clear();
    // Keeps a path that arrives while the box is open from opening a second box inside the first.
    m_bTellingUnwritableLog = true;
    AskMainDialogQuestion(question);
    m_bTellingUnwritableLog = false;
    // Entries lost while the box was open are told in one more box.
    TellUnwritableErrorLog();
}

FormPrvx::~FormPrvx()
{
    // The three callbacks are removed first, so that no other thread can queue work into a dialog
    // that is being destroyed.
    SetHandoverReceiver(nullptr);
    SetErrorLogWatcher(nullptr);
    TellSettledFilesInErrorLog(nullptr);
    // The results worker is stopped and waited for while the dialog and its store still exist.
    m_pScan.reset();
    // The tree's callbacks reach into the model, so they are cleared before the tree or the model
    // goes.
    m_tree.m_OnNodeChanged = nullptr;
    m_tree.m_OnNodeExpanded = nullptr;
    // Covers ends that did not pass through ReleaseStore. ReleaseStore nulls the pointer, so the
    // store is never released twice.
    if (m_pStore != nullptr) {
        m_pStore->Release();
        m_pStore = nullptr;
    }
}

// --- Menus and commands ----------------------------------------------------------------------

void FormPrvx::CreateMenus()
{
    // Parented to the dialog, which deletes it. Every popup, including the main-menu button's
    // popup, shares this one style.
    auto* menuStyle = new CMenuPictureStyle(kMainMenuIconSize);
    menuStyle->setParent(this);

    for (const STR_MAIN_COMMAND& command : MainCommands()) {
        auto* action = new QAction(this);
        action->setText(ToQString(command.menuText));
        action->setCheckable(IsCheckableCommand(command.id));
        action->setData(command.id);
        // Zero entries in a command's key list are unused slots and are skipped.
        QList<QKeySequence> keys;
        for (int key : command.keys)
            if (key != 0)
                keys.append(QKeySequence(QKeyCombination::fromCombined(key)));
        if (!keys.isEmpty()) {
            action->setShortcuts(keys);
            action->setShortcutContext(Qt::WindowShortcut);
            addAction(action); // keys work whether or not a menu shows the command
        }
        int width = kMainMenuIconSize;
        int height = kMainMenuIconSize;
        action->setIcon(LoadMainMenuIcon(command.id, width, height, true));
        const uint32_t id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        connect(action, &QAction::hovered, this, [this, id] { ShowMenuHelp(id); });
        // Actions are kept by command id for Action(). A later command with the same id would
        // replace the earlier one.
        m_actions[id] = action;
    }

    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    // An entry's owner is the last popup opened one level above it, because resizing to the
    // entry's depth drops any deeper popups. For example, an entry at depth 2 keeps open[0] and
    // open[1] and is added to open[1]. A depth-0 entry empties the list and goes on the bar.
    std::vector<QMenu*> open; // the popup at each depth
    std::vector<QMenu*> topLevel;
    for (const STR_MENU_ENTRY& entry : MainMenuShape()) {
        open.resize(static_cast<size_t>(entry.depth));
        QMenu* owner = entry.depth > 0 ? open.back() : nullptr;
        switch (entry.kind) {
        case MenuEntryKind::Popup: {
            auto* menu = new QMenu(ToQString(entry.text), this);
            menu->setStyle(menuStyle);
            if (owner != nullptr) {
                owner->addMenu(menu);
                menu->menuAction()->setIcon(LoadSubmenuIcon(18, 18));
            } else {
                m_menuBar->addMenu(menu);
                topLevel.push_back(menu);
            }
            // Found by their titles, so renaming these in MainMenuShape leaves the members unset.
            if (entry.text == u"Scan Summary")
                m_menuSummary = menu;
            else if (entry.text == u"Selected" && owner != nullptr && owner->title() == QStringLiteral("F&ilters"))
                m_menuFilterSelection = menu;
            open.push_back(menu);
            break;
        }
        case MenuEntryKind::Command:
            // Commands without an action, and commands at the top level with no owner popup, are
            // skipped.
            if (owner != nullptr && m_actions.count(entry.id) != 0)
                owner->addAction(m_actions[entry.id]);
            break;
        case MenuEntryKind::Separator:
            if (owner != nullptr)
                owner->addSeparator();
            break;
        }
    }
    // S&ession, &View, &Folders, F&ilters, &Action, &Settings, &Help
    if (topLevel.size() == 7) {
        m_menuView = topLevel[1];
        m_menuFolders = topLevel[2];
        m_menuFilters = topLevel[3];
        m_menuAction = topLevel[4];
        m_menuSettings = topLevel[5];
        m_menuHelp = topLevel[6];
    }

    // The main-menu button's popup: the menu bar's popups without "S&ession", then End.
    m_menuPopup = new QMenu(this);
    m_menuPopup->setStyle(menuStyle);
    // Index 1 onwards skips "S&ession". The same QMenu objects go into both the bar and this
    // popup.
    for (size_t i = 1; i < topLevel.size(); ++i)
        m_menuPopup->addMenu(topLevel[i]);
    // The text after the tab is only shown. This action gets no shortcut here.
    auto* endSession = new QAction(QStringLiteral("&End Session\tCtrl+W"), this);
    int width = kMainMenuIconSize;
    int height = kMainMenuIconSize;
    endSession->setIcon(LoadMainMenuIcon(ID_END_SESSION, width, height, true));
    connect(endSession, &QAction::triggered, this, [this] { OnCommand(ID_END_SESSION); });
    connect(endSession, &QAction::hovered, this, [this] { ShowMenuHelp(ID_END_SESSION); });
    m_menuPopup->addAction(endSession);

    // A help text is for the open menu only: when the last menu closes, the status line shows
    // again what it showed before.
    for (QMenu* menu : findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToHide, this, [this, menu] { OnMenuHidden(menu); });
}

// Runs for each menu as it hides. It returns while another menu is still open, for example a
// parent whose submenu just closed, so the help stays until the last one hides.
void FormPrvx::OnMenuHidden(const QMenu* hiding)
{
    if (!m_bMenuHelpShown)
        return;
    for (const QMenu* menu : findChildren<QMenu*>())
        if (menu != hiding && menu->isVisible())
            return;
    m_bMenuHelpShown = false;
    const STR_STATUS_PANE* pane = m_statusBar != nullptr ? m_statusBar->Pane(0) : nullptr;
    // Something the program said meanwhile stays.
    if (pane == nullptr || pane->text != m_strMenuHelp)
        return;
    // Puts back the icon and text that ShowMenuHelp saved at the first hover.
    m_statusBar->SetPaneIcon(0, m_iconBeforeMenu);
    m_statusBar->SetPaneText(0, m_strTextBeforeMenu);
}

// Returns null for an id that has no action. The callers here pass only ids taken from
// MainCommands.
QAction* FormPrvx::Action(uint32_t id) const
{
    const auto found = m_actions.find(id);
    return found != m_actions.end() ? found->second : nullptr;
}

// An id with no registered control gives null, and the qobject_cast callers skip it.
QWidget* FormPrvx::Control(uint32_t id) const
{
    const auto found = m_controls.find(id);
    return found != m_controls.end() ? found->second.data() : nullptr;
}

void FormPrvx::ShowMenuHelp(uint32_t id)
{
    // During a scan the status line belongs to the scan, so hovering shows nothing.
    if (theApp.m_bScanning || m_statusBar == nullptr)
        return;
    const STR_MAIN_COMMAND* command = FindMainCommand(id);
    std::u16string help = command != nullptr ? std::u16string(command->helpText) : std::u16string();
    // The cross-folders help changes with its state, telling what unchecking would do.
    if (id == ID_CROSS_FOLDERS && theApp.m_bCrossFoldersComparison)
        help = u"Uncheck to compare only messages from the same folder(s).";
    // The pane is saved only on the first hover of a menu session, so moving between items does
    // not save one help text as the text to restore.
    if (!m_bMenuHelpShown) {
        if (const STR_STATUS_PANE* pane = m_statusBar->Pane(0)) {
            m_strTextBeforeMenu = pane->text;
            m_iconBeforeMenu = pane->icon;
        }
        m_bMenuHelpShown = true;
    }
    // The text written is remembered so that OnMenuHidden can tell whether anything else wrote to
    // the pane since.
    m_strMenuHelp = help.empty() ? std::u16string(kIdleStatusText) : help;
    if (help.empty()) {
        m_statusBar->SetPaneIcon(0, QIcon());
        m_statusBar->SetPaneText(0, std::u16string(kIdleStatusText));
    } else {
        m_statusBar->SetPaneIcon(0, LoadIconResource(218, 13, 13));
        m_statusBar->SetPaneText(0, help);
    }
}

void FormPrvx::OnCommand(uint32_t id)
{
    // The scan lets events through while it runs: keys and buttons that reach here then do
    // nothing, apart from those that stop, pause or end it.
    if (theApp.m_bScanning && !IsCommandAllowedDuringScan(id)) {
        RefreshChoiceChecks(); // a checkable menu item turned its own check over
        return;
    }
    switch (id) {
    case IDC_MAIN_MENU_BUTTON:
        ShowMainMenu();
        return;
    case ID_START_SCAN:
        // Listeners hear of the start before the scan helper begins it.
        emit StartScanRequested();
        m_pScan->OnStartScan();
        return;
    case ID_PAUSE_SCAN:
    // History, pause and session commands belong to the scan helper, which runs them itself.
    case ID_PREVIOUS_SUMMARY:
    case ID_NEXT_SUMMARY:
    case ID_FIRST_SUMMARY:
    case ID_LAST_SUMMARY:
    case ID_CLEAR_SCAN_HISTORY:
    case ID_SESSION_INFORMATION:
        m_pScan->OnCommand(id);
        return;
    case ID_STANDARD_METHOD:
        SetMethod(0);
        return;
    case ID_LIGHT_METHOD:
        SetMethod(1);
        return;
    case ID_CROSS_FOLDERS:
        ToggleCrossFolders();
        return;
    case ID_ACTION_DISPLAY:
        SetAction(ActionDisplay);
        return;
    case ID_ACTION_PROMPT:
        SetAction(ActionPrompt);
        return;
    case ID_ACTION_MARK:
        SetAction(ActionMark);
        return;
    case ID_ACTION_DELETE:
        SetAction(ActionDelete);
        return;
    case ID_ALWAYS_ON_TOP:
        ToggleAlwaysOnTop();
        return;
    case ID_RESET:
        OnReset();
        return;
    case ID_CLOSE_OPEN_MESSAGES:
        theApp.m_MailStore.CloseMessageWindows();
        return;
    case ID_STACK:
        StackWindow();
        return;
    case ID_CONTINUE_IN_BACKGROUND:
        HideToTray();
        return;
    case ID_END_SESSION:
        // Goes through closeEvent, which may ask, wait for the scan or the worker, or refuse.
        close();
        return;
    case ID_CHECK_SELECTED:
    case ID_CLEAR_SELECTED:
    case ID_CHECK_SUBFOLDERS:
    case ID_CLEAR_SUBFOLDERS:
    case ID_CHECK_ALL:
    case ID_CLEAR_ALL:
    case ID_REFRESH_FOLDERS:
        OnTreeCommand(id);
        return;
    case ID_FOLDER_PROPERTIES:
        OnFolderProperties();
        return;
    default:
        // Filters are tried first, then the settings. Only an id that neither takes goes out as
        // CommandRequested.
        if (OnFilterCommand(id) || RunSettingsCommand(id, this))
            return;
        emit CommandRequested(id);
        return;
    }
}

// The button is drawn pressed while exec blocks until the popup closes. The popup opens at the
// button's bottom-left corner.
void FormPrvx::ShowMainMenu()
{
    if (theApp.m_bScanning || m_btnMainMenu == nullptr)
        return;
    m_btnMainMenu->setDown(true);
    m_menuPopup->exec(m_btnMainMenu->mapToGlobal(QPoint(0, m_btnMainMenu->height())));
    m_btnMainMenu->setDown(false);
}

// Any value other than 1 becomes the standard method, so 7 selects standard. The menu checks and
// both option buttons follow the stored value.
void FormPrvx::SetMethod(int method)
{
    theApp.m_nMethod = static_cast<int16_t>(method == 1 ? 1 : 0);
    const bool light = theApp.m_nMethod == 1;
    Action(ID_STANDARD_METHOD)->setChecked(!light);
    Action(ID_LIGHT_METHOD)->setChecked(light);
    if (auto* button = qobject_cast<QToolButton*>(Control(ID_STANDARD_METHOD)))
        button->setChecked(!light);
    if (auto* button = qobject_cast<QToolButton*>(Control(ID_LIGHT_METHOD)))
        button->setChecked(light);
}

// The value is stored as given, and only the entry whose value equals it is checked. A value that
// matches none leaves all four unchecked, which is why InitDialog maps stored values first.
void FormPrvx::SetAction(int32_t action)
{
    m_nAction = action;
    const std::pair<uint32_t, int32_t> commands[] = {
        {ID_ACTION_DISPLAY, ActionDisplay}, {ID_ACTION_PROMPT, ActionPrompt},
        {ID_ACTION_MARK, ActionMark},       {ID_ACTION_DELETE, ActionDelete}};
    for (const auto& [id, value] : commands) {
        Action(id)->setChecked(value == action);
        if (auto* button = qobject_cast<QToolButton*>(Control(id)))
            button->setChecked(value == action);
    }
}

// Redraws every checkable choice from the stored state. This undoes the check a menu item flipped
// on its own when OnCommand refused it.
void FormPrvx::RefreshChoiceChecks()
{
    SetMethod(theApp.m_nMethod);
    SetAction(m_nAction);
    Action(ID_CROSS_FOLDERS)->setChecked(theApp.m_bCrossFoldersComparison);
    if (auto* button = qobject_cast<QToolButton*>(Control(ID_CROSS_FOLDERS)))
        button->setChecked(theApp.m_bCrossFoldersComparison);
    Action(ID_SUSPEND_FILTERS)->setChecked(theApp.m_bFiltersSuspended);
    Action(ID_MATCH_ALL)->setChecked(theApp.m_bFiltersMatchAll);
    Action(ID_MATCH_ANY)->setChecked(!theApp.m_bFiltersMatchAll);
}

void FormPrvx::ToggleCrossFolders()
{
    theApp.m_bCrossFoldersComparison = !theApp.m_bCrossFoldersComparison;
    Action(ID_CROSS_FOLDERS)->setChecked(theApp.m_bCrossFoldersComparison);
    if (auto* button = qobject_cast<QToolButton*>(Control(ID_CROSS_FOLDERS)))
        button->setChecked(theApp.m_bCrossFoldersComparison);
}

void FormPrvx::ToggleAlwaysOnTop()
{
    m_bAlwaysOnTop = !m_bAlwaysOnTop;
    const bool visible = isVisible();
    // Flipped while the window exists, which is why the visibility is taken first.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_bAlwaysOnTop);
    if (visible)
        show(); // changing a window's flags hides it
    Action(ID_ALWAYS_ON_TOP)->setChecked(m_bAlwaysOnTop);
}

void FormPrvx::StackWindow()
{
    // A maximised or minimised window is restored first, so that stacking moves a normal window.
    showNormal();
    StackOnWorkArea(*this);
}

// --- Controls ------------------------------------------------------------------------------

QToolButton* FormPrvx::MakeOptionButton(uint32_t id)
{
    const STR_MAIN_COMMAND* command = FindMainCommand(id);
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("option%1").arg(id));
    button->setProperty("optionButton", true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);
    // Only the cross-folders button takes keyboard focus. The others act on a click alone.
    button->setFocusPolicy(id == ID_CROSS_FOLDERS ? Qt::StrongFocus : Qt::NoFocus);
    button->setFont(MakeProgramFont(-12, 400, false, false, false, QStringLiteral("Tahoma")));
    if (command != nullptr) {
        // Captions are stored with CR LF line breaks, and the button needs plain newlines to show
        // two lines.
        button->setText(ToQString(command->buttonCaption).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        button->setToolTip(ToQString(command->buttonTip));
    }
    int width = 32;
    int height = 32;
    button->setIcon(LoadMainMenuIcon(id, width, height, false));
    button->setIconSize(QSize(32, 32));
    connect(button, &QToolButton::clicked, this, [this, id] { OnCommand(id); });
    m_controls[id] = button;
    return button;
}

void FormPrvx::CreateControls()
{
    const QString tahoma = QStringLiteral("Tahoma");
    // The rules pick buttons by the optionButton property and the scanButton object name, both set
    // on the buttons below. Changing either name drops their look.
    setStyleSheet(QStringLiteral(
        "QToolButton[optionButton=\"true\"] { border: 1px solid transparent; border-radius: 3px; background: transparent; }"
        "QToolButton[optionButton=\"true\"]:hover { color: #0000FF; border-color: #7DA2CE; }"
        "QToolButton[optionButton=\"true\"]:checked { background: #B9D1EA; border-color: #5A7EA8; }"
        "QToolButton[optionButton=\"true\"]:focus { border: 1px dotted #000000; }"
        "QToolButton#scanButton { color: #FF0000; }"
        "QCheckBox { spacing: 2px; }"));

    // The seven latching option buttons.
    for (uint32_t id : {ID_CROSS_FOLDERS, ID_STANDARD_METHOD, ID_LIGHT_METHOD, ID_ACTION_DELETE, ID_ACTION_MARK,
                        ID_ACTION_PROMPT, ID_ACTION_DISPLAY})
        MakeOptionButton(id);

    // The round picture buttons.
    m_btnMainMenu = new CEllipticButton(this);
    m_btnMainMenu->SetBitmaps(LoadBitmapResource(316), LoadBitmapResource(318), LoadBitmapResource(317), {}, {});
    m_btnMainMenu->SetFirstColour(kDialogColour);
    connect(m_btnMainMenu, &CEllipticButton::clicked, this, [this] { OnCommand(IDC_MAIN_MENU_BUTTON); });
    m_controls[IDC_MAIN_MENU_BUTTON] = m_btnMainMenu;
    m_btnCompare = new CEllipticButton(this);
    m_btnCompare->SetBitmaps(LoadBitmapResource(288), LoadBitmapResource(289), LoadBitmapResource(290), {}, {});
    m_btnCompare->SetFirstColour(kDialogColour);
    // The compare button bypasses OnCommand. It is ignored here during a scan and otherwise goes
    // straight out as CommandRequested.
    connect(m_btnCompare, &CEllipticButton::clicked, this, [this] {
        if (!theApp.m_bScanning)
            emit CommandRequested(IDC_COMPARE_BUTTON);
    });
    m_controls[IDC_COMPARE_BUTTON] = m_btnCompare;

    // Captions.
    const QFont captionFont = MakeProgramFont(13, 700, false, false, false, tahoma);
    // Each caption is registered in m_controls so that LayoutControls can place it by its id.
    auto makeCaption = [&](uint32_t id, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setFont(captionFont);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(4);
        label->setAutoFillBackground(true);
        QPalette captionPalette = label->palette();
        captionPalette.setColor(QPalette::Window, ToQColor(kDialogColour));
        captionPalette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(captionPalette);
        m_controls[id] = label;
        return label;
    };
    m_lblSummaryCaption = makeCaption(IDC_SUMMARY_CAPTION, QStringLiteral("Scan Summary"));
    m_lblFolders = makeCaption(IDC_FOLDERS_CAPTION, QStringLiteral("Folders"));
    m_lblFilters = makeCaption(IDC_FILTERS_CAPTION, QStringLiteral("Filters"));

    // The folder tree.
    theApp.m_nSmallIconSize = std::max(theApp.m_nSmallIconSize, 20);
    m_treeView = new CFolderTreeView(this);
    m_treeView->setObjectName(QStringLiteral("FolderTree"));
    m_treeModel = new CFolderTreeModel(m_tree, theApp.m_nSmallIconSize, this);
    m_treeView->setModel(m_treeModel);
    m_treeView->setIconSize(QSize(theApp.m_nSmallIconSize * 2 + 2, theApp.m_nSmallIconSize));
    // A change made by the tree, such as a folder opened by checking it, opens or closes the row
    // in the view.
    connect(m_treeModel, &CFolderTreeModel::ExpansionChanged, m_treeView,
            [this](const QModelIndex& index, bool expanded) { m_treeView->setExpanded(index, expanded); });
    // Check toggles are ignored during a scan, whether they come from a click or from Space.
    connect(m_treeView, &CFolderTreeView::ToggleRequested, this, [this](const QModelIndex& index) {
        if (!theApp.m_bScanning)
            m_tree.ToggleFolderCheck(CFolderTreeModel::NodeOf(index));
    });
    connect(m_treeView, &CFolderTreeView::ContextMenuRequested, this, &FormPrvx::ShowFolderContextMenu);
    m_controls[IDC_FOLDER_TREE] = m_treeView;

    // The filter editor.
    const QFont smallFont = MakeProgramFont(13, 400, false, false, false, tahoma);
    m_cboCriteria = new CComboBoxCustom(this);
    m_cboCondition = new CComboBoxCustom(this);
    m_cboValue = new CComboBoxCustom(this);
    m_edtFilterText = new CRichEditCtrlEx(this);
    m_edtFilterText->setAcceptRichText(false);
    m_edtFilterText->m_bMultiLine = false; // a value of one line: Enter adds no line break to it
    m_edtFilterText->setLineWrapMode(QTextEdit::NoWrap);
    m_edtFilterText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edtFilterText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edtFilterSize = new QLineEdit(this);
    m_edtFilterSize->setAlignment(Qt::AlignRight);
    // Digits only, and never more than the size a filter holds: a typed letter is refused at once
    // instead of making the filter's size 0 unseen.
    m_edtFilterSize->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_edtFilterSize));
    // The input mask is emptied so that only the validator limits what may be typed.
    m_edtFilterSize->setInputMask(QString());
    // Starts on today's date.
    m_dtpFilterDate = new QDateTimeEdit(QDate::currentDate(), this);
    ShowDaysInTimeLocale(*m_dtpFilterDate);
    m_dtpFilterDate->setAlignment(Qt::AlignRight);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_cboCriteria, m_cboCondition, m_cboValue, m_edtFilterText,
                                                           m_edtFilterSize, m_dtpFilterDate})
        widget->setFont(smallFont);
    m_chkMatchCase = new QCheckBox(QStringLiteral("Match Case"), this);
    m_chkMatchCase->setToolTip(QStringLiteral("Match Case"));
    m_chkMatchCase->setFont(MakeProgramFont(-10, 400, false, false, false, tahoma)); // fits its 70 pixels
    m_btnAddFilter = new QPushButton(QStringLiteral("Add"), this);
    m_btnAddFilter->setToolTip(QStringLiteral("Add New Filter"));
    m_btnAddFilter->setAutoDefault(false);
    m_btnUpdateFilter = new QPushButton(QStringLiteral("Update"), this);
    m_btnUpdateFilter->setToolTip(QStringLiteral("Update Selected Filter"));
    m_btnUpdateFilter->setAutoDefault(false);
    connect(m_btnAddFilter, &QPushButton::clicked, this, [this] { OnCommand(IDC_ADD_FILTER); });
    connect(m_btnUpdateFilter, &QPushButton::clicked, this, [this] { OnCommand(IDC_UPDATE_FILTER); });
    m_lstFilters = new QTreeWidget(this);
    m_lstFilters->setObjectName(QStringLiteral("FilterList"));
    m_lstFilters->setHeaderHidden(true);
    m_lstFilters->setRootIsDecorated(false);
    m_lstFilters->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstFilters->setAllColumnsShowFocus(true);
    m_controls[IDC_FILTER_CRITERIA] = m_cboCriteria;
    m_controls[IDC_FILTER_CONDITION] = m_cboCondition;
    m_controls[IDC_FILTER_VALUE] = m_cboValue;
    m_controls[IDC_FILTER_TEXT] = m_edtFilterText;
    m_controls[IDC_FILTER_SIZE] = m_edtFilterSize;
    m_controls[IDC_FILTER_DATE] = m_dtpFilterDate;
    m_controls[IDC_MATCH_CASE] = m_chkMatchCase;
    m_controls[IDC_ADD_FILTER] = m_btnAddFilter;
    m_controls[IDC_UPDATE_FILTER] = m_btnUpdateFilter;
    m_controls[IDC_FILTER_LIST] = m_lstFilters;
    // Right clicks and the menu keys on the filter list and on the summary caption open their own
    // menus. The flag tells whether the keyboard asked.
    CContextMenuWatch::Watch(m_lstFilters,
                             [this](const QPoint& pos, bool keyboard) { ShowFilterContextMenu(pos, keyboard); });
    CContextMenuWatch::Watch(m_lblSummaryCaption,
                             [this](const QPoint& pos, bool keyboard) { ShowSummaryContextMenu(pos, keyboard); });
    // The text value is the one shown first; the others take its place by criterion.
    m_cboValue->hide();
    m_edtFilterSize->hide();
    m_dtpFilterDate->hide();

    // The scan summary.
    auto makeSummaryButton = [&](uint32_t id, uint32_t icon) {
        const STR_MAIN_COMMAND* command = FindMainCommand(id);
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setIcon(LoadIconResource(icon, 20, 20));
        button->setIconSize(QSize(20, 20));
        button->setFocusPolicy(Qt::NoFocus);
        if (command != nullptr)
            button->setToolTip(ToQString(command->buttonTip));
        // Without the cursor resource, the button keeps the default cursor.
        if (std::optional<QCursor> hand = LoadCursorResource(315))
            button->setCursor(*hand);
        connect(button, &QToolButton::clicked, this, [this, id] { OnCommand(id); });
        m_controls[id] = button;
    };
    makeSummaryButton(ID_PREVIOUS_SUMMARY, 209);
    makeSummaryButton(ID_NEXT_SUMMARY, 210);
    m_lblSummary = new CDynamicLabel(this);
    m_lblSummary->SetLabelFont(kSummaryTextPixels, false, false, false, false, tahoma);
    m_lblSummary->SetTextOffset(0, false);
    m_lblSummary->SetBkColor(kDialogColour, false);
    m_lblSummary->SetLabelText(u"scan summary", false);
    m_controls[IDC_SUMMARY_TEXT] = m_lblSummary;

    // Start, progress, pause.
    const QFont scanFont = MakeProgramFont(-11, 400, false, false, false, tahoma);
    m_btnStartScan = new QToolButton(this);
    m_btnStartScan->setObjectName(QStringLiteral("scanButton"));
    m_btnStartScan->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_btnStartScan->setLayoutDirection(Qt::RightToLeft); // the icon right of the caption
    m_btnStartScan->setText(QStringLiteral("&Start the Scan"));
    m_btnStartScan->setToolTip(QStringLiteral("Start/Stop the Scan"));
    m_btnStartScan->setIcon(LoadIconResource(245, 16, 16));
    m_btnStartScan->setFont(scanFont);
    // The scan button and Pause change their meaning as a scan starts, pauses and ends, while a
    // press may still be on its way to them: a press acts only by when it was made.
    GuardButtonPresses(*m_btnStartScan, [this] { OnCommand(ID_START_SCAN); });
    m_controls[ID_START_SCAN] = m_btnStartScan;
    // Pause shares the scan button's object name, so the red stylesheet rule applies to it too.
    m_btnPause = new QToolButton(this);
    m_btnPause->setObjectName(QStringLiteral("scanButton"));
    m_btnPause->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_btnPause->setCheckable(true);
    m_btnPause->setText(QStringLiteral("&Pause"));
    m_btnPause->setToolTip(QStringLiteral("Pause the Scan"));
    m_btnPause->setIcon(LoadIconResource(244, 16, 16));
    m_btnPause->setFont(scanFont);
    // Disabled until a scan starts.
    m_btnPause->setEnabled(false);
    GuardButtonPresses(*m_btnPause, [this] { OnCommand(ID_PAUSE_SCAN); });
    m_controls[ID_PAUSE_SCAN] = m_btnPause;
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_controls[IDC_PROGRESS] = m_progress;

    // The status bar with its one pane.
    m_statusBar = new CStatusBarEx(this);
    // Pane 2 is the one whose clicks are answered below: PaneCommandSent carries that 2 in the low
    // 16 bits of its value and the mouse code in the high 16.
    m_statusBar->AddPane(2, SBPS_STRETCH | SBPS_NOBORDERS, SBPF_DEFAULT | SBPF_RIGHTBUTTON, 0, true);
    m_statusBar->SetTextFont(13, false, false, false, false, tahoma);
    m_statusBar->SetPaneCursorById(2, LoadCursorResource(315));
    m_statusBar->SetPaneTip(2, u"General Information");
    m_statusBar->SetBkColor(kDialogColour, false);
    m_statusBar->SetPaneText(0, std::u16string(kIdleStatusText));
    connect(m_statusBar, &CStatusBarEx::PaneCommandSent, this, [this](uint32_t wParam) {
        if ((wParam & 0xFFFF) != 2)
            return;
        const uint32_t mouse = wParam >> 16;
        if (theApp.m_bScanning) {
            // During a scan, code 0x204 raises the speed by one up to 4 and code 0x201 lowers it
            // by one down to 0, so at 4 a further 0x204 keeps it at 4. Any other code changes
            // nothing.
            if (mouse == 0x204)
                theApp.m_nScanningSpeed = static_cast<int16_t>(std::min(4, theApp.m_nScanningSpeed + 1));
            else if (mouse == 0x201)
                theApp.m_nScanningSpeed = static_cast<int16_t>(std::max(0, theApp.m_nScanningSpeed - 1));
            else
                return;
            // The speed is applied, then the bar is recoloured from theApp's current progress
            // colour.
            theApp.ApplyScanningSpeed();
            QPalette progressPalette = m_progress->palette();
            progressPalette.setColor(QPalette::Highlight, ToQColor(theApp.m_crProgressBar));
            m_progress->setPalette(progressPalette);
            return;
        }
        // Outside a scan, only code 0x201 opens a box showing the pane's full text.
        if (mouse != 0x201)
            return;
        const STR_STATUS_PANE* pane = m_statusBar->Pane(0);
        m_strStatusText = pane != nullptr ? pane->text : std::u16string();
        STR_QUESTION question;
        question.text = m_strStatusText;
        question.details = u"Left-click on this pane while the scan is in progress to decrease the scanning speed."
                           u"\r\n\r\n"
                           u"Right-click on this pane while the scan is in progress to increase the scanning speed.";
        question.caption = u"Statusbar Text";
        question.parent = this;
        AskMainDialogQuestion(question);
    });
    m_controls[IDC_STATUS_BAR] = m_statusBar;
}

bool FormPrvx::InitDialog()
{
    // What needs no store: the window's name and the buttons' states.
    setWindowTitle(theApp.m_Settings.m_productName.empty() ? QStringLiteral("Parvex")
                                                            : ToQString(theApp.m_Settings.m_productName));

    IStoreNamespace* store = nullptr;
    const StoreNamespaceFactory& factory = InstalledStoreFactory();
    // The factory returns an HRESULT and fills store. A factory that reports success but leaves it
    // null still counts as a failure.
    const HRESULT created = factory ? factory(&store) : CreateStoreNamespace(&store);
    // Anything half made is released. A false result leaves the reduced dialog without a store.
    if (FAILED(created) || store == nullptr) {
        if (store != nullptr)
            store->Release();
        return false;
    }
    if (FAILED(store->Initialize(nullptr, 0))) {
        store->Release();
        return false;
    }
    // Held until ReleaseStore or the destructor.
    m_pStore = store;

    // Needs m_pStore, which is why it runs only after the store has opened.
    LoadFolderTree();

    // The filter list's columns and the criteria.
    m_lstFilters->setColumnCount(3);
    m_lstFilters->setHeaderLabels({QStringLiteral("criteria"), QStringLiteral("option"), QStringLiteral("value")});
    m_lstFilters->setColumnWidth(0, 95);
    m_lstFilters->setColumnWidth(1, 95);
    m_lstFilters->setColumnWidth(2, 160);
    for (const char16_t* criterion : {u"From", u"Subject", u"To", u"Date", u"Size (KB)", u"Priority"})
        m_cboCriteria->addItem(ToQString(criterion));
    m_cboCriteria->setCurrentIndex(0);
    // activated comes only from the user, so a criterion set in code does not fire it. That is why
    // OnCriteriaChanged is called directly just below.
    connect(m_cboCriteria, &QComboBox::activated, this, [this] { OnCriteriaChanged(); });
    connect(m_lstFilters, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateFilterCommands(); });
    // A double click or Enter on a row edits it (activated comes once for either).
    connect(m_lstFilters, &QTreeWidget::itemActivated, this, [this] { OnCommand(ID_FILTER_EDIT); });
    OnCriteriaChanged();

    // Filter options, method, cross-folder comparison and action as last stored.
    theApp.m_bFiltersSuspended = ReadSettingBool(theApp.m_Settings, kSectionFilters, u"Suspended");
    Action(ID_SUSPEND_FILTERS)->setChecked(theApp.m_bFiltersSuspended);
    if (theApp.m_bFiltersSuspended)
        m_lblFilters->setText(QStringLiteral("Filters - Suspended"));
    theApp.m_bFiltersMatchAll = ReadSettingBool(theApp.m_Settings, kSectionFilters, u"MatchAll");
    Action(ID_MATCH_ALL)->setChecked(theApp.m_bFiltersMatchAll);
    Action(ID_MATCH_ANY)->setChecked(!theApp.m_bFiltersMatchAll);
    SetMethod(theApp.m_nMethod == 1 ? 1 : 0);
    Action(ID_CROSS_FOLDERS)->setChecked(theApp.m_bCrossFoldersComparison);
    if (auto* button = qobject_cast<QToolButton*>(Control(ID_CROSS_FOLDERS)))
        button->setChecked(theApp.m_bCrossFoldersComparison);
    // A negative number becomes 0.
    int action = ReadSettingNumber(theApp.m_Settings, kSectionSettings, u"Action");
    if (action < 0)
        action = 0;
    // Any value that names no action shows and acts as "Display Results".
    SetAction(action <= ActionDelete ? action : ActionDisplay);

    // No summary yet: the summary pane is filled by the history commands.
    m_lblSummaryCaption->setText(QStringLiteral("Scan Summary"));
    // Empty until the scan helper shows a stored summary.
    m_lblSummary->SetLabelText(u"", false);

    QPalette progressPalette = m_progress->palette();
    progressPalette.setColor(QPalette::Highlight, ToQColor(theApp.m_crProgressBar));
    m_progress->setPalette(progressPalette);

    ConfigureTooltips();
    RestorePlacement();
    CollectFontNames();
    return true;
}

void FormPrvx::ConfigureTooltips()
{
    m_btnMainMenu->setToolTip(QStringLiteral("Main Menu [Alt+M]"));
    m_btnCompare->setToolTip(QStringLiteral("Compare Messages Manually"));
    m_treeView->setToolTip(QStringLiteral("Storage Folders"));
    m_cboCriteria->setToolTip(QStringLiteral("New/Edited Filter Criteria"));
    m_cboCondition->setToolTip(QStringLiteral("New/Edited Filter Conjunction Option"));
    m_edtFilterText->setToolTip(QStringLiteral("New/Edited Filter Value - Text"));
    m_dtpFilterDate->setToolTip(QStringLiteral("New/Edited Filter Value - Date"));
    m_lstFilters->setToolTip(QStringLiteral("Filters"));
}

// Reads the placement saved by SaveDialogState under the same keys, the spelling of "MainHight"
// included.
void FormPrvx::RestorePlacement()
{
    const CAppSettings& settings = theApp.m_Settings;
    // Absolute values are taken, so a stored -8 is read as 8. PlaceOnWorkArea receives the minimum
    // size along with them.
    const int left = std::abs(ReadSettingNumber(settings, kSectionWindows, u"MainLeft"));
    const int width = std::abs(ReadSettingNumber(settings, kSectionWindows, u"MainWidth"));
    const int top = std::abs(ReadSettingNumber(settings, kSectionWindows, u"MainTop"));
    const int height = std::abs(ReadSettingNumber(settings, kSectionWindows, u"MainHight"));
    PlaceOnWorkArea(*this, {left, top, width, height}, QSize(kMainDialogMinWidth, kMainDialogMinHeight));
    m_nWindowState = ReadSettingNumber(settings, kSectionWindows, u"MainState");
    // 2 means maximised and 1 minimised, the numbers SaveDialogState writes.
    if (m_nWindowState == 2)
        setWindowState(Qt::WindowMaximized);
    else if (m_nWindowState == 1)
        setWindowState(Qt::WindowMinimized);
    // The window's flag itself was set when the dialog was made.
    if (ReadSettingBool(settings, kSectionWindows, u"MainAlwaysOnTop")) {
        m_bAlwaysOnTop = true;
        Action(ID_ALWAYS_ON_TOP)->setChecked(true);
    }
}

void FormPrvx::CollectFontNames()
{
    // Each family name's UTF-16 units are copied as they are.
    for (const QString& family : QFontDatabase::families()) {
        const std::u16string name(reinterpret_cast<const char16_t*>(family.utf16()),
                                  static_cast<size_t>(family.size()));
        theApp.m_FontNames.push_back(name);
    }
    // Case-insensitive order. Names that compare equal keep the order the font database gave.
    std::stable_sort(theApp.m_FontNames.begin(), theApp.m_FontNames.end(),
                     [](const std::u16string& a, const std::u16string& b) { return CompareNoCaseW(a, b) < 0; });
}

// --- Layout --------------------------------------------------------------------------------

QRect FormPrvx::LayoutArea() const
{
    // The area lies below the menu bar, and its height never goes below 0.
    const int menuHeight = m_menuBar != nullptr ? m_menuBar->sizeHint().height() : 0;
    return QRect(0, menuHeight, width(), std::max(0, height() - menuHeight));
}

void FormPrvx::LayoutControls()
{
    // The rectangles are relative to the area below the menu bar, so each top is shifted by
    // area.top() as it is moved.
    const std::vector<STR_LAYOUT_RECT> layout = ComputeMainDialogLayout(LayoutArea().width(), LayoutArea().height());
    for (const STR_LAYOUT_RECT& rect : layout)
        if (Control(rect.id) == nullptr)
            return; // the set-up has not made every child yet
    const QRect area = LayoutArea();
    // The menu bar takes the strip above the area.
    m_menuBar->setGeometry(0, 0, width(), area.top());
    update();
    {
        // The inner block ends the batch of moves before UpdateFoldersCaption reads the label's
        // new width.
        CWindowPosBatch batch(60);
        for (const STR_LAYOUT_RECT& rect : layout) {
            int height = rect.Height();
            // The combo boxes' rectangles include the opened list, so only the visible height is
            // applied.
            if (rect.id == IDC_FILTER_CRITERIA || rect.id == IDC_FILTER_CONDITION || rect.id == IDC_FILTER_VALUE)
                height = kComboVisibleHeight;
            batch.MoveWindow(Control(rect.id), rect.left, rect.top + area.top(), rect.Width(), height, true);
        }
    }
    UpdateFoldersCaption(); // cut to its new width
}

void FormPrvx::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // No layout is done while minimised, and the next resize lays the controls out again.
    if (!isMinimized())
        LayoutControls();
}

void FormPrvx::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the dialog and Enter presses no default button: both stay with
    // the focused control.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FormPrvx::closeEvent(QCloseEvent* event)
{
    if (theApp.m_bScanning) {
        STR_QUESTION question;
        question.text = u"Scan is currently in progress.\r\n\r\nDo you want to halt the scan and exit?";
        question.icon1 = 129;
        question.caption = theApp.m_Settings.m_productName;
        question.button1 = u"&Yes";
        question.button2 = u"&No";
        question.parent = this;
        // Any answer but Yes keeps the scan and the dialog running.
        if (AskMainDialogQuestion(question) != 1) {
            event->ignore();
            return;
        }
        // The scan stops at its next test and the dialog ends once it has: its frames still
        // use the store, which is released only then.
        theApp.m_bStop = true;
        m_bEndAfterScan = true;
        // The close is refused for now, and m_bEndAfterScan is left for the scan's end to act on.
        event->ignore();
        return;
    }
    // The last scan's duplicates still being deleted or marked are not dropped unasked: the user
    // lets the worker finish them, or stop after the one in hand. Either way the dialog ends
    // once the worker is done (OnWorkerFinished closes it again).
    if (const size_t pending = m_pScan->PendingActions(); pending > 0) {
        STR_QUESTION question;
        question.text = PendingActionsQuestion(pending);
        question.icon1 = 129;
        question.caption = theApp.m_Settings.m_productName;
        question.button1 = u"&Finish";
        question.button2 = u"&Stop";
        question.parent = this;
        if (AskMainDialogQuestion(question) != 1)
            m_pScan->StopWorkerAfterCurrent();
        if (m_pScan->IsWorkerRunning()) {
            m_bEndAfterWorker = true;
            event->ignore();
            return;
        }
    }
    // Only reached with no scan running and no worker left: the session ends, the other windows
    // close, the animation stops, the store goes, and then the choices are written.
    m_pScan->EndSession();
    ApplyToWindows(0); // the results and compare windows close
    m_pTimers->KillTimer(TimerStatusAnimation);
    ReleaseStore();
    SaveDialogState();
    event->accept();
    // Ends the dialog with Accepted, so its exec returns.
    QDialog::done(QDialog::Accepted);
}

// Can be called more than once, because the pointer is nulled. OnReset releases early and the
// destructor checks again.
void FormPrvx::ReleaseStore()
{
    // The mail client's main window, kept hidden while the store was held, shows again.
    m_pTimers->KillTimer(TimerClientWindow);
    IWindowDirectory& windows = GetWindowDirectory();
    // A zero handle means no such window was found, and nothing is shown.
    if (const uintptr_t client = windows.FindTopLevelWindow(kClientBrowserClass, nullptr))
        windows.ShowTopLevelWindow(client, true);
    if (m_pStore != nullptr) {
        m_pStore->Release();
        m_pStore = nullptr;
    }
}

void FormPrvx::OnReset()
{
    // Refused during a scan, and also once a reset has begun, since m_bReset is set below.
    if (theApp.m_bScanning || theApp.m_bReset)
        return;
    STR_QUESTION question;
    question.text = theApp.m_Settings.m_productName +
                    u" will now restart and reset all settings to default values.\r\n\r\n"
                    u"Do you want to go ahead with this?";
    question.caption = u"Reset Settings?";
    question.button1 = u"&Yes";
    question.button2 = u"&No";
    question.icon1 = 129;
    question.parent = this;
    if (AskMainDialogQuestion(question) != 1)
        return;
    theApp.m_bReset = true;
    // The scan controls are disabled as for a scan, and Start and Pause are disabled as well, so
    // nothing can begin while waiting.
    m_pScan->DisableControlsForScan();
    for (uint32_t id : {ID_START_SCAN, ID_PAUSE_SCAN})
        if (QWidget* control = Control(id))
            control->setEnabled(false);
    m_statusBar->SetPaneText(0, u"Restarting in progress, please wait.");
    ReleaseStore();
    // The program restarts once the mail client has ended.
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("resetTimer"));
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (theApp.m_MailStore.IsClientRunning())
            return;
        timer->stop();
        theApp.m_bRestart = true;
        close();
    });
    timer->start(100);
}

void FormPrvx::SaveDialogState()
{
    // Nothing is written unless the store opened.
    if (!m_bSetUp)
        return; // a reduced dialog read nothing, so it writes nothing back
    // A data folder removed while the program ran is made again for what the end writes; a
    // list that cannot be written is named in the end's box (SaveListsAtExit).
    theApp.MakeDataFolder();
    // The error code is cleared first, so GetLastError after a failed save reports this save
    // rather than an older failure.
    SetLastError(ERROR_SUCCESS);
    if (!SaveCheckedFolders())
        theApp.m_UnsavedAtEnd.push_back(UnsavedAtEndLine(theApp.m_strCheckedFile, GetLastError()));
    const CAppSettings& settings = theApp.m_Settings;
    WriteSettingNumber(settings, kSectionSettings, u"Method", theApp.m_nMethod);
    WriteSettingNumber(settings, kSectionSettings, u"CrossFoldersComparison", theApp.m_bCrossFoldersComparison);
    WriteSettingNumber(settings, kSectionSettings, u"Action", m_nAction);
    WriteSettingNumber(settings, kSectionFilters, u"Suspended", theApp.m_bFiltersSuspended);
    WriteSettingNumber(settings, kSectionFilters, u"MatchAll", theApp.m_bFiltersMatchAll);
    // 2 for maximised, 1 for minimised, 0 otherwise, the numbers RestorePlacement reads back.
    const int state = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    // A maximised or minimised window keeps the position stored before: its normal geometry
    // is the client area's, and storing it would move the window by its frame at every start.
    if (state == 0) {
        const QRect placement = frameGeometry();
        WriteSettingNumber(settings, kSectionWindows, u"MainLeft", placement.left());
        WriteSettingNumber(settings, kSectionWindows, u"MainTop", placement.top());
        WriteSettingNumber(settings, kSectionWindows, u"MainWidth", width());
        WriteSettingNumber(settings, kSectionWindows, u"MainHight", height());
    }
    WriteSettingNumber(settings, kSectionWindows, u"MainState", state);
    WriteSettingNumber(settings, kSectionWindows, u"MainAlwaysOnTop", m_bAlwaysOnTop);
}

// --- Folder tree ---------------------------------------------------------------------------

void FormPrvx::LoadFolderTree()
{
    // Without a store there is no folder to read, and the tree is left as it is.
    if (m_pStore == nullptr)
        return;
    // The store's folder may be as long as the file system takes (4,095 bytes).
    std::vector<char> directory(4096 + 1, '\0');
    std::u16string storeFolder;
    if (SUCCEEDED(m_pStore->GetDirectory(directory.data(), static_cast<uint32_t>(directory.size() - 1)))) {
        directory.back() = '\0';
        storeFolder = StoreFolderFromDirectory(directory.data());
    }
    theApp.m_strStoreFolder = storeFolder;
    // An empty store folder leaves the feeds folder empty too.
    theApp.m_strFeedsFolder = storeFolder.empty() ? std::u16string() : storeFolder + u"Your feeds/";
    UpdateFoldersCaption();
    // The file's stamp is taken before the list is read, and the list as read is kept beside it.
    // Both go to SaveCheckedList later.
    m_CheckedRead = {theApp.m_strCheckedFile, TakeListFileStamp(theApp.m_strCheckedFile), {}};
    m_CheckedPaths = ReadCheckedList(theApp.m_strCheckedFile);
    m_CheckedRead.AsRead = m_CheckedPaths;
    // The model is reset around the rebuild, because its indexes hold raw pointers to the nodes
    // that Load replaces.
    m_treeModel->BeginReload();
    m_tree.Load(storeFolder, theApp.m_MailStore.m_folders, m_CheckedPaths);
    m_treeModel->EndReload();
    // The reset leaves every row closed, so the nodes' stored expansion is replayed.
    m_treeView->ApplyExpansion();
    // The first root becomes current and scrolled into view, so the tree commands have a
    // selection.
    if (STR_FOLDER_NODE* first = m_tree.FirstRoot()) {
        const QModelIndex index = m_treeModel->IndexOf(first);
        m_treeView->setCurrentIndex(index);
        m_treeView->scrollTo(index);
    }
}

void FormPrvx::UpdateFoldersCaption()
{
    // A store kept elsewhere than under the platform root (set so by hand, or named by its
    // absolute path in a root copied before stores were kept relative to it) is named where its
    // folders are shown: what a scan deletes or marks, it deletes or marks there.
    if (m_lblFolders == nullptr)
        return;
    const std::u16string& store = theApp.m_strStoreFolder;
    const bool outside = !store.empty() && !IsInsidePlatformRoot(ToNativePath(store), GetPlatformRoot());
    const QString shown = outside ? ToQString(ShownTextInLine(OutsideText(store))) : QString();
    m_lblFolders->setToolTip(
        outside ? QStringLiteral("The mail store lies outside the platform folder: scans delete and mark messages "
                                 "there.\n") + shown
                : QString());
    const QString caption = outside ? QStringLiteral("Folders - ") + shown : QStringLiteral("Folders");
    // The room is the label's content width less its indent and 2 pixels: 200 pixels with an
    // indent of 4 leave 194. A negative room is clamped to 0.
    const int room = m_lblFolders->contentsRect().width() - m_lblFolders->indent() - 2;
    // Only a caption naming an outside store is cut in its middle. The plain "Folders" is set as
    // it is.
    m_lblFolders->setText(outside ? m_lblFolders->fontMetrics().elidedText(caption, Qt::ElideMiddle, std::max(room, 0))
                                  : caption);
}

bool FormPrvx::SaveCheckedFolders()
{
    // Without a store nothing is written, and success is reported.
    if (!m_bSetUp)
        return true;
    m_nTotalMessages = 0;
    m_ScanList.clear();
    // The scan list and the message total are rebuilt from the current checks before the list is
    // saved.
    m_tree.CollectCheckedFolders(m_tree.FirstRoot(), m_ScanList, m_nTotalMessages);
    return SaveCheckedList(m_CheckedRead, theApp.m_strCheckedFile, m_ScanList, theApp.m_strStoreFolder,
                           theApp.m_strErrorsFile);
}

STR_FOLDER_NODE* FormPrvx::SelectedNode() const
{
    return CFolderTreeModel::NodeOf(m_treeView->currentIndex());
}

void FormPrvx::OnTreeCommand(uint32_t id)
{
    if (theApp.m_bScanning)
        return;
    STR_FOLDER_NODE* selected = SelectedNode();
    STR_TREE_ITEM folder;
    switch (id) {
    case ID_CHECK_SELECTED:
    case ID_CLEAR_SELECTED: {
        const int state = id == ID_CHECK_SELECTED ? CheckSet : CheckCleared;
        // A node whose folder id is not found among the folders is left alone.
        if (selected == nullptr || !FindFolderById(selected->folderId, folder))
            return;
        m_tree.SetFolderCheckState(selected, state);
        // A folder that cannot be scanned itself carries its whole subtree: checking it checks
        // everything below, and clearing it clears everything below.
        if (folder.IsScannable == 0) {
            if (state == CheckSet)
                m_tree.CheckSubtree(selected, true);
            else
                m_tree.UncheckSubtree(selected, true);
        }
        return;
    }
    case ID_CHECK_SUBFOLDERS:
        // The selection is passed as it is, even when no node is selected.
        m_tree.CheckSubtree(selected, true);
        return;
    case ID_CLEAR_SUBFOLDERS:
        m_tree.UncheckSubtree(selected, true);
        return;
    case ID_CHECK_ALL:
        m_tree.CheckSubtree(m_tree.FirstRoot(), false);
        return;
    case ID_CLEAR_ALL:
        m_tree.UncheckSubtree(m_tree.FirstRoot(), false);
        return;
    case ID_REFRESH_FOLDERS:
        if (m_pStore == nullptr)
            return; // without a store there is no tree to keep or to build
        // The checks are saved first, because LoadFolderTree reads them back from the same file
        // for the rebuilt tree.
        SaveCheckedFolders();
        // What a step cut short (in this program, or in another since the store was opened) left
        // in a folder under a private name goes back before the folders are counted again.
        for (const STR_TREE_ITEM& stored : theApp.m_AllFolders)
            static_cast<void>(SettleTakenFiles(ToNativePath(stored.FullPath.Raw())));
        LoadFolderTree();
        return;
    default:
        return;
    }
}

void FormPrvx::ShowFolderContextMenu(const QPoint& globalPos)
{
    if (theApp.m_bScanning || m_menuFolders == nullptr)
        return;
    // Focus moves to the tree before exec blocks for the menu.
    m_treeView->setFocus();
    m_menuFolders->exec(globalPos);
}

void FormPrvx::OnFolderProperties()
{
    STR_FOLDER_NODE* selected = SelectedNode();
    STR_TREE_ITEM folder;
    if (selected == nullptr || !FindFolderById(selected->folderId, folder))
        return;
    FormPropertiesFolder dialog(folder, this);
    // When a hook is installed it receives the dialog in place of exec. The dialog lives on the
    // stack until this method returns.
    if (m_ShowFolderProperties)
        m_ShowFolderProperties(dialog);
    else
        dialog.exec();
}

// --- Filter commands -----------------------------------------------------------------------

void FormPrvx::UpdateFilterCommands()
{
    int first = -1;
    int last = -1;
    const int count = m_lstFilters->topLevelItemCount();
    // Finds the first and last selected rows. With rows 1 and 3 of four selected, first is 1 and
    // last is 3, so Move Up is enabled and Move Down is not, because 3 is the last row.
    for (int row = 0; row < count; ++row) {
        if (!m_lstFilters->topLevelItem(row)->isSelected())
            continue;
        if (first < 0)
            first = row;
        last = row;
    }
    const bool selected = first >= 0;
    const std::pair<uint32_t, bool> commands[] = {{ID_FILTER_EDIT, selected},
                                                  {ID_FILTER_REMOVE, selected},
                                                  {ID_FILTER_MOVE_UP, selected && first != 0},
                                                  {ID_FILTER_MOVE_DOWN, selected && last != count - 1}};
    for (const auto& [id, enabled] : commands)
        if (QAction* action = Action(id))
            action->setEnabled(enabled);
    // The Update button follows whether any filter is selected, like Edit and Remove.
    m_btnUpdateFilter->setEnabled(selected);
}
