#pragma once
// Message fixtures of the store tests and the UTF-8 forms of program texts.

#include "text/codepage.h"

#include <string>

inline std::string Utf8(const std::u16string& text)
{
    return WideToNarrow(text, 65001, 65001);
}

inline std::u16string Wide(const std::string& text)
{
    return NarrowToWide(text, 65001, 65001);
}

inline std::string FixturePath(const std::string& name)
{
    return std::string(PRVX_TEST_DATA_DIR) + "/store/" + name;
}
