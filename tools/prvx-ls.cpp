// Lists the files of a folder that match a mask, in the order the scan sees them, with
// each file's size and whether another file of the list has the same size.
//
//   prvx-ls DIR MASK

#include "platform/fd_io.h"
#include "text/native_path.h"
#include "system/dir_list.h"

#include "tools/tool_usage.h"

#include <cstdio>

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    constexpr char kUsage[] = "usage: prvx-ls DIR MASK\n";
    if (const std::optional<int> exit = UsageExit(argc, argv, kUsage, {}))
        return *exit;
    if (argc != 3)
        return PrintUsage(kUsage, false);
    CDirList list;
    list.Clear(100000);
    if (list.Scan(FromNativePath(argv[1]), false, u"*.*", true, FromNativePath(argv[2]), false) < 0) {
        std::fprintf(stderr, "prvx-ls: no folder given\n");
        return 2;
    }
    size_t unique = 0;
    for (const STR_DIR_ITEM& item : list) {
        const bool isUnique = list.IsSizeUnique(item.fullPath, item.size);
        unique += isUnique ? 1 : 0;
        std::printf("%12u  %-6s  %s\n", item.size, isUnique ? "unique" : "shared", ToNativePath(item.fullPath).c_str());
    }
    std::printf("%zu entries, %zu with a unique size\n", list.size(), unique);
    return 0;
}
