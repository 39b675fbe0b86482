#pragma once
// Whether a file is in use, whether it or a folder may be written, whether an account holds
// control rights on it, and who owns it.

#include <cstdint>
#include <string>

// True when the file exists and another open of it keeps it from being opened alone.
bool IsFileLocked(const std::u16string& path);

// False when the path does not exist; otherwise whether it may be written.
bool IsFileWritable(const std::u16string& path);

// True when a probe file could be created in the folder and deleted again. The probe is
// "Access.lok", or a numbered name when that exists already: a file of the user is never
// touched.
bool CanWriteToFolder(const std::u16string& folder);

// True when the account (a user name) holds READ_CONTROL, WRITE_DAC and WRITE_OWNER on the
// file: its owner and the superuser do.
bool HasControlRights(const std::u16string& path, const std::u16string& account);

// True when this process holds the rights of the mask on the file. Once the file's rights
// could be read, the mask's generic rights are replaced by the specific file rights,
// whatever the answer.
bool HasFileAccess(const std::u16string& path, uint32_t& accessMask);

// The owner's account name, or a text beginning "Unknown" that names the failed step:
// "Unknown [CreateFile: <error>]", "Unknown [GetSecurityInfo: <error>]" or "Unknown for
// specified SID" (an owner without an account name).
std::u16string GetFileOwnerName(const std::u16string& path);
