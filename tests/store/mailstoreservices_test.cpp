#include "store/mailstore.h"

#include "platform/peimage.h"
#include "platform/registry.h"
#include "store/mailstoreservices.h"
#include "support/pefixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The services of the process over a platform root of the test's own.
class MailStoreServicesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/prvx-storeservices-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        if (const char* old = std::getenv("PRVX_PLATFORM_ROOT"))
            m_oldRoot = old;
        setenv("PRVX_PLATFORM_ROOT", m_root.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PRVX_PLATFORM_ROOT", m_oldRoot.c_str(), 1);
        fs::remove_all(m_root);
    }

    static void SetMachineDefault(const std::u16string& key, const std::u16string& value)
    {
        HKEY handle{};
        ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, key.c_str(), &handle), ERROR_SUCCESS);
        std::u16string data = value + u'\0';
        ASSERT_EQ(RegSetValueExW(handle, nullptr, REG_SZ, reinterpret_cast<const uint8_t*>(data.data()),
                                 static_cast<uint32_t>(data.size() * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }

    std::string m_root;
    std::string m_oldRoot;
};

const std::u16string kAppPaths = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wlmail.exe";

TEST_F(MailStoreServicesTest, FindsTheClientThroughKnownFoldersAndTheRegistry)
{
    std::string programFiles = m_root + "/Program Files/Windows Live/Mail";
    fs::create_directories(programFiles);
    WritePeImage(programFiles + "/wlmail.exe", "", false);
    CMailStore store;
    std::u16string expected = fs::path(programFiles + "/wlmail.exe").u16string();
    EXPECT_EQ(store.FindClientExe(), expected);

    fs::remove(programFiles + "/wlmail.exe");
    std::string elsewhere = m_root + "/elsewhere/wlmail.exe";
    fs::create_directories(m_root + "/elsewhere");
    WritePeImage(elsewhere, "", true);
    SetMachineDefault(kAppPaths, fs::path(elsewhere).u16string());
    EXPECT_EQ(store.FindClientExe(), fs::path(elsewhere).u16string());
    uint32_t type = 0;
    EXPECT_TRUE(GetMailStoreServices().GetBinaryType(fs::path(elsewhere).u16string(), type));
    EXPECT_EQ(type, SCS_64BIT_BINARY);

    // A value too long for the 255-byte buffer cannot be read: the candidate stays.
    SetMachineDefault(kAppPaths, std::u16string(200, u'x'));
    EXPECT_EQ(store.FindClientExe(), expected);
}

} // namespace
