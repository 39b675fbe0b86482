// Where things are on this computer: running processes, the mail client's store root, the
// temporary folder, the registered browser and mail programs.
#pragma once

#include <string>

#include "platform/versionblock.h"

// True when a process with this executable name runs. The name is compared without case with
// each process's executable base name and with the last path component of its first argument
// (split at "/" and "\"), so that a Windows program run under an emulation layer is found too.
// A name with a folder never matches.
bool IsProcessRunning(const std::u16string& executableName);

// The "Store Root" of the mail client (newer client: "Software\Microsoft\Windows Live Mail",
// else "Software\Microsoft\Windows Mail", under HKEY_CURRENT_USER), with a leading platform root
// variable replaced by the platform root (platform/root_paths.h) and "%USERPROFILE%" by the
// user's profile folder when that exists. False only when the key is missing; a missing value
// leaves the path as passed.
bool GetMailStoreRoot(std::u16string& path, bool newerClient);
bool GetOutlookExpressStoreRoot(std::u16string& path);

// The program's private temporary folder (mode 0700, made once per process as
// "parvex-<uid>-<pid>-XXXXXX" in the first of $TMPDIR, /tmp, $XDG_RUNTIME_DIR and the user's
// cache folder that takes it, beside it a lock file "<folder>.lock" held while the process
// runs, both removed when it ends), without a trailing "/"; empty when none takes it (then
// GetTempFolderProblem tells why, and it is not tried again). Making it removes the folders of
// this user there that processes ended without removing (killed) and nobody holds.
std::u16string GetTempFolder();

// Why GetTempFolder has no folder, in a sentence naming the folder and the system's reason;
// empty while it has one (or has not been asked).
std::u16string GetTempFolderProblem();

// The web browser's command with "%1" for the address: the registry's "http\shell\open\command"
// of HKEY_CLASSES_ROOT, else the desktop's default application for http addresses (its Exec
// line as a command line, the address quoted); empty when neither names one.
std::u16string GetDefaultBrowserCommand();
std::u16string GetInternetExplorerPath();
// Starts the default mail program registered under HKEY_LOCAL_MACHINE "Software\Clients\Mail";
// when nothing is registered there, the desktop's default application for mailto addresses. The
// command is split into an argument vector and started without a shell. False when neither
// names a program (or the registered name or command is empty).
bool StartDefaultMailClient();
int GetInternetExplorerVersion();
int GetMshtmlVersion();
bool GetCurrentUserSidText(std::u16string& text);
std::u16string GetWabDllPath();
std::u16string GetMediaPlayerPath();
std::u16string GetSystemFolder();
// The browser's program: from the registry's browser command (up to ".exe", lower case), else
// the desktop default browser's program path, else "iexplore.exe".
std::u16string GetDefaultBrowserExe();
// Reads the file's version block: the 52-byte fixed record (when asked, and only when the block
// has a valid one) and the product name of its first translation (when asked and present).
// True when the fixed record is valid; false for an empty path, a file without a block or a
// block without a translation.
[[nodiscard]] bool ReadFileVersion(const std::u16string& path, VS_FIXEDFILEINFO* fixed, std::u16string* productName);
bool SplitThunderbirdCommand(const std::u16string& command, std::u16string& executable, std::u16string& profile);
bool IsRecycleBinPath(const std::u16string& path);
