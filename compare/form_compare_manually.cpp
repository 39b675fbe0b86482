/*
 * Builds and runs the compare window: two read-only path boxes and two line lists over a
 * CCompareLines that holds both panels' lines and marks, with buttons, menus and one status pane.
 * A file reaches a panel through ChooseFile or SetPanelFile, then LoadPanel, which asks the
 * application for the message's headers and bodies, turns them into panel lines and refreshes both
 * lists, since each list's shown text depends on the other panel's lines. Marking and stepping
 * change only CCompareLines; the window then refreshes and scrolls the lists. A ten-second timer
 * checks each loaded file against its last-write time, offering a reload or emptying the panel
 * when the file is gone, and the file actions act only on the file as stamped when it was read.
 * Settings are read at construction and written when the window closes.
 */
#include "compare/form_compare_manually.h"

#include "compare/compare_file_actions.h"
#include "compare/compare_line_model.h"
#include "compare/compare_questions.h"
#include "controls/open_windows.h"
#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/splitter_bar.h"
#include "controls/status_bar.h"
#include "controls/window_placement.h"
#include "controls/window_pos_batch.h"
#include "engine/prvx_app.h"
#include "text/native_path.h"
#include "system/file_tests.h"
#include "system/file_times.h"
#include "system/folder_ops.h"
#include "system/gui/clipboard.h"
#include "system/gui/folder_picker.h"
#include "system/settings_keys.h"
#include "system/shell_helpers.h"
#include "text/shown_text.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Milliseconds between checks of the loaded files: 10000 is ten seconds.
constexpr int kModificationCheckMs = 10000;
// The id the splitter reports with each move; OnSplitterMoved ignores a move carrying any other
// id.
constexpr int kSplitterId = 1143;
constexpr uint32_t kStatusPaneId = 7;
// The buttons fill the top band down to this y; the path boxes start at 40 and the lists at 63,
// below it.
constexpr int kButtonsBottom = 36;
constexpr int kStatusBarHeight = 22;
constexpr int kBarWidth = 4;
// These limits bound both the window and the saved size read back in ReadSettings.
constexpr int kMinimumWidth = 400;
constexpr int kMinimumHeight = 300;
constexpr int kMaximumWidth = 4000;
constexpr int kMaximumHeight = 3000;

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// The capitalized word that begins the reload question, as in "First file was modified. Reload?".
const char16_t* PanelWord(ComparePanel panel) { return panel == ComparePanel::First ? u"First" : u"Second"; }

} // namespace

FormCompareManually::FormCompareManually(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName("CompareMessages");
    setWindowTitle("Compare Messages");
    LoadProgramFonts();
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(LoadIconResource(237, size, size).pixmap(size, size));
    setWindowIcon(icon);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setMaximumSize(kMaximumWidth, kMaximumHeight);

    // BuildControls must come first: BuildMenus fills m_selectionMenus, and ReadSettings checks
    // the buttons and actions that both create. The splitter placeholder is placed at the default
    // m_nSplitterX before ReadSettings sets it to half the saved width; LayoutControls uses the
    // new value on the next resize of the client area.
    BuildControls();
    BuildMenus();
    ReadSettings();

    // Registers the window among the open windows; closeEvent removes it again.
    AddOpenWindow(this);
    m_timer.setInterval(kModificationCheckMs);
    connect(&m_timer, &QTimer::timeout, this, &FormCompareManually::CheckFilesModified);
    m_timer.start();
    m_lists[0]->setFocus();
}

FormCompareManually::~FormCompareManually() = default;

void FormCompareManually::BuildControls()
{
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    // The client area's resize events reach eventFilter, which lays the controls out again.
    m_client->installEventFilter(this);

    const QFont buttonFont = MakeProgramFont(-11, 400, false, false, false, "Tahoma");
    // Every button takes no focus, so keyboard focus stays in the lists; an icon id of 0 gives a
    // text-only button, as for the two "..." browse buttons.
    auto makeButton = [this, &buttonFont](const char* name, const QString& text, uint32_t iconId, const QString& tip,
                                          bool checkable) {
        auto* button = new QToolButton(m_client);
        button->setText(text);
        button->setObjectName(name);
        button->setFont(buttonFont);
        button->setToolTip(tip);
        button->setCheckable(checkable);
        button->setFocusPolicy(Qt::NoFocus);
        if (iconId != 0) {
            button->setIcon(LoadIconResource(iconId, 24, 24));
            button->setIconSize(QSize(24, 24));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        return button;
    };
    m_lineNumbersButton = makeButton("ShowLineNumbers", "Show Line Numbers", 238, "Show line numbers", true);
    m_scrollTogetherButton =
        makeButton("ScrollPanelsTogether", "Scroll Panels Together", 239, "Scroll panels together", true);
    m_markButton = makeButton("MarkDifferences", "Mark Differences", 240, "Mark different lines", false);
    m_previousButton =
        makeButton("PreviousMark", "Previous Mark", 241, "Go to previous difference-mark (Shift+F3)", false);
    m_nextButton = makeButton("NextMark", "Next Mark", 242, "Go to next difference-mark (F3)", false);
    m_browseButtons[0] = makeButton("SelectFile1", "...", 0, "Select file #1 [Ctrl+1]", false);
    m_browseButtons[1] = makeButton("SelectFile2", "...", 0, "Select file #2 [Ctrl+2]", false);

    // The two checkable buttons pass their new checked state; ShowLineNumbers and ScrollBothPanels
    // then check the matching menu action too.
    connect(m_lineNumbersButton, &QToolButton::clicked, this, [this](bool on) { ShowLineNumbers(on); });
    connect(m_scrollTogetherButton, &QToolButton::clicked, this, [this](bool on) { ScrollBothPanels(on); });
    connect(m_markButton, &QToolButton::clicked, this, &FormCompareManually::MarkDifferentLines);
    connect(m_previousButton, &QToolButton::clicked, this, &FormCompareManually::GoToPreviousDifference);
    connect(m_nextButton, &QToolButton::clicked, this, &FormCompareManually::GoToNextDifference);

    // "Courier New" 15 pixels high: one scroll step of the lists.
    const QFont listFont = MakeProgramFont(15, 400, false, false, false, "Courier New");
    // Each panel gets a path box, a list with its own delegate, and a model built over this
    // panel's lines, the other panel's lines and the line-number flag.
    for (ComparePanel panel : {ComparePanel::First, ComparePanel::Second}) {
        const std::size_t i = Index(panel);
        connect(m_browseButtons[i], &QToolButton::clicked, this, [this, panel] { ChooseFile(panel); });

        auto* pathBox = new QLineEdit(m_client);
        pathBox->setObjectName(i == 0 ? "Path1" : "Path2");
        pathBox->setReadOnly(true);
        QPalette palette = pathBox->palette();
        // The read-only path box takes the button colour as its background.
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        pathBox->setPalette(palette);
        m_pathBoxes[i] = pathBox;

        auto* list = new QListView(m_client);
        list->setObjectName(i == 0 ? "Lines1" : "Lines2");
        list->setFont(listFont);
        // With uniform item sizes the list sizes every row like its first.
        list->setUniformItemSizes(true);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        list->setWordWrap(false);
        // One wide column: long lines scroll sideways instead of ending in "...".
        list->setTextElideMode(Qt::ElideNone);
        list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_delegates[i] = new CompareLineDelegate(listFont, list);
        list->setItemDelegate(m_delegates[i]);
        // The list's key presses reach eventFilter, which handles Shift+F10.
        list->installEventFilter(this);
        auto* model = new CompareLineModel(m_lines.Panel(panel).lines, m_lines.Panel(CCompareLines::Other(panel)).lines,
                                           m_bShowLineNumbers, list);
        list->setModel(model);
        m_lists[i] = list;
        m_models[i] = model;
        connect(list, &QListView::customContextMenuRequested, this,
                [this, panel](const QPoint& position) { ShowContextMenu(panel, position); });
        // With Scroll Together on, a vertical scroll of one list is copied to the other by
        // FollowScroll.
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this, panel](int value) { FollowScroll(panel, value); });
    }

    // The splitter bar takes over a placeholder widget at the current split x, with the two lists
    // as its panes and a minimum of 100 for each.
    auto* placeholder = new QWidget(m_client);
    placeholder->setGeometry(m_nSplitterX, 40, kBarWidth, 100);
    m_splitter = new CxSplitterWnd(m_client);
    m_splitter->SubclassPlaceholder(m_client, placeholder, kSplitterId);
    m_splitter->SetPaneMinimums(100, 100);
    m_splitter->AddLeftPane(m_lists[0]);
    m_splitter->AddRightPane(m_lists[1]);
    // A drag reports the distance moved and the splitter id to OnSplitterMoved.
    connect(m_splitter, &CSplitterBar::moved, this, &FormCompareManually::OnSplitterMoved);

    m_statusBar = new CStatusBarEx(m_client);
    m_statusBar->SetTextFont(13, false, false, false, false, "Tahoma");
    m_statusBar->AddPane(kStatusPaneId, SBPS_STRETCH | SBPS_NOBORDERS, 0, 0, true);
    m_statusBar->SetPaneTip(kStatusPaneId, u"Compare Files Info");
    SetStatus(kReadyText);
}

void FormCompareManually::BuildMenus()
{
    // A shortcut given here works anywhere in this window (WindowShortcut); an empty key sequence
    // leaves the action without one, and an icon id of 0 without an icon.
    auto addAction = [this](QMenu* menu, const QString& text, const QKeySequence& keys, uint32_t iconId, auto slot) {
        QAction* action = menu->addAction(text);
        if (!keys.isEmpty()) {
            action->setShortcut(keys);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        if (iconId != 0)
            action->setIcon(LoadIconResource(iconId, 24, 24));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu* view = menuBar()->addMenu("&View");
    // The menu item flips the current flag, while the button passes its own checked state; both
    // end in ShowLineNumbers, which keeps the two in step.
    m_lineNumbersAction = addAction(view, "Show Line &Numbers", {}, 238, [this] { ShowLineNumbers(!m_bShowLineNumbers); });
    m_lineNumbersAction->setCheckable(true);
    QMenu* scroll = view->addMenu("&Scroll Both Panels");
    // Ctrl with keypad 8 or keypad 2 scrolls both lists one step up or down, whether or not Always
    // is on.
    addAction(scroll, "&Up", QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_8)), 0, [this] { ScrollBoth(-1); });
    addAction(scroll, "&Down", QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_2)), 0, [this] { ScrollBoth(1); });
    m_scrollTogetherAction = addAction(scroll, "&Always", {}, 239, [this] { ScrollBothPanels(!m_bScrollBothPanels); });
    m_scrollTogetherAction->setCheckable(true);
    QMenu* versions = view->addMenu("Versions");
    // The group makes Plain Text and HTML exclusive; the checked one follows m_nViewVersion, 0 for
    // plain text and 1 for HTML.
    auto* group = new QActionGroup(this);
    m_plainTextAction = addAction(versions, "Plain Text", QKeySequence(Qt::CTRL | Qt::Key_P), 291,
                                 [this] { SetViewVersion(0); });
    m_htmlAction = addAction(versions, "HTML", QKeySequence(Qt::CTRL | Qt::Key_H), 291, [this] { SetViewVersion(1); });
    for (QAction* action : {m_plainTextAction, m_htmlAction}) {
        action->setCheckable(true);
        group->addAction(action);
    }

    QMenu* action = menuBar()->addMenu("&Action");
    addAction(action, "&Mark Different Lines", {}, 240, [this] { MarkDifferentLines(); });
    addAction(action, "&Previous Difference Mark", QKeySequence(Qt::SHIFT | Qt::Key_F3), 241,
              [this] { GoToPreviousDifference(); });
    addAction(action, "&Next Difference Mark", QKeySequence(Qt::Key_F3), 242, [this] { GoToNextDifference(); });
    addAction(action, "Clear All &Difference Marks", {}, 307, [this] { ClearAllDifferenceMarks(); });
    action->addSeparator();
    // Deleting, wiping and moving the shown files have handlers but no menu item.
    QMenu* open = action->addMenu("Open");
    addAction(open, "File &1", {}, 0, [this] { OpenFile(ComparePanel::First); });
    addAction(open, "File &2", {}, 0, [this] { OpenFile(ComparePanel::Second); });
    QMenu* locate = action->addMenu("Locate");
    addAction(locate, "File 1", {}, 0, [this] { LocateFile(ComparePanel::First); });
    addAction(locate, "File 2", {}, 0, [this] { LocateFile(ComparePanel::Second); });

    // Each panel menu has Set File on Ctrl+1 or Ctrl+2 and a Selection submenu; ShowContextMenu
    // opens that same submenu over the list, so it is kept in m_selectionMenus.
    for (ComparePanel panel : {ComparePanel::First, ComparePanel::Second}) {
        QMenu* menu = menuBar()->addMenu(panel == ComparePanel::First ? "&First Panel" : "&Second Panel");
        addAction(menu, "Set &File...",
                  QKeySequence(Qt::CTRL | (panel == ComparePanel::First ? Qt::Key_1 : Qt::Key_2)), 0,
                  [this, panel] { ChooseFile(panel); });
        QMenu* selection = menu->addMenu("&Selection");
        addAction(selection, "&Copy", {}, 0, [this, panel] { CopySelectedLines(panel); });
        m_selectionMenus[Index(panel)] = selection;
    }

    // Stack has no menu item: it is added to the window itself, so its Ctrl+F6 shortcut still
    // works.
    auto* stack = new QAction(LoadIconResource(311, 32, 32), "S&tack", this);
    stack->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
    connect(stack, &QAction::triggered, this, &FormCompareManually::Stack);
    QWidget::addAction(stack);
}

void FormCompareManually::ReadSettings()
{
    const CAppSettings& settings = theApp.m_Settings;
    // Only a stored 1 turns an option on; any other number leaves it off, and ViewVersion likewise
    // falls back to 0, plain text.
    m_bShowLineNumbers = ReadSettingNumber(settings, kCompareSection, u"ShowLineNumbers") == 1;
    m_bScrollBothPanels = ReadSettingNumber(settings, kCompareSection, u"ScrollBothPanels") == 1;
    m_nViewVersion = ReadSettingNumber(settings, kCompareSection, u"ViewVersion") == 1 ? 1 : 0;
    m_lineNumbersAction->setChecked(m_bShowLineNumbers);
    m_lineNumbersButton->setChecked(m_bShowLineNumbers);
    m_scrollTogetherAction->setChecked(m_bScrollBothPanels);
    m_scrollTogetherButton->setChecked(m_bScrollBothPanels);
    (m_nViewVersion == 1 ? m_htmlAction : m_plainTextAction)->setChecked(true);

    const int state = ReadSettingNumber(settings, kWindowsSection, u"CompareFilesState");
    const int left = ReadSettingNumber(settings, kWindowsSection, u"CompareFilesLeft");
    // Read under the same key that WriteSettings writes, so the saved top comes back.
    const int top = ReadSettingNumber(settings, kWindowsSection, u"CompareFiesTop");
    // A saved size outside the window limits is clamped into them: a width of 100 becomes 400, and
    // 5000 becomes 4000.
    const int width =
        std::clamp(ReadSettingNumber(settings, kWindowsSection, u"CompareFilesWidth"), kMinimumWidth, kMaximumWidth);
    const int height =
        std::clamp(ReadSettingNumber(settings, kWindowsSection, u"CompareFilesHeight"), kMinimumHeight, kMaximumHeight);
    // The split starts in the middle of the saved width, e.g. 900 gives a bar at x 450; the split
    // position itself is not saved.
    m_nSplitterX = width / 2;
    PlaceOnWorkArea(*this, {left, top, width, height}, QSize(kMinimumWidth, kMinimumHeight));
    // State 1 restores a minimized window and 2 a maximized one, matching what WriteSettings
    // stores; any other value keeps the normal window.
    if (state == 1)
        setWindowState(Qt::WindowMinimized);
    else if (state == 2)
        setWindowState(Qt::WindowMaximized);
}

void FormCompareManually::WriteSettings()
{
    const CAppSettings& settings = theApp.m_Settings;
    WriteSettingNumber(settings, kCompareSection, u"ScrollBothPanels", m_bScrollBothPanels ? 1 : 0);
    WriteSettingNumber(settings, kCompareSection, u"ShowLineNumbers", m_bShowLineNumbers ? 1 : 0);
    WriteSettingNumber(settings, kCompareSection, u"ViewVersion", m_nViewVersion);
    // Position and size are written only for a normal window, so after closing maximized or
    // minimized the last normal rectangle is kept for the next opening.
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    if (state == 0) {
        WriteSettingNumber(settings, kWindowsSection, u"CompareFilesLeft", x());
        WriteSettingNumber(settings, kWindowsSection, u"CompareFiesTop", y());
        WriteSettingNumber(settings, kWindowsSection, u"CompareFilesWidth", width());
        WriteSettingNumber(settings, kWindowsSection, u"CompareFilesHeight", height());
    }
    WriteSettingNumber(settings, kWindowsSection, u"CompareFilesState", state);
}

void FormCompareManually::closeEvent(QCloseEvent* event)
{
    // The timer stops first, so no modification check with its question box starts while the
    // window closes; accepting the event lets WA_DeleteOnClose delete the window.
    m_timer.stop();
    WriteSettings();
    RemoveOpenWindow(this);
    event->accept();
}

bool FormCompareManually::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes of the client area lay the controls out again, except while the window is minimized.
    if (watched == m_client && event->type() == QEvent::Resize && !isMinimized())
        LayoutControls();
    // Shift+F10 asks for a panel's menu as the Menu key does; the menu opens at the current line.
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    // The key counts with or without the keypad modifier, but with Shift as the only other
    // modifier.
    if (key && key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        for (ComparePanel panel : {ComparePanel::First, ComparePanel::Second}) {
            QListView* list = m_lists[Index(panel)];
            if (watched != list)
                continue;
            const QModelIndex current = list->currentIndex();
            // Without a current row the menu opens at the mouse pointer, mapped into the list's
            // viewport coordinates as ShowContextMenu expects.
            ShowContextMenu(panel, current.isValid() ? list->visualRect(current).topLeft()
                                                     : list->viewport()->mapFromGlobal(QCursor::pos()));
            // Returning true consumes the key, so the list does not handle it as well.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FormCompareManually::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape never close the window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void FormCompareManually::LayoutControls()
{
    // A resize that comes before BuildControls has created the splitter and status bar is ignored.
    if (m_splitter == nullptr || m_statusBar == nullptr)
        return;
    const QRect client = m_client->rect();
    const int l = client.left();
    const int t = client.top();
    // QRect's right() and bottom() are the last pixel inside, so one is added to get exclusive
    // edges.
    const int r = client.right() + 1;
    const int b = client.bottom() + 1;

    CWindowPosBatch batch(50);
    int x = l;
    // place puts a button at the running x across the top band, down to kButtonsBottom, and moves
    // x on by its width: 150, 150, a 5-pixel gap, 130, 110 and 110, so the last button ends at l +
    // 655.
    auto place = [&batch, &x, t](QWidget* widget, int width) {
        batch.MoveWindow(widget, QRect(QPoint(x, t), QPoint(x + width - 1, kButtonsBottom - 1)), true);
        x += width;
    };
    place(m_lineNumbersButton, 150);
    place(m_scrollTogetherButton, 150);
    x += 5;
    place(m_markButton, 130);
    place(m_previousButton, 110);
    place(m_nextButton, 110);

    batch.MoveWindow(m_statusBar, l, b - kStatusBarHeight, r - l, kStatusBarHeight, true);

    // The bar, path boxes, browse buttons and lists are all placed from m_nSplitterX after
    // ClampBarPos has been given it with the bar width and the client's left and right edges.
    m_splitter->ClampBarPos(m_nSplitterX, kBarWidth, l, r);
    const int barLeft = m_nSplitterX;
    const int barRight = m_nSplitterX + kBarWidth;
    const int listsBottom = b - kStatusBarHeight;
    // The bar runs from 4 pixels below the buttons, y 40, down to the top of the status bar.
    batch.MoveWindow(m_splitter, barLeft, kButtonsBottom + 4, kBarWidth, listsBottom - kButtonsBottom - 4, true);

    // On the left the 28-wide browse button ends at the bar, its path box runs from l to 4 pixels
    // before the button, and the list spans l to the bar from y 63 down; with l 0 and the bar at
    // 450 the box is 418 wide. The right side does the same from the bar's right edge to r.
    batch.MoveWindow(m_browseButtons[0], barLeft - 28, 40, 28, 19, true);
    batch.MoveWindow(m_pathBoxes[0], l, 40, barLeft - 28 - 4 - l, 19, true);
    batch.MoveWindow(m_lists[0], l, 63, barLeft - l, listsBottom - 63, true);
    batch.MoveWindow(m_browseButtons[1], r - 28, 40, 28, 19, true);
    batch.MoveWindow(m_pathBoxes[1], barRight, 40, r - 28 - 4 - barRight, 19, true);
    batch.MoveWindow(m_lists[1], barRight, 63, r - barRight, listsBottom - 63, true);
}

void FormCompareManually::OnSplitterMoved(int distance, int controlId)
{
    if (controlId != kSplitterId)
        return;
    // The distance is added to the split, so a drag of -30 from 450 gives 420 before
    // LayoutControls places everything from it.
    m_nSplitterX += distance;
    LayoutControls();
    m_splitter->RepaintPanes(true);
}

void FormCompareManually::SetStatus(const std::u16string& text)
{
    m_strStatus = text;
    m_statusBar->SetPaneTextById(kStatusPaneId, text);
}

void FormCompareManually::RefreshPanel(ComparePanel panel)
{
    const std::size_t i = Index(panel);
    // The delegate is fitted to both panels' lines because a line's shown text depends on the
    // other panel's line at the same index; its result says whether the column width changed.
    const bool newWidth = m_delegates[i]->FitLines(m_lines.Panel(panel).lines,
                                                   m_lines.Panel(CCompareLines::Other(panel)).lines, m_bShowLineNumbers);
    m_models[i]->Refresh();
    // The list keeps the size of its first row: a column of another width needs a new layout.
    if (newWidth)
        m_lists[i]->doItemsLayout();
}

void FormCompareManually::RefreshBoth()
{
    // Both lists are refreshed after any change to one panel, since each list's marks and shown
    // text depend on the other panel.
    RefreshPanel(ComparePanel::First);
    RefreshPanel(ComparePanel::Second);
}

bool FormCompareManually::RefuseWhileScanning()
{
    // The scan hands events to this window while it runs; reading a message now would share
    // the reader's temporary files with it.
    if (!theApp.m_bScanning)
        return false;
    SetStatus(u"Files cannot be loaded while a scan is running.");
    return true;
}

void FormCompareManually::LoadPanel(ComparePanel panel)
{
    STR_COMPARE_PANEL& own = m_lines.Panel(panel);
    // A path naming the other panel's file is refused; AcceptPath has then emptied the path, which
    // makes SetPanelFile return false.
    if (!m_lines.AcceptPath(panel, own.strPath.Raw()))
        return;
    m_pathBoxes[Index(panel)]->setText(Q(ShownText(own.strPath)));

    // The file as it is before it is read: the actions on the panel act on this file only.
    const STR_FILE_STAMP shown = ShownFileStamp(own.strPath.Raw());
    STR_FILE_ITEM item;
    item.FilePath = own.strPath;
    std::string headerText;
    std::u16string plainText;
    std::u16string htmlText;
    // The application reads the message into header text and plain and HTML bodies; the
    // description in its result is the failure reason if nothing could be read.
    const STR_KEY_RESULT keyed = theApp.BuildComparisonKey(item, &headerText, &plainText, &htmlText);
    std::u16string error = keyed.Description;
    CTime lastWrite = own.lastWrite;
    GetFileModifiedTime(own.strPath.Raw(), lastWrite);
    // A key that is not to be used still shows what was read; nothing read at all is a failure.
    if (!keyed && headerText.empty() && plainText.empty() && htmlText.empty()) {
        // An empty reason gets a generic one, so the status never ends after a bare colon.
        if (error.empty())
            error = u"The file cannot be read.";
        m_lines.SetFailed(panel, error, lastWrite);
        own.shown = shown;
        RefreshBoth();
        ScrollToLineStarts(panel);
        // e.g. "The second file could not be read: " followed by the reason as ShownTextInLine
        // gives it.
        SetStatus(std::u16string(u"The ") + (panel == ComparePanel::First ? u"first" : u"second") +
                  u" file could not be read: " + ShownTextInLine(error));
        return;
    }
    // m_nViewVersion 1 puts the HTML body in the panel text, else the plain-text body.
    m_lines.SetLoaded(panel, BuildPanelText(headerText, plainText, htmlText, m_nViewVersion == 1), lastWrite);
    own.shown = shown;
    RefreshBoth();
    ScrollToLineStarts(panel);
    SetStatus(kReadyText);
}

void FormCompareManually::ScrollToLineStarts(ComparePanel panel)
{
    // A panel scrolled sideways for the last file would show a file of short lines as empty.
    m_lists[Index(panel)]->horizontalScrollBar()->setValue(0);
}

bool FormCompareManually::SetPanelFile(ComparePanel panel, const std::u16string& path)
{
    if (RefuseWhileScanning())
        return false;
    m_lines.Panel(panel).strPath = path;
    LoadPanel(panel);
    // Success means the path is still set: a path refused by AcceptPath has been emptied.
    return !m_lines.Panel(panel).strPath.empty();
}

void FormCompareManually::ChooseFile(ComparePanel panel)
{
    if (RefuseWhileScanning())
        return;
    const std::u16string path =
        ChooseCompareFile(panel == ComparePanel::First ? u"Select Message-File 1" : u"Select Message-File 2",
                          u"E-Mail Files (*.eml)|*.eml|", this);
    // A cancelled chooser returns an empty path and the panel stays as it is.
    if (!path.empty())
        SetPanelFile(panel, path);
}

void FormCompareManually::EmptyPanel(ComparePanel panel)
{
    m_lines.CloseFile(panel);
    // CloseFile leaves the path to the caller, so it and its box are cleared here.
    m_lines.Panel(panel).strPath.clear();
    m_pathBoxes[Index(panel)]->clear();
    RefreshBoth();
    SetStatus(kReadyText);
}

void FormCompareManually::MarkDifferentLines()
{
    // Whether each file still exists decides if marking runs; when either is missing CCompareLines
    // clears the marks and returns the text that says why, shown in the status.
    const std::u16string text = m_lines.MarkDifferentLines(FileExists(m_lines.Panel(ComparePanel::First).strPath.Raw()),
                                                          FileExists(m_lines.Panel(ComparePanel::Second).strPath.Raw()));
    RefreshBoth();
    SetStatus(text);
}

void FormCompareManually::ShowStep(int index)
{
    // A result of -1 means there is no further difference: nothing is refreshed or scrolled.
    if (index < 0)
        return;
    RefreshBoth();
    // Both lists scroll to the same row index, since a step makes that index current in both
    // panels; a panel with fewer lines has no valid row there and does not scroll.
    for (ComparePanel panel : {ComparePanel::First, ComparePanel::Second}) {
        QListView* list = m_lists[Index(panel)];
        const QModelIndex row = list->model()->index(index, 0);
        if (row.isValid())
            list->scrollTo(row, QAbstractItemView::EnsureVisible);
    }
}

void FormCompareManually::GoToNextDifference() { ShowStep(m_lines.GoToNextDifference()); }

void FormCompareManually::GoToPreviousDifference() { ShowStep(m_lines.GoToPreviousDifference()); }

void FormCompareManually::ClearAllDifferenceMarks()
{
    m_lines.ClearDifferenceMarks(ComparePanel::First);
    m_lines.ClearDifferenceMarks(ComparePanel::Second);
    RefreshBoth();
    SetStatus(kReadyText);
}

void FormCompareManually::CopySelectedLines(ComparePanel panel)
{
    const QModelIndexList rows = m_lists[Index(panel)]->selectionModel()->selectedRows();
    std::vector<int> selected;
    for (const QModelIndex& row : rows)
        selected.push_back(row.row());
    const std::u16string text = m_lines.SelectedLinesText(panel, selected);
    // Nothing is copied without a selection, so the clipboard keeps its earlier content.
    if (!selected.empty())
        CopyTextToClipboard(text);
}

void FormCompareManually::ShowContextMenu(ComparePanel panel, const QPoint& position)
{
    QListView* list = m_lists[Index(panel)];
    // The menu holds only Copy, so it opens only over a selection; position is in viewport
    // coordinates.
    if (!list->selectionModel()->hasSelection())
        return;
    m_selectionMenus[Index(panel)]->popup(list->viewport()->mapToGlobal(position));
}

void FormCompareManually::ShowLineNumbers(bool on)
{
    m_bShowLineNumbers = on;
    m_lineNumbersAction->setChecked(on);
    m_lineNumbersButton->setChecked(on);
    // Both lists are refreshed because the "%d: " prefix changes each row's text and can change
    // the column width.
    RefreshBoth();
}

void FormCompareManually::ScrollBothPanels(bool on)
{
    m_bScrollBothPanels = on;
    m_scrollTogetherAction->setChecked(on);
    // Only the flag and its two check marks change; the lists line up from the next scroll on.
    m_scrollTogetherButton->setChecked(on);
}

void FormCompareManually::SetViewVersion(int version)
{
    // During a scan the check mark goes back to the current version, since the action group has
    // already moved it to the clicked one.
    if (RefuseWhileScanning()) {
        (m_nViewVersion == 1 ? m_htmlAction : m_plainTextAction)->setChecked(true);
        return;
    }
    m_nViewVersion = version == 1 ? 1 : 0;
    (m_nViewVersion == 1 ? m_htmlAction : m_plainTextAction)->setChecked(true);
    // Each panel with a path is read again to build its text from the other body; an empty panel
    // stays empty.
    for (ComparePanel panel : {ComparePanel::First, ComparePanel::Second}) {
        if (!m_lines.Panel(panel).strPath.empty())
            LoadPanel(panel);
    }
}

void FormCompareManually::FollowScroll(ComparePanel panel, int value)
{
    const std::size_t own = Index(panel);
    const std::size_t other = 1 - own;
    // Panel 0 moved by the user sets m_scrolling[0] and moves list 1; list 1's valueChanged then
    // calls FollowScroll(1), which sees m_scrolling[0] and returns instead of pushing the value
    // back to list 0.
    if (!m_bScrollBothPanels || m_scrolling[other])
        return;
    m_scrolling[own] = true;
    m_lists[other]->verticalScrollBar()->setValue(value);
    m_scrolling[own] = false;
}

void FormCompareManually::ScrollBoth(int lines)
{
    for (QListView* list : m_lists) {
        m_scrolling.fill(true); // each list moves by itself here
        QScrollBar* bar = list->verticalScrollBar();
        // The value counts rows (ScrollPerItem), so lines = 1 moves one row, and setValue keeps it
        // within the bar's range.
        bar->setValue(bar->value() + lines);
    }
    // Cleared only after both lists moved, so neither list's FollowScroll copied its value to the
    // other.
    m_scrolling.fill(false);
}

namespace {

// A valid stamp of the file as the panel shows it, else null: the file actions then act on the
// file at the path, whatever it is.
const STR_FILE_STAMP* ShownStamp(const STR_COMPARE_PANEL& panel)
{
    return panel.shown.Valid ? &panel.shown : nullptr;
}

// The status of an action refused because another program changed the file since it was shown;
// the panel stays as it is, and the modification check offers to load the file again.
std::u16string ChangedSinceShownText(ComparePanel panel, const char16_t* notDone)
{
    // e.g. "The first file was changed by another program since it was shown, and was not
    // deleted."
    return std::u16string(panel == ComparePanel::First ? u"The first" : u"The second") +
           u" file was changed by another program since it was shown, and was not " + notDone + u".";
}

} // namespace

void FormCompareManually::RecycleFile(ComparePanel panel)
{
    const std::u16string path = m_lines.Panel(panel).strPath.Raw();
    // Only the file as shown goes. One that could not be moved to the trash stays shown: it is
    // still there.
    bool changed = false;
    // ::RecycleFile is the free function, not this member. The panel empties on success, and also
    // when the path was already empty; a refusal keeps the panel, with a status only when the file
    // changed since it was shown.
    if (!path.empty() && !::RecycleFile(path, ShownStamp(m_lines.Panel(panel)), &changed)) {
        if (changed)
            SetStatus(ChangedSinceShownText(panel, u"moved to the trash"));
        return;
    }
    EmptyPanel(panel);
}

void FormCompareManually::WipeFile(ComparePanel panel)
{
    const std::u16string path = m_lines.Panel(panel).strPath.Raw();
    // Only a Changed result keeps the panel; every other result, a failure included, empties it,
    // as does an empty path.
    if (!path.empty() && WipeMessageFile(path, ShownStamp(m_lines.Panel(panel))) == FileActionResult::Changed) {
        SetStatus(ChangedSinceShownText(panel, u"deleted"));
        return;
    }
    EmptyPanel(panel);
}

void FormCompareManually::MoveFile(ComparePanel panel)
{
    STR_COMPARE_PANEL& own = m_lines.Panel(panel);
    // Nothing happens without a path or when no file is at it any more.
    if (own.strPath.empty() || !FileExists(own.strPath.Raw()))
        return;
    std::u16string folder;
    const std::u16string title =
        panel == ComparePanel::First ? u"Move File 1 to Folder:" : u"Move File 2 to Folder:";
    // A cancelled folder choice leaves everything as it is.
    if (!BrowseForFolder(title, folder, this, false))
        return;
    FileActionResult result = FileActionResult::Failed;
    // The returned path is where the file went; an empty one with any result other than Changed is
    // reported as a failed move.
    const std::u16string target = MoveMessageFile(own.strPath.Raw(), folder, ShownStamp(own), &result);
    if (result == FileActionResult::Changed) {
        SetStatus(ChangedSinceShownText(panel, u"moved"));
        return;
    }
    if (target.empty()) {
        SetStatus(u"The file could not be moved.");
        return;
    }
    // The panel keeps its lines under the new path, with a fresh stamp of the moved file so later
    // actions act on it there.
    own.strPath = target;
    own.shown = ShownFileStamp(target);
    m_pathBoxes[Index(panel)]->setText(Q(ShownText(target)));
}

void FormCompareManually::OpenFile(ComparePanel panel)
{
    const std::u16string& path = m_lines.Panel(panel).strPath.Raw();
    // The file is opened with the shell only if it still exists.
    if (!path.empty() && FileExists(path))
        ShellOpenFile(path, false);
}

void FormCompareManually::LocateFile(ComparePanel panel)
{
    const std::u16string& path = m_lines.Panel(panel).strPath.Raw();
    // Unlike Open, Locate does not test that the file still exists.
    if (!path.empty())
        ShowInExplorer(path);
}

void FormCompareManually::CheckFilesModified()
{
    for (ComparePanel panel : {ComparePanel::First, ComparePanel::Second}) {
        STR_COMPARE_PANEL& own = m_lines.Panel(panel);
        // Panels without a load are not watched.
        if (!own.bLoaded)
            continue;
        CTime current;
        // The file is checked against the last-write time stored at load; a missing file empties
        // the panel.
        switch (CheckShownFile(own.strPath.Raw(), own.lastWrite, current)) {
        case FileWatchResult::Unchanged:
            break;
        case FileWatchResult::Missing:
            EmptyPanel(panel);
            break;
        case FileWatchResult::Modified: {
            // Asked again at the next check unless reloaded; not while a scan runs.
            if (theApp.m_bScanning)
                break;
            // The timer stops while the question is open, so no further check and no second
            // question start meanwhile; it then restarts with the full interval.
            m_timer.stop();
            const int answer = AskCompareQuestion(std::u16string(PanelWord(panel)) + u" file was modified. Reload?",
                                                  u"Compare Text Files", this);
            if (answer == kAnswerYes)
                LoadPanel(panel);
            m_timer.start(kModificationCheckMs);
            break;
        }
        }
    }
}

void FormCompareManually::Stack()
{
    StackOnWorkArea(*this);
}
