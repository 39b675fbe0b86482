// Registering this program as a mail client in the registry stand-in: application paths, the
// client entry with its capabilities, the "mailto" and "feed" protocols, file types, and the
// default mail client. Only the stand-in's keys are written; the desktop's own default
// applications are never touched. Every step stands alone: a key that cannot be opened skips
// that step only.
//
// Command lines quote the executable and the "%1" argument; an executable path that holds a
// double quote could not be quoted and is refused (no command is written for it).
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry.h"

class CAppSettings;

enum ClientKeySelector { kClientKeyCapabilities = 0, kClientKeyInstallInfo = 1 };
enum UrlProtocolKind { kUrlProtocolMailto = 0, kUrlProtocolFeed = 1 };

// "SOFTWARE\Clients\Mail\<product>", with "\Capabilities" (0) or "\InstallInfo" (1).
std::u16string GetClientKeyPath(const CAppSettings& settings, int selector);

// The "DefaultIcon" (icon index 0 or more) and "shell\open\command" of the key; with a library
// entry the command runs the library through the system's library runner.
void RegisterShellOpen(HKEY root, const std::u16string& keyPath, const std::u16string& executable, int iconIndex,
                       const std::u16string& libraryEntry);

void RegisterApplicationPath(const CAppSettings& settings, const std::u16string& executable, int iconIndex);
// Sets the description to the product name first when it is empty.
void RegisterMailClient(CAppSettings& settings, const std::u16string& executable, int iconIndex, int resourceNumber);
void SetDefaultMailClient(const CAppSettings& settings, const std::u16string& libraryPath);
void RegisterFileType(const CAppSettings& settings, const std::u16string& extension, const std::u16string& executable,
                      int iconIndex, const std::u16string& libraryEntry);
// Kinds other than mailto and feed register nothing.
void RegisterUrlProtocol(const CAppSettings& settings, int kind, const std::u16string& executable, int iconIndex,
                         const std::u16string& libraryEntry);
