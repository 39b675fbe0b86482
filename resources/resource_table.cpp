#include "resources/resource_table.h"

#include <array>

namespace {

constexpr ResourceImage kImages[] = {
#include "resources/resource_images.inc"
};

struct StringResource
{
    uint32_t id;
    const char16_t* text;
};

// The first texts of the status bars' panes, by pane id; the release season and the edition
// mark of the About box (3, 6).
constexpr StringResource kStrings[] = {
    {2, u"Ready. For Help, press F1."},
    {3, u"Summer 2019"},
    {4, u"Ready."},
    {5, u" "},
    {6, u"*"},
    {7, u"Ready."},
};

} // namespace

std::span<const ResourceImage> ResourceImages()
{
    return kImages;
}

const ResourceImage* FindResourceImage(uint32_t id, ResourceKind kind)
{
    for (const ResourceImage& image : kImages) {
        if (image.id == id && image.kind == kind)
            return &image;
    }
    return nullptr;
}

std::optional<std::u16string> LoadStringResource(uint32_t id)
{
    for (const StringResource& entry : kStrings) {
        if (entry.id == id)
            return std::u16string(entry.text);
    }
    return std::nullopt;
}
