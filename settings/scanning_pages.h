// The logic of the pages that set how a scan runs: when it pauses or stops by itself, the
// process priority and the scanning speed, and the autostart entry with the weekly scan.
#pragma once

#include "settings/page_protocol.h"

#include <array>
#include <functional>
#include <string>

// A time of day as the pages' time pickers hold it.
struct STR_TIME_OF_DAY {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A number box's text read as an unsigned decimal: 0 when it is empty or holds anything but
// digits; a value too large for the setting is the largest it can hold.
int32_t ReadThresholdText(std::u16string_view text);

class CAutoStopPageLogic final : public CSettingsPageLogic {
public:
    explicit CAutoStopPageLogic(CPrvxApp& app) : CSettingsPageLogic(app, CategoryAutoStop) {}
    void Load() override;

    bool m_bStop = false;            // "stop", else "pause"
    bool m_bCountDuplicates = false;
    std::u16string m_strThresholdDuplicates;
    bool m_bCountScanned = false;
    std::u16string m_strThresholdScanned;
    bool m_bAtTime = false;
    STR_TIME_OF_DAY m_At;
    bool m_bAfterHours = false;
    std::u16string m_strThresholdHours;

protected:
    bool Store() override;
    void SetDefaults() override;
};

// The slider positions: process priority 0 "Normal", 1 "High", 2 "Realtime" (the highest
// priority an ordinary process may take, never a real-time scheduling class); threads
// priority 0 to 4; scanning speed 0 to 4.
class CUnderTheHoodPageLogic final : public CSettingsPageLogic {
public:
    explicit CUnderTheHoodPageLogic(CPrvxApp& app);
    void Load() override;

    static constexpr int kMaxProcessPriority = 2;
    static constexpr int kMaxThreadsPriority = 4;
    static constexpr int kMaxScanningSpeed = 4;

    int m_nProcessPriority = 0;
    int m_nThreadsPriority = 2;
    int m_nScanningSpeed = 2;

    // Sets the process's priority from the mirror, false when a higher one was refused; the
    // program's own by default.
    std::function<bool(const CPrvxApp&)> m_ApplyProcessPriority;

protected:
    bool Store() override;
    void SetDefaults() override;
};

// The weekdays in the order of the page: Monday to Sunday.
inline constexpr std::array<const char16_t*, 7> kWeekdayKeys = {u"Monday",   u"Tuesday", u"Wednesday", u"Thursday",
                                                                u"Friday",   u"Saturday", u"Sunday"};

class CSchedulePageLogic final : public CSettingsPageLogic {
public:
    explicit CSchedulePageLogic(CPrvxApp& app) : CSettingsPageLogic(app, CategorySchedule) {}
    void Load() override;

    bool m_bStartWithWindows = false;
    std::array<bool, 7> m_Days{};
    // The time of the weekly scan; without one (none stored, or one that cannot be read) the
    // days start no scan, and applying the page stores none.
    bool m_bTimeSet = false;
    STR_TIME_OF_DAY m_Time;

protected:
    bool Store() override;
    void SetDefaults() override;
};
