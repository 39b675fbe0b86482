/*
 * Checks that SHGetFolderPathW maps CSIDL values to folders built from PRVX_PLATFORM_ROOT,
 * XDG_DATA_HOME and HOME, each set by a ScopedVariable for the test's scope. It also covers the
 * fallbacks used when those variables are relative or unset.
 */
#include "platform/knownfolders.h"
#include "support/account_home.h"
#include "support/scoped_variable.h"
#include "text/native_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {


TEST(KnownFoldersTest, FoldersLieUnderTheirBases)
{
    // The root ends in a slash, yet results contain no doubled separator.
    ScopedVariable root("PRVX_PLATFORM_ROOT", "/tmp/prvx-root/");
    ScopedVariable data("XDG_DATA_HOME", "/tmp/prvx-data");
    ScopedVariable home("HOME", "/home/someone");
    struct Case
    {
        int csidl;
        const char16_t* path;
    } cases[] = {
        {CSIDL_PROGRAM_FILES, u"/tmp/prvx-root/Program Files"},
        {CSIDL_PROGRAM_FILESX86, u"/tmp/prvx-root/Program Files (x86)"},
        {CSIDL_PROGRAM_FILES_COMMON, u"/tmp/prvx-root/Program Files/Common Files"},
        {CSIDL_COMMON_APPDATA, u"/tmp/prvx-root/ProgramData"},
        {CSIDL_INTERNET_CACHE, u"/tmp/prvx-root/Temporary Internet Files"},
        {CSIDL_APPDATA, u"/tmp/prvx-data"},
        {CSIDL_LOCAL_APPDATA, u"/tmp/prvx-data"},
        {CSIDL_PERSONAL, u"/home/someone"},
    };
    for (const Case& c : cases) {
        std::u16string path;
        EXPECT_TRUE(SHGetFolderPathW(c.csidl, path)) << c.csidl;
        EXPECT_EQ(path, c.path) << c.csidl;
    }
    std::u16string path = u"unchanged";
    // An unknown CSIDL returns false and leaves the output string as it was.
    EXPECT_FALSE(SHGetFolderPathW(9999, path));
    EXPECT_EQ(path, u"unchanged");
}

TEST(KnownFoldersTest, UserDataFallsBackToTheHomeFolder)
{
    // A relative XDG_DATA_HOME is not used; the folder falls back to HOME/.local/share.
    ScopedVariable data("XDG_DATA_HOME", "relative/path");
    ScopedVariable home("HOME", "/home/someone");
    std::u16string path;
    EXPECT_TRUE(SHGetFolderPathW(CSIDL_APPDATA, path));
    EXPECT_EQ(path, u"/home/someone/.local/share");
    // Without HOME the home folder is the one the user database names, and none without that.
    ScopedVariable noHome("HOME", nullptr);
    const std::string account = AccountHome();
    // The call succeeds exactly when AccountHome finds a home folder.
    EXPECT_EQ(SHGetFolderPathW(CSIDL_PERSONAL, path), !account.empty());
    if (!account.empty()) {
        EXPECT_EQ(path, FromNativePath(account));
    }
}

} // namespace
