// What every page of the settings window has in common, kept apart from the widgets: the page's
// category, its changed flag and the Apply and Reset steps. A page's logic class holds the
// values its controls show; the widget copies them in and out. Apply stores a changed page into
// the application's settings mirror and its settings store; Reset shows the page's defaults and
// stores nothing until an Apply follows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CPrvxApp;

// The categories in the order of the window's list; the number is also Settings/LastCategory.
enum SettingsCategory : int16_t {
    CategoryHeaders = 0,
    CategoryMessageText = 1,
    CategoryAttachments = 2,
    CategoryOriginalsRules = 3,
    CategoryAutoStop = 4,
    CategoryUnderTheHood = 5,
    CategorySchedule = 6,
    CategoryResults = 7,
    CategoryMiscellaneous = 8,
    // Asks for the category last closed with OK.
    CategoryLast = -1,
};
inline constexpr int kCategoryCount = 9;

// One line of the category list: its text, the menu command that opens it and its picture.
struct STR_SETTINGS_CATEGORY {
    int16_t category;
    const char16_t* text;
    uint32_t commandId;
    uint32_t iconResource;
};
const STR_SETTINGS_CATEGORY& SettingsCategoryInfo(int16_t category);
// The category a Settings menu command opens: 0 to 8, -1 for "Category...", -2 for any other id.
int16_t CategoryForCommand(uint32_t commandId);
// The category the window starts on: the requested one, or Settings/LastCategory for -1; a
// value outside the list gives Headers.
int16_t ResolveStartCategory(int16_t requested, int lastCategory);

class CSettingsPageLogic {
public:
    CSettingsPageLogic(CPrvxApp& app, int16_t category) : m_app(app), m_nCategory(category) {}
    virtual ~CSettingsPageLogic() = default;
    CSettingsPageLogic(const CSettingsPageLogic&) = delete;
    CSettingsPageLogic& operator=(const CSettingsPageLogic&) = delete;

    int16_t Category() const { return m_nCategory; }
    uint16_t Changed() const { return m_nChanged; }

    // The controls' values from the settings mirror (the page is being built).
    virtual void Load() = 0;
    // The user changed a value: the page is changed and the window enables Apply.
    void MarkChanged();
    // Stores a changed page (false and nothing stored when it is not changed). A page whose
    // storing fails stays changed and returns false; LastError() then tells why. A page can
    // also store and still have something to tell (LastError() not empty, result true).
    bool Apply();
    // The page's defaults into its values, nothing stored; the page is changed.
    void ResetToDefaults();

    const std::u16string& LastError() const { return m_strError; }
    const std::u16string& LastErrorDetails() const { return m_strErrorDetails; }

    // Told the page's changed flag whenever the Apply button should follow it (1 touched or
    // reset, 0 applied).
    std::function<void(uint16_t)> m_UpdateApplyButton;

protected:
    virtual bool Store() = 0;
    virtual void SetDefaults() = 0;
    void PostApplyState(uint16_t changed) const;

    CPrvxApp& m_app;
    std::u16string m_strError;
    std::u16string m_strErrorDetails;

private:
    int16_t m_nCategory;
    uint16_t m_nChanged = 0;
};

// Blanks, tabs and line ends removed at both ends.
std::u16string TrimBlanks(std::u16string_view text);
// A time of day as the settings store keeps it ("HH:MM:SS", the same under every locale).
std::u16string TimeOfDaySettingText(int hour, int minute, int second);
