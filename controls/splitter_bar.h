#pragma once
// Splitter bars: a thin bar between two groups of a dialog's controls (panes) that the user
// drags. The bar does not own the layout: after a drag it moves itself, fits the panes to it and
// tells its dialog how far it moved (moved); the dialog keeps the position and, when it lays
// itself out again, asks the bar to clamp it (ClampBarPos). A vertical bar (CxSplitterWnd)
// moves along x between panes on its left and right, a horizontal one (CySplitterWnd) along y
// between panes above and below.

#include "controls/splitter_math.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QRubberBand;

class CSplitterBar : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSplitterBar)

public:
    ~CSplitterBar() override;

    // Takes the placeholder's place in the dialog (the placeholder is hidden); id names the bar
    // in moved.
    bool SubclassPlaceholder(QWidget* dialog, QWidget* placeholder, int controlId);
    // Empties the pane lists and gives the place back to the placeholder.
    void UnsubclassPlaceholder();
    void SetPaneMinimums(int low, int high);
    void SetBarCursor(const QCursor& cursor) { setCursor(cursor); }
    void RemoveAllPanes();
    // Fits the panes to the bar: low panes end one pixel before it, high panes start one pixel
    // after it.
    void LayoutPanes();
    void RepaintPanes(bool barToo);

    int ControlId() const { return m_nControlId; }
    // The bar's place in the dialog as it was last read or clamped.
    QRect BarRect() const { return m_rcBar; }
    int MinimumLow() const { return m_nMinimumLow; }
    int MinimumHigh() const { return m_nMinimumHigh; }
    bool IsDragging() const { return m_tracker != nullptr; }

signals:
    // After a drag: the signed distance moved in pixels and the bar's id.
    void moved(int distance, int controlId);

protected:
    CSplitterBar(Qt::Orientation orientation, QWidget* parent);

    void AddPane(QWidget* pane, bool lowSide);
    // The position along the axis clamped between the two limits with the minimums.
    void ClampAlong(int& position, int thickness, int low, int high);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    int Along(QPoint point) const { return m_orientation == Qt::Vertical ? point.x() : point.y(); }
    QRect RectInDialog(const QWidget* widget) const;
    void ReadBarRect();
    void EndDrag();

    Qt::Orientation m_orientation; // of the bar itself: a vertical bar moves along x
    QRect m_rcBar;
    bool m_bHover = false;
    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_placeholder;
    std::vector<QPointer<QWidget>> m_lowPanes;
    std::vector<QPointer<QWidget>> m_highPanes;
    int m_nMinimumLow = 0;
    int m_nMinimumHigh = 0;
    int m_nControlId = 0;

    // The drag in progress.
    QRubberBand* m_tracker = nullptr;
    QRect m_dragStartRect;
    BarDragRange m_dragRange;
    int m_nGrab = 0;
    int m_nDistance = 0;
};

// A vertical bar moved along x, panes on its left and right; minimums 10 and 10 once it has
// taken its placeholder's place.
class CxSplitterWnd final : public CSplitterBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CxSplitterWnd)

public:
    explicit CxSplitterWnd(QWidget* parent = nullptr);
    bool SubclassPlaceholder(QWidget* dialog, QWidget* placeholder, int controlId);
    bool AddLeftPane(QWidget* pane);
    bool AddRightPane(QWidget* pane);
    // Places the bar of the thickness at the position within [low, high] of the dialog, keeping
    // the minimums where it can.
    void ClampBarPos(int& position, int thickness, int low, int high) { ClampAlong(position, thickness, low, high); }
};

// A horizontal bar moved along y, panes above and below; its owner sets the minimums (0 until
// then).
class CySplitterWnd final : public CSplitterBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CySplitterWnd)

public:
    explicit CySplitterWnd(QWidget* parent = nullptr);
    bool AddTopPane(QWidget* pane);
    bool AddBottomPane(QWidget* pane);
    // As CxSplitterWnd::ClampBarPos along y; the bottom limit comes before the top limit.
    void ClampBarPos(int& position, int thickness, int bottom, int top) { ClampAlong(position, thickness, top, bottom); }
};
