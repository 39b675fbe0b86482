#include "store/mailstoreservices.h"

#include "platform/knownfolders.h"
#include "platform/launcher.h"
#include "text/native_path.h"
#include "platform/peimage.h"
#include "platform/registry.h"
#include "platform/root_paths.h"
#include "system/consolelog.h"
#include "system/file_tests.h"
#include "system/procquery.h"
#include "system/sysinfo.h"
#include "system/waits.h"

#include <algorithm>

namespace {

class CMailStoreServices final : public IMailStoreServices
{
  public:
    bool FileExists(const std::u16string& path) override { return ::FileExists(path); }

    bool GetFolderPath(int csidl, std::u16string& folder) override { return SHGetFolderPathW(csidl, folder); }

    bool IsWow64() override { return ::IsWow64() != 0; }

    bool ReadMachineDefaultValue(const std::u16string& key, std::string& bytes, size_t maxBytes) override
    {
        // A client's path inside the platform root written by an earlier build is kept relative
        // from now on, as the store root is.
        MigrateRegistryPathValue(HKEY_LOCAL_MACHINE, key.c_str(), nullptr);
        HKEY handle{};
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
            return false;
        std::string buffer(maxBytes, '\0');
        uint32_t size = static_cast<uint32_t>(maxBytes), type = 0;
        long result =
            RegQueryValueExW(handle, nullptr, &type, reinterpret_cast<uint8_t*>(buffer.data()), &size);
        RegCloseKey(handle);
        if (result != ERROR_SUCCESS)
            return false;
        bytes.assign(buffer, 0, std::min<size_t>(size, maxBytes));
        return true;
    }

    bool GetMailStoreRoot(std::u16string& path) override
    {
        // A platform root made by an earlier build names its own store by its absolute path: that
        // is rewritten relative to the root as the store is opened, so that a copy of the root
        // made from now on works on its own store.
        MigrateRegistryPathValue(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows Live Mail", u"Store Root");
        return ::GetMailStoreRoot(path, true);
    }

    bool IsProcessRunning(const std::u16string& executableName) override
    {
        return ::IsProcessRunning(executableName);
    }

    bool GetBinaryType(const std::u16string& path, uint32_t& binaryType) override
    {
        return GetBinaryTypeW(path.c_str(), &binaryType);
    }

    void Sleep(uint32_t milliseconds) override { WaitableTimerSleep(milliseconds, 10); }

    bool OpenFile(const std::u16string& path) override
    {
        return GetProcessLauncher().Launch({"xdg-open", ToNativePath(path)}, false);
    }

    void WriteConsoleLog(const std::string& label, const std::u16string& text) override
    {
        ::WriteConsoleLog(label, text, nullptr);
    }
};

} // namespace

IMailStoreServices& GetMailStoreServices()
{
    static CMailStoreServices services;
    return services;
}
