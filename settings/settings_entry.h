// Opening the settings window from the program's commands.
#pragma once

#include <cstdint>

class QWidget;

// Builds the settings window on the category (a SettingsCategory; -1 the category last closed
// with OK), runs it modally and destroys it. 1 after OK, 0 after Cancel.
int RunSettingsWindow(int16_t category, QWidget* parent = nullptr);

// The Settings menu's commands: opens the window on the category the command names and
// returns true; false (nothing shown) for any other command.
bool RunSettingsCommand(uint32_t commandId, QWidget* parent = nullptr);
