#include "platform/registry.h"
#include "support/scratchroot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process that writes a value and ends normally leaves a hive that another process reads:
// the hive is written while the process ends, when its names must still convert.
TEST(RegistryExitTest, ValueWrittenBeforeExitIsReadByTheNextProcess)
{
    ScratchPlatformRoot root;
    const char16_t key[] = u"Software\\Microsoft\\Windows Live Mail";
    const char16_t value[] = u"/home/someone/Mail";

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY handle{};
        bool ok = RegCreateKeyW(HKEY_CURRENT_USER, key, &handle) == ERROR_SUCCESS &&
                  RegSetValueExW(handle, u"Store Root", REG_SZ, reinterpret_cast<const uint8_t*>(value),
                                 sizeof value) == ERROR_SUCCESS;
        RegCloseKey(handle);
        std::exit(ok ? 0 : 1); // static objects are destroyed: the hive is written now
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // Read in another process too, so that nothing of this process's state takes part.
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY handle{};
        char16_t buffer[64] = {};
        uint32_t size = sizeof buffer, type = 0;
        bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &handle) == ERROR_SUCCESS &&
                  RegQueryValueExW(handle, u"Store Root", &type, reinterpret_cast<uint8_t*>(buffer), &size) ==
                      ERROR_SUCCESS &&
                  std::u16string(buffer) == value;
        std::_Exit(ok ? 0 : 1);
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
