/*
 * Presents CFolderTree to Qt. CFolderTreeModel turns each STR_FOLDER_NODE into a one-column index
 * whose internal pointer is the node, takes rows from the tree's root list or from a node's
 * children, and paints each row's decoration as a check-state picture beside a folder picture. The
 * tree reports changes through two callbacks that the model installs, and these become dataChanged
 * and ExpansionChanged. CFolderTreeView writes the user's expanding and collapsing back into each
 * node's expanded flag and replays those flags with ApplyExpansion after a reload. It turns clicks
 * on the check picture, Space, Enter and the menu keys into its own signals instead of Qt's
 * default handling.
 */
#include "app/folder_tree_view.h"

#include "controls/resource_images.h"
#include "text/shown_text.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Resource numbers loaded in order into m_stateIcons and m_folderIcons. The loops index these
// tables with the arrays' sizes, so each table needs at least as many entries as its array.
constexpr uint32_t kStateIconIds[4] = {227, 228, 229, 230};
constexpr uint32_t kFolderIconIds[5] = {133, 132, 225, 226, 231};

} // namespace

CFolderTreeModel::CFolderTreeModel(CFolderTree& tree, int iconSize, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree), m_iconSize(iconSize)
{
    for (size_t i = 0; i < m_stateIcons.size(); ++i)
        m_stateIcons[i] = LoadIconResource(kStateIconIds[i], iconSize, iconSize);
    for (size_t i = 0; i < m_folderIcons.size(); ++i)
        m_folderIcons[i] = LoadIconResource(kFolderIconIds[i], iconSize, iconSize);
    // The callbacks capture the model. The main dialog's destructor clears both, so the tree
    // cannot call into the model from then on.
    m_tree.m_OnNodeChanged = [this](STR_FOLDER_NODE* node) {
        const QModelIndex index = IndexOf(node);
        // A node that IndexOf cannot place, such as a parentless node missing from the root list,
        // is not reported.
        if (!index.isValid())
            return;
        emit dataChanged(index, index);
    };
    m_tree.m_OnNodeExpanded = [this](STR_FOLDER_NODE* node) {
        const QModelIndex index = IndexOf(node);
        if (index.isValid())
            emit ExpansionChanged(index, node->expanded);
    };
}

// Only column 0 exists. The row picks from the parent node's children or from the roots, and the
// index carries the raw node pointer. That pointer holds only while the tree keeps the node, which
// is why a rebuild goes between BeginReload and EndReload.
QModelIndex CFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const CFolderTree::NodeList& list = parent.isValid() ? NodeOf(parent)->children : m_tree.Roots();
    if (static_cast<size_t>(row) >= list.size())
        return {};
    return createIndex(row, 0, list[static_cast<size_t>(row)].get());
}

// A root has no parent pointer, so its parent is the invisible root, an invalid index.
QModelIndex CFolderTreeModel::parent(const QModelIndex& child) const
{
    const STR_FOLDER_NODE* node = NodeOf(child);
    if (node == nullptr || node->parent == nullptr)
        return {};
    return IndexOf(node->parent);
}

// Only items in column 0 have children.
int CFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const CFolderTree::NodeList& list = parent.isValid() ? NodeOf(parent)->children : m_tree.Roots();
    return static_cast<int>(list.size());
}

int CFolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CFolderTreeModel::data(const QModelIndex& index, int role) const
{
    const STR_FOLDER_NODE* node = NodeOf(index);
    if (node == nullptr)
        return {};
    if (role == Qt::DisplayRole) {
        // The name in its own direction, the program's count after it, set apart: a right-to-left
        // name cannot draw the count into its middle.
        const std::u16string count = FolderNodeCount(*node);
        // Without a count, the name is shown on its own.
        if (count.empty())
            return QString::fromStdU16String(ShownText(node->text));
        return QString::fromStdU16String(ShownTextInLine(node->text) + OwnTextInLine(count));
    }
    if (role == Qt::DecorationRole) {
        // The check mark (none for state 0) and the folder's picture side by side.
        QPixmap picture(m_iconSize * 2 + 2, m_iconSize);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // Only states above CheckNone and below the array's size are drawn. Any other state leaves
        // the left slot transparent.
        if (node->state > CheckNone && node->state < static_cast<int>(m_stateIcons.size()))
            m_stateIcons[static_cast<size_t>(node->state)].paint(&painter, 0, 0, m_iconSize, m_iconSize);
        // A picture number outside the array leaves the right slot empty, but the row still shows.
        if (node->image >= 0 && node->image < static_cast<int>(m_folderIcons.size()))
            m_folderIcons[static_cast<size_t>(node->image)].paint(&painter, m_iconSize + 2, 0, m_iconSize,
                                                                  m_iconSize);
        return picture;
    }
    return {};
}

// Roots have no parent to ask for their row, so they are found by a linear search of the root
// list. Every other node takes its row from Row().
QModelIndex CFolderTreeModel::IndexOf(const STR_FOLDER_NODE* node) const
{
    if (node == nullptr)
        return {};
    if (node->parent == nullptr) {
        const CFolderTree::NodeList& roots = m_tree.Roots();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i].get() == node)
                return createIndex(static_cast<int>(i), 0, const_cast<STR_FOLDER_NODE*>(node));
        return {};
    }
    return createIndex(node->Row(), 0, const_cast<STR_FOLDER_NODE*>(node));
}

// Static, so the view and the main dialog can map an index to its node without holding the model.
STR_FOLDER_NODE* CFolderTreeModel::NodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<STR_FOLDER_NODE*>(index.internalPointer()) : nullptr;
}

CFolderTreeView::CFolderTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Folder names cannot be edited in place.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setDragEnabled(false);
    // The nodes remember what the user opened and closed, so that the tree opens only the
    // nodes it has to show.
    connect(this, &QTreeView::expanded, this, [](const QModelIndex& index) {
        if (STR_FOLDER_NODE* node = CFolderTreeModel::NodeOf(index))
            node->expanded = true;
    });
    connect(this, &QTreeView::collapsed, this, [](const QModelIndex& index) {
        if (STR_FOLDER_NODE* node = CFolderTreeModel::NodeOf(index))
            node->expanded = false;
    });
}

// The hit zone is IconSize() + 4 pixels wide from the item's left edge. With an icon size of 20,
// offsets 0 to 23 count. Nodes in CheckNone never count, and neither does a view that shows some
// other model.
bool CFolderTreeView::IsOnCheckMark(const QPoint& viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint);
    const STR_FOLDER_NODE* node = CFolderTreeModel::NodeOf(index);
    const auto* folderModel = qobject_cast<const CFolderTreeModel*>(model());
    if (node == nullptr || folderModel == nullptr || node->state == CheckNone)
        return false;
    // The decoration starts at the item's left edge plus the style's margin.
    const QRect item = visualRect(index);
    const int offset = viewportPoint.x() - item.left();
    return offset >= 0 && offset < folderModel->IconSize() + 4;
}

// Walks every row depth-first and also descends into collapsed nodes. A child flagged as expanded
// therefore opens as soon as its parent is opened later. With no model it does nothing.
void CFolderTreeView::ApplyExpansion(const QModelIndex& parent)
{
    const int rows = model() != nullptr ? model()->rowCount(parent) : 0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model()->index(row, 0, parent);
        const STR_FOLDER_NODE* node = CFolderTreeModel::NodeOf(index);
        if (node == nullptr)
            continue;
        setExpanded(index, node->expanded);
        ApplyExpansion(index);
    }
}

void CFolderTreeView::mousePressEvent(QMouseEvent* event)
{
    // The row becomes current before the toggle is asked for. The press is accepted so that
    // QTreeView neither starts its own selection nor expands the row.
    if (event->button() == Qt::LeftButton && IsOnCheckMark(event->position().toPoint())) {
        const QModelIndex index = indexAt(event->position().toPoint());
        setCurrentIndex(index);
        emit ToggleRequested(index);
        event->accept();
        return;
    }
    // Qt's handling still runs afterwards for the right button.
    if (event->button() == Qt::RightButton) {
        // The node under the mouse becomes the selected one before its menu opens.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            setCurrentIndex(index);
    }
    QTreeView::mousePressEvent(event);
}

// Without this, the second click would reach QTreeView, which expands rows on a double click.
void CFolderTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click on a check box is a second toggle, not an expansion.
    if (event->button() == Qt::LeftButton && IsOnCheckMark(event->position().toPoint())) {
        emit ToggleRequested(indexAt(event->position().toPoint()));
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void CFolderTreeView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // The keypad flag is stripped, so the keypad's Enter passes the same no-modifier test as
    // Return.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Space is consumed even when no row is current, so it never reaches QTreeView.
    if (event->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
        if (current.isValid())
            emit ToggleRequested(current);
        event->accept();
        return;
    }
    // Enter opens or closes the current row. The expanded and collapsed signals then store the new
    // state in the node.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        if (current.isValid())
            setExpanded(current, !isExpanded(current));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        // With no current row, the empty rectangle's top-left corner maps to the viewport's
        // origin.
        const QRect item = current.isValid() ? visualRect(current) : QRect();
        emit ContextMenuRequested(viewport()->mapToGlobal(item.topLeft()));
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Both the mouse and the keyboard lead to ContextMenuRequested: at the pointer for a mouse, and
// otherwise at the current row, as keyPressEvent does. The event is accepted so that no parent
// widget opens a menu as well.
void CFolderTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse)
        emit ContextMenuRequested(event->globalPos());
    else {
        const QModelIndex current = currentIndex();
        const QRect item = current.isValid() ? visualRect(current) : QRect();
        emit ContextMenuRequested(viewport()->mapToGlobal(item.topLeft()));
    }
    event->accept();
}
