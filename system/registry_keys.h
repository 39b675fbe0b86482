// Whole registry keys: making sure a key path exists, deleting a key with everything below it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/registry.h"

// The room of the path that DeleteRegistryTree builds as it descends.
inline constexpr std::size_t kRegistryTreePathChars = 520;

// Opens the key below HKEY_LOCAL_MACHINE (allUsers == 1) or HKEY_CURRENT_USER, or creates it with
// every missing key along the path. True when it exists afterwards.
bool EnsureRegistryKey(const std::u16string& keyPath, int allUsers);

// Deletes the key below root with all its sub-keys and values, depth first. The path is used as
// the working buffer (at most kRegistryTreePathChars characters with its NUL) and is given back
// as it came, without a trailing "\" it may have had. True when the key is gone afterwards (also
// when it never existed). A path that names no key below the root is refused (false): the
// root's own sub-keys are never wiped.
[[nodiscard]] bool DeleteRegistryTree(HKEY root, std::u16string& path);
