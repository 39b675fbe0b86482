// Builds small Windows executable (PE) files that carry a given version block, for tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

inline std::string BuildPeImage(const std::string& versionBlock, bool sixtyFourBit)
{
    auto put16 = [](std::string& out, std::size_t at, std::uint32_t value) {
        out[at] = static_cast<char>(value & 0xFF);
        out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& out, std::size_t at, std::uint32_t value) {
        put16(out, at, value & 0xFFFF);
        put16(out, at + 2, value >> 16);
    };
    std::string resources(0x58, '\0');
    put16(resources, 0x0E, 1);                         // type directory: one id entry
    put32(resources, 0x10, 16);                        // RT_VERSION
    put32(resources, 0x14, 0x80000000u | 0x18);
    put16(resources, 0x18 + 0x0E, 1);                  // name directory
    put32(resources, 0x18 + 0x10, 1);
    put32(resources, 0x18 + 0x14, 0x80000000u | 0x30);
    put16(resources, 0x30 + 0x0E, 1);                  // language directory
    put32(resources, 0x30 + 0x10, 0x409);
    put32(resources, 0x30 + 0x14, 0x48);
    put32(resources, 0x48, 0x1000 + 0x58);             // data entry: address and size
    put32(resources, 0x4C, static_cast<std::uint32_t>(versionBlock.size()));
    resources += versionBlock;

    std::string image(0x200, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 0x3C, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    std::uint32_t optionalSize = sixtyFourBit ? 240 : 224;
    put16(image, 0x44, sixtyFourBit ? 0x8664 : 0x14C);
    put16(image, 0x46, 1);
    put16(image, 0x54, optionalSize);
    std::size_t optional = 0x58;
    put16(image, optional, sixtyFourBit ? 0x20B : 0x10B);
    std::size_t directories = optional + (sixtyFourBit ? 112 : 96);
    put32(image, directories - 4, 16);
    put32(image, directories + 2 * 8, 0x1000);
    put32(image, directories + 2 * 8 + 4, static_cast<std::uint32_t>(resources.size()));
    std::size_t section = optional + optionalSize;
    image.replace(section, 5, ".rsrc");
    put32(image, section + 8, static_cast<std::uint32_t>(resources.size()));
    put32(image, section + 12, 0x1000);
    put32(image, section + 16, static_cast<std::uint32_t>(resources.size()));
    put32(image, section + 20, 0x200);
    return image + resources;
}

inline void WritePeImage(const std::string& path, const std::string& versionBlock, bool sixtyFourBit = false)
{
    std::ofstream out(path, std::ios::binary);
    out << BuildPeImage(versionBlock, sixtyFourBit);
}
