/*
 * Tests that the user's home, data, config and runtime folders, and the system data and config
 * folder lists, follow the base directory rules for each combination of HOME and the XDG
 * variables. Each row sets the variables for one iteration; the user database's home from
 * AccountHome is the expected answer wherever HOME is unset, empty or relative.
 */
#include "platform/user_folders.h"

#include "support/account_home.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The folder below a home folder, as the base directory rules build it.
std::string Below(const std::string& home, const std::string& rest)
{
    // An empty home gives an empty folder; a home of "/" avoids a doubled slash, so "/" and
    // ".config" give "/.config".
    return home.empty() ? std::string() : (home == "/" ? "" : home) + "/" + rest;
}

} // namespace

// A relative or empty value counts as unset, a trailing "/" goes, and without an absolute HOME
// the home folder is the one the user database gives the user: never the file system's root or
// the current folder by accident.
TEST(UserFolders, FollowTheBaseDirectoryRulesInAnyEnvironment)
{
    // The user database's home folder, expected wherever HOME is unusable.
    const std::string account = AccountHome();
    struct Row {
        const char* what;
        const char* home;
        const char* data;
        const char* config;
        // The runtime folder has no fallback: it is an empty string when unset, empty or relative.
        const char* runtime;
        std::string expectedHome;
        std::string expectedData;
        std::string expectedConfig;
        std::string expectedRuntime;
    };
    const Row rows[] = {
        {"everything set", "/h/me", "/d/data", "/c/conf", "/run/user/7", "/h/me", "/d/data", "/c/conf", "/run/user/7"},
        {"trailing slashes", "/h/me//", "/d/data/", nullptr, "/r/", "/h/me", "/d/data", "/h/me/.config", "/r"},
        {"base folders unset", "/h/me", nullptr, nullptr, nullptr, "/h/me", "/h/me/.local/share", "/h/me/.config", ""},
        {"base folders empty", "/h/me", "", "", "", "/h/me", "/h/me/.local/share", "/h/me/.config", ""},
        {"base folders relative", "/h/me", "data", "./conf", "run", "/h/me", "/h/me/.local/share", "/h/me/.config", ""},
        {"home at the root", "/", nullptr, nullptr, nullptr, "/", "/.local/share", "/.config", ""},
        {"no HOME", nullptr, nullptr, nullptr, nullptr, account, Below(account, ".local/share"), Below(account, ".config"), ""},
        {"an empty HOME", "", nullptr, nullptr, nullptr, account, Below(account, ".local/share"), Below(account, ".config"), ""},
        {"a relative HOME", "relhome", nullptr, nullptr, nullptr, account, Below(account, ".local/share"),
         Below(account, ".config"), ""},
        {"a relative HOME, absolute base folders", "relhome", "/d", "/c", nullptr, account, "/d", "/c", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A null value stands for an unset variable; the guards are locals, so each row's settings
        // end with its iteration.
        const ScopedVariable home("HOME", row.home);
        const ScopedVariable data("XDG_DATA_HOME", row.data);
        const ScopedVariable config("XDG_CONFIG_HOME", row.config);
        const ScopedVariable runtime("XDG_RUNTIME_DIR", row.runtime);
        EXPECT_EQ(UserHomeFolder(), row.expectedHome);
        EXPECT_EQ(UserDataHome(), row.expectedData);
        EXPECT_EQ(UserConfigHome(), row.expectedConfig);
        EXPECT_EQ(UserRuntimeFolder(), row.expectedRuntime);
    }
}

// Both lists split the value on ":", keep only absolute entries, and fall back to their defaults
// when none are left.
TEST(UserFolders, SystemFoldersKeepTheAbsoluteEntriesOrTheDefaults)
{
    struct Row {
        const char* what;
        const char* value;
        std::vector<std::string> data;
        std::vector<std::string> config;
    };
    const Row rows[] = {
        {"unset", nullptr, {"/usr/local/share", "/usr/share"}, {"/etc/xdg"}},
        {"empty", "", {"/usr/local/share", "/usr/share"}, {"/etc/xdg"}},
        {"absolute entries, empty and relative ones left out", "/a/:rel::/b", {"/a", "/b"}, {"/a", "/b"}},
        {"only relative entries", "rel:./x", {"/usr/local/share", "/usr/share"}, {"/etc/xdg"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ScopedVariable data("XDG_DATA_DIRS", row.value);
        // Both variables take the same value, so one row checks both lists.
        const ScopedVariable config("XDG_CONFIG_DIRS", row.value);
        EXPECT_EQ(SystemDataFolders(), row.data);
        EXPECT_EQ(SystemConfigFolders(), row.config);
    }
}
