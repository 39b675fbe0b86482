// The registry: key and value functions that behave as the Windows registry functions do, over
// hives kept as registration (.reg) text files in "registry" under the platform root
// ("HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg", ...).
//
// Key and value names are compared without regard to case; sub-keys enumerate in the order of
// their upper-case names, values in the order they were first written. Values keep their type
// and raw bytes: a read gets the stored bytes whatever the type asked for. Buffers follow the
// Windows rules: a buffer that is too small gives ERROR_MORE_DATA with the size needed (and its
// contents are unspecified), a missing key or value ERROR_FILE_NOT_FOUND. Every call works on
// the current state of the hive file (changes of other processes included) and every change
// reaches the operating system before the call returns. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "platform/kept_copies.h"
#include "platform/win_error.h"

enum class HKEY : std::uint32_t {};

inline constexpr HKEY HKEY_CLASSES_ROOT = static_cast<HKEY>(0x80000000u);
inline constexpr HKEY HKEY_CURRENT_USER = static_cast<HKEY>(0x80000001u);
inline constexpr HKEY HKEY_LOCAL_MACHINE = static_cast<HKEY>(0x80000002u);
inline constexpr HKEY HKEY_USERS = static_cast<HKEY>(0x80000003u);
inline constexpr HKEY HKEY_PERFORMANCE_DATA = static_cast<HKEY>(0x80000004u);
inline constexpr HKEY HKEY_CURRENT_CONFIG = static_cast<HKEY>(0x80000005u);
inline constexpr HKEY HKEY_DYN_DATA = static_cast<HKEY>(0x80000006u);

// Value types.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr std::uint32_t REG_LINK = 6;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// Access rights.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_NOTIFY = 0x0010;
inline constexpr std::uint32_t KEY_CREATE_LINK = 0x0020;
inline constexpr std::uint32_t KEY_DELETE = 0x00010000; // DELETE
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;
inline constexpr std::uint32_t KEY_MAXIMUM_ALLOWED = 0x02000000;

// Options and dispositions of RegCreateKeyExW.
inline constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;
inline constexpr std::uint32_t REG_OPTION_VOLATILE = 1; // kept like a non-volatile key here
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Names are NUL-terminated; a null or empty value name is the key's default value. A null or
// empty sub-key opens (or creates) a new handle of the given key. Key paths use "\"; a
// trailing "\" is ignored. Key names are at most 255 characters, value names 16383.
long RegOpenKeyExW(HKEY key, const char16_t* subKey, std::uint32_t options, std::uint32_t access, HKEY* result);
long RegCreateKeyExW(HKEY key, const char16_t* subKey, std::uint32_t options, std::uint32_t access, HKEY* result,
                     std::uint32_t* disposition);
// Opens or creates every key along the path, with full access.
long RegCreateKeyW(HKEY key, const char16_t* subKey, HKEY* result);
long RegCloseKey(HKEY key);

// data null: *dataSize receives the size. *dataSize too small: ERROR_MORE_DATA and the size.
long RegQueryValueExW(HKEY key, const char16_t* valueName, std::uint32_t* type, std::uint8_t* data,
                      std::uint32_t* dataSize);
long RegSetValueExW(HKEY key, const char16_t* valueName, std::uint32_t type, const std::uint8_t* data,
                    std::uint32_t dataSize);
long RegDeleteValueW(HKEY key, const char16_t* valueName);
// Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some) with its values.
long RegDeleteKeyW(HKEY key, const char16_t* subKey);

// name: a buffer of *nameChars characters; on success *nameChars is the length without NUL.
// ERROR_NO_MORE_ITEMS past the last one; ERROR_MORE_DATA when the name or the data does not fit.
long RegEnumKeyExW(HKEY key, std::uint32_t index, char16_t* name, std::uint32_t* nameChars);
long RegEnumValueW(HKEY key, std::uint32_t index, char16_t* name, std::uint32_t* nameChars, std::uint32_t* type,
                   std::uint8_t* data, std::uint32_t* dataSize);
// Counts and longest lengths (characters without NUL; data in bytes); any pointer may be null.
long RegQueryInfoKeyW(HKEY key, std::uint32_t* subKeys, std::uint32_t* maxSubKeyChars, std::uint32_t* values,
                      std::uint32_t* maxValueNameChars, std::uint32_t* maxValueBytes);
// Folds the hive's journal into its file.
long RegFlushKey(HKEY key);

// "HKEY_CURRENT_USER" and so on for a hive; empty for anything else.
std::u16string RegistryRootName(HKEY hive);
// The hive of a full name (compared without case; "HKCU", "HKLM", "HKCR", "HKU" and "HKCC"
// too); HKEY{} for an unknown name.
HKEY RegistryRootFromName(std::u16string_view name);
// The file that holds a hive under the current platform root.
std::string RegistryHiveFile(HKEY hive);
// The key lines of the hive's file that were left out because they name a key deeper than the
// registry's 512 levels (each cut to 200 characters); empty when there are none.
std::vector<std::u16string> RegistryKeysLeftOut(HKEY hive);
// The other lines of the hive's file that could not be read and were left out (each cut to 200
// characters): a damaged value line, a key line of another hive and its values; empty when there
// are none. Before the file is next written whole, it is kept as it is under the next free number
// ("HKEY_CURRENT_USER.reg.001" ...), so that no such line is lost.
std::vector<std::u16string> RegistryLinesNotRead(HKEY hive);
// Keeps the hive's file with lines left out now, as the next write would: the kept file's name
// (without its folder), the name it was kept under before by this process, or empty when nothing
// was left out or it could not be kept.
std::u16string KeepRegistryHiveWithLinesNotRead(HKEY hive);
// The copies of the hive's file kept because of lines that could not be read, by this process or
// any other (a tool's), that were not named yet (platform/kept_copies.h), oldest first, each with
// those lines, and then the copies of its journal kept alike before a fold; they count as named
// afterwards.
std::vector<STR_KEPT_COPY> TakeRegistryKeptCopies(HKEY hive);
// True when the hive's file exists but cannot be read. Its keys then read as missing and every
// change in the hive is refused (ERROR_ACCESS_DENIED), so that the file is never replaced.
bool IsRegistryHiveUnreadable(HKEY hive);
// The file of the first of HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE whose file exists but cannot
// be read (what it holds, a mail store's place for one, then reads as missing); empty when both
// can be read.
std::string UnreadableUserOrMachineHiveFile();

// The registration text of a key and everything below it, after the line "Windows Registry
// Editor Version 5.00"; empty when the key does not exist.
std::string RegistryKeyText(HKEY hive, const char16_t* subKey);

// For tests: refuses (ERROR_ACCESS_DENIED) every open with write rights and every change in a
// hive, as for a user without the rights to HKEY_LOCAL_MACHINE. Only this process is affected.
void SetRegistryHiveWritable(HKEY hive, bool writable);
