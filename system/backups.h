#pragma once
// Numbered backups beside a file ("a.log.001" the newest, "a.log.002" the one before, ...;
// numbers 1 to 99) and new empty files in the temporary folder.

#include <cstdint>
#include <string>

// The name of backup number n of the file: its full path, a dot and n in three digits.
std::u16string BackupFileName(const std::u16string& path, int number);

// Keeps at most keep backups, numbered from 1 without gaps, backup 1 holding the file's
// current content: surplus backups are deleted, the others move up one number, the file is
// copied to backup 1. With keep 0 every backup is deleted and none is made. 0 on success,
// else the Windows error code of the failed rename or copy (2 for a missing file).
uint32_t RotateBackups(const std::u16string& path, int keep);

// Creates a new empty file with a unique name (up to three characters of the prefix, a hex
// number, ".tmp") in the private temporary folder; its path, or empty when none was made.
std::u16string MakeTempFileName(const std::u16string& prefix);
