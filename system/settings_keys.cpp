/*
 * Holds the catalogue of known settings, each with its section, name, storage kind and default,
 * built once on first use and searched in order by section and name. The typed reads and writes
 * choose the CAppSettings getter or setter by the key's kind. Text keys and number keys convert
 * through TextToInt and IntToText, so each can be read or written in the other form. The overloads
 * taking a section and a name look the name up first. A name the catalogue lacks is handled as an
 * Int key with default 0 and an empty default text.
 */
#include "system/settings_keys.h"

#include "system/app_settings.h"
#include "text/numbers.h"

namespace {

using K = SettingKind;

// Number keys get an empty default text; a Number key with kind Text would still use that empty
// text as its default.
SettingKey Number(const char16_t* section, const char16_t* name, SettingKind kind, int defaultNumber)
{
    return SettingKey{section, name, kind, defaultNumber, u""};
}

// Text keys carry 0 as their numeric default; their reads go through the default text instead.
SettingKey Text(const char16_t* section, const char16_t* name, const char16_t* defaultText)
{
    return SettingKey{section, name, SettingKind::Text, 0, defaultText};
}

// What a name outside the catalogue is read and written as (its texts kept for its lifetime).
struct UncataloguedKey {
    std::u16string section;
    std::u16string name;
    // The key's section and name pointers refer to this object's own strings. Those strings are
    // declared first, so they are built before the key takes their c_str().
    SettingKey key;
    UncataloguedKey(std::u16string_view s, std::u16string_view n)
        : section(s), name(n), key{section.c_str(), name.c_str(), SettingKind::Int, 0, u""}
    {
    }
    // Copying is deleted because a copy's key would still point into the source object's strings.
    UncataloguedKey(const UncataloguedKey&) = delete;
    UncataloguedKey& operator=(const UncataloguedKey&) = delete;
};

// Entries with the same name, such as WindowLeft, are told apart only by their section. When two
// entries match, FindSettingKey returns the earlier one, so order matters.
std::vector<SettingKey> BuildCatalogue()
{
    const char16_t* s = kSectionSettings;
    const char16_t* r = kSectionResults;
    const char16_t* w = kSectionWindows;
    return {
        Number(s, u"Method", K::Int16, 0),
        Number(s, u"CrossFoldersComparison", K::Bool, 1),
        Number(s, u"Action", K::Int, 0),
        Number(s, u"HeadersCompare", K::Int16, 2),
        Number(s, u"HeaderCriteria", K::Int16, 2),
        Number(s, u"AttachmentsCompare", K::Int16, 0),
        Number(s, u"AttachmentCriteria", K::Int16, 2),
        Number(s, u"TextPartsCompare", K::Int16, 2),
        Number(s, u"AlternativeCriteriaLight", K::Int16, 0),
        Number(s, u"TrimTextLeading", K::Bool, 0),
        Number(s, u"TrimTextTrailing", K::Bool, 0),
        Number(s, u"OriginalsHigherPriority", K::Bool, 0),
        Number(s, u"OriginalsUnreadStatus", K::Bool, 0),
        Number(s, u"OriginalsFlagged", K::Bool, 0),
        Number(s, u"AutoStop", K::Int, 0),
        Number(s, u"AutoStopCountDuplicates", K::Bool, 0),
        Number(s, u"ThresholdDuplicates", K::Int, 1000),
        Number(s, u"AutoStopCountScanned", K::Bool, 0),
        Number(s, u"ThresholdScanned", K::Int, 50000),
        Number(s, u"AutoStopTime", K::Bool, 0),
        Text(s, u"AutoStopAt", u""),
        Number(s, u"AutoStopAfterHours", K::Int, 0),
        Number(s, u"ThresholdHours", K::Int, 10),
        Number(s, u"ProcessPriority", K::Int, 0),
        Number(s, u"ThreadsPriority", K::Int, 2),
        Number(s, u"ScanningSpeed", K::Int16, 2),
        Number(s, u"StartWithWindows", K::Bool, 0),
        Number(s, u"Monday", K::Bool, 0),
        Number(s, u"Tuesday", K::Bool, 0),
        Number(s, u"Wednesday", K::Bool, 0),
        Number(s, u"Thursday", K::Bool, 0),
        Number(s, u"Friday", K::Bool, 0),
        Number(s, u"Saturday", K::Bool, 0),
        Number(s, u"Sunday", K::Bool, 0),
        Text(s, u"ScheduledTime", u""),
        Number(s, u"StartupCheckUpdates", K::Bool, 0),
        Number(s, u"DisplayExtraWarnings", K::Bool, 1),
        Number(s, u"ScanInTheBackground", K::Bool, 0),
        Number(s, u"LastCategory", K::Int, 0),
        Text(s, u"Stats", u""),

        Number(r, u"DisplayOriginals", K::Bool, 1),
        Number(r, u"AllowMarkOriginals", K::Bool, 0),
        Number(r, u"GroupByOriginals", K::Bool, 1),
        Text(r, u"FontName", u"Tahoma"),
        Number(r, u"SortOrder", K::Int, 0),
        Number(r, u"SortKey", K::Int, 4),
        Number(r, u"ViewGridLines", K::Int, 1),
        Number(r, u"TextSize", K::Int, 2),
        Number(r, u"ColumnWidthMailfolder", K::Int, 200),
        Number(r, u"ColumnWidthFrom", K::Int, 100),
        Number(r, u"ColumnWidthSubject", K::Int, 100),
        Number(r, u"ColumnWidthTo", K::Int, 100),
        Number(r, u"ColumnWidthDate", K::Int, 80),
        Number(r, u"ColumnWidthSize", K::Int, 70),
        Number(r, u"ColumnWidthPriority", K::Int, 80),
        Number(r, u"ColumnWidthStatus", K::Int, 80),
        Number(r, u"ShowColumnSize", K::Int, 0),
        Number(r, u"ShowColumnPriority", K::Int, 0),
        Number(r, u"ShowColumnStatus", K::Int, 1),
        Number(r, u"ShowPreviewPane", K::Int, 1),
        Number(r, u"SplitterTop", K::Int, 160),
        Number(r, u"WindowLeft", K::Long, 10),
        Number(r, u"WindowTop", K::Long, 10),
        Number(r, u"WindowWidth", K::Int, 810),
        Number(r, u"WindowHeight", K::Int, 610),
        Number(r, u"WindowState", K::Int, 0),

        Number(w, u"MainLeft", K::Long, 10),
        Number(w, u"MainTop", K::Long, 10),
        Number(w, u"MainWidth", K::Int, 700),
        Number(w, u"MainHight", K::Int, 500),
        Number(w, u"MainState", K::Int, 0),
        Number(w, u"MainAlwaysOnTop", K::Bool, 0),
        Number(w, u"CompareFilesLeft", K::Int, 10),
        Number(w, u"CompareFiesTop", K::Int, 10),
        Number(w, u"CompareFilesWidth", K::Int, 800),
        Number(w, u"CompareFilesHeight", K::Int, 400),
        Number(w, u"CompareFilesState", K::Int, 0),

        Number(kSectionFilters, u"MatchAll", K::Bool, 0),
        Number(kSectionFilters, u"Suspended", K::Bool, 0),

        Number(kSectionPrompt, u"WindowLeft", K::Long, 100),
        Number(kSectionPrompt, u"WindowTop", K::Long, 100),
        Number(kSectionPrompt, u"WindowWidth", K::Int, 600),
        Number(kSectionPrompt, u"WindowHeight", K::Int, 500),

        Number(kSectionCompareFiles, u"ScrollBothPanels", K::Int, 1),
        Number(kSectionCompareFiles, u"ShowLineNumbers", K::Int, 0),
        Number(kSectionCompareFiles, u"ViewVersion", K::Int, 0),

        Text(kSectionDebug, u"LastScannedFolder", u""),
        Text(kSectionDebug, u"LastScannedMessage", u""),
    };
}

} // namespace

const std::vector<SettingKey>& GetSettingKeys()
{
    // The static local is built once, on the first call, following the C++ rules for static
    // locals. It is never changed afterwards, so references and pointers to its entries stay valid
    // for the rest of the program.
    static const std::vector<SettingKey> catalogue = BuildCatalogue();
    return catalogue;
}

// A linear, exact, case-sensitive match on both parts. Each char16_t pointer is compared as a view
// ending at its NUL. Gives nullptr when nothing matches.
const SettingKey* FindSettingKey(std::u16string_view section, std::u16string_view name)
{
    for (const SettingKey& key : GetSettingKeys()) {
        if (section == key.section && name == key.name)
            return &key;
    }
    return nullptr;
}

int ReadSettingNumber(const CAppSettings& settings, const SettingKey& key)
{
    switch (key.kind) {
    case SettingKind::Int16:
        // The default is narrowed to int16_t, so a default outside -32768..32767 wraps; for
        // example, 40000 becomes -25536.
        return settings.GetShort(key.section, key.name, static_cast<std::int16_t>(key.defaultNumber));
    case SettingKind::Int:
        return settings.GetInt(key.section, key.name, key.defaultNumber);
    case SettingKind::Long:
        return settings.GetLong(key.section, key.name, key.defaultNumber);
    case SettingKind::Bool:
        // Bool keys always give 0 or 1, whatever the stored value.
        return settings.GetBool(key.section, key.name, key.defaultNumber != 0) ? 1 : 0;
    case SettingKind::Text:
        break;
    }
    // Only Text keys get here. ReadSettingText calls back into this function only for non-Text
    // kinds, so the two never loop.
    return TextToInt(ReadSettingText(settings, key));
}

std::u16string ReadSettingText(const CAppSettings& settings, const SettingKey& key)
{
    // A non-Text key is read as its number and then formatted. For example, an unset
    // ThresholdHours gives its default 10 as text.
    if (key.kind != SettingKind::Text)
        return IntToText(ReadSettingNumber(settings, key));
    return settings.GetString(key.section, key.name, key.defaultText);
}

void WriteSettingNumber(const CAppSettings& settings, const SettingKey& key, int value)
{
    switch (key.kind) {
    case SettingKind::Int:
    // Int16 is written with SetInt, like Int, while reads of Int16 go through GetShort.
    case SettingKind::Int16:
        settings.SetInt(key.section, key.name, value);
        return;
    case SettingKind::Long:
        settings.SetLong(key.section, key.name, value);
        return;
    case SettingKind::Bool:
        // Any nonzero value is stored as true, so writing 5 reads back as 1.
        settings.SetBool(key.section, key.name, value != 0);
        return;
    case SettingKind::Text:
        settings.SetString(key.section, key.name, IntToText(value));
        return;
    }
}

void WriteSettingText(const CAppSettings& settings, const SettingKey& key, const std::u16string& text)
{
    // Text keys keep the text as given. Every other kind first converts the text with TextToInt
    // and is then stored as a number.
    if (key.kind == SettingKind::Text)
        settings.SetString(key.section, key.name, text);
    else
        WriteSettingNumber(settings, key, TextToInt(text));
}

namespace {

// Calls the action with the catalogue's key of the name, or a plain number key for a name the
// catalogue does not hold.
template <typename Action>
auto WithKey(std::u16string_view section, std::u16string_view name, Action action)
{
    // A catalogue match is passed by reference to the shared entry. Both branches must return the
    // same type for auto to deduce the result.
    if (const SettingKey* key = FindSettingKey(section, name))
        return action(*key);
    // The temporary key's pointers refer to the local object. They are valid only while the action
    // runs, so the action must not keep the key.
    const UncataloguedKey plain(section, name);
    return action(plain.key);
}

} // namespace

int ReadSettingNumber(const CAppSettings& settings, std::u16string_view section, std::u16string_view name)
{
    return WithKey(section, name, [&](const SettingKey& key) { return ReadSettingNumber(settings, key); });
}

int ReadSettingNumber(const CAppSettings& settings, std::u16string_view section, std::u16string_view name,
                      int fallback)
{
    // The lambda takes the key by value, so the fallback changes only the copy and never the
    // shared catalogue entry. A Text key ignores the fallback, because its read uses the default
    // text.
    return WithKey(section, name, [&](SettingKey key) {
        key.defaultNumber = fallback;
        return ReadSettingNumber(settings, key);
    });
}

bool ReadSettingBool(const CAppSettings& settings, std::u16string_view section, std::u16string_view name)
{
    // For an uncatalogued name this reads an Int with default 0, so a missing value gives false.
    return ReadSettingNumber(settings, section, name) != 0;
}

std::u16string ReadSettingText(const CAppSettings& settings, std::u16string_view section, std::u16string_view name)
{
    return WithKey(section, name, [&](const SettingKey& key) { return ReadSettingText(settings, key); });
}

void WriteSettingNumber(const CAppSettings& settings, std::u16string_view section, std::u16string_view name,
                        int value)
{
    // An uncatalogued name is written with SetInt, since its key kind is Int.
    WithKey(section, name, [&](const SettingKey& key) { WriteSettingNumber(settings, key, value); });
}

void WriteSettingText(const CAppSettings& settings, std::u16string_view section, std::u16string_view name,
                      const std::u16string& text)
{
    // For an uncatalogued name the text is converted with TextToInt and stored as a number.
    // Reading its text afterwards gives that number back as text.
    WithKey(section, name, [&](const SettingKey& key) { WriteSettingText(settings, key, text); });
}
