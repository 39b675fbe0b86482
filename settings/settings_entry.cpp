/*
 * Opens the settings window modally, either on a given category or on the category a Settings menu
 * command names.
 */
#include "settings/settings_entry.h"

#include "settings/form_settings.h"

int RunSettingsWindow(int16_t category, QWidget* parent)
{
    FormSettings window(category, parent);
    return window.exec();
}

bool RunSettingsCommand(uint32_t commandId, QWidget* parent)
{
    const int16_t category = CategoryForCommand(commandId);
    // Only -2, the value for a command that is none of the Settings commands, is below
    // CategoryLast. The window's OK or Cancel result is not passed on.
    if (category < CategoryLast)
        return false;
    RunSettingsWindow(category, parent);
    return true;
}
