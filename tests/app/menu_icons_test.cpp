/*
 * Checks how the main menu picks and sizes each command's picture, and that the command table and
 * menu shape agree. MainMenuIconFor maps an id to a resource and size, and LoadMainMenuIcon loads
 * it and writes any fixed size back into the caller's width and height.
 */
#include "app/main_commands.h"
#include "app/menu_icons.h"

#include <gtest/gtest.h>

#include <set>

TEST(MenuIcons, GiveEachCommandItsPictureAndFixedSizes)
{
    struct Case {
        uint32_t command;
        bool fixSize;
        STR_MENU_ICON expected;
    };
    // Every case asks for 32 by 32, so id 0, which matches no command here, shows the fallback
    // also expected for 32785.
    const Case cases[] = {
        {32772, true, {310, 18, 18}},  // End Session: fixed
        {32781, true, {204, 32, 32}},  // Light: as asked
        {32782, true, {245, 32, 16}},  // Start the Scan: the asked width, 16 high
        {32843, true, {209, 20, 20}},
        {32854, true, {208, 18, 18}},  // cross-folder comparison: fixed only when asked
        {32854, false, {208, 32, 32}},
        {32998, true, {303, 32, 32}},  // Remove shares Clear's picture
        {32785, true, {291, 18, 18}},  // Refresh has none of its own
        {0, true, {291, 18, 18}},
    };
    for (const Case& c : cases) {
        const STR_MENU_ICON icon = MainMenuIconFor(c.command, 32, 32, c.fixSize);
        EXPECT_EQ(icon.resource, c.expected.resource) << c.command;
        EXPECT_EQ(icon.width, c.expected.width) << c.command;
        EXPECT_EQ(icon.height, c.expected.height) << c.command;
    }
    // Passed by reference: a fixed size overwrites the asked 32.
    int width = 32, height = 32;
    EXPECT_FALSE(LoadMainMenuIcon(32896, width, height, true).isNull());
    EXPECT_EQ(width, 18) << "a fixed size is written back";
    EXPECT_EQ(height, 18);
}

TEST(MainCommandTable, NamesEachCommandOnceAndEveryMenuCommandIsInIt)
{
    std::set<uint32_t> ids;
    std::set<int> keys;
    for (const STR_MAIN_COMMAND& command : MainCommands()) {
        EXPECT_TRUE(ids.insert(command.id).second) << command.id;
        for (int key : command.keys) {
            // A zero key is an empty slot, so zeros may repeat.
            if (key != 0) {
                EXPECT_TRUE(keys.insert(key).second) << "two commands on one key: " << command.id;
            }
        }
        // Every picture the menus ask for exists.
        int width = 32, height = 32;
        EXPECT_FALSE(LoadMainMenuIcon(command.id, width, height, true).isNull()) << command.id;
    }
    // An entry may sit at most one level below the last popup, and may climb back out by any
    // number of levels.
    int depth = 0;
    for (const STR_MENU_ENTRY& entry : MainMenuShape()) {
        EXPECT_LE(entry.depth, depth + 1);
        depth = entry.kind == MenuEntryKind::Popup ? entry.depth + 1 : entry.depth;
        if (entry.kind == MenuEntryKind::Command) {
            EXPECT_NE(FindMainCommand(entry.id), nullptr) << entry.id;
        }
    }
}
