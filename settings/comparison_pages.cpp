/*
 * Holds the logic behind the settings pages for header names, attachment names, message text and
 * originals rules. Load copies the application's values into the page's fields, and the name and
 * text pages replace an unknown number with a default there. The page edits those copies. Store
 * puts them back into the application and writes the numeric ones under the settings section,
 * while SetDefaults refills the fields only. One class serves both name pages, with its Kind
 * choosing the application members and setting keys. The originals folder methods work on the
 * application's vector itself, and that page's Store writes only its three rule flags.
 */
#include "settings/comparison_pages.h"

#include "engine/originals_folders.h"
#include "engine/prvx_app.h"
#include "system/settings_keys.h"
#include "text/nocase.h"

#include <algorithm>
#include <utility>

namespace {

// The row of a name equal to the text without regard to case, other than the row skipped; -1.
int FindName(const std::vector<std::u16string>& names, std::u16string_view text, int skip)
{
    // A linear scan, so the first match wins. A skip of -1 never equals an index, so every row is
    // checked then.
    for (size_t i = 0; i < names.size(); ++i)
        if (static_cast<int>(i) != skip && EqualsNoCaseW(names[i], text))
            return static_cast<int>(i);
    return -1;
}

bool IsRow(int row, size_t count)
{
    // Checks the sign first, so a negative row is never cast to a huge size_t.
    return row >= 0 && static_cast<size_t>(row) < count;
}

} // namespace

// --- Name list pages ------------------------------------------------------------------------

CNameListPageLogic::CNameListPageLogic(CPrvxApp& app, Kind kind)
    : CSettingsPageLogic(app, kind == Kind::Headers ? CategoryHeaders : CategoryAttachments), m_kind(kind)
{
}

const char16_t* CNameListPageLogic::CompareKey() const
{
    // The key differs by Kind. Store writes under it, so changing these strings leaves values
    // stored under the old keys unread.
    return m_kind == Kind::Headers ? u"HeadersCompare" : u"AttachmentsCompare";
}

const char16_t* CNameListPageLogic::CriteriaKey() const
{
    return m_kind == Kind::Headers ? u"HeaderCriteria" : u"AttachmentCriteria";
}

void CNameListPageLogic::Load()
{
    const bool headers = m_kind == Kind::Headers;
    // Both values are read from the members of the chosen Kind, so one Load serves both pages.
    const int32_t compare = headers ? m_app.m_nHeadersCompare : m_app.m_nAttachmentsCompare;
    const int16_t criteria = headers ? m_app.m_nHeaderCriteria : m_app.m_nAttachmentCriteria;
    // A stored compare choice outside the four known values is shown as CompareAll. For example, 7
    // loads as 0.
    const bool listed = compare == CompareNone || compare == CompareOnlyListed || compare == CompareAllExcept;
    m_nCompare = listed ? compare : static_cast<int32_t>(CompareAll);
    // Any criteria other than 1 or 2 loads as CriteriaContent (0).
    const bool named = criteria == CriteriaBoth || criteria == CriteriaTitle;
    m_nCriteria = named ? criteria : static_cast<int16_t>(CriteriaContent);
    // A copy, so Add, Update and Remove leave the application's list alone until Store.
    m_Names = headers ? m_app.m_HeaderNames : m_app.m_AttachmentNames;
}

bool CNameListPageLogic::IsListName(std::u16string_view text) const
{
    // Checks the trimmed text, so surrounding blanks do not fail the test.
    const std::u16string name = TrimBlanks(text);
    if (m_kind == Kind::Headers)
        return std::all_of(name.begin(), name.end(), [](char16_t c) { return c >= 33 && c <= 126 && c != u':'; });
    return std::none_of(name.begin(), name.end(), [](char16_t c) {
        // Rejects C0 controls (tab included), DEL and the C1 range, and the Unicode line and
        // paragraph separators.
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    });
}

std::u16string CNameListPageLogic::NotANameText() const
{
    if (m_kind == Kind::Headers)
        return u"A header name is made of the letters A to Z, digits and signs, without blanks, line breaks or a "
               u"colon (for example X-Mailer).\r\n\r\nThe list is left as it was.";
    return u"An attachment name is one line, without line breaks, tabs or other control characters.\r\n\r\n"
           u"The list is left as it was.";
}

bool CNameListPageLogic::Add(std::u16string_view text)
{
    // Trimming happens before every check, so " X-Test " is stored as "X-Test".
    std::u16string name = TrimBlanks(text);
    // With -1 no row is skipped, so any case variant of an existing name is refused.
    if (name.empty() || !IsListName(name) || FindName(m_Names, name, -1) >= 0)
        return false;
    m_Names.push_back(std::move(name));
    return true;
}

bool CNameListPageLogic::Update(int row, std::u16string_view text)
{
    std::u16string name = TrimBlanks(text);
    // The row being edited is skipped in the duplicate check, so changing "x-mailer" to "X-Mailer"
    // in its own row succeeds.
    if (!IsRow(row, m_Names.size()) || name.empty() || !IsListName(name) || FindName(m_Names, name, row) >= 0)
        return false;
    m_Names[static_cast<size_t>(row)] = std::move(name);
    return true;
}

int CNameListPageLogic::FindRow(std::u16string_view text) const
{
    return FindName(m_Names, TrimBlanks(text), -1);
}

bool CNameListPageLogic::Remove(int row)
{
    if (!IsRow(row, m_Names.size()))
        return false;
    // Later rows move up by one, so row numbers held by the caller after this row shift.
    m_Names.erase(m_Names.begin() + row);
    return true;
}

bool CNameListPageLogic::Store()
{
    CAppSettings& settings = m_app.m_Settings;
    if (m_kind == Kind::Headers) {
        m_app.m_nHeadersCompare = m_nCompare;
        m_app.m_nHeaderCriteria = m_nCriteria;
        // The whole vector replaces the application's list, so names removed on the page go too.
        m_app.m_HeaderNames = m_Names;
    } else {
        m_app.m_nAttachmentsCompare = m_nCompare;
        m_app.m_nAttachmentCriteria = m_nCriteria;
        m_app.m_AttachmentNames = m_Names;
    }
    // Only the two numbers are written here; the name list is kept only in the application.
    WriteSettingNumber(settings, kSectionSettings, CompareKey(), m_nCompare);
    WriteSettingNumber(settings, kSectionSettings, CriteriaKey(), m_nCriteria);
    return true;
}

void CNameListPageLogic::SetDefaults()
{
    if (m_kind == Kind::Headers) {
        // Headers get the default name list with CompareOnlyListed, while attachments get an empty
        // list with CompareAll. Both use CriteriaBoth.
        m_Names = DefaultHeaderNames();
        m_nCompare = CompareOnlyListed;
    } else {
        m_Names.clear();
        m_nCompare = CompareAll;
    }
    m_nCriteria = CriteriaBoth;
}

// --- Message text ---------------------------------------------------------------------------

void CMessageTextPageLogic::Load()
{
    m_bTrimLeading = m_app.m_bTrimTextLeading;
    m_bTrimTrailing = m_app.m_bTrimTextTrailing;
    const int16_t parts = m_app.m_nTextPartsCompare;
    const bool known = parts == TextPartsAll || parts == TextPartsHtml;
    // Any stored value other than 1 or 2 loads as TextPartsPlain (0).
    m_nTextParts = known ? parts : static_cast<int16_t>(TextPartsPlain);
    // Any value but 1 loads as 0.
    m_nAlternativeCriteria = m_app.m_nAlternativeCriteriaLight == 1 ? 1 : 0;
}

bool CMessageTextPageLogic::Store()
{
    const CAppSettings& settings = m_app.m_Settings;
    m_app.m_bTrimTextLeading = m_bTrimLeading;
    // Each value goes into the application first and is then written under its own key.
    WriteSettingNumber(settings, kSectionSettings, u"TrimTextLeading", m_bTrimLeading);
    m_app.m_bTrimTextTrailing = m_bTrimTrailing;
    WriteSettingNumber(settings, kSectionSettings, u"TrimTextTrailing", m_bTrimTrailing);
    m_app.m_nTextPartsCompare = m_nTextParts;
    WriteSettingNumber(settings, kSectionSettings, u"TextPartsCompare", m_nTextParts);
    m_app.m_nAlternativeCriteriaLight = m_nAlternativeCriteria;
    WriteSettingNumber(settings, kSectionSettings, u"AlternativeCriteriaLight", m_nAlternativeCriteria);
    return true;
}

void CMessageTextPageLogic::SetDefaults()
{
    m_bTrimLeading = false;
    m_bTrimTrailing = false;
    // The default is TextPartsAll, not the TextPartsPlain that Load falls back to.
    m_nTextParts = TextPartsAll;
    m_nAlternativeCriteria = 0;
}

// --- Originals detection rules --------------------------------------------------------------

void COriginalsRulesPageLogic::Load()
{
    m_bHigherPriority = m_app.m_bOriginalsHigherPriority;
    m_bUnreadStatus = m_app.m_bOriginalsUnreadStatus;
    m_bFlagged = m_app.m_bOriginalsFlagged;
}

const std::vector<STR_TREE_ITEM>& COriginalsRulesPageLogic::Folders() const
{
    // Returns the application's own vector, so the list shows the result of AddFolder,
    // RemoveFolder and the moves at once.
    return m_app.m_OriginalsFolders;
}

bool COriginalsRulesPageLogic::AddFolder(int32_t folderId)
{
    // Looks the id up among all known folders and copies the whole entry into the originals list.
    const auto& all = m_app.m_AllFolders;
    const auto found = std::find_if(all.begin(), all.end(),
                                    [folderId](const STR_TREE_ITEM& entry) { return entry.FolderId == folderId; });
    // An unknown id, or a folder FindOriginalsFolder already finds in the list, adds nothing.
    if (found == all.end() || FindOriginalsFolder(*found, m_app.m_OriginalsFolders) >= 0)
        return false;
    m_app.m_OriginalsFolders.push_back(*found);
    return true;
}

bool COriginalsRulesPageLogic::RemoveFolder(int row)
{
    auto& folders = m_app.m_OriginalsFolders;
    if (!IsRow(row, folders.size()))
        return false;
    // Changes the application's list at once; Store and Cancel play no part in this.
    folders.erase(folders.begin() + row);
    return true;
}

int COriginalsRulesPageLogic::MoveFolderUp(int row)
{
    auto& folders = m_app.m_OriginalsFolders;
    // Row 0 cannot move up. For example, row 2 of 3 swaps with row 1 and returns 1.
    if (!IsRow(row, folders.size()) || row == 0)
        return -1;
    std::swap(folders[static_cast<size_t>(row)], folders[static_cast<size_t>(row - 1)]);
    return row - 1;
}

int COriginalsRulesPageLogic::MoveFolderDown(int row)
{
    auto& folders = m_app.m_OriginalsFolders;
    // The last row cannot move down. For example, row 1 of 3 swaps with row 2 and returns 2.
    if (!IsRow(row, folders.size()) || static_cast<size_t>(row) + 1 == folders.size())
        return -1;
    std::swap(folders[static_cast<size_t>(row)], folders[static_cast<size_t>(row + 1)]);
    return row + 1;
}

COriginalsRulesPageLogic::STR_BUTTONS COriginalsRulesPageLogic::ButtonStates(int selectedRow) const
{
    STR_BUTTONS buttons;
    const size_t count = m_app.m_OriginalsFolders.size();
    // With no valid selection, all three flags stay false.
    if (!IsRow(selectedRow, count))
        return buttons;
    buttons.remove = true;
    buttons.moveUp = selectedRow > 0;
    // For 3 folders with row 2 selected, remove and moveUp are true and moveDown is false, since 3
    // < 3 fails.
    buttons.moveDown = static_cast<size_t>(selectedRow) + 1 < count;
    return buttons;
}

OutsideText COriginalsRulesPageLogic::RelativePath(const STR_TREE_ITEM& folder, const std::u16string& storeFolder)
{
    // The store folder prefix is cut without regard to case, and only when the path is at least
    // that long.
    std::u16string path = folder.FullPath.Raw();
    if (!storeFolder.empty() && path.size() >= storeFolder.size() &&
        EqualsNoCaseW(std::u16string_view(path).substr(0, storeFolder.size()), storeFolder))
        path.erase(0, storeFolder.size());
    // The folder's own name goes, its parent's path stays with its separator.
    while (!path.empty() && path.back() == u'/')
        path.pop_back();
    // For the store "Store/" and the path "Store/Inbox/Sub/", the path becomes "Inbox/Sub", the
    // last slash is at 5, and the result is "Inbox/". A top-level "Store/Inbox" has no slash left
    // and gives an empty text.
    const size_t slash = path.rfind(u'/');
    return OutsideText(slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1));
}

bool COriginalsRulesPageLogic::Store()
{
    const CAppSettings& settings = m_app.m_Settings;
    m_app.m_bOriginalsHigherPriority = m_bHigherPriority;
    // Only the three rule flags are written; the folder list is not stored by this method.
    WriteSettingNumber(settings, kSectionSettings, u"OriginalsHigherPriority", m_bHigherPriority);
    m_app.m_bOriginalsUnreadStatus = m_bUnreadStatus;
    WriteSettingNumber(settings, kSectionSettings, u"OriginalsUnreadStatus", m_bUnreadStatus);
    m_app.m_bOriginalsFlagged = m_bFlagged;
    WriteSettingNumber(settings, kSectionSettings, u"OriginalsFlagged", m_bFlagged);
    return true;
}

void COriginalsRulesPageLogic::SetDefaults()
{
    // Only the flags are reset; the folder list is left as it stands.
    m_bHigherPriority = false;
    m_bUnreadStatus = false;
    m_bFlagged = false;
}
