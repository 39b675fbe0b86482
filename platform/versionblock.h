// Version blocks (the binary version resource of an executable): building one and looking up
// its values as the Windows version functions do.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The fixed information at the head of a version block (what "\" gives), 52 bytes.
struct VS_FIXEDFILEINFO {
    std::uint32_t dwSignature;        // 0xFEEF04BD
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;    // the first two parts of the file version
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

struct VersionBlockInfo {
    std::uint16_t fileVersion[4] = {0, 0, 0, 0};    // most significant first
    std::uint16_t productVersion[4] = {0, 0, 0, 0};
    std::uint16_t language = 0x0409;
    std::uint16_t codePage = 1200;
    std::vector<std::pair<std::u16string, std::u16string>> strings; // name, text
};

// The block's bytes: "VS_VERSION_INFO" with the 52-byte fixed information, a string table named
// by language and code page ("040904b0"), and "\VarFileInfo\Translation".
std::string BuildVersionBlock(const VersionBlockInfo& info);

// subBlock "\" gives the fixed information (52 bytes), "\VarFileInfo\Translation" the
// language and code-page pairs (length in bytes), "\StringFileInfo\<table>\<name>" a NUL-ended
// UTF-16 text (length in characters with the NUL). Names are compared without regard to case.
// The value points into the block. False when the path is not in the block.
bool VerQueryValueW(const void* block, const char16_t* subBlock, const void** value, std::uint32_t* length);
