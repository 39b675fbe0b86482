#include "controls/combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct ComboInDialog
{
    QDialog dialog;
    CComboBoxCustom* combo = new CComboBoxCustom(&dialog);

    ComboInDialog()
    {
        (new QVBoxLayout(&dialog))->addWidget(combo);
        combo->addItems({QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("To")});
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        combo->setFocus();
    }
};

} // namespace

TEST(ComboBox, AltDownOpensTheListAndEscapeClosesIt)
{
    ComboInDialog f;
    ASSERT_TRUE(f.combo->hasFocus());
    QSignalSpy rejected(&f.dialog, &QDialog::rejected);

    QTest::keyClick(f.combo, Qt::Key_Down); // Down alone moves to the next item
    EXPECT_FALSE(f.combo->IsListOpen());
    EXPECT_EQ(f.combo->currentIndex(), 1);

    QTest::keyClick(f.combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(f.combo->IsListOpen());
    EXPECT_TRUE(f.combo->view()->isVisible());
    EXPECT_EQ(f.combo->currentIndex(), 1);

    // Escape reaches the list's view while the list is open.
    QTest::keyClick(f.combo->view(), Qt::Key_Escape);
    EXPECT_FALSE(f.combo->IsListOpen());
    EXPECT_EQ(f.combo->currentIndex(), 1);
    EXPECT_EQ(rejected.count(), 0); // closing the list does not cancel the dialog

    // Escape at the box itself with the list open closes it too.
    f.combo->showPopup();
    QTest::keyClick(f.combo, Qt::Key_Escape);
    EXPECT_FALSE(f.combo->IsListOpen());
    EXPECT_EQ(rejected.count(), 0);

    // With the list closed, Escape goes on to the dialog.
    f.combo->setFocus();
    QTest::keyClick(f.combo, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

TEST(ComboBox, SwitchedOffTheKeysAreTheBoxsOwn)
{
    ComboInDialog f;
    f.combo->m_bKeyboardOpen = false;
    QTest::keyClick(f.combo, Qt::Key_Down, Qt::AltModifier); // the toolkit's own box opens too
    EXPECT_TRUE(f.combo->IsListOpen());
    QTest::keyClick(f.combo->view(), Qt::Key_Escape);
    EXPECT_FALSE(f.combo->IsListOpen());
}
