// The "Compare Messages" window: two message files side by side, line by line, with
// difference marks, a watch on both files and the actions on them. A modeless top-level
// window that deletes itself when closed; its settings are read when it opens and written
// when it closes. The panels' content and marks live in CCompareLines; this class shows them.
#pragma once

#include "compare/compare_lines.h"

#include <QMainWindow>
#include <QTimer>

#include <array>

class CompareLineDelegate;
class CompareLineModel;
class CStatusBarEx;
class CxSplitterWnd;
class QAction;
class QLineEdit;
class QListView;
class QMenu;
class QToolButton;

// Sections and keys of the window's settings.
inline constexpr char16_t kCompareSection[] = u"CompareFiles";
inline constexpr char16_t kWindowsSection[] = u"Windows";

class FormCompareManually final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormCompareManually)

public:
    explicit FormCompareManually(QWidget* parent = nullptr);
    ~FormCompareManually() override;

    // Shows the file in the panel as the file chooser would (refused while a scan runs, or when
    // the other panel shows the same file); true when a load ran.
    bool SetPanelFile(ComparePanel panel, const std::u16string& path);
    void MarkDifferentLines();
    void GoToNextDifference();
    void GoToPreviousDifference();
    void ClearAllDifferenceMarks();
    void CopySelectedLines(ComparePanel panel);
    void ShowLineNumbers(bool on);
    void ScrollBothPanels(bool on);
    void SetViewVersion(int version);
    void ScrollBoth(int lines);
    // The file actions of a panel.
    void RecycleFile(ComparePanel panel);
    void WipeFile(ComparePanel panel);
    void MoveFile(ComparePanel panel);
    void OpenFile(ComparePanel panel);
    void LocateFile(ComparePanel panel);
    // What timer 1 runs every 10 seconds: empties a panel whose file is gone and offers to
    // reload a file that was changed.
    void CheckFilesModified();
    void Stack();

    const CCompareLines& Lines() const { return m_lines; }
    std::u16string StatusText() const { return m_strStatus; }
    QListView* List(ComparePanel panel) const { return m_lists[Index(panel)]; }
    QLineEdit* PathBox(ComparePanel panel) const { return m_pathBoxes[Index(panel)]; }
    const QTimer& ModificationTimer() const { return m_timer; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static std::size_t Index(ComparePanel panel) { return panel == ComparePanel::First ? 0 : 1; }
    void BuildMenus();
    void BuildControls();
    void ReadSettings();
    void WriteSettings();
    void LayoutControls();
    void OnSplitterMoved(int distance, int controlId);
    void LoadPanel(ComparePanel panel);
    // The panel shows its lines from their first character.
    void ScrollToLineStarts(ComparePanel panel);
    void ChooseFile(ComparePanel panel);
    void RefreshPanel(ComparePanel panel);
    void RefreshBoth();
    void EmptyPanel(ComparePanel panel);
    void SetStatus(const std::u16string& text);
    void ShowContextMenu(ComparePanel panel, const QPoint& position);
    void FollowScroll(ComparePanel panel, int value);
    // Shows the line a step went to (nothing for -1): the lists repainted, the line in view.
    void ShowStep(int index);
    bool RefuseWhileScanning();

    CCompareLines m_lines;
    bool m_bShowLineNumbers = false;
    bool m_bScrollBothPanels = true;
    int m_nViewVersion = 0;
    std::array<bool, 2> m_scrolling{}; // re-entrance marks of the joint scrolling
    int m_nSplitterX = 400;
    std::u16string m_strStatus;

    QWidget* m_client = nullptr;
    std::array<QListView*, 2> m_lists{};
    std::array<CompareLineModel*, 2> m_models{};
    std::array<CompareLineDelegate*, 2> m_delegates{};
    std::array<QLineEdit*, 2> m_pathBoxes{};
    std::array<QToolButton*, 2> m_browseButtons{};
    QToolButton* m_lineNumbersButton = nullptr;
    QToolButton* m_scrollTogetherButton = nullptr;
    QToolButton* m_markButton = nullptr;
    QToolButton* m_previousButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    CxSplitterWnd* m_splitter = nullptr;
    CStatusBarEx* m_statusBar = nullptr;
    QAction* m_lineNumbersAction = nullptr;
    QAction* m_scrollTogetherAction = nullptr;
    QAction* m_plainTextAction = nullptr;
    QAction* m_htmlAction = nullptr;
    std::array<QMenu*, 2> m_selectionMenus{};
    QTimer m_timer;
};
