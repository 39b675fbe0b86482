/*
 * Moves the auto-stop, under-the-hood and schedule values between the application's mirror and the
 * pages. Numbers become box text and times become STR_TIME_OF_DAY for the widgets, and both are
 * converted back on Store. Each Store writes a value into the mirror and the matching value into
 * the settings store. The auto-stop page reloads itself after storing. A refused process priority
 * or a failed autostart entry sets a message, and Store still returns true.
 */
#include "settings/scanning_pages.h"

#include "engine/app_lifecycle.h"
#include "engine/prvx_app.h"
#include "system/autostart.h"
#include "system/settings_keys.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace {

STR_TIME_OF_DAY TimeOf(const COleDateTime& time)
{
    STR_TIME_OF_DAY result;
    // A time that is not valid gives 00:00:00, the struct's defaults.
    if (time.GetStatus() != COleDateTime::valid)
        return result;
    result.hour = time.GetHour();
    result.minute = time.GetMinute();
    result.second = time.GetSecond();
    return result;
}

// The time of day on the zero date, as start-up reads it back.
COleDateTime DateTimeOf(const STR_TIME_OF_DAY& time)
{
    COleDateTime result;
    if (!result.SetDateTime(1899, 12, 30, time.hour, time.minute, time.second))
        result.SetDateTime(1899, 12, 30, 0, 0, 0);
    return result;
}

std::u16string SettingText(const STR_TIME_OF_DAY& time)
{
    // The text is built from the checked value rather than the raw fields, so the stored text and
    // the mirror's time agree.
    const COleDateTime checked = DateTimeOf(time);
    return TimeOfDaySettingText(checked.GetHour(), checked.GetMinute(), checked.GetSecond());
}

std::u16string UnsignedText(int32_t value)
{
    // The cast shows a negative mirror value as unsigned: -1 shows as "4294967295", which
    // ReadThresholdText then reads back as the int32 maximum.
    const std::string digits = std::to_string(static_cast<uint32_t>(value));
    return std::u16string(digits.begin(), digits.end());
}

// A slider's position within its range.
int Clamp(int value, int maximum)
{
    return std::clamp(value, 0, maximum);
}

} // namespace

int32_t ReadThresholdText(std::u16string_view text)
{
    // Examples: "" and "12a" give 0, "0042" gives 42, and "99999999999" gives 2147483647. A sign
    // character counts as a non-digit and gives 0.
    if (text.empty())
        return 0;
    std::string digits;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        // Only ASCII digits get this far, so narrowing each char16_t to char loses nothing.
        digits.push_back(static_cast<char>(c));
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    if (error == std::errc::result_out_of_range || value > kMax)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// --- Auto-stop ------------------------------------------------------------------------------

void CAutoStopPageLogic::Load()
{
    // The mirror keeps AutoStop as a number: only 1 shows as stop, and any other value shows as
    // pause.
    m_bStop = m_app.m_nAutoStop == 1;
    m_bCountDuplicates = m_app.m_bAutoStopCountDuplicates;
    m_strThresholdDuplicates = UnsignedText(m_app.m_nThresholdDuplicates);
    m_bCountScanned = m_app.m_bAutoStopCountScanned;
    m_strThresholdScanned = UnsignedText(m_app.m_nThresholdScanned);
    m_bAtTime = m_app.m_bAutoStopTime;
    m_At = TimeOf(m_app.m_AutoStopAt);
    m_bAfterHours = m_app.m_nAutoStopAfterHours == 1;
    m_strThresholdHours = UnsignedText(m_app.m_nThresholdHours);
}

bool CAutoStopPageLogic::Store()
{
    const CAppSettings& settings = m_app.m_Settings;
    const char16_t* s = kSectionSettings;
    m_app.m_nAutoStop = m_bStop ? 1 : 0;
    WriteSettingNumber(settings, s, u"AutoStop", m_app.m_nAutoStop);
    // The threshold is read before its count flag, because the flag is stored on only when the
    // threshold is nonzero.
    m_app.m_nThresholdDuplicates = ReadThresholdText(m_strThresholdDuplicates);
    WriteSettingNumber(settings, s, u"ThresholdDuplicates", m_app.m_nThresholdDuplicates);
    m_app.m_bAutoStopCountDuplicates = m_bCountDuplicates && m_app.m_nThresholdDuplicates != 0;
    WriteSettingNumber(settings, s, u"AutoStopCountDuplicates", m_app.m_bAutoStopCountDuplicates);
    m_app.m_nThresholdScanned = ReadThresholdText(m_strThresholdScanned);
    WriteSettingNumber(settings, s, u"ThresholdScanned", m_app.m_nThresholdScanned);
    m_app.m_bAutoStopCountScanned = m_bCountScanned && m_app.m_nThresholdScanned != 0;
    WriteSettingNumber(settings, s, u"AutoStopCountScanned", m_app.m_bAutoStopCountScanned);
    m_app.m_bAutoStopTime = m_bAtTime;
    // The time is written even when the option is off, so turning it on later shows the last time
    // set.
    WriteSettingNumber(settings, s, u"AutoStopTime", m_bAtTime);
    m_app.m_AutoStopAt = DateTimeOf(m_At);
    WriteSettingText(settings, s, u"AutoStopAt", SettingText(m_At));
    m_app.m_nThresholdHours = ReadThresholdText(m_strThresholdHours);
    WriteSettingNumber(settings, s, u"ThresholdHours", m_app.m_nThresholdHours);
    m_app.m_nAutoStopAfterHours = m_bAfterHours && m_app.m_nThresholdHours != 0 ? 1 : 0;
    WriteSettingNumber(settings, s, u"AutoStopAfterHours", m_app.m_nAutoStopAfterHours);
    // The page now shows what was stored: a number as it was read, a count without one unchecked.
    Load();
    return true;
}

void CAutoStopPageLogic::SetDefaults()
{
    // The time m_At is left as it was; only the check boxes and the number boxes are reset.
    m_bStop = false;
    m_bCountDuplicates = false;
    m_bCountScanned = false;
    m_bAtTime = false;
    m_bAfterHours = false;
    m_strThresholdDuplicates = u"1000";
    m_strThresholdScanned = u"50000";
    m_strThresholdHours = u"10";
}

// --- Under the hood -------------------------------------------------------------------------

CUnderTheHoodPageLogic::CUnderTheHoodPageLogic(CPrvxApp& app)
    : CSettingsPageLogic(app, CategoryUnderTheHood), m_ApplyProcessPriority(::ApplyProcessPriority)
{
}

void CUnderTheHoodPageLogic::Load()
{
    // The mirror holds each within its range, the value the program acts on.
    m_nProcessPriority = m_app.m_nProcessPriority;
    m_nThreadsPriority = m_app.m_nThreadsPriority;
    m_nScanningSpeed = m_app.m_nScanningSpeed;
}

bool CUnderTheHoodPageLogic::Store()
{
    const CAppSettings& settings = m_app.m_Settings;
    // Clamping keeps the value inside the slider's range: 5 becomes 2 and -1 becomes 0.
    const int process = Clamp(m_nProcessPriority, kMaxProcessPriority);
    // Only a changed priority is written and applied, so applying the same value again does not
    // call m_ApplyProcessPriority again.
    if (process != m_app.m_nProcessPriority) {
        m_app.m_nProcessPriority = process;
        WriteSettingNumber(settings, kSectionSettings, u"ProcessPriority", process);
        // The setting stays stored: a later start with the right to it takes it.
        if (m_ApplyProcessPriority && !m_ApplyProcessPriority(m_app)) {
            // Store still returns true, so the page counts as applied and the widget shows this
            // message with its details.
            m_strError = kPriorityRefusedText;
            m_strErrorDetails = kPriorityRefusedDetails;
        }
    }
    // Threads priority and speed are written on every Apply, unlike the process priority.
    m_app.m_nThreadsPriority = Clamp(m_nThreadsPriority, kMaxThreadsPriority);
    WriteSettingNumber(settings, kSectionSettings, u"ThreadsPriority", m_app.m_nThreadsPriority);
    m_app.m_nScanningSpeed = static_cast<int16_t>(Clamp(m_nScanningSpeed, kMaxScanningSpeed));
    WriteSettingNumber(settings, kSectionSettings, u"ScanningSpeed", m_app.m_nScanningSpeed);
    // This is called once the mirror holds the clamped speed, so it acts on the new value.
    m_app.ApplyScanningSpeed();
    return true;
}

void CUnderTheHoodPageLogic::SetDefaults()
{
    m_nProcessPriority = 0;
    m_nThreadsPriority = 2;
    m_nScanningSpeed = 2;
}

// --- Schedule -------------------------------------------------------------------------------

namespace {

// Pointers to the mirror's weekday members in Monday-to-Sunday order, matching kWeekdayKeys and
// m_Days index by index; Load and Store step through all three together.
bool CPrvxApp::*const kDayMembers[7] = {&CPrvxApp::m_bMonday,   &CPrvxApp::m_bTuesday, &CPrvxApp::m_bWednesday,
                                        &CPrvxApp::m_bThursday, &CPrvxApp::m_bFriday,  &CPrvxApp::m_bSaturday,
                                        &CPrvxApp::m_bSunday};

} // namespace

void CSchedulePageLogic::Load()
{
    m_bStartWithWindows = m_app.m_bStartWithWindows;
    for (size_t i = 0; i < m_Days.size(); ++i)
        m_Days[i] = m_app.*kDayMembers[i];
    // A stored time that cannot be read leaves the flag off, so Store will not overwrite the
    // stored time.
    m_bTimeSet = m_app.m_ScheduledTime.GetStatus() == COleDateTime::valid;
    m_Time = TimeOf(m_app.m_ScheduledTime);
}

bool CSchedulePageLogic::Store()
{
    const CAppSettings& settings = m_app.m_Settings;
    m_app.m_bStartWithWindows = m_bStartWithWindows;
    WriteSettingNumber(settings, kSectionSettings, u"StartWithWindows", m_bStartWithWindows);
    // The entry is set or removed on every Apply, with " /startup" appended to the module path;
    // the entry name and the all-users choice come from the settings object.
    const int error = SetRunAtStartup(m_bStartWithWindows, m_app.m_strModulePath + u" /startup",
                                      settings.m_autostartValueName, settings.m_allUsers);
    // A failure only sets the message: StartWithWindows is already stored, and the days and the
    // time are still stored below.
    if (error != 0)
        m_strError = m_bStartWithWindows ? u"The program could not be set to start with the desktop session."
                                         : u"The program's autostart entry could not be removed.";
    for (size_t i = 0; i < m_Days.size(); ++i) {
        m_app.*kDayMembers[i] = m_Days[i];
        WriteSettingNumber(settings, kSectionSettings, kWeekdayKeys[i], m_Days[i]);
    }
    // Without a time nothing is written, so the mirror and the store keep their previous time.
    if (m_bTimeSet) {
        m_app.m_ScheduledTime = DateTimeOf(m_Time);
        WriteSettingText(settings, kSectionSettings, u"ScheduledTime", SettingText(m_Time));
    }
    return true;
}

void CSchedulePageLogic::SetDefaults()
{
    m_bStartWithWindows = false;
    // The time and its flag are not reset.
    m_Days.fill(false);
}
