// The folder that holds all emulated Windows state (registry hives, program and common folders).
#pragma once

#include <string>

// $PRVX_PLATFORM_ROOT when set and not empty, else $XDG_DATA_HOME/parvex/platform, else
// $HOME/.local/share/parvex/platform. The folder is not created here. Empty when none of the
// variables gives a usable absolute path.
std::string GetPlatformRoot();
