// The folder tree on screen: an item model over CFolderTree and the tree view that shows it,
// each node with its check-mark picture in front of its folder picture.
#pragma once

#include "engine/folder_tree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QTreeView>

#include <array>

class CFolderTreeModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    // The pictures are drawn at iconSize x iconSize.
    CFolderTreeModel(CFolderTree& tree, int iconSize, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QModelIndex IndexOf(const STR_FOLDER_NODE* node) const;
    static STR_FOLDER_NODE* NodeOf(const QModelIndex& index);
    int IconSize() const { return m_iconSize; }

    // Around a rebuild of the tree.
    void BeginReload() { beginResetModel(); }
    void EndReload() { endResetModel(); }

signals:
    // A node's expansion changed in the tree (checking a folder shows it).
    void ExpansionChanged(const QModelIndex& index, bool expanded);

private:
    CFolderTree& m_tree;
    int m_iconSize;
    std::array<QIcon, 4> m_stateIcons;   // index = check state; 0 is never shown
    std::array<QIcon, 5> m_folderIcons;  // index = node picture
};

class CFolderTreeView final : public QTreeView {
    Q_OBJECT

public:
    explicit CFolderTreeView(QWidget* parent = nullptr);

    // Whether a point of the viewport lies on the check-mark picture of the node there.
    bool IsOnCheckMark(const QPoint& viewportPoint) const;
    // Follows the model's expansion flags (after a reload).
    void ApplyExpansion(const QModelIndex& parent = {});

signals:
    // The check box of a node was clicked, or Space pressed on the selected node.
    void ToggleRequested(const QModelIndex& index);
    // The context menu is asked for at this screen position (mouse or keyboard).
    void ContextMenuRequested(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
