/*
 * Checks GetMailStoreRoot, which reads the "Store Root" value from a per-user registry key under a
 * scratch platform root and expands environment references in it. The fixture saves USERPROFILE in
 * SetUp and puts it back in TearDown, because the test points that variable at the scratch root.
 * SetStoreRoot creates the key and, when given text, writes that text as an expandable string. The
 * boolean argument picks which of two client keys is read.
 */
#include "platform/registry.h"
#include "support/scratchroot.h"
#include "system/procquery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

class StoreRootTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (const char* profile = std::getenv("USERPROFILE"))
            m_oldProfile = profile;
    }
    void TearDown() override
    {
        // A variable that was absent before the test is unset again, so a value set by the test
        // does not carry into later tests.
        if (m_oldProfile)
            setenv("USERPROFILE", m_oldProfile->c_str(), 1);
        else
            unsetenv("USERPROFILE");
    }

    // The key is made even when value is empty, which gives the case of a key that holds no "Store
    // Root" value.
    static void SetStoreRoot(const char16_t* key, const std::optional<std::u16string>& value)
    {
        HKEY handle{};
        ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, key, &handle), ERROR_SUCCESS);
        if (value) {
            // The stored data carries its terminating NUL, and its byte count is the unit count
            // times two because each char16_t is two bytes: "/older" is 7 units, 14 bytes.
            std::u16string data = *value + u'\0';
            ASSERT_EQ(RegSetValueExW(handle, u"Store Root", REG_EXPAND_SZ,
                                     reinterpret_cast<const uint8_t*>(data.data()),
                                     static_cast<uint32_t>(data.size() * 2)),
                      ERROR_SUCCESS);
        }
        RegCloseKey(handle);
    }

    ScratchPlatformRoot m_scratch;
    // Declared after m_scratch, so it binds to a scratch root that is already built.
    const std::string& m_root = m_scratch.Path();
    std::optional<std::string> m_oldProfile;
};

const char16_t kNewer[] = u"Software\\Microsoft\\Windows Live Mail";

TEST_F(StoreRootTest, ReadsTheStoreRootKeepingItsCase)
{
    std::u16string path = u"before";
    // With no key the call fails and leaves path as it was.
    EXPECT_FALSE(GetMailStoreRoot(path, true)); // no key
    EXPECT_EQ(path, u"before");

    SetStoreRoot(kNewer, std::nullopt);
    // A key without the value still counts as success, yet path stays untouched.
    EXPECT_TRUE(GetMailStoreRoot(path, true)); // key without the value
    EXPECT_EQ(path, u"before");

    // profile is the expected expansion of %USERPROFILE%, because the next line points the
    // variable at the scratch root.
    std::u16string profile = fs::path(m_root).u16string();
    setenv("USERPROFILE", m_root.c_str(), 1);
    struct Case
    {
        std::u16string stored;
        std::u16string expected;
    } cases[] = {
        {u"/home/Someone/Mail Store", u"/home/Someone/Mail Store"},
        {u"%USERPROFILE%/AppData/Local/Microsoft/Windows Live Mail",
         profile + u"/AppData/Local/Microsoft/Windows Live Mail"},
        {u"%userprofile%/Mail", profile + u"/Mail"},
        // As long as the file system takes: the value is read whole.
        {u"/" + std::u16string(254, u'x') + u"/Mail Store", u"/" + std::u16string(254, u'x') + u"/Mail Store"},
        {u"/" + std::u16string(4094, u'y'), u"/" + std::u16string(4094, u'y')},
        {u"%USERPROFILE%/" + std::u16string(3000, u'z'), profile + u"/" + std::u16string(3000, u'z')},
        // A store inside the platform root (here the profile folder too), named relative to it.
        {u"%PRVX_PLATFORM_ROOT%/Windows Live Mail", profile + u"/Windows Live Mail"},
        {u"%PRVX_PLATFORM_ROOT%", profile},
        {u"/elsewhere/%PRVX_PLATFORM_ROOT%/Mail", u"/elsewhere/%PRVX_PLATFORM_ROOT%/Mail"},
    };
    // Each case overwrites the same value. The read must give it back expanded, with the variable
    // name matched in any case (%userprofile%), and whole however long it is. Only a leading
    // %PRVX_PLATFORM_ROOT% is replaced; one further in stays as plain text.
    for (const Case& c : cases) {
        SetStoreRoot(kNewer, c.stored);
        EXPECT_TRUE(GetMailStoreRoot(path, true));
        EXPECT_EQ(path, c.expected);
    }
    // When %USERPROFILE% names a folder that does not exist, the stored text comes back
    // unexpanded.
    setenv("USERPROFILE", (m_root + "/missing").c_str(), 1);
    SetStoreRoot(kNewer, u"%USERPROFILE%/Mail");
    EXPECT_TRUE(GetMailStoreRoot(path, true));
    EXPECT_EQ(path, u"%USERPROFILE%/Mail");

    // The older client's key is separate.
    path = u"before";
    // false selects the older client's key, which is still absent although the newer one is set.
    EXPECT_FALSE(GetMailStoreRoot(path, false));
    SetStoreRoot(u"Software\\Microsoft\\Windows Mail", u"/older");
    EXPECT_TRUE(GetMailStoreRoot(path, false));
    EXPECT_EQ(path, u"/older");
}

} // namespace
