// For the [[nodiscard]] check: line 6 names a failure that can be dropped; the others do not.
#pragma once
#include <string>

[[nodiscard]] bool ReadSomething(const std::string& path, std::string& bytes);
bool WriteSomething(const std::string& path, const std::string& bytes);
[[nodiscard]]
bool SaveSomething(const std::string& path);
bool IsSomething(const std::string& path);
