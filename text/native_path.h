#pragma once
// File names between the program's UTF-16 paths and the file system's bytes.
//
// A name is bytes: most are UTF-8, but a store copied through a tool with a legacy name encoding
// holds names that are not. Such a name is carried through the program unchanged: each byte of
// it that is not part of a valid UTF-8 sequence stands in the UTF-16 path as the lone low
// surrogate U+DC00 + byte (U+DC80..U+DCFF), which no valid UTF-8 name can give, and turns back
// into that byte for the system calls. A path read from the system and handed back to it thus
// names the same file, whatever its bytes.

#include <string>
#include <string_view>

// The file system's bytes of a path for the system calls: UTF-8, with each lone U+DC80..U+DCFF
// turned back into its byte; any other unpaired surrogate becomes U+FFFD.
std::string ToNativePath(const std::u16string& path);

// UTF-16 form of a name the file system returned: valid UTF-8 is decoded, each other byte
// becomes U+DC00 + byte. ToNativePath gives the bytes back.
std::u16string FromNativePath(const std::string& path);

// True for a unit that stands for a byte of a name that is not UTF-8.
inline bool IsNameByteUnit(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}
