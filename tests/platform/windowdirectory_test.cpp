/*
 * Tests that the window directory finds and closes only windows the program registered itself,
 * filtered by class and, optionally, by title.
 */
#include "platform/windowdirectory.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowDirectoryTest, FindsAndClosesOnlyOwnWindows)
{
    IWindowDirectory& directory = GetWindowDirectory();
    // A class no own window has is not found, whatever other programs may show.
    EXPECT_EQ(directory.FindTopLevelWindow(u"Outlook Express Browser Class", nullptr), 0u);
    int closed = 0;
    // The callback runs when a close message reaches the window; closed counts its calls.
    uintptr_t window = RegisterOwnWindow(u"PrvxMain", u"Parvex", [&closed] { ++closed; });
    std::u16string title = u"Parvex", other = u"Other";
    EXPECT_EQ(directory.FindTopLevelWindow(u"PrvxMain", nullptr), window);
    EXPECT_EQ(directory.FindTopLevelWindow(u"PrvxMain", &title), window);
    // A title that differs hides the window even when the class matches.
    EXPECT_EQ(directory.FindTopLevelWindow(u"PrvxMain", &other), 0u);
    EXPECT_TRUE(directory.SendCloseMessage(window));
    EXPECT_EQ(closed, 1);
    UnregisterOwnWindow(window);
    EXPECT_EQ(directory.FindTopLevelWindow(u"PrvxMain", nullptr), 0u);
    // After unregistering, a close message has no window to reach and fails.
    EXPECT_FALSE(directory.SendCloseMessage(window));
}

} // namespace
