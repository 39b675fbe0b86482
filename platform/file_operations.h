#pragma once
// Moving and copying files as the Windows file functions do. Both set the thread's last error
// (a Windows error code) when they fail.

#include <string>

// Renames the file; fails (ERROR_ALREADY_EXISTS) when the new name is taken.
[[nodiscard]] bool MoveFileW(const std::u16string& from, const std::u16string& to);

// Copies the file's content; an existing target is replaced only when failIfExists is false
// (else ERROR_FILE_EXISTS). The copy takes the target's place only once it is complete, so a
// failed copy never leaves a half-written target.
[[nodiscard]] bool CopyFileW(const std::u16string& from, const std::u16string& to, bool failIfExists);

// Keeps a file as it is, beside itself, under the next free number after the highest one there
// ("name.001" to "name.999"): a copy, the file itself renamed there (what a file too large to be
// read is worth: no time and no room for a copy), or a copy where one can be made and else the
// file. A kept file is never renamed nor deleted here, so the name once told names that file.
// The kept file's name (without its folder); empty, the thread's last error set, when the file
// could not be kept or every number is taken.
enum class KeepBy { Copy, Move, CopyElseMove };
[[nodiscard]] std::u16string KeepNumberedFile(const std::u16string& path, KeepBy how);
// The full path of the file kept under the highest number; empty when there is none.
std::u16string HighestNumberedFile(const std::u16string& path);
