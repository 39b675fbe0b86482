#include "controls/menu_picture_style.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// The first item of a menu drawn with the program's menu style: "Grid-Lines" without a
// picture, checkable or not and checked or not. A second item that is checked keeps room for
// check marks in the menu whatever the first is.
QImage DrawFirstItem(bool checkable, bool checked)
{
    CMenuPictureStyle style(24);
    QMenu menu;
    menu.setStyle(&style);
    QAction* item = menu.addAction(QStringLiteral("Grid-Lines"));
    item->setCheckable(checkable);
    item->setChecked(checked);
    QAction* other = menu.addAction(QStringLiteral("Always"));
    other->setCheckable(true);
    other->setChecked(true);
    menu.adjustSize();
    const QImage image = menu.grab().toImage().copy(menu.actionGeometry(item));
    menu.setStyle(nullptr);
    return image;
}

} // namespace

TEST(MenuPictureStyle, AnItemWithoutAPictureShowsOnlyACheckMark)
{
    const QImage plain = DrawFirstItem(false, false);
    const QImage unchecked = DrawFirstItem(true, false);
    const QImage checked = DrawFirstItem(true, true);
    ASSERT_FALSE(plain.isNull());
    ASSERT_EQ(plain.size(), unchecked.size());
    // Unchecked, the item looks like one that cannot be checked: no empty box before its text.
    EXPECT_EQ(unchecked, plain);
    // Checked, a mark is drawn.
    EXPECT_NE(checked, plain);
}
