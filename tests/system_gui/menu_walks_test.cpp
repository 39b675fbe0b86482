/*
 * Tests for the menu helpers that walk a QMenu tree by command id: enabling, exclusive checking,
 * lookup, collecting ids, copying a tree and reading item texts. Each test builds the same
 * two-level sample menu, so ids 201 and 202 sit in the Recent submenu. This placement shows
 * whether a helper descends into submenus or stays at the top level.
 */
#include "system/gui/menu_walks.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// File: Open (101), Save (102), separator, Recent > [One (201), Two (202)], Exit (103).
std::unique_ptr<QMenu> SampleMenu()
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("&File"));
    SetMenuCommandId(menu->addAction(QStringLiteral("&Open...\tCtrl+O")), 101);
    QAction* save = menu->addAction(QStringLiteral("&Save"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SetMenuCommandId(save, 102);
    menu->addSeparator();
    QMenu* recent = menu->addMenu(QStringLiteral("&Recent"));
    SetMenuCommandId(recent->addAction(QStringLiteral("One")), 201);
    SetMenuCommandId(recent->addAction(QStringLiteral("Two")), 202);
    SetMenuCommandId(menu->addAction(QStringLiteral("E&xit")), 103);
    return menu;
}

// Depth-first search. A submenu entry is never matched itself; only the leaf actions under it are
// compared by id. Returns null when no leaf carries the id.
QAction* Find(QMenu* menu, int id)
{
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = Find(action->menu(), id)) return found;
        } else if (MenuCommandId(action) == id) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

TEST(MenuWalks, EnableCheckFindCollect)
{
    auto menu = SampleMenu();
    EnableAllMenuItems(menu.get(), false);
    // Ids 201 and 202 are in Recent, so this shows EnableAllMenuItems recurses into submenus.
    for (int id : {101, 102, 103, 201, 202}) EXPECT_FALSE(Find(menu.get(), id)->isEnabled()) << id;
    EnableAllMenuItems(menu.get(), true);
    for (int id : {101, 102, 103, 201, 202}) EXPECT_TRUE(Find(menu.get(), id)->isEnabled()) << id;

    // Checking 202 unchecks every other item, including 101–103 at the top level, so exclusivity
    // spans the whole tree.
    CheckOnlyMenuItem(menu.get(), 202);
    for (int id : {101, 102, 103, 201}) EXPECT_FALSE(Find(menu.get(), id)->isChecked()) << id;
    EXPECT_TRUE(Find(menu.get(), 202)->isChecked());
    // Moving the check to 101 must clear 202 one level down.
    CheckOnlyMenuItem(menu.get(), 101);
    EXPECT_TRUE(Find(menu.get(), 101)->isChecked());
    EXPECT_FALSE(Find(menu.get(), 202)->isChecked());

    struct Case { int id; bool found; };
    for (const Case& c : {Case{101, true}, Case{202, true}, Case{103, true}, Case{999, false}})
        EXPECT_EQ(MenuContainsCommand(menu.get(), c.id), c.found) << c.id;
    // A null menu gives false instead of failing.
    EXPECT_FALSE(MenuContainsCommand(nullptr, 101));

    std::vector<int> ids = {7};
    CollectMenuCommands(menu.get(), ids);
    // Ids are appended after the existing 7, depth-first: the Recent ids 201 and 202 come before
    // 103, and the separator and the submenu entry add nothing.
    EXPECT_EQ(ids, (std::vector<int>{7, 101, 102, 201, 202, 103}));
}

TEST(MenuWalks, CopyKeepsTreeAndSeparators)
{
    auto source = SampleMenu();
    QMenu target;
    SetMenuCommandId(target.addAction(QStringLiteral("Already")), 1);
    CopyMenuTree(source.get(), &target);
    const QList<QAction*> items = target.actions();
    // The target's own item stays first, then the five copied entries: Open, Save, separator,
    // Recent and Exit.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(MenuCommandId(items[0]), 1);
    EXPECT_EQ(items[1]->text(), QStringLiteral("&Open...\tCtrl+O"));
    EXPECT_EQ(MenuCommandId(items[1]), 101);
    // Save's shortcut was set with setShortcut rather than written into its text, so the copy
    // appends a tab and the shortcut to its text.
    EXPECT_TRUE(items[2]->text().startsWith(QStringLiteral("&Save\t")));
    EXPECT_TRUE(items[3]->isSeparator());
    ASSERT_NE(items[4]->menu(), nullptr);
    EXPECT_EQ(items[4]->menu()->title(), QStringLiteral("&Recent"));
    ASSERT_EQ(items[4]->menu()->actions().size(), 2);
    EXPECT_EQ(MenuCommandId(items[4]->menu()->actions()[1]), 202);
    EXPECT_EQ(MenuCommandId(items[5]), 103);

    QMenu longTexts;
    SetMenuCommandId(longTexts.addAction(QString(100, QLatin1Char('x'))), 5);
    QMenu copy;
    CopyMenuTree(&longTexts, &copy);
    // A 100-character text is cut to 63 characters in the copy.
    EXPECT_EQ(copy.actions()[0]->text().size(), 63);
}

TEST(MenuWalks, ItemTexts)
{
    auto menu = SampleMenu();
    std::u16string label, withShortcut;
    GetMenuItemTexts(menu.get(), 101, label, withShortcut, false);
    // The label drops the "&", the "..." and the tab-separated shortcut, while the second text
    // shows the shortcut in brackets.
    EXPECT_EQ(label, u"Open");
    EXPECT_EQ(withShortcut, u"Open... [Ctrl+O]");

    label.clear();
    withShortcut.clear();
    GetMenuItemTexts(menu.get(), 102, label, withShortcut, false);
    EXPECT_EQ(label, u"Save");
    EXPECT_EQ(withShortcut, u"Save [Ctrl+S]");

    // With false, 201 inside Recent is not reached and label keeps "Save" from the call before, so
    // false limits the search to the top level.
    GetMenuItemTexts(menu.get(), 201, label, withShortcut, false);
    EXPECT_EQ(label, u"Save");
    GetMenuItemTexts(menu.get(), 201, label, withShortcut, true);
    EXPECT_EQ(label, u"One");
    EXPECT_EQ(withShortcut, u"One");
    // An unknown id searched with true leaves label empty.
    GetMenuItemTexts(menu.get(), 999, label, withShortcut, true);
    EXPECT_EQ(label, u"");
}
