// The values the program keeps in its settings store: section, value name, how each is stored
// and its default. Every reader passes the default given here, so a value that is missing (or,
// in the registry, empty) reads as this default. Two names keep the spelling under which they
// are stored: "MainHight" and "CompareFiesTop".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CAppSettings;

inline constexpr char16_t kSectionSettings[] = u"Settings";
inline constexpr char16_t kSectionResults[] = u"Results";
inline constexpr char16_t kSectionWindows[] = u"Windows";
inline constexpr char16_t kSectionFilters[] = u"Filters";
inline constexpr char16_t kSectionPrompt[] = u"Prompt";
inline constexpr char16_t kSectionCompareFiles[] = u"CompareFiles";
inline constexpr char16_t kSectionDebug[] = u"Debug";

// Int: SetInt / GetInt; Int16: written as int, read with GetShort; Long: SetLong, read as int;
// Bool: SetBool / GetBool; Text: SetString / GetString (never escaped).
enum class SettingKind { Int, Int16, Long, Bool, Text };

struct SettingKey {
    const char16_t* section;
    const char16_t* name;
    SettingKind kind;
    int defaultNumber;          // numbers and booleans (0 or 1)
    const char16_t* defaultText; // texts
};

// Every value of the store, section by section in catalogue order.
const std::vector<SettingKey>& GetSettingKeys();
// The key of a section and value name (compared exactly); null when the catalogue has none.
const SettingKey* FindSettingKey(std::u16string_view section, std::u16string_view name);

// Reads and writes of a catalogued value by its kind, with its default. Numbers of a Bool key
// are 0 or 1; the text of a number key is its decimal text.
int ReadSettingNumber(const CAppSettings& settings, const SettingKey& key);
std::u16string ReadSettingText(const CAppSettings& settings, const SettingKey& key);
void WriteSettingNumber(const CAppSettings& settings, const SettingKey& key, int value);
void WriteSettingText(const CAppSettings& settings, const SettingKey& key, const std::u16string& text);

// The same by section and value name: every window and page reads and writes its values through
// these, so a value is always read the way it is written (its kind comes from the catalogue). A
// name the catalogue does not hold is read and written as a plain number with default 0. The
// reader with a fallback gives it instead of the catalogue's default when the value is missing.
int ReadSettingNumber(const CAppSettings& settings, std::u16string_view section, std::u16string_view name);
int ReadSettingNumber(const CAppSettings& settings, std::u16string_view section, std::u16string_view name,
                      int fallback);
bool ReadSettingBool(const CAppSettings& settings, std::u16string_view section, std::u16string_view name);
std::u16string ReadSettingText(const CAppSettings& settings, std::u16string_view section, std::u16string_view name);
void WriteSettingNumber(const CAppSettings& settings, std::u16string_view section, std::u16string_view name,
                        int value);
void WriteSettingText(const CAppSettings& settings, std::u16string_view section, std::u16string_view name,
                      const std::u16string& text);
