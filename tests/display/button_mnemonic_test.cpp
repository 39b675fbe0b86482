// A button's mnemonic that a menu title shares, pressed as a real X key event: Alt+S in the main
// dialog runs "&Start the Scan" (the menu bar's "&Settings" has the same letter), as the
// dialog's own controls come before its menu; Alt, then S, still opens the menu.
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "app/main_dialog_questions.h"
#include "controls/open_windows.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

class ButtonMnemonicTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override { PRVX_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        SetMainDialogQuestion(nullptr);
        CloseWindowsAndReset();
    }
};

TEST_F(ButtonMnemonicTest, AltSStartsTheScanWhereTheSettingsMenuSharesTheLetter)
{
    ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
    std::vector<std::u16string> asked;
    SetMainDialogQuestion([&asked](const STR_QUESTION& question) {
        asked.push_back(question.text);
        return 2;
    });
    FormPrvx dialog;
    ASSERT_TRUE(ShowOnScreen(dialog));
    // With no folder checked, Start the Scan asks for one and scans nothing.
    dialog.OnCommand(ID_CLEAR_ALL);
    EXPECT_TRUE(PressChord({"Alt_L", "s"}) && WaitFor([&] { return !asked.empty(); }, 10000))
        << "Alt+S runs Start the Scan";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], u"Please check at least one mailfolder.");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";

    // The menu is reached as ever: Alt alone, then its letter.
    EXPECT_TRUE(PressChord({"Alt_L"}) && PressChord({"s"}) && WaitFor([] {
                    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    return menu != nullptr && menu->title() == QStringLiteral("&Settings");
                }, 10000))
        << "Alt, then S, opens the Settings menu";
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_EQ(asked.size(), 1u);
}

} // namespace
