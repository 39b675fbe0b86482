#pragma once
// Access rights on files in place of the Windows security descriptors: the rights come from
// the file's owner and permission bits. The owner (and the superuser) hold the control
// rights (READ_CONTROL, WRITE_DAC, WRITE_OWNER); reading, writing and running follow the
// permission bits.

#include <cstdint>
#include <string>

inline constexpr std::uint32_t FILE_READ_DATA = 0x0001;
inline constexpr std::uint32_t FILE_WRITE_DATA = 0x0002;
inline constexpr std::uint32_t FILE_APPEND_DATA = 0x0004;
inline constexpr std::uint32_t FILE_READ_EA = 0x0008;
inline constexpr std::uint32_t FILE_WRITE_EA = 0x0010;
inline constexpr std::uint32_t FILE_EXECUTE = 0x0020;
inline constexpr std::uint32_t FILE_DELETE_CHILD = 0x0040;
inline constexpr std::uint32_t FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr std::uint32_t FILE_WRITE_ATTRIBUTES = 0x0100;
inline constexpr std::uint32_t DELETE = 0x00010000;
inline constexpr std::uint32_t READ_CONTROL = 0x00020000;
inline constexpr std::uint32_t WRITE_DAC = 0x00040000;
inline constexpr std::uint32_t WRITE_OWNER = 0x00080000;
inline constexpr std::uint32_t SYNCHRONIZE = 0x00100000;
inline constexpr std::uint32_t FILE_GENERIC_READ = 0x120089;
inline constexpr std::uint32_t FILE_GENERIC_WRITE = 0x120116;
inline constexpr std::uint32_t FILE_GENERIC_EXECUTE = 0x1200A0;
inline constexpr std::uint32_t FILE_ALL_ACCESS = 0x1F01FF;
inline constexpr std::uint32_t GENERIC_ALL = 0x10000000;
inline constexpr std::uint32_t GENERIC_EXECUTE = 0x20000000;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000;
inline constexpr std::uint32_t GENERIC_READ = 0x80000000;

struct GENERIC_MAPPING {
    std::uint32_t GenericRead;
    std::uint32_t GenericWrite;
    std::uint32_t GenericExecute;
    std::uint32_t GenericAll;
};

// Replaces the generic rights of the mask by the mapping's specific rights.
void MapGenericMask(std::uint32_t& mask, const GENERIC_MAPPING& mapping);

// The rights that the account (a user name) holds on the file. False (the thread's last error
// set) when the file or the account cannot be found.
bool GetEffectiveRightsForAccount(const std::u16string& path, const std::u16string& account, std::uint32_t& rights);

// Whether this process holds every specific right of the mask on the file (checked with the
// process's effective ids, as an open would be). False, the last error set, when the file
// cannot be found.
bool AccessCheckForProcess(const std::u16string& path, std::uint32_t mask, bool& granted);
