// The logic of the pages that choose what the comparison key takes: the twin pages of header
// names and attachment names, the message-text page and the originals detection rules page.
#pragma once

#include "engine/records.h"
#include "settings/page_protocol.h"

#include <string>
#include <vector>

// What a twin page compares: 0 all, 1 all except the listed names, 2 only the listed names,
// 3 none; and by what: 0 content, 1 title or name, 2 both.
enum NamesCompare : int32_t { CompareAll = 0, CompareAllExcept = 1, CompareOnlyListed = 2, CompareNone = 3 };
enum NamesCriteria : int16_t { CriteriaContent = 0, CriteriaTitle = 1, CriteriaBoth = 2 };

// The headers page and the attachments page: the same page over different keys and lists.
// The name list is a working copy: Add, Update and Remove change it, Apply puts it into the
// application (written to its file when the program ends) and Cancel leaves the application's
// list as it was.
class CNameListPageLogic final : public CSettingsPageLogic {
public:
    enum class Kind { Headers, Attachments };
    CNameListPageLogic(CPrvxApp& app, Kind kind);

    void Load() override;

    // The trimmed text appended; false (nothing changes) for an empty text, a text that is not
    // a name of this list (IsListName), or a name that the list already holds without regard to
    // case.
    bool Add(std::u16string_view text);
    // The name at the row replaced by the trimmed text; false for no row, an empty text, a text
    // that is not a name of this list, or a name that another row already holds without regard
    // to case.
    bool Update(int row, std::u16string_view text);
    // Whether the trimmed text can be a name of this list, one line of its file: a header field
    // name is printable ASCII (33 to 126) without ":"; an attachment name holds no control
    // character and no line or paragraph separator. (A name pasted with a line break would be
    // one name while the program runs and two after the list was written and read again.)
    bool IsListName(std::u16string_view text) const;
    // Why a text is not a name of this list, for the page's box.
    std::u16string NotANameText() const;
    bool Remove(int row);
    // The row holding the trimmed text without regard to case; -1 when none does.
    int FindRow(std::u16string_view text) const;
    // Whether the name list takes part for the compare choice ("All" and "None" ignore it).
    static bool ListEnabled(int32_t compare) { return compare == CompareAllExcept || compare == CompareOnlyListed; }

    Kind m_kind;
    int32_t m_nCompare = CompareAll;
    int16_t m_nCriteria = CriteriaContent;
    std::vector<std::u16string> m_Names;

protected:
    bool Store() override;
    void SetDefaults() override;

private:
    const char16_t* CompareKey() const;
    const char16_t* CriteriaKey() const;
};

enum TextParts : int16_t { TextPartsPlain = 0, TextPartsHtml = 1, TextPartsAll = 2 };

class CMessageTextPageLogic final : public CSettingsPageLogic {
public:
    explicit CMessageTextPageLogic(CPrvxApp& app) : CSettingsPageLogic(app, CategoryMessageText) {}
    void Load() override;

    bool m_bTrimLeading = false;
    bool m_bTrimTrailing = false;
    int16_t m_nTextParts = TextPartsAll;
    int16_t m_nAlternativeCriteria = 0; // 0 exclude, 1 compare the text instead

protected:
    bool Store() override;
    void SetDefaults() override;
};

// The originals rules and the originals folders. The folders are edited in the application's
// list at once (as the scan list puts them first); the three rules are stored by Apply.
class COriginalsRulesPageLogic final : public CSettingsPageLogic {
public:
    explicit COriginalsRulesPageLogic(CPrvxApp& app) : CSettingsPageLogic(app, CategoryOriginalsRules) {}
    void Load() override;

    // Appends the store folder with the id; false when no folder has it or its path is
    // already an originals folder (compared without case).
    bool AddFolder(int32_t folderId);
    bool RemoveFolder(int row);
    // The row's folder trades places with its neighbour; the row it moved to, or -1 when it
    // cannot move.
    int MoveFolderUp(int row);
    int MoveFolderDown(int row);
    const std::vector<STR_TREE_ITEM>& Folders() const;

    // The texts of a row: the folder's name, and its place below the store folder (the path of
    // its parent folder, ending in "/").
    static OutsideText RelativePath(const STR_TREE_ITEM& folder, const std::u16string& storeFolder);

    // Which buttons a selection allows.
    struct STR_BUTTONS {
        bool remove = false;
        bool moveUp = false;
        bool moveDown = false;
    };
    STR_BUTTONS ButtonStates(int selectedRow) const;

    bool m_bHigherPriority = false;
    bool m_bUnreadStatus = false;
    bool m_bFlagged = false;

protected:
    bool Store() override;
    void SetDefaults() override;
};
