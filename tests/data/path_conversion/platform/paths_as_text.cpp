// A fixture for the path-conversion check: each of lines 8-10 turns a path into bytes or back as
// text, and the check must name them; line 11 is the path conversion itself.
#include <filesystem>
#include <string>

void PathsAsText(const std::u16string& fileName, const std::filesystem::path& found)
{
    const std::string bytes = NameToUtf8(fileName);
    const std::u16string name = found.u16string();
    const bool there = std::filesystem::exists(std::filesystem::path(fileName));
    const std::string same = ToNativePath(fileName);
}
