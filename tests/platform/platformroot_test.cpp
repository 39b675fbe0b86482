// Whether a path lies inside a platform root: by whole path components, after links.
#include "platform/platformroot.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(PlatformRootTest, APathIsInsideOnlyByWholeComponentsAndAfterLinks)
{
    ScratchFolder scratch;
    const std::string root = scratch.Path() + "/root";
    std::filesystem::create_directories(root + "/Windows Live Mail");
    std::filesystem::create_directories(scratch.Path() + "/root2/Windows Live Mail");
    std::filesystem::create_directory_symlink(root, scratch.Path() + "/linked");
    std::filesystem::create_directory_symlink(scratch.Path() + "/root2", root + "/elsewhere");
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {root + "/Windows Live Mail/", true},
        {root, true},
        {root + "/not made yet/store", true},
        {scratch.Path() + "/linked/Windows Live Mail", true},       // the root reached by a link
        {scratch.Path() + "/root2/Windows Live Mail", false},       // a name that only begins alike
        {root + "/../root2/Windows Live Mail", false},
        {root + "/elsewhere/Windows Live Mail", false},             // a link inside that leads out
        {"", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(IsInsidePlatformRoot(test.path, root), test.inside) << test.path;
    EXPECT_FALSE(IsInsidePlatformRoot(root + "/Windows Live Mail", ""));
}

} // namespace
