// Builds small Windows executable (PE) files that carry given resources (a version block, icons), for tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// One resource of a PE image: its type, its id (language 0x409).
struct PeResource {
    // The type is a numeric resource type; BuildPeImage uses 16, the version resource. Names are
    // not supported, only numeric ids.
    std::uint32_t type;
    std::uint32_t id;
    std::string bytes;
};

// A PE image whose resource section holds the resources (types and ids in ascending order).
inline std::string BuildPeImageWithResources(const std::vector<PeResource>& items, bool sixtyFourBit)
{
    // Writes little-endian into bytes that already exist, so the string must be sized first.
    auto put16 = [](std::string& out, std::size_t at, std::uint32_t value) {
        out[at] = static_cast<char>(value & 0xFF);
        out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& out, std::size_t at, std::uint32_t value) {
        put16(out, at, value & 0xFFFF);
        put16(out, at + 2, value >> 16);
    };
    // A new type is recorded only when it differs from the previous item's type, so items of one
    // type must be adjacent.
    std::vector<std::uint32_t> types;
    for (const PeResource& item : items)
        if (types.empty() || types.back() != item.type)
            types.push_back(item.type);
    // Root directory, one directory per type, one language directory per resource, the data
    // entries, then the data.
    std::size_t size = 16 + 8 * types.size();
    std::vector<std::size_t> typeAt;
    // Each type directory is a 16-byte header plus 8 bytes per id entry. Example: types A (1 item)
    // and B (2 items) give a root of 16+16=32 bytes, A at 32 (24 bytes), B at 56 (32 bytes), and
    // language directories from 88.
    for (std::uint32_t type : types) {
        typeAt.push_back(size);
        std::size_t count = 0;
        for (const PeResource& item : items)
            count += item.type == type;
        size += 16 + 8 * count;
    }
    const std::size_t languagesAt = size;
    // Each language directory holds one entry, 16+8=24 bytes, and each data entry is 16 bytes.
    const std::size_t entriesAt = languagesAt + 24 * items.size();
    std::size_t dataAt = entriesAt + 16 * items.size();
    std::string resources(dataAt, '\0');
    // The id-entry count sits at offset 14 of a directory header; the named-entry count at 12
    // stays 0.
    put16(resources, 14, static_cast<std::uint32_t>(types.size()));
    for (std::size_t t = 0; t < types.size(); ++t) {
        put32(resources, 16 + 8 * t, types[t]);
        // The high bit marks the offset as pointing to a subdirectory rather than a data entry.
        put32(resources, 20 + 8 * t, 0x80000000u | static_cast<std::uint32_t>(typeAt[t]));
        std::size_t slot = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].type != types[t])
                continue;
            put32(resources, typeAt[t] + 16 + 8 * slot, items[i].id);
            put32(resources, typeAt[t] + 20 + 8 * slot, 0x80000000u | static_cast<std::uint32_t>(languagesAt + 24 * i));
            ++slot;
        }
        put16(resources, typeAt[t] + 14, static_cast<std::uint32_t>(slot));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t language = languagesAt + 24 * i;
        put16(resources, language + 14, 1);
        put32(resources, language + 16, 0x409);
        put32(resources, language + 20, static_cast<std::uint32_t>(entriesAt + 16 * i));
        // The data's address is the section's virtual address 0x1000 plus its offset in the
        // section, taken before the bytes are appended.
        put32(resources, entriesAt + 16 * i, static_cast<std::uint32_t>(0x1000 + resources.size()));
        put32(resources, entriesAt + 16 * i + 4, static_cast<std::uint32_t>(items[i].bytes.size()));
        resources += items[i].bytes;
        // Pads each resource to 4 bytes; for example, 5 bytes become 8.
        resources.resize((resources.size() + 3) & ~std::size_t{3}, '\0');
    }

    // The headers fill the first 0x200 bytes, where the section's raw data begins.
    std::string image(0x200, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // The offset at 0x3C points to the "PE" signature at 0x40. The file header follows at 0x44,
    // and the optional header at 0x58.
    put32(image, 0x3C, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    std::uint32_t optionalSize = sixtyFourBit ? 240 : 224;
    put16(image, 0x44, sixtyFourBit ? 0x8664 : 0x14C);
    put16(image, 0x46, 1);
    put16(image, 0x54, optionalSize);
    std::size_t optional = 0x58;
    put16(image, optional, sixtyFourBit ? 0x20B : 0x10B);
    // The data directories follow the fixed fields, preceded by their count, 16. Entry 2 is the
    // resource directory.
    std::size_t directories = optional + (sixtyFourBit ? 112 : 96);
    put32(image, directories - 4, 16);
    put32(image, directories + 2 * 8, 0x1000);
    put32(image, directories + 2 * 8 + 4, static_cast<std::uint32_t>(resources.size()));
    // The section header follows the optional header: virtual size, virtual address, raw size,
    // then raw data offset.
    std::size_t section = optional + optionalSize;
    image.replace(section, 5, ".rsrc");
    put32(image, section + 8, static_cast<std::uint32_t>(resources.size()));
    put32(image, section + 12, 0x1000);
    put32(image, section + 16, static_cast<std::uint32_t>(resources.size()));
    put32(image, section + 20, 0x200);
    return image + resources;
}

// A PE image whose only resource is the version block.
inline std::string BuildPeImage(const std::string& versionBlock, bool sixtyFourBit)
{
    return BuildPeImageWithResources({{16, 1, versionBlock}}, sixtyFourBit);
}

inline void WritePeImage(const std::string& path, const std::string& versionBlock, bool sixtyFourBit = false)
{
    std::ofstream out(path, std::ios::binary);
    out << BuildPeImage(versionBlock, sixtyFourBit);
}
