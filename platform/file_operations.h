#pragma once
// Moving and copying files as the Windows file functions do. Both set the thread's last error
// (a Windows error code) when they fail.

#include <string>

// Renames the file; fails (ERROR_ALREADY_EXISTS) when the new name is taken.
bool MoveFileW(const std::u16string& from, const std::u16string& to);

// Copies the file's content; an existing target is replaced only when failIfExists is false
// (else ERROR_FILE_EXISTS). The copy takes the target's place only once it is complete, so a
// failed copy never leaves a half-written target.
bool CopyFileW(const std::u16string& from, const std::u16string& to, bool failIfExists);
