// Paths that the platform's stand-ins keep of files under the platform root are kept relative to
// the root, so that a root copied or moved elsewhere works on its own files and never on the
// original's: a registry value that names such a path is REG_EXPAND_SZ text beginning with the
// variable that stands for the root (as Windows keeps a profile's folders as
// "%USERPROFILE%\..."), and every reader expands it. A value that an earlier build wrote holds the
// absolute path: it is read as before, and the store's readers rewrite it in the relative form
// when they open the store (MigrateRegistryPathValue). A path outside the root is kept as it is.
#pragma once

#include "platform/registry.h"

#include <string>

// The variable that stands for the platform root at the start of a kept path.
inline constexpr char16_t kPlatformRootVariable[] = u"%PRVX_PLATFORM_ROOT%";

// The text with a leading root variable (in any case) replaced by the platform root; any other
// text, and all of it when there is no platform root, as it is.
std::u16string ExpandPlatformRoot(const std::u16string& text);

// The form a path is kept in: the root variable followed by "/" and the path below the root
// (links resolved, see PathBelowPlatformRoot) when the path lies inside the platform root, the
// variable alone for the root itself; else the path as given.
std::u16string RootRelativeForm(const std::u16string& path);

// Sets a registry value (the key made when missing) to a path in its kept form: REG_EXPAND_SZ
// when it is relative to the root, REG_SZ otherwise. The registry's error code.
long SetRegistryPathValue(HKEY hive, const char16_t* key, const char16_t* name, const std::u16string& path);

// Rewrites a text value (REG_SZ or REG_EXPAND_SZ) that names a path inside the platform root by
// its absolute path in the kept form; the rest of the hive stays as it is. True when the value was
// rewritten; a missing value, one of another type, one relative already or outside the root, a
// hive that cannot be written and one with lines that could not be read leave it as it is.
bool MigrateRegistryPathValue(HKEY hive, const char16_t* key, const char16_t* name);
