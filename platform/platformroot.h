// The folder that holds all emulated Windows state (registry hives, program and common folders).
#pragma once

#include <optional>
#include <string>

// $PRVX_PLATFORM_ROOT when set and not empty, else $XDG_DATA_HOME/parvex/platform, else
// $HOME/.local/share/parvex/platform. The folder is not created here. Empty when none of the
// variables gives a usable absolute path.
std::string GetPlatformRoot();

// Whether the path lies inside the platform root (or is it), with both made absolute and their
// links resolved as far as they exist. A copy of a platform root whose settings still name a
// folder of the original by its absolute path gives false for that folder.
bool IsInsidePlatformRoot(const std::string& path, const std::string& platformRoot);

// The path below the platform root that the path names, with both made absolute and their links
// resolved as far as they exist ("/"-separated, no trailing "/"; empty for the root itself);
// nothing when the path lies outside the root (a link inside it that leads out included).
std::optional<std::string> PathBelowPlatformRoot(const std::string& path, const std::string& platformRoot);

// The platform root as one text for all its spellings: absolute, its links resolved as far as
// they exist, without "." or ".." and without a trailing slash. Empty when there is no root.
std::string CanonicalPlatformRoot();
