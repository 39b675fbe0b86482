// Profile (INI) files: functions that behave as the Windows profile functions do.
//
// Section and entry names are compared without regard to case; values lose the blanks around
// them and one pair of enclosing quotes when read. An entry that is present with an empty value
// reads as the empty text, a missing one as the default. Buffers follow the Windows rules: a
// value that does not fit is cut to the buffer size less one; a list that does not fit (section
// names, entry names, a section's entries) is cut and ends with two NULs, and the result is the
// buffer size less two. Files are UTF-8 (the ANSI code page here) unless they begin with a
// UTF-16 byte-order mark, and are written with CR LF line ends; lines that the functions do not
// change keep their text. A file name without a folder names a file in "Windows" under the
// platform root. Changes go through a journal beside the file (see platform/journalfile.h), so
// each one reaches the operating system before the call returns and other processes see it at
// their next call. Safe to call from any thread.
//
// A name or value that would change the file's structure (a line break in any of them, "]" in
// a section name, "=" in an entry name) is refused: the write returns false.
#pragma once

#include "platform/kept_copies.h"

#include <cstdint>
#include <string>
#include <vector>

// A null section: the names of all sections; a null entry name: the names of the section's
// entries (each list: NUL after every name and one more at the end). Returns the number of
// characters copied, without the final NUL.
std::uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* entry, const char16_t* defaultText,
                                       char16_t* buffer, std::uint32_t bufferChars, const char16_t* fileName);

// A null value deletes the entry, a null entry the whole section; all three null only folds the
// file's journal into it. Missing files and sections are created; a missing folder is not.
[[nodiscard]] bool WritePrivateProfileStringW(const char16_t* section, const char16_t* entry, const char16_t* value,
                                const char16_t* fileName);

// The section's lines ("name=value", or the line itself when it holds no "="; comments and blank
// lines left out), each ended by NUL, and one more NUL at the end.
std::uint32_t GetPrivateProfileSectionW(const char16_t* section, char16_t* buffer, std::uint32_t bufferChars,
                                        const char16_t* fileName);

// Replaces the section's lines with the given list (NUL after every line and one more at the
// end); the section is created when missing. A null list deletes the section.
[[nodiscard]] bool WritePrivateProfileSectionW(const char16_t* section, const char16_t* lines, const char16_t* fileName);

// Writes the bytes as upper-case hexadecimal digits, two per byte, followed by the checksum
// byte (the sum of the bytes modulo 256) in the same form. Null data deletes the entry.
[[nodiscard]] bool WritePrivateProfileStructW(const char16_t* section, const char16_t* entry, const void* data,
                                std::uint32_t dataSize, const char16_t* fileName);

// Deletes a profile file with any changes still in its journal. True when it is gone.
[[nodiscard]] bool RemoveProfileFile(const char16_t* fileName);

// True when the profile file exists but cannot be read. Its entries then read as missing and
// every write to it is refused, so that the file is never replaced.
bool IsProfileFileUnreadable(const char16_t* fileName);

// The lines of the profile file that could not be read (not whole in its encoding): they are kept
// in the file as lines of no entry, and the file as it is is kept under the next free number
// ("PRVX.ini.001") before it is written again.
std::vector<std::u16string> ProfileLinesNotRead(const char16_t* fileName);
// Keeps the profile file with lines not read now, as the next write would: the kept file's name
// (without its folder), the one it was kept under before by this process, or empty when nothing
// was left out or it could not be kept.
std::u16string KeepProfileFileWithLinesNotRead(const char16_t* fileName);
// The copies of the profile file, and of its journal, kept for lines that could not be read, by
// this process or any other (a tool's), not named yet (platform/kept_copies.h), each with those
// lines; they count as named afterwards.
std::vector<STR_KEPT_COPY> TakeProfileKeptCopies(const char16_t* fileName);
