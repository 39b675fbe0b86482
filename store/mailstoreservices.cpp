#include "store/mailstoreservices.h"

#include "platform/binarytype.h"
#include "platform/launcher.h"
#include "platform/native_path.h"
#include "system/file_tests.h"
#include "system/procquery.h"
#include "system/sysinfo.h"
#include "system/waits.h"

namespace {

class CMailStoreServices final : public IMailStoreServices
{
  public:
    bool FileExists(const std::u16string& path) override { return ::FileExists(path); }

    bool GetFolderPath(int /*csidl*/, std::u16string& /*folder*/) override { return false; }

    bool IsWow64() override { return ::IsWow64() != 0; }

    bool ReadMachineDefaultValue(const std::u16string& /*key*/, std::string& /*bytes*/,
                                 size_t /*maxBytes*/) override
    {
        return false;
    }

    bool GetMailStoreRoot(std::u16string& /*path*/) override { return false; }

    bool IsProcessRunning(const std::u16string& executableName) override
    {
        return ::IsProcessRunning(executableName);
    }

    bool GetBinaryType(const std::u16string& path, uint32_t& binaryType) override
    {
        return GetBinaryTypeW(path, &binaryType);
    }

    void Sleep(uint32_t milliseconds) override { WaitableTimerSleep(milliseconds, 10); }

    bool OpenFile(const std::u16string& path) override
    {
        return GetProcessLauncher().Launch({"xdg-open", ToNativePath(path)}, false);
    }

    void WriteConsoleLog(const std::string& /*label*/, const std::u16string& /*text*/) override {}
};

} // namespace

IMailStoreServices& GetMailStoreServices()
{
    static CMailStoreServices services;
    return services;
}
