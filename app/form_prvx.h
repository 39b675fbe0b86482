// The main dialog: the folder tree on the left, the filter editor and the scan summary on the
// right, the method and action buttons along the top, the scan button, progress bar and pause
// button above the status bar. Its children are placed by LayoutControls from the layout
// table (form_prvx_layout.h) on every resize; its menus, keys and button ids come from the
// command table (main_commands.h).
//
// The set-up opens the mail client's store interface. When that fails the dialog still opens,
// reduced to its menus, buttons and status bar: no folder tree, no restored settings, and
// closing it writes nothing back.
#pragma once

#include "engine/folder_tree.h"
#include "platform/storecom/storecom.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDynamicLabel;
class CMainScan;
class CMainTimers;
class CMainTray;
struct COMMANDLINE_HANDOVER;
class CEllipticButton;
class CFolderTreeModel;
class CFolderTreeView;
class CRichEditCtrlEx;
class CStatusBarEx;
class CComboBoxCustom;
class QAction;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;

// How the dialog opens the store interface; tests install their own. An empty function
// restores the client's (CreateStoreNamespace).
using StoreNamespaceFactory = std::function<HRESULT(IStoreNamespace** store)>;
void SetStoreNamespaceFactory(StoreNamespaceFactory factory);

// The text of a filter list row's column (0 criteria, 1 option, 2 value).
std::u16string FilterRowText(const STR_FILTER_ITEM& filter, int column);

// The date picker's display format for a locale's date pattern (ICU's pattern letters); empty
// when the pattern holds a field the picker cannot write.
QString DateEditFormat(std::u16string_view pattern);
// The picker writes its day as every date the program shows does: in the locale of the user's
// time settings, with that locale's long date.
void ShowDaysInTimeLocale(QDateTimeEdit& picker);

class FormPrvx final : public QDialog {
    Q_OBJECT

public:
    explicit FormPrvx(QWidget* parent = nullptr);
    ~FormPrvx() override;
    Q_DISABLE_COPY_MOVE(FormPrvx)

    // True after a full set-up; false when the store interface could not be opened.
    bool IsSetUp() const { return m_bSetUp; }
    IStoreNamespace* Store() const { return m_pStore; }

    // Places every child from the layout table; nothing before all children exist.
    void LayoutControls();
    // The client area the layout table is applied to (below the menu bar).
    QRect LayoutArea() const;
    QWidget* Control(uint32_t id) const;
    QAction* Action(uint32_t id) const;
    QMenuBar* MenuBar() const { return m_menuBar; }
    QMenu* MainMenuPopup() const { return m_menuPopup; }
    QMenu* FoldersMenu() const { return m_menuFolders; }
    CStatusBarEx* StatusBar() const { return m_statusBar; }

    // Runs a command as its menu item, key or button does.
    void OnCommand(uint32_t id);

    // --- Folder tree -------------------------------------------------------------------
    CFolderTree& FolderTree() { return m_tree; }
    CFolderTreeView* FolderTreeView() const { return m_treeView; }
    CFolderTreeModel* FolderTreeModel() const { return m_treeModel; }
    // Rebuilds the tree from the store directory and "Checked.lst"; nothing without a store.
    void LoadFolderTree();
    // The checked folders into the scan list, then "Checked.lst" replaced (false when it cannot
    // be written); nothing for a reduced dialog (it never read the list, so it must not empty it).
    bool SaveCheckedFolders();
    // The folders of the next scan, in scan order, and their message count.
    const std::vector<STR_TREE_ITEM>& ScanList() const { return m_ScanList; }
    int32_t TotalMessages() const { return m_nTotalMessages; }
    // The folder properties of the selected node; the dialog is shown by the hook when one
    // is installed (tests), else modally.
    void OnFolderProperties();
    std::function<void(class FormPropertiesFolder&)> m_ShowFolderProperties;
    // Opens a context menu at a screen position (modally); tests install their own.
    std::function<void(QMenu* menu, const QPoint& globalPos)> m_OpenPopup;

    // The action on duplicates (0 display, 1 prompt, 2 mark, 3 delete).
    int32_t m_nAction = 0;
    // The scan was started by the weekly schedule (no settings overview is shown).
    bool m_bScheduledStart = false;
    // The user ended the session during a scan: the dialog ends when the scan has stopped.
    bool m_bEndAfterScan = false;
    bool m_bEndAfterWorker = false;  // closing waits for the worker's pending actions

    // The scan, its summary pane and its results worker.
    CMainScan& Scan() { return *m_pScan; }
    // Enables the filter commands that need a selected filter.
    void UpdateFilterCommands();

    // "Reset...": after the user agrees, the store is given back and the dialog waits for the
    // mail client to end, then ends with theApp.m_bRestart and m_bReset set; start-up then
    // wipes the settings and starts the program again.
    void OnReset();
    // Gives the store interface back; a second call releases nothing.
    void ReleaseStore();

    // --- Filter editor -------------------------------------------------------------------
    void OnCriteriaChanged();
    // The filter the editor row describes; false for an empty text.
    bool ReadFilterEditor(STR_FILTER_ITEM& filter);
    void OnAddFilter();
    void OnUpdateFilter();
    void OnEditFilter();
    void MoveFilters(bool up);
    void RemoveFilters();
    // The list shown again from theApp.m_Filters (its selection kept by position); 1.
    int OnUpdateFiltersList();
    QTreeWidget* FilterList() const { return m_lstFilters; }
    // Chooses the filter file (save or open dialog with the title); empty when cancelled.
    // Tests install their own.
    std::function<std::u16string(bool save, const std::u16string& title)> m_ChooseFilterFile;

    // --- Timers, tray and hand-over (main_timers.cpp, handover.cpp) ------------------------
    CMainTimers& Timers() { return *m_pTimers; }
    CMainTray& Tray() { return *m_pTray; }
    // The background: the icon in the notification area and the dialog hidden, or back. On a
    // desktop without a notification area the dialog is minimised instead, so that its task
    // bar button still brings it back.
    void HideToTray();
    void ShowFromTray();
    bool IsInBackground() const;
    // The hand-over of a later start, or of the program's own command line: "startup" hides
    // the dialog to the notification area unless a scan runs; true when it did. Null stands
    // for a message without data.
    bool OnCopyData(const COMMANDLINE_HANDOVER* record);

    // Writes back what the dialog read at its set-up (window placement, method, action,
    // filter options, "Checked.lst"); nothing for a reduced dialog.
    void SaveDialogState();

    // An entry of the error log could not be written (a full, read-only or removed data folder):
    // once no scan runs, a box says so, one for all the entries lost until it is shown.
    void OnErrorLogUnwritable(const std::u16string& path);

signals:
    // "Start the Scan" (and "Stop the Scan" while one runs).
    void StartScanRequested();
    // A command the dialog does not carry out itself (application commands, the filter
    // editor, the scan summary, the compare window, the tray...).
    void CommandRequested(uint32_t id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void TellUnwritableErrorLog();
    OutsideText m_strUnwritableLog;    // the error log whose entries were lost, until told
    bool m_bTellingUnwritableLog = false; // its box is open: later losses wait for it to close
    void CreateMenus();
    void CreateControls();
    bool InitDialog();
    void ConfigureTooltips();
    void RestorePlacement();
    void CollectFontNames();
    QToolButton* MakeOptionButton(uint32_t id);
    void ShowMainMenu();
    void SetMethod(int method);
    void SetAction(int32_t action);
    void ToggleCrossFolders();
    // The check marks and pressed buttons of the choices set again from the choices.
    void RefreshChoiceChecks();
    void ToggleAlwaysOnTop();
    void StackWindow();
    void OnTreeCommand(uint32_t id);
    void ShowFolderContextMenu(const QPoint& globalPos);
    // The filter list's "Selected" popup and the summary caption's "Scan Summary" popup
    // (context_menu_watch.cpp).
    void ShowFilterContextMenu(const QPoint& globalPos, bool byKeyboard);
    void ShowSummaryContextMenu(const QPoint& globalPos, bool byKeyboard);
    void OpenPopup(QMenu* menu, const QPoint& globalPos);
    void ShowMenuHelp(uint32_t id);
    // A menu is closing: when no other menu stays open, the menu help leaves the status line.
    void OnMenuHidden(const QMenu* hiding);
    STR_FOLDER_NODE* SelectedNode() const;
    bool OnFilterCommand(uint32_t id);
    // The editor's filter, unless it is empty or equal to a filter of another row than the one
    // being updated (-1 when adding).
    bool ReadNewFilter(STR_FILTER_ITEM& filter, int32_t updatedRow = -1);
    std::vector<int> SelectedFilterRows() const;
    void SelectFilterRow(int row, bool only);
    void UpdateFiltersCaption();
    // "Folders", or with the store named when it lies outside the platform root (cut in its
    // middle to the caption's width; whole in its tooltip).
    void UpdateFoldersCaption();
    // The file the user chooses in the file dialog (empty when cancelled); a save dialog never
    // asks about replacing: the caller asks about the file it will write.
    std::u16string ChooseFilterFile(bool save, const std::u16string& title);
    // True when the file does not exist or the user lets it be replaced.
    bool MayReplaceFile(const std::u16string& path, const std::u16string& title);

    IStoreNamespace* m_pStore = nullptr;
    bool m_bSetUp = false;
    int32_t m_nWindowState = 0;
    bool m_bAlwaysOnTop = false;

    QMenuBar* m_menuBar = nullptr;
    QMenu* m_menuPopup = nullptr;
    QMenu* m_menuView = nullptr;
    QMenu* m_menuSummary = nullptr;
    QMenu* m_menuFolders = nullptr;
    QMenu* m_menuFilters = nullptr;
    QMenu* m_menuFilterSelection = nullptr;
    QMenu* m_menuAction = nullptr;
    QMenu* m_menuSettings = nullptr;
    QMenu* m_menuHelp = nullptr;
    std::map<uint32_t, QAction*> m_actions;
    std::map<uint32_t, QPointer<QWidget>> m_controls;

    QLabel* m_lblFolders = nullptr;
    QLabel* m_lblSummaryCaption = nullptr;
    QLabel* m_lblFilters = nullptr;
    CDynamicLabel* m_lblSummary = nullptr;
    CEllipticButton* m_btnMainMenu = nullptr;
    CEllipticButton* m_btnCompare = nullptr;
    QToolButton* m_btnStartScan = nullptr;
    QToolButton* m_btnPause = nullptr;
    QProgressBar* m_progress = nullptr;
    CStatusBarEx* m_statusBar = nullptr;
    CComboBoxCustom* m_cboCriteria = nullptr;
    CComboBoxCustom* m_cboCondition = nullptr;
    CComboBoxCustom* m_cboValue = nullptr;
    CRichEditCtrlEx* m_edtFilterText = nullptr;
    QLineEdit* m_edtFilterSize = nullptr;
    QDateTimeEdit* m_dtpFilterDate = nullptr;
    QCheckBox* m_chkMatchCase = nullptr;
    QPushButton* m_btnAddFilter = nullptr;
    QPushButton* m_btnUpdateFilter = nullptr;
    QTreeWidget* m_lstFilters = nullptr;

    CFolderTree m_tree;
    CFolderTreeView* m_treeView = nullptr;
    CFolderTreeModel* m_treeModel = nullptr;
    std::vector<std::u16string> m_CheckedPaths;
    STR_SHARED_LIST<std::u16string> m_CheckedRead; // "Checked.lst" as read, for its writer
    std::vector<STR_TREE_ITEM> m_ScanList;
    int32_t m_nTotalMessages = 0;
    std::u16string m_strStatusText;
    // The status line while a menu shows its help: the help shown, and what was there before.
    bool m_bMenuHelpShown = false;
    std::u16string m_strMenuHelp;
    std::u16string m_strTextBeforeMenu;
    QIcon m_iconBeforeMenu;
    std::unique_ptr<CMainScan> m_pScan;
    CMainTimers* m_pTimers = nullptr;
    CMainTray* m_pTray = nullptr;
};
