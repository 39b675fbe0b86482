/*
 * Tests the application object's stored settings, its paths, its name lists and its comparison
 * key, all on the global theApp. The fixture resets the global state and points the settings store
 * at PRVX.ini in a scratch folder, so ReadSettingsMirror and WriteSettingsMirror read and write
 * only there. Settings are checked as defaults, as read from a hand-written file with its value
 * widths, and as a write followed by a read. Path tests set the bootstrap values and environment
 * variables and then call InitDataPaths or InitProgramPaths. Header and attachment lists are
 * written in several encodings and checked for whole reads or a fall-back to the defaults. The
 * last test runs InitDataPaths in child processes under other users and environments.
 */
#include "engine/prvx_app.h"

#include "platform/profile.h"
#include "support/iconv_bytes.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/scoped_variable.h"
#include "system/text_size.h"
#include "text/native_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every mirrored setting as an empty store gives it.
void ExpectMirrorDefaults(const CPrvxApp& app)
{
    EXPECT_EQ(app.m_nHeadersCompare, 2);
    EXPECT_EQ(app.m_nHeaderCriteria, 2);
    EXPECT_FALSE(app.m_bTrimTextLeading);
    EXPECT_FALSE(app.m_bTrimTextTrailing);
    EXPECT_EQ(app.m_nTextPartsCompare, 2);
    EXPECT_EQ(app.m_nAlternativeCriteriaLight, 0);
    EXPECT_EQ(app.m_nAttachmentsCompare, 0);
    EXPECT_EQ(app.m_nAttachmentCriteria, 2);
    EXPECT_FALSE(app.m_bOriginalsHigherPriority);
    EXPECT_FALSE(app.m_bOriginalsUnreadStatus);
    EXPECT_FALSE(app.m_bOriginalsFlagged);
    EXPECT_EQ(app.m_nAutoStop, 0);
    EXPECT_FALSE(app.m_bAutoStopCountDuplicates);
    EXPECT_EQ(app.m_nThresholdDuplicates, 1000);
    EXPECT_FALSE(app.m_bAutoStopCountScanned);
    EXPECT_EQ(app.m_nThresholdScanned, 50000);
    EXPECT_FALSE(app.m_bAutoStopTime);
    EXPECT_EQ(app.m_nAutoStopAfterHours, 0);
    EXPECT_EQ(app.m_nThresholdHours, 10);
    EXPECT_EQ(app.m_nMethod, 0);
    EXPECT_TRUE(app.m_bCrossFoldersComparison);
    EXPECT_TRUE(app.m_bDisplayOriginals);
    EXPECT_FALSE(app.m_bAllowMarkOriginals);
    EXPECT_TRUE(app.m_bGroupByOriginals);
    EXPECT_EQ(app.m_strResultsFontName, u"Tahoma");
    EXPECT_EQ(app.m_nProcessPriority, 0);
    EXPECT_EQ(app.m_nThreadsPriority, 2);
    EXPECT_EQ(app.m_nScanningSpeed, 2);
    EXPECT_FALSE(app.m_bStartWithWindows);
    for (bool day : {app.m_bMonday, app.m_bTuesday, app.m_bWednesday, app.m_bThursday, app.m_bFriday,
                     app.m_bSaturday, app.m_bSunday})
        EXPECT_FALSE(day);
    EXPECT_FALSE(app.m_bStartupCheckUpdates);
    EXPECT_TRUE(app.m_bDisplayExtraWarnings);
    EXPECT_FALSE(app.m_bScanInTheBackground);
}

// AutoStopAt is set while the settings are read, so it must fall between the readings taken just
// before and just after.
void ExpectNow(const COleDateTime& time, const COleDateTime& before, const COleDateTime& after)
{
    EXPECT_GE(time.GetDate(), before.GetDate());
    EXPECT_LE(time.GetDate(), after.GetDate());
}


// Each test starts from a reset theApp and uses the scratch PRVX.ini as its settings store.
class PrvxAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAppState();
        theApp.m_Settings.m_mode = 1;
        theApp.m_Settings.m_iniPath = m_scratch.Text("PRVX.ini");
    }
    void TearDown() override { ResetAppState(); }

    ScratchFolder m_scratch;
};

} // namespace

TEST_F(PrvxAppTest, FreshStateAndEmptyStoreGiveTheDefaults)
{
    ExpectMirrorDefaults(theApp);
    // The CPU threshold of 60 is the one the "Normal" scanning speed preset gives.
    EXPECT_EQ(theApp.m_nNextFolderMenuId, 50000);
    EXPECT_FALSE(theApp.m_bScanning || theApp.m_bStop || theApp.m_bPause);
    EXPECT_EQ(theApp.m_nSessionScans, 0);
    EXPECT_TRUE(theApp.m_AllFolders.empty() && theApp.m_Filters.empty() && theApp.m_ScanHistory.empty());
    EXPECT_EQ(theApp.m_nCpuThreshold, 60);

    const COleDateTime before = COleDateTime::GetCurrentTime();
    theApp.ReadSettingsMirror();
    const COleDateTime after = COleDateTime::GetCurrentTime();
    ExpectMirrorDefaults(theApp);
    ExpectNow(theApp.m_AutoStopAt, before, after);
    // No scheduled time was chosen: the schedule has none, and starts no scan.
    EXPECT_NE(theApp.m_ScheduledTime.GetStatus(), COleDateTime::valid);
    // A read of a missing store must not create the file.
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("PRVX.ini"))) << "reading wrote the store";
}

TEST_F(PrvxAppTest, ReadsStoredValuesWithTheirWidths)
{
    // Values are read with the width of their field: 65538 is 0x10002, whose low 16 bits give 2,
    // while 65535 reads as -1, which is no valid choice and so gives the default of 0.
    m_scratch.Write("PRVX.ini", "[Settings]\r\n"
                                "HeadersCompare=65538\r\n"      // 16-bit read: 2
                                "AttachmentsCompare=65535\r\n"  // 16-bit read: -1, no choice: the default
                                "HeaderCriteria=1\r\n"
                                "CrossFoldersComparison=0\r\n"
                                "TrimTextTrailing=1\r\n"
                                "ThresholdScanned=123456\r\n"
                                "ScanningSpeed=4\r\n"
                                "AutoStopAt=22:15\r\n"
                                "ScheduledTime=teatime\r\n"
                                "Friday=1\r\n"
                                "[Results]\r\n"
                                "FontName=Courier%SPACE%New\r\n"
                                "GroupByOriginals=0\r\n");
    theApp.ReadSettingsMirror();

    EXPECT_EQ(theApp.m_nHeadersCompare, 2);
    EXPECT_EQ(theApp.m_nAttachmentsCompare, 0);
    EXPECT_EQ(theApp.m_nHeaderCriteria, 1);
    EXPECT_FALSE(theApp.m_bCrossFoldersComparison);
    EXPECT_TRUE(theApp.m_bTrimTextTrailing);
    EXPECT_EQ(theApp.m_nThresholdScanned, 123456);
    EXPECT_EQ(theApp.m_nScanningSpeed, 4);
    EXPECT_EQ(theApp.m_AutoStopAt.GetHour(), 22);
    EXPECT_EQ(theApp.m_AutoStopAt.GetMinute(), 15);
    // A value holding only a time, such as "22:15", is set on the base date, so its year is 1899.
    EXPECT_EQ(theApp.m_AutoStopAt.GetYear(), 1899);
    // "teatime" is no time, so the scheduled time stays invalid.
    EXPECT_NE(theApp.m_ScheduledTime.GetStatus(), COleDateTime::valid);
    EXPECT_TRUE(theApp.m_bFriday);
    EXPECT_FALSE(theApp.m_bThursday);
    // "%SPACE%" is kept as written and not turned into a blank.
    EXPECT_EQ(theApp.m_strResultsFontName, u"Courier%SPACE%New");
    EXPECT_FALSE(theApp.m_bGroupByOriginals);
    // DisplayOriginals is not in the file and keeps its default.
    EXPECT_TRUE(theApp.m_bDisplayOriginals);
}

TEST_F(PrvxAppTest, WrittenMirrorReadsBackEqual)
{
    theApp.m_nHeadersCompare = 1;
    theApp.m_nHeaderCriteria = 1;
    theApp.m_bTrimTextLeading = true;
    theApp.m_nMethod = 1;
    theApp.m_bCrossFoldersComparison = false;
    theApp.m_strResultsFontName = u"Noto Sans";
    theApp.m_nThresholdHours = 0;
    theApp.m_bSunday = true;
    theApp.m_bDisplayExtraWarnings = false;
    theApp.m_ScheduledTime.SetDateTime(2026, 12, 12, 7, 45, 0);
    // The base date with seconds checks that the time is written in full, seconds included.
    theApp.m_AutoStopAt.SetDateTime(1899, 12, 30, 23, 5, 30);
    theApp.WriteSettingsMirror();
    // Every mirrored key of both sections is written: 37 of "Settings", 4 of "Results".
    ASSERT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, theApp.m_Settings.m_iniPath.c_str()));  // folds the journal
    const std::string ini = m_scratch.Read("PRVX.ini");
    // One "=" per key, which holds only because no written value contains "=" itself.
    EXPECT_EQ(std::count(ini.begin(), ini.end(), '='), 41);

    const std::u16string iniPath = theApp.m_Settings.m_iniPath;
    // The reset clears every field, so the values below can only come back from the file.
    ResetAppState();
    theApp.m_Settings.m_mode = 1;
    theApp.m_Settings.m_iniPath = iniPath;
    theApp.ReadSettingsMirror();
    EXPECT_EQ(theApp.m_nHeadersCompare, 1);
    EXPECT_EQ(theApp.m_nHeaderCriteria, 1);
    EXPECT_TRUE(theApp.m_bTrimTextLeading);
    EXPECT_EQ(theApp.m_nMethod, 1);
    EXPECT_FALSE(theApp.m_bCrossFoldersComparison);
    EXPECT_EQ(theApp.m_strResultsFontName, u"Noto Sans");
    EXPECT_EQ(theApp.m_nThresholdHours, 0);
    EXPECT_TRUE(theApp.m_bSunday);
    EXPECT_FALSE(theApp.m_bDisplayExtraWarnings);
    EXPECT_EQ(theApp.m_ScheduledTime.GetHour(), 7);
    EXPECT_EQ(theApp.m_ScheduledTime.GetMinute(), 45);
    EXPECT_EQ(theApp.m_AutoStopAt.GetHour(), 23);
    EXPECT_EQ(theApp.m_AutoStopAt.GetSecond(), 30);
    // ThresholdDuplicates was left at its default, and the round trip keeps it.
    EXPECT_EQ(theApp.m_nThresholdDuplicates, 1000);
}

TEST_F(PrvxAppTest, ScanningSpeedPresets)
{
    struct Case {
        int16_t speed;
        const char16_t* name;
        int32_t threshold;
        int32_t pause;
        COLORREF colour;
    };
    // Speeds outside 0 to 4, such as 7 and -1, give the "Normal" preset.
    const Case cases[] = {
        {0, u"Relax to the Max (Very Slow)", 40, 25, RGB(255, 20, 147)},
        {1, u"Slow", 50, 20, RGB(255, 0, 255)},
        {2, u"Normal", 60, 15, RGB(0, 0, 255)},
        {3, u"Fast", 70, 10, RGB(255, 0, 0)},
        {4, u"Steroids (Very Fast)", 80, 5, RGB(0, 0, 0)},
        {7, u"Normal", 60, 15, RGB(0, 0, 255)},
        {-1, u"Normal", 60, 15, RGB(0, 0, 255)},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.speed);
        theApp.m_nScanningSpeed = test.speed;
        theApp.ApplyScanningSpeed();
        EXPECT_EQ(theApp.GetScanningSpeedName(), test.name);
        EXPECT_EQ(theApp.m_nCpuThreshold, test.threshold);
        EXPECT_EQ(theApp.m_nThrottlePause, test.pause);
        EXPECT_EQ(theApp.m_crProgressBar, test.colour);
    }
    // RGB puts red in the lowest byte: red 255, green 20 and blue 147 give 0x9314FF.
    EXPECT_EQ(RGB(255, 20, 147), 0x9314FFu);
}

TEST_F(PrvxAppTest, BootstrapValuesAreReadOnlyForAnAdministrator)
{
    m_scratch.Write("program/PRVX.cfg", "[Settings]\r\nPortableMode=1\r\nAllUsers=1\r\nPortableConfigFiles=1\r\n");
    theApp.m_strConfigFile = m_scratch.Text("program/PRVX.cfg");
    // With true the bootstrap file's values are used; with false all three are 0 even though the
    // file holds 1.
    theApp.ReadBootstrapValues(true);
    EXPECT_EQ(theApp.m_Settings.m_mode, 1);
    EXPECT_EQ(theApp.m_Settings.m_allUsers, 1);
    EXPECT_EQ(theApp.m_nPortableConfigFiles, 1);
    theApp.ReadBootstrapValues(false);
    EXPECT_EQ(theApp.m_Settings.m_mode, 0);
    EXPECT_EQ(theApp.m_Settings.m_allUsers, 0);
    EXPECT_EQ(theApp.m_nPortableConfigFiles, 0);

    theApp.m_strConfigFile = m_scratch.Text("program/missing.cfg");
    theApp.ReadBootstrapValues(true);
    // A missing bootstrap file gives 0 for all three values.
    EXPECT_EQ(theApp.m_Settings.m_mode + theApp.m_Settings.m_allUsers + theApp.m_nPortableConfigFiles, 0);
}

TEST_F(PrvxAppTest, DataFolderFollowsTheBootstrapValues)
{
    // The user's application data ends in a slash, which must not double.
    const ScopedVariable userData("XDG_DATA_HOME", m_scratch.Native("userdata/"));
    const ScopedVariable platformRoot("PRVX_PLATFORM_ROOT", m_scratch.Native("root"));
    const std::u16string program = m_scratch.Text("program/");
    struct Case {
        int allUsers;
        int portableConfigFiles;
        std::u16string dataFolder;
    };
    // Only allUsers equal to 1 moves the data folder: 2 acts like 0. allUsers 1 alone gives
    // ProgramData under PRVX_PLATFORM_ROOT, and together with portable config files it gives the
    // program folder itself.
    const Case cases[] = {
        {0, 0, m_scratch.Text("userdata/Parvex/")},
        {0, 1, m_scratch.Text("userdata/Parvex/")},
        {2, 1, m_scratch.Text("userdata/Parvex/")},
        {1, 0, m_scratch.Text("root/ProgramData/Parvex/")},
        {1, 1, program},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.allUsers << "/" << test.portableConfigFiles);
        ResetAppState();
        theApp.m_Settings.m_productName = u"Parvex";
        theApp.m_Settings.m_allUsers = test.allUsers;
        theApp.m_nPortableConfigFiles = test.portableConfigFiles;
        theApp.m_strProgramFolder = program;
        theApp.m_strTempFolder = m_scratch.Text();
        // InitDataPaths also creates the data folder, so it must exist afterwards, and each file
        // name is joined directly onto the folder's trailing slash.
        theApp.InitDataPaths();
        EXPECT_EQ(theApp.m_strDataFolder, test.dataFolder);
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(theApp.m_strDataFolder)));
        EXPECT_EQ(theApp.m_Settings.m_iniPath, test.dataFolder + u"PRVX.ini");
        EXPECT_EQ(theApp.m_strLogFile, test.dataFolder + u"Log.xml");
        EXPECT_EQ(theApp.m_strErrorsFile, test.dataFolder + u"Errors.log");
        EXPECT_EQ(theApp.m_strCheckedFile, test.dataFolder + u"Checked.lst");
        EXPECT_EQ(theApp.m_strFiltersFile, test.dataFolder + u"Filters.xml");
        EXPECT_EQ(theApp.m_strFoldersFile, test.dataFolder + u"Folders.xml");
        EXPECT_EQ(theApp.m_strToolbarsFile, test.dataFolder + u"Toolbars.xml");
        EXPECT_EQ(theApp.m_strHeadersFile, test.dataFolder + u"Headers.lst");
        EXPECT_EQ(theApp.m_strAttachmentsFile, test.dataFolder + u"Attachments.lst");
        // An existing temporary folder is kept as it is.
        EXPECT_EQ(theApp.m_strTempFolder, m_scratch.Text());
    }

    // A temporary folder that is no folder gives way to the data folder.
    ResetAppState();
    theApp.m_Settings.m_productName = u"Parvex";
    // allUsers is 0 after the reset, so the data folder that replaces the missing temporary folder
    // is the user's.
    theApp.m_strTempFolder = m_scratch.Text("no-such-temp");
    theApp.InitDataPaths();
    EXPECT_EQ(theApp.m_strTempFolder, m_scratch.Text("userdata/Parvex/"));
}

TEST_F(PrvxAppTest, ProgramPathsComeFromTheProgramFile)
{
    // The paths come from the running test executable's own folder, which ends in a slash so file
    // names join onto it directly.
    theApp.InitProgramPaths();
    ASSERT_FALSE(theApp.m_strProgramFolder.empty());
    EXPECT_EQ(theApp.m_strProgramFolder.back(), u'/');
    EXPECT_EQ(theApp.m_strConfigFile, theApp.m_strProgramFolder + u"PRVX.cfg");
    EXPECT_EQ(theApp.m_strHelpFile, theApp.m_strProgramFolder + u"help");
    EXPECT_EQ(theApp.m_strReadmeFile, theApp.m_strProgramFolder + u"PRVX.txt");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(theApp.m_strTempFolder)));
    EXPECT_EQ(theApp.m_Settings.m_productName, u"Parvex");
}

TEST_F(PrvxAppTest, NameListsLoadWithTheirDefaultsAndSave)
{
    theApp.m_strHeadersFile = m_scratch.Text("Headers.lst");
    theApp.m_strAttachmentsFile = m_scratch.Text("Attachments.lst");
    theApp.LoadNameLists();
    // With no list files, the headers get five default names and the attachments none; saving
    // writes the defaults with CRLF endings.
    EXPECT_EQ(theApp.m_HeaderNames, (std::vector<std::u16string>{u"From", u"Subject", u"To", u"Date", u"Message-Id"}));
    EXPECT_TRUE(theApp.m_AttachmentNames.empty());
    ASSERT_TRUE(theApp.SaveNameLists());
    EXPECT_EQ(m_scratch.Read("Headers.lst"), "From\r\nSubject\r\nTo\r\nDate\r\nMessage-Id\r\n");

    // On loading, duplicates and blank lines are dropped: "X-Mailer" twice and an empty line give
    // just X-Mailer and Received.
    m_scratch.Write("Headers.lst", "X-Mailer\r\nX-Mailer\r\n\r\nReceived\r\n");
    m_scratch.Write("Attachments.lst", "logo.png\r\n");
    theApp.LoadNameLists();
    EXPECT_EQ(theApp.m_HeaderNames, (std::vector<std::u16string>{u"X-Mailer", u"Received"}));
    EXPECT_EQ(theApp.m_AttachmentNames, (std::vector<std::u16string>{u"logo.png"}));
    // Matching ignores case but needs the whole name: "logo" does not match logo.png.
    EXPECT_TRUE(theApp.IsHeaderInList("received"));
    EXPECT_TRUE(theApp.IsAttachmentInList(u"LOGO.PNG"));
    EXPECT_FALSE(theApp.IsAttachmentInList(u"logo"));
}

// A header list as editors and other machines save it: read as written whatever its encoding, or,
// when it is not whole text in it, the defaults (never a part of it: a list of fragments would
// compare no header at all), the file named as not read whole. Never a name holding U+FFFD.
TEST_F(PrvxAppTest, HeaderListsAreReadInTheEncodingTheirWriterUsed)
{
    theApp.m_strHeadersFile = m_scratch.Text("Headers.lst");
    theApp.m_strAttachmentsFile = m_scratch.Text("Attachments.lst");
    const std::string names = "Received\r\nX-Spam-Score\r\nBetreff-\xC3\x9C\r\nReply-To\r\n";
    const std::vector<std::u16string> written = {u"Received", u"X-Spam-Score", u"Betreff-\u00dc", u"Reply-To"};
    const std::string le = IconvBytes(names, "UTF-16LE");
    const std::string be = IconvBytes(names, "UTF-16BE");
    const struct {
        const char* name;
        std::string bytes;
        bool whole;
    } rows[] = {
        {"UTF-8", names, true},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + names, true},
        {"UTF-16LE with mark", "\xFF\xFE" + le, true},
        {"UTF-16LE", le, true},
        {"UTF-16BE with mark", "\xFE\xFF" + be, true},
        {"UTF-16BE", be, true},
        {"UTF-16LE LF only", IconvBytes("Received\nX-Spam-Score\nBetreff-\xC3\x9C\nReply-To\n", "UTF-16LE"), true},
        // Cut in the middle of a unit, and a lone high surrogate in the middle of a name.
        {"UTF-16LE cut", "\xFF\xFE" + le.substr(0, le.size() - 1), false},
        {"UTF-16LE lone surrogate", "\xFF\xFE" + le.substr(0, 4) + std::string("\x00\xD8", 2) + le.substr(4), false},
        {"UTF-16BE cut", be.substr(0, be.size() - 3), false},
        {"Latin-1", IconvBytes(names, "ISO-8859-1"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_scratch.Write("Headers.lst", row.bytes);
        // LoadNameLists returns the files it could not read whole; an empty result means every
        // list was read as written.
        const std::vector<std::u16string> notWhole = theApp.LoadNameLists();
        if (row.whole) {
            EXPECT_EQ(theApp.m_HeaderNames, written);
            EXPECT_TRUE(notWhole.empty());
        } else {
            EXPECT_EQ(theApp.m_HeaderNames, DefaultHeaderNames());
            EXPECT_EQ(notWhole, std::vector<std::u16string>{theApp.m_strHeadersFile});
        }
        for (const std::u16string& name : theApp.m_HeaderNames)
            EXPECT_EQ(name.find(u'\uFFFD'), std::u16string::npos);
        // The defaults do not hold "Received", so this match is true exactly when the file was
        // read whole.
        EXPECT_TRUE(theApp.IsHeaderInList("received") == row.whole);
        // The converse: a name the file does not hold is never in the list.
        EXPECT_FALSE(theApp.IsHeaderInList("x-spam"));
    }

    // The attachment list, whose default is empty, alike: a UTF-16 list read whole, a broken one
    // not used in part.
    m_scratch.Write("Headers.lst", names);
    m_scratch.Write("Attachments.lst", IconvBytes("logo.png\r\nfa\xC3\xA7" "ade.pdf\r\n", "UTF-16LE"));
    EXPECT_TRUE(theApp.LoadNameLists().empty());
    EXPECT_EQ(theApp.m_AttachmentNames, (std::vector<std::u16string>{u"logo.png", u"fa\u00e7ade.pdf"}));
    // The trailing single byte makes the UTF-16 text an odd number of bytes, so not even logo.png
    // is kept.
    m_scratch.Write("Attachments.lst", "\xFF\xFE" + IconvBytes("logo.png\r\nb.zip", "UTF-16LE") + "x");
    EXPECT_EQ(theApp.LoadNameLists(), std::vector<std::u16string>{theApp.m_strAttachmentsFile});
    EXPECT_TRUE(theApp.m_AttachmentNames.empty());
}

TEST_F(PrvxAppTest, KeyIsBuiltUnderTheMirror)
{
    theApp.m_strTempFolder = m_scratch.Text();
    theApp.m_bCrossFoldersComparison = false;
    theApp.m_nHeadersCompare = 0;
    theApp.m_HeaderNames = {u"Subject"};
    // The key settings are a copy of the mirrored fields and paths taken when GetKeySettings is
    // called.
    const STR_KEY_SETTINGS settings = theApp.GetKeySettings();
    EXPECT_FALSE(settings.m_bCrossFoldersComparison);
    EXPECT_EQ(settings.m_nHeadersCompare, 0);
    EXPECT_EQ(settings.m_HeaderNames, theApp.m_HeaderNames);
    EXPECT_EQ(settings.m_strTempFolder, m_scratch.Text());

    STR_FILE_ITEM item;
    item.FilePath = ScratchFolder::Utf16(std::string(PRVX_TEST_DATA_DIR) + "/engine/key/plain.eml");
    item.FolderId = 17;
    // With cross-folder comparison off, the folder fingerprint is the item's FolderId, here 17.
    ASSERT_TRUE(theApp.BuildComparisonKey(item));
    EXPECT_EQ(item.FolderFingerprint, 17);

    theApp.m_bCrossFoldersComparison = true;
    STR_FILE_ITEM across;
    across.FilePath = item.FilePath;
    across.FolderId = 17;
    ASSERT_TRUE(theApp.BuildComparisonKey(across));
    // With cross-folder comparison on, the folder fingerprint is 0 so equal messages in different
    // folders can match, and the header fingerprint stays the same.
    EXPECT_EQ(across.FolderFingerprint, 0);
    EXPECT_EQ(across.HeadersFingerprint, item.HeadersFingerprint);
}

TEST_F(PrvxAppTest, ResetGivesAFreshState)
{
    theApp.m_bScanning = true;
    theApp.m_nSessionScanned = 12;
    theApp.m_nHeadersCompare = 0;
    theApp.m_Filters.resize(3);
    theApp.m_CurrentScan.TotalDuplicates = 4;
    ResetAppState();
    EXPECT_FALSE(theApp.m_bScanning);
    EXPECT_EQ(theApp.m_nSessionScanned, 0);
    EXPECT_EQ(theApp.m_nHeadersCompare, 2);
    EXPECT_TRUE(theApp.m_Filters.empty());
    EXPECT_EQ(theApp.m_CurrentScan.TotalDuplicates, 0);
}

// The data folder lies in the user's own data folder, found as the desktop finds it, whatever the
// environment holds: without an absolute HOME in the home folder the user database names, and
// with no home folder at all nowhere (the start is refused), never at the file system's root.
// Each row runs in a child process as the user it names (the superuser's rows need the rights to
// become another user, and are left out without them).
TEST_F(PrvxAppTest, TheDataFolderIsTheUsersOwnOrNone)
{
    // The value -1 means the row runs as the current user, without switching.
    constexpr uid_t kSameUser = static_cast<uid_t>(-1);
    constexpr uid_t kNobody = 65534;           // the user database gives "/nonexistent"
    constexpr uid_t kNoEntry = 2147480000;     // a user the database does not know
    std::string nobodyEntry;
    // getent is asked about the "nobody" user for the home folder it has, and its failing exit for
    // kNoEntry confirms that user is unknown.
    ASSERT_EQ(RunProgram("/usr/bin/getent", {"passwd", std::to_string(kNobody)}, nobodyEntry), 0);
    std::string unknown;
    ASSERT_NE(RunProgram("/usr/bin/getent", {"passwd", std::to_string(kNoEntry)}, unknown), 0);
    // A passwd line ends with ":home:shell" and a newline: cutting at the last colon drops the
    // shell, and the text after the new last colon is the home folder.
    const std::string nobodyHome = nobodyEntry.substr(0, nobodyEntry.rfind(':'));
    const std::string nobodyFolder = nobodyHome.substr(nobodyHome.rfind(':') + 1) + "/.local/share/Parvex/";
    struct Row {
        const char* what;
        uid_t user;
        std::optional<std::string> home;
        std::optional<std::string> dataHome;
        std::string expected; // empty: refused
    };
    // A relative or empty XDG_DATA_HOME is ignored in favour of HOME/.local/share; without an
    // absolute HOME the database's home is used; with no home folder at all the start is refused.
    const Row rows[] = {
        {"the data home", kSameUser, m_scratch.Native("h"), m_scratch.Native("d"), m_scratch.Native("d/Parvex/")},
        {"a relative data home", kSameUser, m_scratch.Native("h"), "d", m_scratch.Native("h/.local/share/Parvex/")},
        {"an empty data home", kSameUser, m_scratch.Native("h"), "", m_scratch.Native("h/.local/share/Parvex/")},
        {"no HOME", kNobody, std::nullopt, std::nullopt, nobodyFolder},
        {"a relative HOME", kNobody, "relhome", std::nullopt, nobodyFolder},
        {"no home folder at all", kNoEntry, std::nullopt, std::nullopt, ""},
        {"a relative HOME and no home folder", kNoEntry, "relhome", "reldata", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Switching user needs the superuser, so these rows are only reported as left out.
        if (row.user != kSameUser && ::geteuid() != 0) {
            std::printf("left out without the superuser's rights: %s\n", row.what);
            continue;
        }
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        // A child process, so that the user switch and the changed variables never touch the test
        // process.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            // The group is set before the user, since once the user's rights are dropped the group
            // can no longer be changed.
            if (row.user != kSameUser && (::setgid(65534) != 0 || ::setuid(row.user) != 0))
                ::_exit(2);
            row.home ? ::setenv("HOME", row.home->c_str(), 1) : ::unsetenv("HOME");
            row.dataHome ? ::setenv("XDG_DATA_HOME", row.dataHome->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
            ResetAppState();
            theApp.m_Settings.m_productName = u"Parvex";
            const bool found = theApp.InitDataPaths();
            std::string text = std::string(found ? "found" : "refused") + "\n" + ToNativePath(theApp.m_strDataFolder) +
                               "\n" + ToNativePath(theApp.m_strErrorsFile) + "\n" + ToNativePath(theApp.m_strFiltersFile);
            // A short write ends the child with 3, which fails the status check below instead of
            // comparing a partial report.
            const bool written = ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(written ? 0 : 3);
        }
        ::close(report[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        ::close(report[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // A refused start leaves the data folder, errors file and filters file all empty, giving
        // three empty lines after "refused".
        if (row.expected.empty())
            EXPECT_EQ(text, "refused\n\n\n");
        else
            EXPECT_EQ(text, "found\n" + row.expected + "\n" + row.expected + "Errors.log\n" + row.expected + "Filters.xml");
    }
}
