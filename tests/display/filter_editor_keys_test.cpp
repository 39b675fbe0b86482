// The filter editor of the main dialog driven with real X keys: Enter in the value box adds no
// line break to the value, and Enter on a row of the filter list copies that filter into the
// editor, as a double click does.
#include "app/form_prvx.h"
#include "app/main_commands.h"
#include "app/main_dialog_questions.h"
#include "controls/rich_edit.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/filters.h"

#include <QApplication>
#include <QTreeWidget>

namespace {

class FilterEditorKeysTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override { PRVX_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        SetMainDialogQuestion(nullptr);
        CloseWindowsAndReset();
    }
};

TEST_F(FilterEditorKeysTest, EnterKeepsTheValueOnOneLineAndEditsTheFilterOfItsRow)
{
    ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
    theApp.m_Filters.clear();
    FormPrvx dialog;
    ASSERT_TRUE(ShowOnScreen(dialog));
    auto* text = qobject_cast<CRichEditCtrlEx*>(dialog.Control(IDC_FILTER_TEXT));
    ASSERT_NE(text, nullptr);
    text->setFocus();
    ASSERT_TRUE(WaitFor([&] { return text->hasFocus(); }, 10000));
    for (const char* key : {"a", "l", "i", "c", "e", "Return", "KP_Enter"})
        ASSERT_TRUE(PressChord({key}));
    EXPECT_TRUE(WaitFor([&] { return text->GetText(0, false) == u"alice"; }, 10000))
        << "the box holds \"" << QString::fromStdU16String(text->GetText(0, false)).toStdString() << "\"";
    dialog.OnCommand(IDC_ADD_FILTER);
    text->SetText(u"bob", 0, true, 11);
    dialog.OnCommand(IDC_ADD_FILTER);
    ASSERT_EQ(theApp.m_Filters.size(), 2u);
    EXPECT_EQ(theApp.m_Filters[0].TextField, u"alice");

    QTreeWidget* list = dialog.FilterList();
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }, 10000));
    ASSERT_TRUE(PressChord({"Return"}));
    EXPECT_TRUE(WaitFor([&] { return text->GetText(0, false) == u"alice"; }, 10000)) << "Enter on the row edits nothing";
}

} // namespace
