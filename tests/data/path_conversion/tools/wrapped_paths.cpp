// A fixture for the path-conversion check: lines 7 and 8 turn a path into bytes through a
// tool's own text helper, and the check must name them; line 9 writes a name as text.
#include <string>

void WrappedPaths(const std::u16string& storeFolder, const std::u16string& directory, const std::u16string& name)
{
    IsInsidePlatformRoot(Utf8(storeFolder), GetPlatformRoot());
    std::filesystem::directory_iterator it(Utf8(directory));
    std::printf("%s\n", Utf8(name).c_str());
}
