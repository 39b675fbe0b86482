// Registers COMMAND as the program that opens web pages, as the system's settings name it.
#pragma once

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

inline void SetBrowserCommand(const std::u16string& command)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, nullptr, REG_SZ, reinterpret_cast<const uint8_t*>(command.c_str()),
                             static_cast<uint32_t>((command.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
