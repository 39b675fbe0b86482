/*
 * Keeps, under one mutex, a map from each variable the process set for itself to the value the
 * user had for it. SetOwnEnvironmentVariable records that value before its first setenv for a
 * name. EnvironmentForChildren copies environ, leaving out those names, then adds back each one
 * the user had, at the user's value.
 */
#include "text/own_environment.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

extern char** environ;

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

// The user's value of each variable this process set for itself; none when there was no value.
std::map<std::string, std::optional<std::string>>& UserValues()
{
    static std::map<std::string, std::optional<std::string>> values;
    return values;
}

} // namespace

bool SetOwnEnvironmentVariable(const char* name, const char* value)
{
    const std::lock_guard<std::mutex> guard(Lock());
    auto& user = UserValues();
    // Only the first call for a name records it, so setting the same variable twice still
    // remembers the user's value and not the program's first one.
    if (user.find(name) == user.end()) {
        const char* had = std::getenv(name);
        user.emplace(name, had != nullptr ? std::optional<std::string>(had) : std::nullopt);
    }
    return ::setenv(name, value, 1) == 0;
}

std::vector<std::string> EnvironmentForChildren()
{
    const std::lock_guard<std::mutex> guard(Lock());
    const auto& user = UserValues();
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // The name is the text up to the first "="; an entry without "=" is compared whole.
        if (user.find(name) == user.end())
            entries.push_back(text);
    }
    for (const auto& [name, value] : user)
        if (value)
            entries.push_back(name + "=" + *value);
    return entries;
}
