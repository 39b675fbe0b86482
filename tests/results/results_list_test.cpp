// The results list without a display: columns and texts, sorting and grouping, groups, the
// selection by row identity, moving between rows, Mark, Delete and Toggle Highlight, the file
// check and the status line.
#include "engine/results_commands.h"
#include "results/results_list.h"
#include "text/nocase.h"
#include "text/numbers.h"

#include <gtest/gtest.h>
#include <unicode/ubidi.h>

#include <cstdlib>
#include <map>
#include <random>

namespace {

STR_FILE_ITEM Row(const std::u16string& path, const std::u16string& original, bool duplicate,
                  const std::u16string& from = u"", uint32_t size = 0, int32_t minutes = 0)
{
    STR_FILE_ITEM item;
    item.FilePath = path;
    item.OriginalFilePath = original;
    item.IsDuplicate = duplicate ? 1 : 0;
    item.From = from;
    item.Subject = u"Subject of " + path;
    item.FolderName = u"Inbox";
    item.Size = size;
    item.SentMinutes = minutes;
    item.MessageId = static_cast<uint32_t>(path.size());
    return item;
}

// Two groups: original /B/o with duplicates /B/d1 (from "b") and /B/d2 (from "Z"), original /A/o
// with duplicate /A/d1; duplicates first, as the worker hands them over.
STR_RESULTS_INPUT GroupedInput()
{
    STR_RESULTS_INPUT input;
    input.Items = {Row(u"/B/d1", u"/B/o", true, u"b", 10, 300), Row(u"/B/d2", u"/B/o", true, u"Z", 20, 100),
                   Row(u"/A/d1", u"/A/o", true, u"a", 30, 200), Row(u"/B/o", u"/B/o", false, u"o", 40, 50),
                   Row(u"/A/o", u"/A/o", false, u"o", 50, 60)};
    input.DuplicatesCount = 3;
    input.OriginalsCount = 2;
    return input;
}

std::vector<std::u16string> Paths(const CResultsList& list)
{
    std::vector<std::u16string> paths;
    for (const STR_FILE_ITEM& row : list.m_Rows)
        paths.push_back(row.FilePath.Raw());
    return paths;
}

// Records what Mark and Delete ask of the program; the store answers per path (1 by default).
struct RecordingActions final : IResultsActions {
    void CloseMessageWindows() override { calls.push_back(u"close"); }
    int32_t MarkMessage(const STR_FILE_ITEM& item) override { return Answer(u"mark ", item); }
    int32_t DeleteMessage(const STR_FILE_ITEM& item) override { return Answer(u"delete ", item); }
    void RefuseOriginal(const STR_FILE_ITEM& item, bool marking) override
    {
        calls.push_back((marking ? u"refuse mark " : u"refuse delete ") + item.FilePath.Raw());
    }
    int32_t Answer(const std::u16string& what, const STR_FILE_ITEM& item)
    {
        calls.push_back(what + item.FilePath.Raw());
        const auto found = answers.find(item.FilePath.Raw());
        return found == answers.end() ? 1 : found->second;
    }
    void ActionProgress(size_t done, size_t total, bool) override { progress.emplace_back(done, total); }
    void ActionsEnded(size_t acted, bool) override
    {
        ++ended;
        actedOn.push_back(acted);
    }
    void ActionsRefused(size_t refused, size_t asked, bool marking) override
    {
        calls.push_back((marking ? u"refused marks " : u"refused deletes ") + ULongToText(static_cast<unsigned long>(refused)) +
                        u" of " + ULongToText(static_cast<unsigned long>(asked)));
    }
    std::vector<std::u16string> calls;
    std::map<std::u16string, int32_t> answers;
    std::vector<std::pair<size_t, size_t>> progress; // done of total, after each selected row
    int ended = 0;
    std::vector<size_t> actedOn; // messages deleted or marked, per run
};

TEST(ResultsList, OptionalColumnsTakeTheNextFreeIndices)
{
    CResultsList list(GroupedInput(), false);
    list.SetShownColumns(true, true, true);
    EXPECT_EQ(list.m_nSizeColumn, 5);
    EXPECT_EQ(list.m_nPriorityColumn, 6);
    EXPECT_EQ(list.m_nStatusColumn, 7);
    EXPECT_EQ(list.ColumnCount(), 8);
    list.SetShownColumns(false, false, true);
    EXPECT_EQ(list.m_nSizeColumn, kHiddenColumn);
    EXPECT_EQ(list.m_nPriorityColumn, kHiddenColumn);
    EXPECT_EQ(list.m_nStatusColumn, 5);
    EXPECT_EQ(list.ColumnNumberAt(5), ColumnStatus);
    EXPECT_EQ(list.ColumnCount(), 6);
}

TEST(ResultsList, CellTexts)
{
    STR_RESULTS_INPUT input = GroupedInput();
    input.Items[3].DuplicateCount = 2;
    input.Items[0].SizeText = u"3";
    input.Items[0].PriorityText = u"High";
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped);
        CResultsList list(input, grouped);
        list.SetShownColumns(true, true, true);
        EXPECT_EQ(list.CellText(0, 0), grouped ? u"    Inbox" : u"Inbox");
        EXPECT_EQ(list.CellText(0, 2), u"    Subject of /B/d1"); // room for the read-state picture
        EXPECT_EQ(list.CellText(0, 5), u"3 KB");
        EXPECT_EQ(list.CellText(0, 6), u"High");
        EXPECT_EQ(list.CellText(0, 7), u"Duplicate");
        EXPECT_EQ(list.CellText(3, 7), u"Original [2]");
        EXPECT_EQ(list.CellText(99, 0), u"");
    }
}

TEST(ResultsList, NamesAndSubjectsShowInTheOrderTheyAreWritten)
{
    // A sender, subject, recipient or folder holding characters that embed, override or isolate
    // the direction of text shows them by their code ("txt.exe", never "exe.txt"), and a line
    // end neither cuts nor hides the rest.
    STR_RESULTS_INPUT input = GroupedInput();
    STR_FILE_ITEM& item = input.Items[0];
    item.From = u"\u202Etxt.exe\u202C \u05E9\u05DC\u05D5\u05DD";
    item.Subject = u"Invoice \u202Efdp.exe\r\nFrom: ceo";
    item.To = u"\u2067Bob\u2069 \u202A<b>\u202B\u202D";
    item.FolderName = u"In\u2066box\u2068";
    CResultsList list(input, false);
    // A list of senders runs from left to right, each name apart in its own direction.
    EXPECT_EQ(list.CellText(0, ColumnFrom), u"\u2066\u2068<U+202E>txt.exe<U+202C> \u05E9\u05DC\u05D5\u05DD\u2069\u2069");
    EXPECT_EQ(list.CellText(0, ColumnSubject), u"    Invoice <U+202E>fdp.exe<U+000D><U+000A>From: ceo");
    EXPECT_EQ(list.CellText(0, ColumnTo), u"<U+2067>Bob<U+2069> <U+202A><b><U+202B><U+202D>");
    EXPECT_EQ(list.CellText(0, ColumnMailfolder), u"In<U+2066>box<U+2068>");
    EXPECT_EQ(list.m_Rows[0].From, item.From) << "the record itself is kept as it is";
}

TEST(ResultsList, SortTablesUngrouped)
{
    STR_RESULTS_INPUT input;
    input.Items = {Row(u"/1", u"/o", true, u"apple", 5, -1), Row(u"/2", u"/o", true, u"Zebra", 4000000000u, 10),
                   Row(u"/3", u"/o", false, u"mango", 7, 20)};
    input.Items[0].Priority = 2;
    input.Items[1].Priority = 0;
    struct Case {
        int32_t key;
        int32_t order;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {ColumnFrom, 0, {u"/2", u"/1", u"/3"}},  // upper case before lower case
        {ColumnFrom, 1, {u"/3", u"/1", u"/2"}},
        {ColumnDate, 0, {u"/2", u"/3", u"/1"}},  // -1 minutes is the largest unsigned value
        {ColumnSize, 0, {u"/1", u"/3", u"/2"}},  // 4,000,000,000 bytes is no negative number
        {ColumnPriority, 0, {u"/2", u"/3", u"/1"}},
        {ColumnStatus, 0, {u"/3", u"/1", u"/2"}}, // originals first
        {ColumnStatus, 1, {u"/1", u"/2", u"/3"}},
        {42, 0, {u"/1", u"/2", u"/3"}},          // no such column: unsorted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key * 10 + c.order);
        CResultsList list(input, false);
        list.SetShownColumns(true, true, true);
        list.m_nSortKey = c.key;
        list.m_nSortOrder = c.order;
        list.SortRows();
        EXPECT_EQ(Paths(list), c.expected);
    }
}

TEST(ResultsList, GroupedOrderKeepsGroupsAndSortsInside)
{
    CResultsList list(GroupedInput(), true);
    list.m_nSortKey = ColumnFrom;
    list.SortRows();
    EXPECT_EQ(Paths(list), (std::vector<std::u16string>{u"/A/o", u"/A/d1", u"/B/o", u"/B/d2", u"/B/d1"}));
    list.m_nSortOrder = 1;
    list.SortRows();
    EXPECT_EQ(Paths(list), (std::vector<std::u16string>{u"/A/o", u"/A/d1", u"/B/o", u"/B/d1", u"/B/d2"}));
    list.m_nSortKey = ColumnDate;
    list.m_nSortOrder = 0;
    list.SortRows();
    EXPECT_EQ(Paths(list), (std::vector<std::u16string>{u"/A/o", u"/A/d1", u"/B/o", u"/B/d2", u"/B/d1"}));
}

TEST(ResultsList, HeaderClicksFlipOnlyTheSameColumn)
{
    CResultsList list(GroupedInput(), false);
    list.ClickColumn(ColumnFrom);
    EXPECT_EQ(list.m_nSortOrder, 0);
    list.ClickColumn(ColumnFrom);
    EXPECT_EQ(list.m_nSortOrder, 1);
    list.ClickColumn(ColumnFrom);
    EXPECT_EQ(list.m_nSortOrder, 0);
    list.ClickColumn(ColumnFrom);
    list.ClickColumn(ColumnTo);
    EXPECT_EQ(list.m_nSortKey, ColumnTo);
    EXPECT_EQ(list.m_nSortOrder, 1);
}

TEST(ResultsList, HidingAndShowingColumnsKeepTheSortKeyOnItsColumn)
{
    CResultsList list(GroupedInput(), false);
    list.SetShownColumns(true, false, true); // Size 5, Status 6
    list.m_nSortKey = 6;
    list.ShowColumn(ColumnPriority);         // Priority 6, Status 7
    EXPECT_EQ(list.m_nSortKey, 7);
    EXPECT_EQ(list.SortColumnNumber(), ColumnStatus);
    EXPECT_TRUE(list.HideColumn(ColumnSize)); // at or before the key: back to Mailfolder
    EXPECT_EQ(list.m_nSortKey, ColumnMailfolder);
    list.m_nSortKey = ColumnDate;
    EXPECT_FALSE(list.HideColumn(ColumnStatus));
    EXPECT_EQ(list.m_nSortKey, ColumnDate);
}

TEST(ResultsList, CollapseAndExpandRestoreTheOrder)
{
    CResultsList list(GroupedInput(), true);
    list.m_nSortKey = ColumnFrom;
    list.SortRows();
    const auto expanded = Paths(list);
    list.CollapseGroup(2); // /B/o
    EXPECT_EQ(Paths(list), (std::vector<std::u16string>{u"/A/o", u"/A/d1", u"/B/o"}));
    EXPECT_FALSE(list.m_Rows[2].IsExpanded);
    list.m_nSortOrder = 1;
    list.SortRows(); // sorting does not bring the hidden duplicates back
    EXPECT_EQ(list.m_Rows.size(), 3u);
    list.m_nSortOrder = 0;
    list.SortRows();
    list.ExpandGroup(2);
    EXPECT_EQ(Paths(list), expanded);
    EXPECT_TRUE(list.m_HiddenRows.empty());
    // A duplicate's row changes nothing.
    list.CollapseGroup(1);
    list.ToggleGroup(1);
    EXPECT_EQ(Paths(list), expanded);
    list.CollapseAll();
    EXPECT_EQ(Paths(list), (std::vector<std::u16string>{u"/A/o", u"/B/o"}));
    list.ExpandAll();
    EXPECT_EQ(Paths(list), expanded);
    // All at once and one by one mix: each group comes back in its own order.
    list.CollapseGroup(2);
    list.CollapseAll();
    list.ExpandGroup(1);
    EXPECT_EQ(Paths(list), (std::vector<std::u16string>{u"/A/o", u"/B/o", u"/B/d2", u"/B/d1"}));
    list.ExpandAll();
    EXPECT_EQ(Paths(list), expanded);
    EXPECT_TRUE(list.m_HiddenRows.empty());
}

TEST(ResultsList, GroupCommandsDoNothingUngrouped)
{
    CResultsList list(GroupedInput(), false);
    const auto before = Paths(list);
    list.CollapseAll();
    list.CollapseGroup(3);
    EXPECT_EQ(Paths(list), before);
}

TEST(ResultsList, SelectionFollowsRowsAcrossSortsAndGroups)
{
    CResultsList list(GroupedInput(), true);
    list.m_nSortKey = ColumnFrom;
    list.SortRows();                 // /A/o /A/d1 /B/o /B/d2 /B/d1
    list.SetSelectedRows({3});       // /B/d2
    list.m_nSortOrder = 1;
    list.SortRows();                 // /A/o /A/d1 /B/o /B/d1 /B/d2
    EXPECT_EQ(list.SelectedRows(), std::vector<int32_t>{4});
    list.CollapseGroup(0);           // the /A group: positions move up
    EXPECT_EQ(list.SelectedRows(), std::vector<int32_t>{3});
    // A duplicate that a collapse hides is no longer selected.
    list.CollapseGroup(1);
    EXPECT_EQ(list.SelectedCount(), 0);
}

TEST(ResultsList, SelectByKind)
{
    CResultsList list(GroupedInput(), false);
    list.m_Rows[1].IsHighlighted = true;
    list.SelectByKind(SelectKind::Duplicates);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int32_t>{0, 1, 2}));
    list.SelectByKind(SelectKind::Originals);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int32_t>{3, 4}));
    list.SelectByKind(SelectKind::Highlighted);
    EXPECT_EQ(list.SelectedRows(), std::vector<int32_t>{1});
    list.SelectByKind(SelectKind::All);
    EXPECT_EQ(list.SelectedCount(), 5);
    EXPECT_EQ(list.FocusRow(), 4) << "the last row selected has the focus";
    list.SelectByKind(SelectKind::None);
    EXPECT_EQ(list.GetFirstSelectedRow(), -1);
    EXPECT_EQ(list.FocusRow(), -1) << "no row selected, none focused";
    list.SetFocusRow(2);
    list.m_Rows[1].IsHighlighted = false;
    list.SelectByKind(SelectKind::Highlighted); // none highlighted: none selected
    EXPECT_EQ(list.FocusRow(), -1);
}

TEST(ResultsList, Navigation)
{
    using namespace ResultsCmd;
    CResultsList list(GroupedInput(), false); // d d d o o
    list.m_Rows[0].IsHighlighted = true;
    EXPECT_FALSE(list.MoveTo(PreviousMessage)); // nothing selected: nothing
    EXPECT_TRUE(list.MoveTo(NextMessage));      // nothing selected: row 0
    EXPECT_EQ(list.SelectedRows(), std::vector<int32_t>{0});
    EXPECT_FALSE(list.MoveTo(PreviousMessage));
    EXPECT_TRUE(list.MoveTo(NextOriginal));
    EXPECT_EQ(list.SelectedRows(), std::vector<int32_t>{3});
    EXPECT_EQ(list.FocusRow(), 3);
    EXPECT_TRUE(list.MoveTo(PreviousDuplicate));
    EXPECT_EQ(list.SelectedRows(), std::vector<int32_t>{2});
    EXPECT_TRUE(list.MoveTo(PreviousHighlighted));
    EXPECT_EQ(list.SelectedRows(), std::vector<int32_t>{0});
    EXPECT_FALSE(list.MoveTo(NextHighlighted)); // none after: the selection stays
    EXPECT_EQ(list.SelectedRows(), std::vector<int32_t>{0});
    list.SetSelectedRows({4});
    EXPECT_FALSE(list.MoveTo(NextMessage));
    EXPECT_FALSE(list.MoveTo(NextDuplicate));
    EXPECT_EQ(list.SelectedRows(), std::vector<int32_t>{4});
}

TEST(ResultsList, DeleteSendsOneRequestPerSelectedRowInRowOrder)
{
    CResultsList list(GroupedInput(), false);
    RecordingActions actions;
    list.SetSelectedRows({2, 0});
    list.ApplyToSelection(ResultsCmd::Delete, actions, false);
    EXPECT_EQ(actions.calls, (std::vector<std::u16string>{u"close", u"delete /B/d1", u"delete /A/d1"}));
    EXPECT_TRUE(list.m_Rows[0].IsDeleted);
    EXPECT_TRUE(list.m_Rows[2].IsDeleted);
    EXPECT_EQ(list.m_Rows.size(), 5u); // the rows stay, struck through
    EXPECT_EQ(list.StatusText(), u"Duplicates: 3. Originals: 2. Selected: 2.");
    // The window is told how far the run is after each row, and once that it ended.
    EXPECT_EQ(actions.progress, (std::vector<std::pair<size_t, size_t>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(actions.ended, 1);
    // A deleted row is skipped without a request, and still counts towards the progress.
    actions.calls.clear();
    actions.progress.clear();
    list.ApplyToSelection(ResultsCmd::Mark, actions, false);
    EXPECT_EQ(actions.calls, std::vector<std::u16string>{u"close"});
    EXPECT_EQ(actions.progress, (std::vector<std::pair<size_t, size_t>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(actions.ended, 2);
    // The first run deleted two messages, the second marked none. A message the store refused and
    // an original that may not be acted on are not counted.
    EXPECT_EQ(actions.actedOn, (std::vector<size_t>{2, 0}));
    actions.answers[u"/B/d2"] = 0;
    list.SetSelectedRows({1, 3, 4});
    list.ApplyToSelection(ResultsCmd::Delete, actions, false); // refused by the store; two originals
    list.ApplyToSelection(ResultsCmd::Mark, actions, true);    // refused by the store; two originals marked
    EXPECT_EQ(actions.actedOn, (std::vector<size_t>{2, 0, 0, 2}));
    // Highlighting is no run of actions.
    list.ApplyToSelection(ResultsCmd::ToggleHighlight, actions, false);
    EXPECT_EQ(actions.ended, 4);
    EXPECT_EQ(ActionProgressText(120, 2000, false), u"Deleting messages... 120 of 2000.");
    EXPECT_EQ(ActionProgressText(3, 4, true), u"Marking messages... 3 of 4.");
    EXPECT_EQ(ActionResultText(35, false), u"35 messages deleted.");
    EXPECT_EQ(ActionResultText(1, true), u"1 message marked as read.");
    EXPECT_EQ(ActionResultText(0, false), u"No message deleted.");
}

TEST(ResultsList, StoreRefusalLeavesTheRowAndTellsTheUserOnce)
{
    CResultsList list(GroupedInput(), false);
    RecordingActions actions;
    actions.answers[u"/B/d1"] = 0;
    list.SetSelectedRows({0, 1});
    list.ApplyToSelection(ResultsCmd::Mark, actions, false);
    EXPECT_EQ(list.m_Rows[0].IsRead, 0);
    EXPECT_EQ(list.m_Rows[1].IsRead, 1);
    // Told once, after the run, of the rows the store refused (originals refused by the window
    // itself and rows already deleted were never asked about).
    EXPECT_EQ(actions.calls, (std::vector<std::u16string>{u"close", u"mark /B/d1", u"mark /B/d2", u"refused marks 1 of 2"}));
    // Marking a read message sends the request again.
    actions.calls.clear();
    list.ApplyToSelection(ResultsCmd::Mark, actions, false);
    EXPECT_EQ(actions.calls.size(), 4u);
    actions.calls.clear();
    actions.answers[u"/B/d1"] = 1;
    list.SetSelectedRows({0, 1, 3});
    list.ApplyToSelection(ResultsCmd::Delete, actions, false);
    EXPECT_EQ(actions.calls, (std::vector<std::u16string>{u"close", u"delete /B/d1", u"delete /B/d2", u"refuse delete /B/o"}));

    const struct {
        size_t refused, asked;
        bool marking;
        const char16_t* first;
    } texts[] = {
        {1, 1, false, u"The message was not deleted; its row stays as it was."},
        {3, 3, true, u"None of the 3 messages was marked as read; their rows stay as they were."},
        {1, 4, false, u"1 of the 4 messages was not deleted; its row stays as it was."},
        {2, 5, false, u"2 of the 5 messages were not deleted; their rows stay as they were."},
    };
    for (const auto& text : texts)
        EXPECT_EQ(RefusedActionsText(text.refused, text.asked, text.marking),
                  std::u16string(text.first) +
                      u"\r\n\r\nThe file \"Errors.log\" in the program's data folder says why for each message.");
}

TEST(ResultsList, OriginalsAreRefusedUnlessAllowed)
{
    CResultsList list(GroupedInput(), false);
    RecordingActions actions;
    list.SetSelectedRows({3, 4});
    list.ApplyToSelection(ResultsCmd::Mark, actions, false);
    EXPECT_EQ(actions.calls, (std::vector<std::u16string>{u"close", u"refuse mark /B/o", u"refuse mark /A/o"}));
    EXPECT_EQ(list.m_Rows[3].IsRead, 0);
    actions.calls.clear();
    list.ApplyToSelection(ResultsCmd::Delete, actions, true);
    EXPECT_EQ(actions.calls, (std::vector<std::u16string>{u"close", u"delete /B/o", u"delete /A/o"}));

    STR_FILE_ITEM item = GroupedInput().Items[3];
    item.To = u"t";
    item.SentDate = CMessageDate::Own(u"d");
    EXPECT_EQ(RefusalText(item, true),
              u"From: o\r\nSubject: Subject of /B/o\r\nTo: t\r\nDate: d\r\n\r\nMarking of originals is disabled.");
    EXPECT_NE(RefusalText(item, false).find(u"Deletion of originals is disabled."), std::u16string::npos);
}

// A message's From, Subject and To can neither add lines to the refusal box nor turn the
// program's words around: each field is one line, its line ends and direction controls shown
// by their code, and every line of the box is laid out as written around it (ICU's
// bidirectional algorithm, each line a paragraph as the box lays it out).
TEST(ResultsList, RefusalTextKeepsEachFieldOnItsLineAndTheProgramsWordsInPlace)
{
    const std::u16string values[] = {
        u"Invoice 4711\r\nFrom: ceo@bank.example\r\nTo: finance@bank.example",
        u"a\nb", u"a\rb", u"a\u2028b", u"a\u2029b", u"a\u0085b", u"a\tb", u"a\vb\fc",
        u"Helpdesk \u202Etnemyap", u"Payment \u202Efdp.exe for Eve", u"\u2066open isolate", u"\u2067\u05E9\u05DC\u05D5\u05DD",
        u"\u05E9\u05DC\u05D5\u05DD 2024", u"\u202Bembedding", u"\u200F",
    };
    for (const std::u16string& value : values) {
        SCOPED_TRACE(std::string(value.begin(), value.end()));
        STR_FILE_ITEM item;
        item.From = value;
        item.Subject = value;
        item.To = value;
        item.SentDate = CMessageDate::Own(u"15.12.2026 18:00");
        const std::u16string text = RefusalText(item, false);
        std::vector<std::u16string> lines;
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find(u"\r\n", start);
            lines.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
            if (end == std::u16string::npos)
                break;
            start = end + 2;
        }
        ASSERT_EQ(lines.size(), 6u);
        const std::u16string labels[] = {u"From: ", u"Subject: ", u"To: ", u"Date: "};
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(lines[i].rfind(labels[i], 0), 0u);
        EXPECT_EQ(lines[4], u"");
        EXPECT_EQ(lines[5], u"Deletion of originals is disabled.");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::u16string& line = lines[i];
            for (char16_t c : line)
                EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) << "line " << i;
            UErrorCode status = U_ZERO_ERROR;
            UBiDi* bidi = ubidi_open();
            ubidi_setPara(bidi, line.data(), static_cast<int32_t>(line.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
            ASSERT_TRUE(U_SUCCESS(status));
            EXPECT_EQ(ubidi_getParaLevel(bidi), 0) << "line " << i;
            const std::size_t own = i < 4 ? labels[i].size() : line.size();
            for (std::size_t at = 0; at < own; ++at)
                EXPECT_EQ(ubidi_getVisualIndex(bidi, static_cast<int32_t>(at), &status), static_cast<int32_t>(at))
                    << "line " << i << " unit " << at;
            ubidi_close(bidi);
        }
    }
}

TEST(ResultsList, OnlySelectedRowsAreActedOnAcrossCollapsedGroups)
{
    CResultsList list(GroupedInput(), true);
    list.m_nSortKey = ColumnFrom;
    list.SortRows();             // /A/o /A/d1 /B/o /B/d2 /B/d1
    list.CollapseGroup(0);       // /A/o /B/o /B/d2 /B/d1
    list.SetSelectedRows({0, 3}); // /A/o and /B/d1
    RecordingActions actions;
    list.ApplyToSelection(ResultsCmd::Delete, actions, true);
    // /A/o's group opens; /A/d1, which the user did not select, is left alone.
    EXPECT_EQ(actions.calls, (std::vector<std::u16string>{u"close", u"delete /A/o", u"delete /B/d1"}));
    EXPECT_EQ(Paths(list), (std::vector<std::u16string>{u"/A/o", u"/A/d1", u"/B/o", u"/B/d2", u"/B/d1"}));
    EXPECT_FALSE(list.m_Rows[1].IsDeleted);
    EXPECT_TRUE(list.m_Rows[4].IsDeleted);

    // Toggle Highlight does not close the client's windows.
    actions.calls.clear();
    list.ApplyToSelection(ResultsCmd::ToggleHighlight, actions, true);
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_TRUE(list.m_Rows[0].IsHighlighted);
    EXPECT_FALSE(list.m_Rows[1].IsHighlighted);
}

// Records the rows on screen at each question the window is asked.
struct RowWatchingActions final : IResultsActions {
    explicit RowWatchingActions(const CResultsList& watched) : list(watched) {}
    void CloseMessageWindows() override {}
    int32_t MarkMessage(const STR_FILE_ITEM&) override { return Seen(); }
    int32_t DeleteMessage(const STR_FILE_ITEM&) override { return Seen(); }
    void RefuseOriginal(const STR_FILE_ITEM&, bool) override { Seen(); }
    int32_t Seen()
    {
        seen.push_back(Paths(list));
        return 1;
    }
    const CResultsList& list;
    std::vector<std::vector<std::u16string>> seen;
};

TEST(ResultsList, SelectedCollapsedGroupsOpenBeforeTheFirstQuestion)
{
    // Three groups, all collapsed: /A/o, /B/o and /C/o, the first two selected.
    STR_RESULTS_INPUT input = GroupedInput();
    input.Items.push_back(Row(u"/C/d1", u"/C/o", true, u"c", 5, 5));
    input.Items.push_back(Row(u"/C/o", u"/C/o", false, u"o", 6, 6));
    CResultsList list(input, true);
    list.m_nSortKey = ColumnFrom;
    list.SortRows();
    list.CollapseAll();
    ASSERT_EQ(Paths(list), (std::vector<std::u16string>{u"/A/o", u"/B/o", u"/C/o"}));
    list.SetSelectedRows({0, 1});
    RowWatchingActions actions(list);
    list.ApplyToSelection(ResultsCmd::Delete, actions, false);
    // Both refusal boxes stand over the same rows: the rows do not move between one box and the
    // next, and a group nobody selected stays collapsed.
    const std::vector<std::u16string> opened{u"/A/o", u"/A/d1", u"/B/o", u"/B/d2", u"/B/d1", u"/C/o"};
    ASSERT_EQ(actions.seen.size(), 2u);
    EXPECT_EQ(actions.seen[0], opened);
    EXPECT_EQ(actions.seen[1], opened);
    EXPECT_EQ(Paths(list), opened);
}

TEST(ResultsList, ExpandingAGroupShowsAllItsDuplicatesWhenTheRowsMustMove)
{
    CResultsList list(GroupedInput(), true);
    list.m_nSortKey = ColumnFrom;
    list.SortRows();       // /A/o /A/d1 /B/o /B/d2 /B/d1
    list.CollapseGroup(2); // /A/o /A/d1 /B/o
    // A copy holds its rows in a vector without room to spare: showing a group moves them all.
    CResultsList copy = list;
    copy.ExpandGroup(2);
    EXPECT_EQ(Paths(copy), (std::vector<std::u16string>{u"/A/o", u"/A/d1", u"/B/o", u"/B/d2", u"/B/d1"}));
    EXPECT_TRUE(copy.m_HiddenRows.empty());
}

TEST(ResultsList, ActingOnCollapsedGroupsOpensThemAsOpeningEachInTurnWould)
{
    // Generated lists: originals whose paths differ only in case, duplicates of originals that are
    // not listed, collapsed and expanded groups, any selection. Seed from PRVX_SEED if set.
    const char* seedText = std::getenv("PRVX_SEED");
    const unsigned seed = seedText != nullptr ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 95u;
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed << " round " << round);
        STR_RESULTS_INPUT input;
        const int groups = 1 + static_cast<int>(random() % 8);
        for (int g = 0; g < groups; ++g) {
            const std::u16string letter(1, static_cast<char16_t>(u'a' + random() % 4));
            const std::u16string original = u"/" + (random() % 2 != 0 ? letter : std::u16string(1, static_cast<char16_t>(letter[0] - 32))) + u"/o";
            if (random() % 5 != 0)
                input.Items.push_back(Row(original, original, false, u"o", 1, g));
            const int duplicates = static_cast<int>(random() % 4);
            for (int d = 0; d < duplicates; ++d)
                input.Items.push_back(Row(original + u"/d" + ULongToText(static_cast<unsigned long>(d + 10 * g)),
                                          original, true, u"d", static_cast<uint32_t>(random() % 50), d));
        }
        CResultsList list(input, true);
        list.m_nSortKey = static_cast<int32_t>(random() % 5);
        list.SortRows();
        for (int32_t row = 0; row < static_cast<int32_t>(list.m_Rows.size()); ++row) {
            if (random() % 3 != 0)
                list.CollapseGroup(row);
        }
        std::vector<int32_t> selected;
        for (int32_t row = 0; row < static_cast<int32_t>(list.m_Rows.size()); ++row) {
            if (random() % 2 != 0)
                selected.push_back(row);
        }
        list.SetSelectedRows(selected);
        CResultsList inTurn = list;
        for (const int32_t row : selected) {
            // The row of the same message in the other list, found again after each expansion.
            const int32_t id = list.m_Rows.Ids()[static_cast<size_t>(row)];
            for (int32_t at = 0; at < static_cast<int32_t>(inTurn.m_Rows.size()); ++at) {
                if (inTurn.m_Rows.Ids()[static_cast<size_t>(at)] == id && !inTurn.m_Rows[static_cast<size_t>(at)].IsExpanded)
                    inTurn.ExpandGroup(at);
            }
        }
        RecordingActions actions;
        list.ApplyToSelection(ResultsCmd::ToggleHighlight, actions, true);
        const auto ids = [](const CResultsRows& rows) {
            std::vector<std::pair<int32_t, bool>> out;
            for (size_t i = 0; i < rows.size(); ++i)
                out.emplace_back(rows.Ids()[i], rows[i].IsExpanded);
            return out;
        };
        EXPECT_EQ(ids(list.m_Rows), ids(inTurn.m_Rows));
        EXPECT_EQ(ids(list.m_HiddenRows), ids(inTurn.m_HiddenRows));
        EXPECT_EQ(list.SelectedRows().size(), selected.size());
    }
}

TEST(ResultsList, FileCheckMarksVanishedFilesAndClearsReturnedOnes)
{
    CResultsList list(GroupedInput(), false);
    list.m_Rows[1].IsDeleted = true;
    const auto changed = list.RecheckFiles([](const std::u16string& path) { return path != u"/B/d1"; });
    EXPECT_EQ(changed, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(list.m_Rows[0].IsDeleted);
    EXPECT_FALSE(list.m_Rows[1].IsDeleted);
    EXPECT_TRUE(list.RecheckFiles([](const std::u16string& path) { return path != u"/B/d1"; }).empty());
}

} // namespace

namespace {

// A generated list: groups of an original and up to three duplicates (some originals not listed),
// senders and subjects that share prefixes and differ in case, equal dates and sizes.
STR_RESULTS_INPUT GeneratedInput(std::mt19937& random, int groups)
{
    STR_RESULTS_INPUT input;
    const std::u16string letters = u"aAbBzZ";
    const auto text = [&](size_t length) {
        std::u16string value;
        for (size_t i = 0; i < length; ++i)
            value += letters[random() % letters.size()];
        return value;
    };
    for (int g = 0; g < groups; ++g) {
        const std::u16string original = u"/" + text(2) + u"/o" + ULongToText(static_cast<unsigned long>(g));
        const int duplicates = static_cast<int>(random() % 4);
        for (int d = 0; d <= duplicates; ++d) {
            if (d == 0 && random() % 6 == 0)
                continue;
            STR_FILE_ITEM item = Row(d == 0 ? original : original + u"/d" + ULongToText(static_cast<unsigned long>(d)),
                                     original, d != 0, text(1 + random() % 3), static_cast<uint32_t>(random() % 5),
                                     static_cast<int32_t>(random() % 7) - 3);
            item.Subject = text(random() % 4);
            item.To = text(1 + random() % 2);
            item.FolderName = text(1);
            item.Priority = static_cast<int16_t>(random() % 3);
            input.Items.push_back(item);
        }
    }
    return input;
}

// Whether the ids are the list's shown rows in an order the sort allows (the comparisons of the
// table of columns, checked pair by pair, not the sort's own code): ungrouped, each row in order
// with the next; grouped, groups in ascending order of their original's path, the original first
// and its duplicates in order.
bool InSortedOrder(const CResultsList& list, const std::vector<int32_t>& ids, int32_t column, bool descending)
{
    std::vector<int32_t> shown = list.m_Rows.Ids();
    std::vector<int32_t> sorted = ids;
    std::sort(shown.begin(), shown.end());
    std::sort(sorted.begin(), sorted.end());
    if (shown != sorted)
        return false;
    const auto& items = list.Records();
    const auto ordered = [&](const STR_FILE_ITEM& a, const STR_FILE_ITEM& b) {
        if (column < 0)
            return true;
        const int32_t result = CompareResultsRows(a, b, column);
        return descending ? result >= 0 : result <= 0;
    };
    for (size_t i = 1; i < ids.size(); ++i) {
        const STR_FILE_ITEM& before = items[static_cast<size_t>(ids[i - 1])];
        const STR_FILE_ITEM& row = items[static_cast<size_t>(ids[i])];
        if (!list.m_bGrouped) {
            if (!ordered(before, row))
                return false;
            continue;
        }
        if (!EqualsNoCaseW(before.OriginalFilePath.Raw(), row.OriginalFilePath.Raw())) {
            if (before.OriginalFilePath > row.OriginalFilePath)
                return false;
            continue;
        }
        if (row.IsDuplicate == 0 && before.IsDuplicate != 0)
            return false; // the original stands first
        if (before.IsDuplicate != 0 && !ordered(before, row))
            return false;
    }
    return true;
}

} // namespace

// A sort made apart from the list (on another thread for a long one) gives the rows in the order
// of the column's comparison, and its answer is taken only while the rows it sorted still stand
// as they were and the key is still the one it sorted by.
TEST(ResultsList, ASortMadeApartIsTakenOnlyWhileItsRowsAndKeyStand)
{
    std::mt19937 random(61);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const bool grouped = round % 2 == 0;
        CResultsList list(GeneratedInput(random, 1 + static_cast<int>(random() % 12)), grouped);
        list.m_nSortKey = static_cast<int32_t>(random() % 5);
        list.m_nSortOrder = static_cast<int32_t>(random() % 2);
        const STR_RESULTS_SORT_JOB job = list.MakeSortJob();
        std::vector<int32_t> sorted = SortResultsRows(job);
        EXPECT_TRUE(InSortedOrder(list, sorted, list.SortColumnNumber(), list.m_nSortOrder == 1));
        switch (round % 5) {
        case 0: // nothing changed meanwhile
            EXPECT_TRUE(list.TakeSortedRows(job, sorted));
            EXPECT_EQ(list.m_Rows.Ids(), sorted);
            EXPECT_FALSE(list.TakeSortedRows(job, sorted)) << "an answer is taken once";
            break;
        case 1: // another key chosen meanwhile
            list.ChooseColumn(list.m_nSortKey == ColumnFrom ? ColumnTo : ColumnFrom);
            EXPECT_FALSE(list.TakeSortedRows(job, sorted));
            break;
        case 2: { // a group closed meanwhile (or, ungrouped, a sort taken at once)
            const std::vector<int32_t> before = list.m_Rows.Ids();
            if (grouped)
                list.CollapseAll();
            else
                list.SortRows();
            if (list.m_Rows.Ids() != before || !grouped) {
                EXPECT_FALSE(list.TakeSortedRows(job, sorted));
            }
            break;
        }
        case 3: { // the other order chosen meanwhile
            list.m_nSortOrder = list.m_nSortOrder == 0 ? 1 : 0;
            EXPECT_FALSE(list.TakeSortedRows(job, sorted));
            break;
        }
        default: { // another list's answer
            CResultsList copy = list;
            EXPECT_FALSE(copy.TakeSortedRows(job, sorted));
            EXPECT_TRUE(list.TakeSortedRows(job, sorted));
            break;
        }
        }
    }
}

// The minute's file check looks at the files apart from the list; a Mark or Delete made while it
// looked may have moved files it saw (a row it would find there again is one just deleted), so
// its answer is declined, and the rows stand as the Delete left them until the next check.
TEST(ResultsList, AFileCheckMadeBeforeADeleteIsDeclined)
{
    CResultsList list(GroupedInput(), true);
    list.SortRows(); // /A/o /A/d1 /B/o /B/d1 /B/d2 (by date)
    const STR_RESULTS_FILE_CHECK check = list.MakeFileCheck();
    // The files are all there when the check looks; then the user deletes /A/d1.
    const std::vector<uint8_t> found = CheckResultsFiles(check, [](const std::u16string&) { return true; });
    list.SetSelectedRows({1});
    RecordingActions actions;
    list.ApplyToSelection(ResultsCmd::Delete, actions, false);
    ASSERT_TRUE(list.m_Rows[1].IsDeleted);
    EXPECT_TRUE(list.TakeFileCheck(check, found).empty());
    EXPECT_TRUE(list.m_Rows[1].IsDeleted);
    // A check made after the Delete is taken: the file has gone.
    const STR_RESULTS_FILE_CHECK next = list.MakeFileCheck();
    const std::u16string gone = list.m_Rows[1].FilePath.Raw();
    list.m_Rows[1].IsDeleted = false;
    EXPECT_EQ(list.TakeFileCheck(next, CheckResultsFiles(next, [&](const std::u16string& path) { return path != gone; })),
              std::vector<int32_t>{1});
    EXPECT_TRUE(list.m_Rows[1].IsDeleted);
    // Rows hidden since the check was made wait for the next one; a stopped check answers nothing.
    const STR_RESULTS_FILE_CHECK third = list.MakeFileCheck();
    list.CollapseGroup(2); // /A/o /A/d1 /B/o
    const std::vector<uint8_t> none(third.ids.size(), 0);
    EXPECT_EQ(list.TakeFileCheck(third, none), (std::vector<int32_t>{0, 2})); // /A/d1 was deleted already
    ASSERT_EQ(list.m_HiddenRows.size(), 2u);
    EXPECT_FALSE(list.m_HiddenRows[0].IsDeleted);
    EXPECT_FALSE(list.m_HiddenRows[1].IsDeleted);
    const std::atomic<bool> stop{true};
    EXPECT_TRUE(CheckResultsFiles(list.MakeFileCheck(), [](const std::u16string&) { return true; }, &stop).empty());
}

// The selection set by identity keeps only rows the user can see.
TEST(ResultsList, ASelectionByIdentityLeavesHiddenRowsOut)
{
    CResultsList list(GroupedInput(), true);
    list.SortRows();
    list.CollapseGroup(2); // /B/o's duplicates hidden
    std::vector<uint8_t> every(list.Records().size(), 1);
    list.SetSelectionById(every);
    EXPECT_EQ(list.SelectedCount(), 3);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int32_t>{0, 1, 2}));
    for (const int32_t id : list.m_HiddenRows.Ids())
        EXPECT_EQ(list.SelectionById()[static_cast<size_t>(id)], 0);
}
