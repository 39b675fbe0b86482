#pragma once
// Checksum lists beside a file: hash lists ("checksum *name", kinds 1 to 6: ".md4", ".md5",
// ".sha1", ".sha256", ".sha384", ".sha512") and SFV files ("name checksum", any other kind:
// ".sfv"), UTF-8 with CR LF line ends. The default list of a file is its full path followed
// by the kind's extension. A listed name is the file's name with extension, or a relative
// path that the list already used for it.

#include <string>

// The list extension of a kind, with its dot.
std::u16string ChecksumListExtension(int kind);

// Adds the file's line to the list, replacing the lines already listed for it. Nothing
// happens when the file does not exist. An empty list path becomes the default list. True when
// the list was written; false when the file is missing or the list cannot be read or written.
[[nodiscard]] bool WriteChecksumToList(const std::u16string& filePath, const std::u16string& checksum, int kind,
                         std::u16string& listPath);

// Sets the checksum (pass it empty) from the first line of the list that names the file; an
// empty list path becomes the default list. True when a checksum was found.
bool FindExpectedChecksum(const std::u16string& filePath, std::u16string& checksum, int kind,
                          std::u16string& listPath);
