// Single registry values on the registry stand-in.
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <string>

// The string value of the open key (the default value for an empty name), whatever its length,
// without its terminating NUL; false when it cannot be read.
bool QueryRegistryText(HKEY key, const std::u16string& name, std::u16string& text);

// The value read into a buffer of 255 UTF-16 units (510 bytes); empty when the key or the value
// cannot be read or does not fit.
std::u16string ReadRegistryString(HKEY root, const std::u16string& subKey, const std::u16string& name);
