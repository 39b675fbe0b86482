// What the mail store object asks of the system: files, known folders, registry values, the
// client's process and executable, waits, opening a file, the diagnostic sink. The database
// engine and the window directory have their own seams (platform/jet.h, platform/windowdirectory.h).
#pragma once

#include "platform/knownfolders.h"

#include <cstddef>
#include <cstdint>
#include <string>

class IMailStoreServices
{
  public:
    virtual ~IMailStoreServices() = default;
    virtual bool FileExists(const std::u16string& path) = 0;
    // A known folder by its CSIDL number; false when there is none.
    virtual bool GetFolderPath(int csidl, std::u16string& folder) = 0;
    virtual bool IsWow64() = 0;
    // The raw bytes of the default value of a key under HKEY_LOCAL_MACHINE, whatever its type,
    // read into a buffer of maxBytes; false when the key or value is missing or does not fit. An
    // absolute path inside the platform root is rewritten relative to it first
    // (platform/root_paths.h).
    virtual bool ReadMachineDefaultValue(const std::u16string& key, std::string& bytes, size_t maxBytes) = 0;
    // The newer client's "Store Root"; false when its key is missing. An absolute path inside the
    // platform root is rewritten relative to it first (platform/root_paths.h).
    virtual bool GetMailStoreRoot(std::u16string& path) = 0;
    virtual bool IsProcessRunning(const std::u16string& executableName) = 0;
    virtual bool GetBinaryType(const std::u16string& path, uint32_t& binaryType) = 0;
    // A bounded pause (10 s at most), dispatching nothing.
    virtual void Sleep(uint32_t milliseconds) = 0;
    // Opens a file as the desktop opens it; false when that cannot be started.
    virtual bool OpenFile(const std::u16string& path) = 0;
    virtual void WriteConsoleLog(const std::string& label, const std::u16string& text) = 0;
};

// The services of this process, over the platform's stand-ins.
IMailStoreServices& GetMailStoreServices();
