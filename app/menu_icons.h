// The pictures of the main window's commands (menu bar, main-menu popup, the dialog's buttons
// and the settings window's category list), by command id.
#pragma once

#include <QIcon>

#include <cstdint>

// The icon resource and size of a command: the size asked for, unless the command's picture
// has a fixed size, which is then written back to width and height. A command without a
// picture of its own gets the generic one (291) at 18 x 18.
struct STR_MENU_ICON {
    uint32_t resource = 0;
    int width = 0;
    int height = 0;
};
STR_MENU_ICON MainMenuIconFor(uint32_t commandId, int width, int height, bool fixSize);

// The icon itself, drawn at the size MainMenuIconFor gives; width and height are in/out.
QIcon LoadMainMenuIcon(uint32_t commandId, int& width, int& height, bool fixSize);

// The picture of a menu item that opens a submenu and has no picture of its own.
QIcon LoadSubmenuIcon(int width, int height);

// The icon size of the main dialog's menus.
inline constexpr int kMainMenuIconSize = 32;
