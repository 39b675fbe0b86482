/*
 * Tests the text helpers behind the file dialogs, then the two dialogs themselves, shown
 * non-natively through open() and a short wait so their child widgets can be found by object name.
 * The folder helper turns a path into one ending in a single separator, or into no choice. The
 * folder dialog shows that choice in a read-only box and enables Select only when there is one.
 * The file dialog takes its filters from bar-separated text, its OK caption and check-box texts
 * from public members, and writes the check states back to them.
 */
#include "controls/file_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "text/native_path.h"

#include <filesystem>
#include <fstream>

TEST(FileDialogText, FolderChoiceEndsInOneSeparator)
{
    // Trailing separators and blanks are cut down to one separator; a path of only separators is
    // the root, and an empty or blank path gives no choice.
    struct Case
    {
        std::u16string path;
        // nullopt means that no folder is chosen.
        std::optional<std::u16string> choice;
    } cases[] = {
        {u"/home/user/Mail", u"/home/user/Mail/"},
        {u"/home/user/Mail///", u"/home/user/Mail/"},
        {u"/home/user/Mail/ \t", u"/home/user/Mail/"},
        {u"/", u"/"}, // the root is a folder like any other
        {u"//", u"/"},
        {u"", std::nullopt}, // no folder: "[None]"
        {u"  ", std::nullopt},
    };
    for (const Case& c : cases) {
        // The trace narrows each UTF-16 unit to a byte, which is enough for these ASCII paths.
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(NormaliseFolderChoice(c.path), c.choice);
    }
    // A folder whose name ends in a blank is that folder, not the one without the blank.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::u16string blank = root.path().toStdU16String() + u"/Mail ";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdU16String(blank)));
    // The trailing blank is kept because a folder with that name exists, so only the separator is
    // added.
    EXPECT_EQ(NormaliseFolderChoice(blank), blank + u"/");
}

TEST(FileDialogText, FilterTextBecomesNameFilters)
{
    using List = std::vector<std::u16string>;
    // Each description and pattern pair becomes one filter; a description without the pattern in
    // parentheses gets it appended, and ';' between patterns becomes a space.
    EXPECT_EQ(NameFiltersFromFilterText(u"XML Files (*.xml)|*.xml|"), List{u"XML Files (*.xml)"});
    EXPECT_EQ(NameFiltersFromFilterText(u"E-Mail Files (*.eml)|*.eml|All Files|*.*||"),
              (List{u"E-Mail Files (*.eml)", u"All Files (*.*)"}));
    EXPECT_EQ(NameFiltersFromFilterText(u"Pictures|*.png;*.jpg|"), List{u"Pictures (*.png *.jpg)"});
    // Empty text, or a description with no pattern after it, gives no filter.
    EXPECT_EQ(NameFiltersFromFilterText(u""), List{});
    EXPECT_EQ(NameFiltersFromFilterText(u"Broken|"), List{});
}

TEST(FolderDialog, ShowsTheChoiceAndSelectTakesIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::u16string start = folder.path().toStdU16String();
    CSelectFolderDialog dialog(false, u"", 0, u"", nullptr);
    dialog.SetInitialFolder(start);
    start = u"/changed/by/the/caller"; // the dialog keeps its own copy
    dialog.SetTitle(u"Move File 1 to Folder:");
    dialog.open();
    // The short wait lets the dialog build and show its children before they are looked up.
    QTest::qWait(1);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Move File 1 to Folder:"));
    ASSERT_NE(dialog.SelectionBox(), nullptr);
    EXPECT_TRUE(dialog.SelectionBox()->isReadOnly());
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Current Selection:"));
    // The name field and the type list are hidden, leaving the read-only box as the only place the
    // choice is shown.
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("fileNameEdit"))->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("fileTypeCombo"))->isVisible());
    QPushButton* select = dialog.SelectButton();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->text(), QStringLiteral("&Select"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("&Cancel"));

    const QString expected = folder.path() + QLatin1Char('/');
    EXPECT_EQ(dialog.SelectionBox()->text(), expected);
    EXPECT_TRUE(select->isEnabled());

    // An empty folder change shows "[None]" and disables Select, and accept() then leaves the
    // dialog open.
    dialog.OnFolderChange(QString());
    EXPECT_EQ(dialog.SelectionBox()->text(), QStringLiteral("[None]"));
    EXPECT_FALSE(select->isEnabled());
    dialog.accept(); // nothing to take
    EXPECT_TRUE(dialog.isVisible());

    // The doubled trailing slash is cut to one, so the selection matches EXPECTED again.
    dialog.OnFolderChange(folder.path() + QStringLiteral("//"));
    EXPECT_TRUE(select->isEnabled());
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The selected folder keeps its trailing separator.
    EXPECT_EQ(QString::fromStdU16String(dialog.GetSelectedFolder()), expected);
}

TEST(FileDialog, CaptionsFiltersAndCheckBoxes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CFileDialogEx dialog(false, u"xml", (folder.path() + QStringLiteral("/filters.xml")).toStdU16String(),
                         OFN_OVERWRITEPROMPT, u"XML Files (*.xml)|*.xml|", nullptr);
    dialog.m_strOkCaption = u"&Keep";
    dialog.m_bUseCheckBoxes = true;
    dialog.m_strCheckBox1Text = u"First";
    dialog.m_strCheckBox2Text = u"Second";
    // A value set before open() becomes the second box's initial check.
    dialog.m_nCheckBox2 = 1;
    dialog.open();
    QTest::qWait(1);

    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("XML Files (*.xml)")});
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text(), QStringLiteral("&Keep"));
    ASSERT_NE(dialog.CheckBox1(), nullptr);
    EXPECT_FALSE(dialog.CheckBox1()->isChecked());
    EXPECT_TRUE(dialog.CheckBox2()->isChecked());
    EXPECT_TRUE(dialog.CheckBox1()->isVisible());
    QTest::mouseClick(dialog.CheckBox1(), Qt::LeftButton, {}, QPoint(5, 10)); // on the box itself
    QTest::mouseClick(dialog.CheckBox2(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(dialog.CheckBox1()->isChecked());
    // Each click on the box toggles it, and the new state is mirrored into the matching
    // m_nCheckBox member.
    EXPECT_EQ(dialog.m_nCheckBox1, 1);
    EXPECT_EQ(dialog.m_nCheckBox2, 0);

    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Path, name and extension come from the default name passed to the constructor; the folder
    // path has no trailing separator.
    EXPECT_EQ(QString::fromStdU16String(dialog.GetPathName()), folder.path() + QStringLiteral("/filters.xml"));
    EXPECT_EQ(dialog.GetFileName(), u"filters.xml");
    EXPECT_EQ(dialog.GetFileExt(), u"xml");
    EXPECT_EQ(QString::fromStdU16String(dialog.GetFolderPath()), folder.path());
}

// The toolkit's dialog lists only names that are UTF-8: a folder or file whose name is not
// stays off the list, and a line under it names each such entry of the folder shown (as the
// program writes such names), in both dialogs and after moving to another folder.
TEST(FileDialog, NamesTheEntriesItCannotList)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::string base = root.path().toStdString();
    // Two folders and one file get names that are not valid UTF-8; the folder y and the plain
    // names are valid.
    for (const std::string& folder : {base + "/x/plain", base + "/x/fl\xE9", base + "/x/\xFF\xFEz", base + "/y"})
        ASSERT_TRUE(std::filesystem::create_directories(folder));
    std::ofstream(base + "/x/caf\xE9.xml") << "<filters/>";
    std::ofstream(base + "/x/plain.xml") << "<filters/>";

    const auto note = [](QFileDialog& dialog) {
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("unshownNames"));
        // A missing or hidden note reads "(none)", so both cases compare the same way.
        return label != nullptr && !label->isHidden() ? label->text() : QStringLiteral("(none)");
    };
    // Each unlisted entry is written with its bytes as \x escapes, the three names joined by
    // commas. The file dialog filtered to xml still names the non-UTF-8 folders.
    const QString expected =
        QStringLiteral("Not shown, as their names are not UTF-8 (open them by another way): "
                       "\\xFF\\xFEz, caf\\xE9.xml, fl\\xE9.");
    CFileDialogEx files(true, u"xml", u"", OFN_FILEMUSTEXIST, u"XML Files (*.xml)|*.xml|", nullptr);
    files.setDirectory(QString::fromStdString(base + "/x"));
    files.show();
    EXPECT_EQ(note(files), expected);
    files.setDirectory(QString::fromStdString(base + "/y"));
    // The signal is emitted for the new folder, and the note disappears because that folder has no
    // such entries.
    emit files.directoryEntered(QString::fromStdString(base + "/y"));
    EXPECT_EQ(note(files), QStringLiteral("(none)"));
    files.hide();

    CSelectFolderDialog folders(false, u"", 0, u"", nullptr);
    // The folder dialog's start folder goes through FromNativePath, and the dialog shows the same
    // note for the same folder.
    folders.SetInitialFolder(FromNativePath(base + "/x"));
    folders.show();
    EXPECT_EQ(note(folders), expected);
    folders.hide();
}
