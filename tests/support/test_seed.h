#pragma once
// The seed of a generated test: the number in the named environment variable where it is set,
// else the test's fixed seed (what ./test runs).

#include <cstdint>
#include <cstdlib>

inline std::uint32_t TestSeed(const char* variable, std::uint32_t fixed)
{
    const char* given = std::getenv(variable);
    return given != nullptr && *given != '\0' ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10)) : fixed;
}
