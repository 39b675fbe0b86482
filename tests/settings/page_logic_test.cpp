/*
 * Checks the settings pages' logic objects without any widgets. Each CSettingsPageLogic subclass
 * loads from theApp, is edited through its public fields and helpers, and stores into theApp and
 * its settings store through Apply. PageCases lists, for each page, how to build it, which fields
 * to change, and the key texts expected after Apply and again after ResetToDefaults plus another
 * Apply. Two protocol cases run over that list: one in a single INI store, and one in both stores
 * with a start-up read in between. The remaining cases pin down page-specific rules for categories
 * and menu commands, name lists, folder lists, threshold text, auto-stop times, process priority,
 * the autostart entry, fonts and the toolbar.
 */
#include "settings/comparison_pages.h"
#include "settings/misc_page.h"
#include "settings/results_pages.h"
#include "settings/scanning_pages.h"
#include "settings_fixture.h"

#include "engine/app_lifecycle.h"
#include "engine/toolbars.h"
#include "support/file_text.h"
#include "support/settings_catalogue_check.h"
#include "system/autostart.h"
#include "system/settings_keys.h"
#include "text/codepage.h"

#include <sched.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Utf8(std::u16string_view text)
{
    // UTF-8 is given as both code-page arguments. The result only feeds failure messages.
    return WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
}

using Logic = std::unique_ptr<CSettingsPageLogic>;

// A stored value and what it holds after the page's values were changed and applied, and
// after Reset and another Apply.
struct KeyExpectation {
    // Section and key of the value, as passed to the store's Get calls.
    const char16_t* section;
    const char16_t* name;
    // Expected stored text after the page's change plus Apply.
    std::u16string changed;
    // Expected stored text after ResetToDefaults plus a second Apply, and after a page built again
    // applies what it loaded.
    std::u16string reset;
};

struct PageCase {
    const char* page;
    // Builds a fresh page, so each protocol pass starts from a new object.
    std::function<Logic()> make;
    // Edits fields only and does not mark the page changed. The protocol cases call MarkChanged
    // themselves.
    std::function<void(CSettingsPageLogic&)> change;
    std::vector<KeyExpectation> keys;
};

// Short aliases that keep the expectation tables on one line each.
const char16_t* S = kSectionSettings;
const char16_t* R = kSectionResults;

// Returns a new vector on each call, so each loop gets its own set of builders.
std::vector<PageCase> PageCases()
{
    return {
        {"Headers", [] { return std::make_unique<CNameListPageLogic>(theApp, CNameListPageLogic::Kind::Headers); },
         [](CSettingsPageLogic& page) {
             // The static_cast holds only because this entry's builder made a CNameListPageLogic.
             // Each change lambda must stay paired with its own builder.
             auto& names = static_cast<CNameListPageLogic&>(page);
             names.m_nCompare = CompareAllExcept;
             // The expectations have CompareAllExcept stored as "1" and CriteriaContent as "0".
             // After Reset both keys read "2".
             names.m_nCriteria = CriteriaContent;
         },
         {{S, u"HeadersCompare", u"1", u"2"}, {S, u"HeaderCriteria", u"0", u"2"}}},
        {"Attachments",
         [] { return std::make_unique<CNameListPageLogic>(theApp, CNameListPageLogic::Kind::Attachments); },
         [](CSettingsPageLogic& page) {
             auto& names = static_cast<CNameListPageLogic&>(page);
             // Here CompareNone is expected as "3" and CriteriaTitle as "1". The Reset values are
             // "0" and "2".
             names.m_nCompare = CompareNone;
             names.m_nCriteria = CriteriaTitle;
         },
         {{S, u"AttachmentsCompare", u"3", u"0"}, {S, u"AttachmentCriteria", u"1", u"2"}}},
        {"MessageText", [] { return std::make_unique<CMessageTextPageLogic>(theApp); },
         [](CSettingsPageLogic& page) {
             auto& text = static_cast<CMessageTextPageLogic&>(page);
             text.m_bTrimLeading = true;
             text.m_bTrimTrailing = true;
             // TextPartsPlain is expected as "0", against "2" after Reset.
             text.m_nTextParts = TextPartsPlain;
             text.m_nAlternativeCriteria = 1;
         },
         {{S, u"TrimTextLeading", u"1", u"0"},
          {S, u"TrimTextTrailing", u"1", u"0"},
          {S, u"TextPartsCompare", u"0", u"2"},
          {S, u"AlternativeCriteriaLight", u"1", u"0"}}},
        {"OriginalsRules", [] { return std::make_unique<COriginalsRulesPageLogic>(theApp); },
         [](CSettingsPageLogic& page) {
             auto& rules = static_cast<COriginalsRulesPageLogic&>(page);
             // One chained assignment sets all three flags, and each is expected as "1", then "0"
             // after Reset.
             rules.m_bHigherPriority = rules.m_bUnreadStatus = rules.m_bFlagged = true;
         },
         {{S, u"OriginalsHigherPriority", u"1", u"0"},
          {S, u"OriginalsUnreadStatus", u"1", u"0"},
          {S, u"OriginalsFlagged", u"1", u"0"}}},
        {"AutoStop", [] { return std::make_unique<CAutoStopPageLogic>(theApp); },
         [](CSettingsPageLogic& page) {
             auto& stop = static_cast<CAutoStopPageLogic&>(page);
             stop.m_bStop = true;
             stop.m_bCountDuplicates = true;
             // The digits are stored as typed, "250". The Reset value is "1000".
             stop.m_strThresholdDuplicates = u"250";
             stop.m_bCountScanned = true;
             stop.m_strThresholdScanned = u""; // a count without a number is no count
             stop.m_bAtTime = true;
             // Hour, minute and second {7, 8, 9} are stored zero-padded as "07:08:09". Reset
             // leaves this text in place.
             stop.m_At = {7, 8, 9};
             stop.m_bAfterHours = true;
             stop.m_strThresholdHours = u"3";
         },
         {{S, u"AutoStop", u"1", u"0"},
          {S, u"ThresholdDuplicates", u"250", u"1000"},
          {S, u"AutoStopCountDuplicates", u"1", u"0"},
          {S, u"ThresholdScanned", u"0", u"50000"},
          {S, u"AutoStopCountScanned", u"0", u"0"},
          {S, u"AutoStopTime", u"1", u"0"},
          {S, u"AutoStopAt", u"07:08:09", u"07:08:09"}, // Reset leaves the time shown
          {S, u"ThresholdHours", u"3", u"10"},
          {S, u"AutoStopAfterHours", u"1", u"0"}}},
        {"UnderTheHood",
         [] {
             auto page = std::make_unique<CUnderTheHoodPageLogic>(theApp);
             // Replaces the hook that sets the process priority with one that always succeeds, so
             // these cases never touch the real process.
             page->m_ApplyProcessPriority = [](const CPrvxApp&) { return true; };
             return page;
         },
         [](CSettingsPageLogic& page) {
             auto& hood = static_cast<CUnderTheHoodPageLogic&>(page);
             hood.m_nProcessPriority = 2;
             hood.m_nThreadsPriority = 4;
             hood.m_nScanningSpeed = 0;
         },
         {{S, u"ProcessPriority", u"2", u"0"}, {S, u"ThreadsPriority", u"4", u"2"}, {S, u"ScanningSpeed", u"0", u"2"}}},
        {"Schedule", [] { return std::make_unique<CSchedulePageLogic>(theApp); },
         [](CSettingsPageLogic& page) {
             auto& schedule = static_cast<CSchedulePageLogic&>(page);
             schedule.m_bStartWithWindows = true;
             // Days in Monday-to-Sunday order: true, false, true, false, true, false, true is
             // stored as Monday 1, Tuesday 0, Wednesday 1 and so on, ending with Sunday 1. Reset
             // clears every day to 0.
             schedule.m_Days = {true, false, true, false, true, false, true};
             schedule.m_bTimeSet = true;
             // {23, 5, 0} is stored as "23:05:00", and Reset keeps it.
             schedule.m_Time = {23, 5, 0};
         },
         {{S, u"StartWithWindows", u"1", u"0"},
          {S, u"Monday", u"1", u"0"},
          {S, u"Tuesday", u"0", u"0"},
          {S, u"Wednesday", u"1", u"0"},
          {S, u"Thursday", u"0", u"0"},
          {S, u"Friday", u"1", u"0"},
          {S, u"Saturday", u"0", u"0"},
          {S, u"Sunday", u"1", u"0"},
          {S, u"ScheduledTime", u"23:05:00", u"23:05:00"}}},
        {"Results", [] { return std::make_unique<CResultsPageLogic>(theApp); },
         [](CSettingsPageLogic& page) {
             auto& results = static_cast<CResultsPageLogic&>(page);
             results.m_bDisplayOriginals = false;
             results.m_bAllowMarkOriginals = true;
             results.m_bGroupByOriginals = false;
             // Picks index 1 of the three font names the fixture sets, and its face is the text
             // expected under FontName.
             results.SelectFont(1);
         },
         {{R, u"DisplayOriginals", u"0", u"1"},
          {R, u"AllowMarkOriginals", u"1", u"0"},
          {R, u"GroupByOriginals", u"0", u"1"},
          {R, u"FontName", u"Courier New", u"Courier New"}}}, // Reset keeps the face
        {"Miscellaneous", [] { return std::make_unique<CMiscPageLogic>(theApp, true); },
         [](CSettingsPageLogic& page) {
             auto& misc = static_cast<CMiscPageLogic&>(page);
             misc.m_bStartupCheckUpdates = true;
             misc.m_bDisplayExtraWarnings = false;
             misc.m_bScanInTheBackground = true;
         },
         {{S, u"StartupCheckUpdates", u"1", u"0"},
          {S, u"DisplayExtraWarnings", u"0", u"1"},
          {S, u"ScanInTheBackground", u"1", u"0"}}},
    };
}

class PageProtocolTest : public SettingsTestBase {
protected:
    void SetUp() override
    {
        SettingsTestBase::SetUp();
        // In the INI file every value reads back as the text it was written as.
        theApp.m_Settings.m_mode = 1;
        theApp.InitDataPaths();
        // Gives SelectFont a known list of three faces to pick from.
        theApp.m_FontNames = {u"Arial", u"Courier New", u"Tahoma"};
        // Gives the auto-stop time a known time of day before any page loads it.
        theApp.m_AutoStopAt.SetDateTime(1899, 12, 30, 1, 2, 3);
    }
};

TEST_F(PageProtocolTest, ApplyStoresAChangedPageAndResetShowsTheDefaultsUntilApplied)
{
    for (const PageCase& pageCase : PageCases()) {
        SCOPED_TRACE(pageCase.page);
        // Each page starts from an empty settings file of its own.
        theApp.m_Settings.m_iniPath = m_scratch.Text(std::string("PRVX-") + pageCase.page + ".ini");
        Logic page = pageCase.make();
        std::vector<uint16_t> posted;
        // Collects every value the page posts to the Apply button. Only this first page gets the
        // hook, so the page built later posts nothing.
        page->m_UpdateApplyButton = [&posted](uint16_t changed) { posted.push_back(changed); };
        page->Load();

        // With nothing marked, Apply returns false, and none of the page's keys appear in the
        // store.
        EXPECT_FALSE(page->Apply()) << "an untouched page stores nothing";
        for (const KeyExpectation& key : pageCase.keys)
            EXPECT_EQ(Stored(key.section, key.name), u"<missing>") << "untouched " << Utf8(key.name);

        pageCase.change(*page);
        // The field edits alone do not mark the page. Without this call Apply would behave as on
        // the untouched page above.
        page->MarkChanged();
        ASSERT_TRUE(page->Apply()) << Utf8(page->LastError());
        EXPECT_EQ(page->Changed(), 0);
        for (const KeyExpectation& key : pageCase.keys)
            EXPECT_EQ(Stored(key.section, key.name), key.changed) << "applied " << Utf8(key.name);

        // Reset marks the page changed (1) but leaves the store alone until the next Apply.
        page->ResetToDefaults();
        EXPECT_EQ(page->Changed(), 1);
        for (const KeyExpectation& key : pageCase.keys)
            EXPECT_EQ(Stored(key.section, key.name), key.changed) << "Reset stores nothing " << Utf8(key.name);
        ASSERT_TRUE(page->Apply()) << Utf8(page->LastError() + u" " + page->LastErrorDetails());
        for (const KeyExpectation& key : pageCase.keys)
            EXPECT_EQ(Stored(key.section, key.name), key.reset) << "reset and applied " << Utf8(key.name);

        // A page built again shows what was stored.
        Logic rebuilt = pageCase.make();
        rebuilt->Load();
        rebuilt->MarkChanged();
        ASSERT_TRUE(rebuilt->Apply());
        for (const KeyExpectation& key : pageCase.keys)
            EXPECT_EQ(Stored(key.section, key.name), key.reset) << "rebuilt " << Utf8(key.name);

        // Trace of the posted values: MarkChanged posts 1, Apply posts 0, Reset posts 1 and the
        // second Apply posts 0. The first, untouched Apply posted nothing.
        EXPECT_EQ(posted, (std::vector<uint16_t>{1, 0, 1, 0}));
    }
}

// What a page applies, in either store, is what the next start reads into the application:
// the values the start-up read gives, written again as text, are the texts the page stored.
// Every value a page writes is in the catalogue of settings.
TEST_F(PageProtocolTest, WhatAPageAppliesTheNextStartReadsInEitherStore)
{
    // Mode 0 is the registry and mode 1 the INI file, as the trace text shows.
    for (const int mode : {0, 1}) {
        for (const PageCase& pageCase : PageCases()) {
            SCOPED_TRACE(std::string(pageCase.page) + (mode == 1 ? " in the INI file" : " in the registry"));
            theApp.m_Settings.m_mode = mode;
            const std::string iniFile = std::string("PRVX-") + pageCase.page + "-applied.ini";
            theApp.m_Settings.m_iniPath = m_scratch.Text(iniFile);
            // Clears the store first, so keys from the page before do not carry over. This matters
            // most in the registry, which does not follow m_iniPath.
            ASSERT_TRUE(theApp.m_Settings.DeleteAll());
            Logic page = pageCase.make();
            page->Load();
            pageCase.change(*page);
            page->MarkChanged();
            ASSERT_TRUE(page->Apply()) << Utf8(page->LastError());
            if (mode == 1) {
                // Only the INI store can be read as a file, so only there are the written keys
                // compared with the catalogue.
                EXPECT_EQ(UncataloguedIniValues(m_scratch.Native(iniFile)), std::vector<std::string>{});
            }

            // The next start reads the store, then the values read are written to an INI file.
            const CAppSettings applied = theApp.m_Settings;
            theApp.SetMirrorDefaults();
            // Acts as a start-up: defaults first, then a read of the store the page just wrote
            // into theApp.
            theApp.ReadSettingsMirror();
            theApp.m_Settings.m_mode = 1;
            theApp.m_Settings.m_iniPath = m_scratch.Text(std::string("PRVX-") + pageCase.page + "-read.ini");
            // Writes every value just read to a fresh INI file. Each of the page's keys must come
            // back as the text the page stored.
            theApp.WriteSettingsMirror();
            for (const KeyExpectation& key : pageCase.keys)
                EXPECT_EQ(Stored(key.section, key.name), key.changed) << Utf8(key.name);
            // Puts back the applied settings object, so the next pass starts from it.
            theApp.m_Settings = applied;
        }
    }
}

TEST(SettingsCategories, StartCategoryAndMenuCommands)
{
    const struct {
        int16_t requested;
        int last;
        int16_t shown;
    } starts[] = {{-1, 0, 0}, {-1, 9, 0}, {-1, -5, 0}, {-1, 4, 4}, {-1, 8, 8}, {-1, 0x10005, 5}, {3, 7, 3}, {12, 0, 0}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.last);
        EXPECT_EQ(ResolveStartCategory(start.requested, start.last), start.shown);
    }
    // Each menu command and the category it opens. 32807 is expected to give -1, and 32875, which
    // is not a settings command, gives -2.
    const std::pair<uint32_t, int16_t> commands[] = {{32807, -1}, {32898, 0}, {32900, 1}, {32899, 2},
                                                     {32901, 3},  {32954, 4}, {32952, 5}, {32902, 6},
                                                     {32955, 7},  {32903, 8}, {32875, -2}};
    for (const auto& [command, category] : commands)
        EXPECT_EQ(CategoryForCommand(command), category) << command;
    EXPECT_EQ(std::u16string(SettingsCategoryInfo(CategoryOriginalsRules).text), u"Originals Detection Rules");
}

// --- Name lists ---------------------------------------------------------------------------

using NameListTest = SettingsTestBase;

TEST_F(NameListTest, AddTrimsAndRefusesANameTheListHoldsInAnyCase)
{
    theApp.m_HeaderNames = {u"From", u"Subject", u"To"};
    CNameListPageLogic page(theApp, CNameListPageLogic::Kind::Headers);
    page.Load();
    EXPECT_EQ(page.m_Names, theApp.m_HeaderNames);
    // Names are trimmed and compared without regard to case, so "From" and "  from \t" are both
    // refused as duplicates. FindRow uses the same rule and finds row 0.
    EXPECT_FALSE(page.Add(u"From"));
    EXPECT_FALSE(page.Add(u"  from \t"));
    EXPECT_EQ(page.FindRow(u"  from \t"), 0);
    // A name that is only blanks trims to nothing and is refused.
    EXPECT_FALSE(page.Add(u"   "));
    EXPECT_TRUE(page.Add(u"  X-Mailer  "));
    EXPECT_EQ(page.m_Names.back(), u"X-Mailer");
    // Update refuses a name that another row holds, but lets a row change the case of its own
    // name. Indexes -1 and 99 are outside the list and are refused.
    EXPECT_FALSE(page.Update(0, u"subject")) << "another row holds it";
    EXPECT_TRUE(page.Update(0, u" FROM ")) << "the row itself may change its case";
    EXPECT_EQ(page.m_Names.front(), u"FROM");
    EXPECT_FALSE(page.Update(-1, u"Cc"));
    EXPECT_FALSE(page.Update(99, u"Cc"));
    EXPECT_TRUE(page.Remove(1));
    // Removing an index outside the list returns false.
    EXPECT_FALSE(page.Remove(99));
}

// A name is one line of its list file: what the page takes is read back the same after the list
// was written and read again (at the next start), on both pages. A header name is printable ASCII
// without ":" (RFC 5322's field name); an attachment name may hold any letter but no line break or
// other control character.
TEST_F(NameListTest, OnlyNamesThatReadBackAsOneLineAreTaken)
{
    const struct {
        const char* name;
        std::u16string text;
        bool header, attachment;
    } rows[] = {
        {"plain", u"X-Mailer", true, true},
        {"line break inside", u"X-One\r\nX-Two", false, false},
        {"LF inside", u"X-One\nX-Two", false, false},
        {"CR inside", u"X-One\rX-Two", false, false},
        {"line break around is trimmed", u"\r\nX-Three\r\n", true, true},
        {"tab inside", u"X\tY", false, false},
        {"NUL", std::u16string(u"X") + u'\0' + u"Y", false, false},
        {"next line U+0085", u"a\u0085b", false, false},
        {"line separator U+2028", u"a\u2028b", false, false},
        {"DEL", u"a\x7F" u"b", false, false},
        {"colon", u"X-Note:", false, true},
        {"blank inside", u"Report 2024.pdf", false, true},
        {"letters beyond ASCII", u"Gr\u00FC\u00DFe.txt", false, true},
        {"every printable sign", u"!#$%&'*+-.^_`|~0-9A-Za-z\"(),/;<=>?@[\\]{}", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row goes through both kinds and three entry points: IsListName, Update on a
        // separate one-name page, and Add. All three must agree on the row's flag for that kind.
        for (const auto kind : {CNameListPageLogic::Kind::Headers, CNameListPageLogic::Kind::Attachments}) {
            const bool headers = kind == CNameListPageLogic::Kind::Headers;
            const bool taken = headers ? row.header : row.attachment;
            CNameListPageLogic page(theApp, kind);
            page.Load();
            // A one-name list gives a known size: 2 after a taken Add, 1 after a refused one.
            page.m_Names = {u"Old"};
            EXPECT_EQ(page.IsListName(row.text), taken) << (headers ? "headers" : "attachments");
            CNameListPageLogic updated(theApp, kind);
            updated.m_Names = {u"Old"};
            EXPECT_EQ(updated.Update(0, row.text), taken) << (headers ? "headers" : "attachments");
            EXPECT_EQ(page.Add(row.text), taken) << (headers ? "headers" : "attachments");
            EXPECT_EQ(page.m_Names.size(), taken ? 2U : 1U);
            if (!taken) {
                EXPECT_EQ(page.m_Names, std::vector<std::u16string>{u"Old"});
                continue;
            }
            // Written and read again, the list is the same.
            theApp.m_strHeadersFile = m_scratch.Text("Headers.lst");
            theApp.m_strAttachmentsFile = m_scratch.Text("Attachments.lst");
            (headers ? theApp.m_HeaderNames : theApp.m_AttachmentNames) = page.m_Names;
            ASSERT_TRUE(theApp.SaveNameLists());
            // An empty result is expected from LoadNameLists after a good save. The list read back
            // must equal the page's list.
            ASSERT_TRUE(theApp.LoadNameLists().empty());
            EXPECT_EQ(headers ? theApp.m_HeaderNames : theApp.m_AttachmentNames, page.m_Names);
        }
    }
}

TEST_F(NameListTest, ListEditsReachTheApplicationOnlyThroughApply)
{
    theApp.m_AttachmentNames = {u"a.doc"};
    CNameListPageLogic page(theApp, CNameListPageLogic::Kind::Attachments);
    page.Load();
    ASSERT_TRUE(page.Add(u"b.pdf"));
    // Reset empties the page's attachment list at once, while theApp keeps "a.doc" until Apply.
    page.ResetToDefaults();
    EXPECT_TRUE(page.m_Names.empty());
    EXPECT_EQ(theApp.m_AttachmentNames, std::vector<std::u16string>{u"a.doc"}) << "Cancel keeps the list";

    ASSERT_TRUE(page.Add(u"c.zip"));
    ASSERT_TRUE(page.Apply());
    // Apply after Reset and one Add leaves only "c.zip", because Reset had dropped "a.doc" and
    // "b.pdf".
    EXPECT_EQ(theApp.m_AttachmentNames, std::vector<std::u16string>{u"c.zip"});

    CNameListPageLogic headers(theApp, CNameListPageLogic::Kind::Headers);
    theApp.m_HeaderNames = {u"To"};
    headers.Load();
    headers.ResetToDefaults();
    ASSERT_TRUE(headers.Apply());
    // For headers, Reset and Apply store these five names as the default list.
    EXPECT_EQ(theApp.m_HeaderNames, (std::vector<std::u16string>{u"From", u"Subject", u"To", u"Date", u"Message-Id"}));
}

// --- Originals folders ---------------------------------------------------------------------

using OriginalsRulesTest = SettingsTestBase;

TEST_F(OriginalsRulesTest, FoldersAreAddedOnceAndMoveWithinTheList)
{
    auto folder = [](int32_t id, const char16_t* path, const char16_t* name) {
        STR_TREE_ITEM item;
        item.FolderId = id;
        item.FullPath = path;
        item.Name = name;
        return item;
    };
    theApp.m_strStoreFolder = u"/store/";
    theApp.m_AllFolders = {folder(1, u"/store/Storage Folders", u"Storage Folders"),
                           folder(2, u"/store/Storage Folders/Inbox", u"Inbox"),
                           folder(3, u"/store/Storage Folders/Inbox/Old", u"Old")};
    // The same path as folder 2, in other letter case and with id -1, so adding id 2 is refused.
    theApp.m_OriginalsFolders = {folder(-1, u"/STORE/storage folders/INBOX", u"Inbox")};
    COriginalsRulesPageLogic page(theApp);
    page.Load();
    EXPECT_FALSE(page.AddFolder(2)) << "the same path in another case";
    // Id 77 is not among the known folders and is refused. Id 3 is added, giving two folders.
    EXPECT_FALSE(page.AddFolder(77));
    EXPECT_TRUE(page.AddFolder(3));
    ASSERT_EQ(page.Folders().size(), 2u);

    // Moves past either end return -1. A move that works returns the new row, so moving row 1 up
    // returns 0 and puts Old first.
    EXPECT_EQ(page.MoveFolderUp(0), -1);
    EXPECT_EQ(page.MoveFolderDown(1), -1);
    EXPECT_EQ(page.MoveFolderUp(1), 0);
    EXPECT_EQ(page.Folders()[0].Name, u"Old");

    // Remove is on whenever a row is selected. Move up is off on the first row and move down on
    // the last. With no row (-1) all three are off.
    const auto first = page.ButtonStates(0);
    EXPECT_TRUE(first.remove && !first.moveUp && first.moveDown);
    const auto last = page.ButtonStates(1);
    EXPECT_TRUE(last.remove && last.moveUp && !last.moveDown);
    const auto none = page.ButtonStates(-1);
    EXPECT_FALSE(none.remove || none.moveUp || none.moveDown);

    // The path of the folder holding the item, relative to the store folder and ending in "/".
    // Old, under Inbox, gives "Storage Folders/Inbox/". Inbox gives "Storage Folders/". The top
    // folder gives "".
    EXPECT_EQ(COriginalsRulesPageLogic::RelativePath(page.Folders()[0], theApp.m_strStoreFolder),
              u"Storage Folders/Inbox/");
    EXPECT_EQ(COriginalsRulesPageLogic::RelativePath(theApp.m_AllFolders[1], theApp.m_strStoreFolder),
              u"Storage Folders/");
    EXPECT_EQ(COriginalsRulesPageLogic::RelativePath(theApp.m_AllFolders[0], theApp.m_strStoreFolder), u"");

    page.ResetToDefaults();
    // theApp's folder list holds both folders here, so the AddFolder and move calls above are
    // already visible there.
    EXPECT_EQ(theApp.m_OriginalsFolders.size(), 2u) << "Reset keeps the folders";
    EXPECT_TRUE(page.RemoveFolder(0));
    // Removing an index past the end returns false.
    EXPECT_FALSE(page.RemoveFolder(5));
}

// --- Scanning pages ------------------------------------------------------------------------

TEST(ThresholdText, DigitsOnlyAndNeverNegative)
{
    // Any non-digit text, including a minus sign, reads as 0. Values past 2147483647 are clamped
    // to it, whether one over the limit or many digits over.
    const std::pair<std::u16string, int32_t> cases[] = {
        {u"", 0}, {u"abc", 0}, {u"12x", 0}, {u"-1", 0}, {u"0", 0}, {u"1000", 1000},
        {u"2147483647", 2147483647}, {u"2147483648", 2147483647}, {u"99999999999999999999999", 2147483647}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadThresholdText(text), value) << Utf8(text);
}

using AutoStopTest = SettingsTestBase;

TEST_F(AutoStopTest, StoredTimesReadBackAtTheNextStart)
{
    CAutoStopPageLogic page(theApp);
    page.Load();
    page.m_At = {21, 45, 30};
    page.MarkChanged();
    ASSERT_TRUE(page.Apply());
    // Clears the time before the start-up read, so only the stored value can fill it again.
    theApp.m_AutoStopAt = COleDateTime();
    theApp.ReadSettingsMirror();
    EXPECT_EQ(theApp.m_AutoStopAt.GetHour(), 21);
    EXPECT_EQ(theApp.m_AutoStopAt.GetMinute(), 45);
    EXPECT_EQ(theApp.m_AutoStopAt.GetSecond(), 30);
}

TEST_F(AutoStopTest, AfterApplyThePageShowsWhatWasStored)
{
    struct Row {
        std::u16string typed;
        bool checked;
        std::u16string shown;
        bool shownChecked;
    };
    // The three number boxes and their check boxes, as typed and as the page shows them after Apply.
    const Row rows[] = {
        {u"", true, u"0", false},                        // a count without a number is no count
        {u"0", true, u"0", false},
        {u"0099999999", true, u"99999999", true},        // leading zeros are not kept
        {u"9999999999", true, u"2147483647", true},      // beyond the largest number
        {u"250", false, u"250", false},
    };
    for (const Row& row : rows) {
        CAutoStopPageLogic page(theApp);
        page.Load();
        // The same text goes into all three number boxes, and the same state onto their check
        // boxes.
        page.m_strThresholdDuplicates = page.m_strThresholdScanned = page.m_strThresholdHours = row.typed;
        page.m_bCountDuplicates = page.m_bCountScanned = page.m_bAfterHours = row.checked;
        page.MarkChanged();
        ASSERT_TRUE(page.Apply());
        const std::string what = Utf8(row.typed);
        // After Apply the page shows the stored form: "0099999999" drops its leading zeros, an
        // oversized number shows the clamp, and a count of 0 clears its check box. An unchecked
        // "250" is kept, still unchecked.
        EXPECT_EQ(page.m_strThresholdDuplicates, row.shown) << what;
        EXPECT_EQ(page.m_strThresholdScanned, row.shown) << what;
        EXPECT_EQ(page.m_strThresholdHours, row.shown) << what;
        EXPECT_EQ(page.m_bCountDuplicates, row.shownChecked) << what;
        EXPECT_EQ(page.m_bCountScanned, row.shownChecked) << what;
        EXPECT_EQ(page.m_bAfterHours, row.shownChecked) << what;
        // The page shows what the next start reads.
        CAutoStopPageLogic next(theApp);
        next.Load();
        EXPECT_EQ(next.m_strThresholdDuplicates, page.m_strThresholdDuplicates) << what;
        EXPECT_EQ(next.m_bAfterHours, page.m_bAfterHours) << what;
    }
}

using UnderTheHoodTest = SettingsTestBase;

TEST_F(UnderTheHoodTest, ProcessPriorityIsWrittenAndSetOnlyWhenItChanges)
{
    int applied = 0;
    CUnderTheHoodPageLogic page(theApp);
    bool allowed = true;
    // Counts calls to the priority hook. Its return value, controlled by allowed, decides whether
    // the priority counts as accepted.
    page.m_ApplyProcessPriority = [&applied, &allowed](const CPrvxApp&) {
        ++applied;
        return allowed;
    };
    page.Load();
    page.m_nThreadsPriority = 0;
    page.m_nScanningSpeed = 4;
    page.MarkChanged();
    ASSERT_TRUE(page.Apply());
    // Process priority is unchanged, so the hook is not called and the key is not written (the -7
    // default comes back). Thread priority 0 is written.
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(theApp.m_Settings.GetInt(kSectionSettings, u"ProcessPriority", -7), -7) << "unchanged: not written";
    EXPECT_EQ(theApp.m_Settings.GetInt(kSectionSettings, u"ThreadsPriority", -7), 0);
    // Scanning speed 4 is expected to set m_nCpuThreshold to 80 at once, not at the next start.
    EXPECT_EQ(theApp.m_nCpuThreshold, 80) << "the speed preset is set at once";

    page.m_nProcessPriority = 1;
    page.MarkChanged();
    ASSERT_TRUE(page.Apply());
    // Changing the priority calls the hook once, stores 1 and leaves no error.
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(theApp.m_Settings.GetInt(kSectionSettings, u"ProcessPriority", -7), 1);
    EXPECT_TRUE(page.LastError().empty());

    // A refused priority is told; the setting is stored all the same.
    allowed = false;
    page.m_nProcessPriority = 2;
    page.MarkChanged();
    // A refused priority still lets Apply succeed and still stores 2. The refusal shows up only as
    // kPriorityRefusedText in LastError.
    EXPECT_TRUE(page.Apply());
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(page.LastError(), kPriorityRefusedText);
    EXPECT_EQ(theApp.m_Settings.GetInt(kSectionSettings, u"ProcessPriority", -7), 2);
}

TEST_F(UnderTheHoodTest, RealtimeRaisesThePriorityButNeverTakesARealTimeClass)
{
    CUnderTheHoodPageLogic page(theApp);
    page.Load();
    page.m_nProcessPriority = 2;
    page.MarkChanged();
    ASSERT_TRUE(page.Apply());
    // The page keeps its own hook here, so the real process is changed. The scheduler stays
    // SCHED_OTHER even at the highest setting.
    EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
    const int raised = ::getpriority(PRIO_PROCESS, 0);
    page.m_nProcessPriority = 0;
    page.MarkChanged();
    ASSERT_TRUE(page.Apply());
    // Going back to 0 restores nice value 0 at once. The raised value may equal 0 where lowering
    // the nice value is not permitted, hence the less-or-equal check.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 0) << "back to normal at once";
    EXPECT_LE(raised, 0);
}

using ScheduleTest = SettingsTestBase;

TEST_F(ScheduleTest, ApplyWritesAndRemovesTheAutostartEntry)
{
    const std::string entry = GetAutostartFilePath(u"", 0);
    CSchedulePageLogic page(theApp);
    page.Load();
    page.m_bStartWithWindows = true;
    page.MarkChanged();
    ASSERT_TRUE(page.Apply());
    ASSERT_TRUE(std::filesystem::exists(entry));
    // The written entry must contain "/startup".
    EXPECT_NE(ReadFile(entry).find("/startup"), std::string::npos);

    page.m_bStartWithWindows = false;
    page.MarkChanged();
    ASSERT_TRUE(page.Apply());
    // Switching off deletes the entry. A second Apply with the entry already gone still succeeds.
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(page.LastError().empty());
    page.MarkChanged();
    EXPECT_TRUE(page.Apply()) << "removing an entry that is not there";
}

TEST_F(ScheduleTest, AnAutostartEntryThatCannotBeWrittenIsReported)
{
    // Another program's entry under the program's name is never replaced.
    const std::string entry = GetAutostartFilePath(u"", 0);
    std::filesystem::create_directories(std::filesystem::path(entry).parent_path());
    // An entry with other content already sits at the program's autostart path.
    WriteFile(entry, "[Desktop Entry]\nExec=other\n");
    CSchedulePageLogic page(theApp);
    page.Load();
    page.m_bStartWithWindows = true;
    page.MarkChanged();
    // Apply still succeeds and keeps the flag in theApp, but LastError reports that the entry was
    // not written.
    EXPECT_TRUE(page.Apply());
    EXPECT_FALSE(page.LastError().empty());
    EXPECT_TRUE(theApp.m_bStartWithWindows);
}

// --- Results pages -------------------------------------------------------------------------

using ResultsPagesTest = SettingsTestBase;

TEST_F(ResultsPagesTest, FontListSelectsTheLastEqualFaceAndKeepsAnUnknownOne)
{
    // The empty name is dropped, leaving three entries. The stored face matches both "tahoma" and
    // "Tahoma" without regard to case, and the last of them (entry 2) is selected. The face text
    // stays "TAHOMA" as stored.
    theApp.m_FontNames = {u"", u"Arial", u"tahoma", u"Tahoma"};
    theApp.m_strResultsFontName = u"TAHOMA";
    CResultsPageLogic page(theApp);
    page.Load();
    EXPECT_EQ(page.m_FontEntries.size(), 3u);
    EXPECT_EQ(page.m_nSelectedFont, 2);
    EXPECT_EQ(page.m_strFaceName, u"TAHOMA");

    theApp.m_FontNames.clear();
    theApp.m_strResultsFontName = u"Not Installed";
    page.Load();
    // With no installed fonts the list holds one fallback entry, selected at 0. The unknown stored
    // face is kept, and Apply writes it back unchanged.
    EXPECT_EQ(page.m_FontEntries, std::vector<std::u16string>{u"Tahoma"});
    EXPECT_EQ(page.m_nSelectedFont, 0);
    page.MarkChanged();
    ASSERT_TRUE(page.Apply());
    EXPECT_EQ(theApp.m_Settings.GetString(kSectionResults, u"FontName", u""), u"Not Installed");
    // The preview height is the third size when m_FontSizes has seven entries, and 13 otherwise.
    EXPECT_EQ(page.PreviewFontHeight(), theApp.m_FontSizes.size() == 7 ? theApp.m_FontSizes[2] : 13);
}

class ToolbarPageTest : public SettingsTestBase {
protected:
    void SetUp() override
    {
        SettingsTestBase::SetUp();
        auto command = [](int32_t id, const char16_t* caption) {
            STR_TOOLBAR_BUTTON button;
            button.CommandId = id;
            button.Caption = caption;
            button.ShowText = 1;
            return button;
        };
        // Entry 0 is a default button, which the page treats as a separator. The last caption has
        // a CRLF inside. The toolbar starts with Delete only.
        theApp.m_ToolbarCommands = {STR_TOOLBAR_BUTTON{}, command(32875, u"Delete"), command(32829, u"Mark"),
                                    command(32834, u"Preview\r\nPane")};
        theApp.m_ToolbarButtons = {theApp.m_ToolbarCommands[1]};
    }
};

TEST_F(ToolbarPageTest, ACommandIsOnTheToolbarOnceASeparatorAnyNumberOfTimes)
{
    CToolbarPageLogic page(theApp);
    page.Load();
    // AddCommand returns the row to select. Delete is already on the toolbar and returns its row
    // 0. Each separator is appended (rows 1 and 2), then command 3 at row 3, and index 17 is
    // outside the list and gives -1.
    EXPECT_EQ(page.AddCommand(1), 0) << "Delete is there: its row is selected";
    EXPECT_EQ(page.AddCommand(0), 1);
    EXPECT_EQ(page.AddCommand(0), 2);
    EXPECT_EQ(page.AddCommand(3), 3);
    EXPECT_EQ(page.AddCommand(17), -1);
    EXPECT_EQ(page.Buttons().size(), 4u);
    // Toggling text on a separator is refused. On Preview it turns ShowText from 1 to 0.
    EXPECT_FALSE(page.ToggleShowText(1)) << "a separator has no text";
    EXPECT_TRUE(page.ToggleShowText(3));
    EXPECT_EQ(page.Buttons()[3].ShowText, 0);
    EXPECT_EQ(page.MoveButtonUp(0), -1);
    EXPECT_EQ(page.MoveButtonDown(3), -1);
    // Moves past either end return -1. A move that works returns the new row.
    EXPECT_EQ(page.MoveButtonUp(3), 2);
    EXPECT_TRUE(page.RemoveButton(0));
    // After Delete is removed, the rows are a separator, Preview and a separator. RowText turns
    // the CRLF into a space and shows a separator as "<separator>".
    EXPECT_EQ(CToolbarPageLogic::RowText(page.Buttons()[1]), u"Preview Pane");
    EXPECT_EQ(CToolbarPageLogic::RowText(page.Buttons()[0]), u"<separator>");
    EXPECT_EQ(theApp.m_ToolbarButtons.size(), 1u) << "nothing reaches the toolbar before Apply";
}

TEST_F(ToolbarPageTest, ApplyWritesToolbarsXmlAndTellsTheOpenWindows)
{
    int notified = 0;
    CToolbarPageLogic page(theApp);
    page.m_NotifyOpenWindows = [&notified] { ++notified; };
    page.Load();
    // Reset changes only the page. No file is written and no window is told until Apply.
    page.ResetToDefaults();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(theApp.m_strToolbarsFile)));
    EXPECT_EQ(notified, 0);
    ASSERT_TRUE(page.Apply());
    EXPECT_EQ(notified, 1);
    // Delete, Mark, a separator, a separator (the move commands are not offered), Preview Pane.
    ASSERT_EQ(theApp.m_ToolbarButtons.size(), 5u);
    // The last button of the default toolbar is expected to have ShowText 0.
    EXPECT_EQ(theApp.m_ToolbarButtons[4].ShowText, 0);

    std::vector<STR_TOOLBAR_BUTTON> loaded;
    LoadToolbarsXml(theApp.m_strToolbarsFile, theApp.m_ToolbarCommands, loaded);
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded[1].CommandId, 32829);
    // Separators are written with CommandId -1 and come back that way.
    EXPECT_EQ(loaded[2].CommandId, -1);
}

TEST_F(ToolbarPageTest, AToolbarFileThatCannotBeWrittenIsReported)
{
    theApp.m_strToolbarsFile = m_scratch.Text("program/PRVX.cfg/Toolbars.xml");
    // A plain file stands where a folder of the toolbar path should be, so the XML file cannot be
    // written.
    WriteFile(m_scratch.Native("program/PRVX.cfg"), "");
    CToolbarPageLogic page(theApp);
    page.Load();
    page.MarkChanged();
    // Apply still returns true. The failed write shows up only in LastError, which names the file.
    EXPECT_TRUE(page.Apply());
    EXPECT_NE(page.LastError().find(u"Toolbars.xml"), std::u16string::npos);
}

} // namespace
