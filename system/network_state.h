// Network state (the offline option, host names, the speed of the route to the Internet) and a
// one-shot writer to a named pipe.
//
// A named pipe "\\.\pipe\Name" is the FIFO or local stream socket "Name" in the user's runtime
// folder ($XDG_RUNTIME_DIR, else "run" in the platform root); separators inside the name
// become "_". Only a pipe of this user is written to.
#pragma once

#include <cstdint>
#include <string>

// The offline option of the Internet settings (HKEY_CURRENT_USER
// "Software\Microsoft\Windows\CurrentVersion\Internet Settings", "GlobalUserOffline").
bool IsWorkingOffline();
// True when the option was stored.
bool SetWorkOffline();
bool SetWorkOnline();

// This computer's host name; empty when it cannot be read.
std::u16string GetLocalHostName();
// Looks the name up; true with its canonical name when found.
bool ResolveHostName(const std::u16string& hostName, std::u16string& officialName);

// The speed in bits per second of the interface of the default route: 10 when there is no
// default route, 0 when the interface is down or reports no speed.
uint64_t GetInternetInterfaceSpeed();
// The same over a route table in /proc/net/route form and a folder of interfaces laid out as
// /sys/class/net.
uint64_t GetInternetInterfaceSpeedFrom(const std::string& routeFile, const std::string& interfaceFolder);

// The native path of a pipe name; empty for a name that gives no file name.
std::string NamedPipePath(const std::u16string& pipeName);

// Default time limit of a pipe write: waiting for a reader and for the data to be taken.
constexpr int kNamedPipeTimeoutMs = 5000;

// Writes the bytes and one terminating zero in one piece. False when the pipe does not exist,
// is not a FIFO or socket of this user, no reader comes within the time limit, or the write
// does not finish within it.
[[nodiscard]] bool WriteToNamedPipe(const std::u16string& pipeName, const std::string& bytes, int timeoutMs = kNamedPipeTimeoutMs);
// The text as UTF-8, then as above.
[[nodiscard]] bool WriteToNamedPipeW(const std::u16string& pipeName, const std::u16string& text, int timeoutMs = kNamedPipeTimeoutMs);
bool SendToNamedPipe(const std::u16string& pipeName, const std::u16string& text, int timeoutMs = kNamedPipeTimeoutMs);
