/*
 * Picks the resource picture and size for a main-menu command. Command 32854 has its own rule,
 * then the table is searched in order and its first entry for the id wins. A 0 in an entry keeps
 * the asked size, and an id without an entry gets the generic picture at 18×18. LoadMainMenuIcon
 * hands the chosen size back through its arguments.
 */
#include "app/menu_icons.h"

#include "controls/resource_images.h"

namespace {

constexpr uint32_t kGenericIcon = 291;

struct STR_ICON_RULE {
    uint32_t command;
    uint32_t resource;
    int width;  // 0: as asked
    int height; // 0: as asked
};

// Fixed sizes are given as width and height; a single fixed height keeps the asked width.
constexpr STR_ICON_RULE kRules[] = {
    {32772, 310, 18, 18}, {32773, 129, 18, 18}, {32777, 303, 0, 0}, {32998, 303, 0, 0}, {32780, 203, 0, 0},
    {32781, 204, 0, 0},   {32782, 245, 0, 16},  {32783, 136, 0, 0}, {32955, 136, 0, 0}, {32788, 302, 0, 0},
    {32789, 300, 0, 0},   {32790, 301, 0, 0},   {32807, 308, 0, 16}, {32817, 295, 0, 0}, {32818, 294, 0, 0},
    {32819, 296, 0, 0},   {32825, 201, 0, 0},   {32831, 202, 0, 0}, {32839, 224, 0, 0}, {32842, 223, 0, 0},
    {32843, 209, 20, 20}, {32844, 210, 20, 20}, {32894, 221, 0, 0}, {32896, 299, 18, 18}, {32898, 161, 0, 0},
    {32899, 163, 0, 0},   {32900, 165, 0, 0},   {32901, 166, 0, 0}, {32902, 197, 0, 0}, {32903, 160, 0, 0},
    {32952, 171, 0, 0},   {32954, 172, 0, 0},   {32964, 311, 0, 0}, {32974, 313, 0, 0}, {32976, 312, 0, 0},
    {32996, 314, 0, 0},
};

} // namespace

STR_MENU_ICON MainMenuIconFor(uint32_t commandId, int width, int height, bool fixSize)
{
    // With fixSize it is always 18×18; without it the asked size stands.
    if (commandId == 32854)
        return fixSize ? STR_MENU_ICON{208, 18, 18} : STR_MENU_ICON{208, width, height};
    for (const STR_ICON_RULE& rule : kRules) {
        // 32782 asked at 20×20 gives picture 245 at 20×16: only the height is fixed.
        if (rule.command == commandId)
            return {rule.resource, rule.width != 0 ? rule.width : width, rule.height != 0 ? rule.height : height};
    }
    // The asked size is ignored here too.
    return {kGenericIcon, 18, 18};
}

QIcon LoadMainMenuIcon(uint32_t commandId, int& width, int& height, bool fixSize)
{
    const STR_MENU_ICON icon = MainMenuIconFor(commandId, width, height, fixSize);
    // The caller's width and height become the size actually used, which can differ from the one
    // asked.
    width = icon.width;
    height = icon.height;
    return LoadIconResource(icon.resource, icon.width, icon.height);
}

QIcon LoadSubmenuIcon(int width, int height)
{
    return LoadIconResource(kGenericIcon, width, height);
}
