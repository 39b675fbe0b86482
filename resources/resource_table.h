// The program's resources by number: the pictures in images/ (icons, bitmaps and cursors, all
// drawn for this program by scripts/draw-resource-images.py) and the string table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

enum class ResourceKind { Icon, Bitmap, Cursor };

struct ResourceImage
{
    uint32_t id;
    ResourceKind kind;
    const char* file; // in the Qt resource folder ":/images/"
    int hotX;         // cursors only
    int hotY;
};

std::span<const ResourceImage> ResourceImages();
// The picture of that number and kind; null when the program has none.
const ResourceImage* FindResourceImage(uint32_t id, ResourceKind kind);

// The string resource of the number; nothing when the table has none.
std::optional<std::u16string> LoadStringResource(uint32_t id);
