/*
 * Swaps the folder dialog for a scripted picker through SetFolderPicker, then checks how
 * BrowseForFolder tidies the chosen folder and handles a cancel. PickerScript records the title
 * and start folder the dialog received. Install captures it by reference, so the script must
 * outlive every call made through the picker; SetFolderPicker({}) restores the default at the end.
 */
#include "system/gui/folder_picker.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct PickerScript
{
    std::optional<std::u16string> answer;
    std::u16string seenTitle;
    std::u16string seenStart;
};

void Install(PickerScript& script)
{
    SetFolderPicker([&script](const std::u16string& title, const std::u16string& start, QWidget*) {
        script.seenTitle = title;
        script.seenStart = start;
        // std::nullopt stands for the user cancelling.
        return script.answer;
    });
}

} // namespace

// Repeated trailing separators shrink to one, a missing one is added, and a root stays "/". A
// start folder that does not exist reaches the dialog as empty. A cancel, or an empty answer,
// returns false and leaves the folder as it was.
TEST(FolderPicker, ChoiceEndsInOneSeparatorAndCancelKeepsTheFolder)
{
    std::u16string existing = std::filesystem::temp_directory_path().u16string();
    struct Case
    {
        std::u16string start;
        std::optional<std::u16string> answer;
        bool result;
        std::u16string expectedStart;
        std::u16string expectedFolder;
    } cases[] = {
        {existing, u"/home/user/Mail//", true, existing, u"/home/user/Mail/"},
        {existing, u"/home/user/Mail", true, existing, u"/home/user/Mail/"},
        {u"/no/such/folder", u"/", true, u"", u"/"}, // a missing start opens at the default; a root stays a root
        {existing, std::nullopt, false, existing, existing},
        {u"", u"", false, u"", u""},
    };
    for (const auto& c : cases) {
        PickerScript script{c.answer, {}, {}};
        Install(script);
        std::u16string folder = c.start;
        EXPECT_EQ(BrowseForFolder(u"Choose the originals folder", folder, nullptr, false), c.result);
        EXPECT_EQ(folder, c.expectedFolder);
        EXPECT_EQ(script.seenStart, c.expectedStart);
        EXPECT_EQ(script.seenTitle, u"Choose the originals folder");
    }
    SetFolderPicker({});
}
