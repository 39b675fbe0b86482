// This program's version block: its names, version and copyright.
#pragma once

#include <cstdint>

// Each text is a UTF-16 array ending in NUL, so it can be passed wherever a wide C string is
// expected.
inline constexpr char16_t kProgramProductName[] = u"Parvex";
inline constexpr char16_t kProgramCompanyName[] = u"Parvex";
inline constexpr char16_t kProgramDescription[] = u"Parvex - duplicate e-mail message finder";
inline constexpr char16_t kProgramVersionText[] = u"1.0.0.0";
inline constexpr std::uint16_t kProgramVersionParts[4] = {1, 0, 0, 0};
inline constexpr char16_t kProgramCopyright[] = u"Copyright (C) 2026 The Parvex developers";
