// What the settings pages show of a stored value is what the program does with it: a value that
// is damaged or out of range (written by hand, by another version, by a failing disk) is read once
// at start-up, and the page, the scan, the settings overview and the schedule all take that one
// reading.
#include "app/weekly_schedule.h"
#include "controls/time_picker.h"
#include "engine/auto_stop.h"
#include "settings/form_settings.h"
#include "settings/settings_fixture.h"
#include "settings/scanning_pages.h"
#include "system/settings_keys.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stored values as a registry editor writes a dword: the first four read as -1, 5, 99, -5 and the
// lowest 32-bit number; through a 16-bit setting, 2^31 reads as 0.
const uint32_t kStoredValues[] = {0xFFFFFFFFu, 5u, 99u, 0xFFFFFFFBu, 0x80000000u};

class ShownSettingsTest : public SettingsTestBase {
protected:
    // Start-up's reading of the settings, and the page of the category as the user opens it.
    std::unique_ptr<FormSettings> StartAndOpen(int16_t category)
    {
        theApp.ReadSettingsMirror();
        theApp.ApplyScanningSpeed();
        auto window = std::make_unique<FormSettings>(category);
        window->show();
        QApplication::processEvents();
        return window;
    }
    // The value under each name, as a registry editor writes a dword.
    void Store(std::initializer_list<const char16_t*> names, uint32_t value)
    {
        for (const char16_t* name : names)
            theApp.m_Settings.SetInt(kSectionSettings, name, static_cast<int>(value));
    }
    template <typename Widget>
    static Widget* Child(QWidget* parent, const char* name)
    {
        Widget* child = parent->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

// A number box's text as the number it shows; -1 for anything else.
int64_t ShownNumber(const QLineEdit* box)
{
    const std::string text = box->text().toStdString();
    int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : -1;
}

// The class of priority that the priorities' rule gives a value: "Realtime" for 2, "High" for 1,
// the normal one for any other.
int PriorityClass(int value)
{
    return value == 2 || value == 1 ? value : 0;
}

} // namespace

TEST_F(ShownSettingsTest, TheSlidersShowThePresetAndPrioritiesTheProgramRunsWith)
{
    for (const uint32_t stored : kStoredValues) {
        SCOPED_TRACE(stored);
        Store({u"ScanningSpeed", u"ProcessPriority", u"ThreadsPriority"}, stored);
        auto window = StartAndOpen(CategoryUnderTheHood);
        CSettingsPage* page = window->ShownPage();

        // The speed: the slider's preset is the one whose threshold and pause the scan keeps and
        // whose name the settings overview gives.
        const int speed = Child<QSlider>(page, "scanningSpeed")->value();
        CPrvxApp shown;
        shown.m_nScanningSpeed = static_cast<int16_t>(speed);
        shown.ApplyScanningSpeed();
        EXPECT_EQ(shown.m_nCpuThreshold, theApp.m_nCpuThreshold) << speed;
        EXPECT_EQ(shown.m_nThrottlePause, theApp.m_nThrottlePause) << speed;
        EXPECT_EQ(shown.GetScanningSpeedName(), theApp.GetScanningSpeedName()) << speed;

        // The process priority: the slider names the class the program gives its process.
        const int process = Child<QSlider>(page, "processPriority")->value();
        EXPECT_EQ(PriorityClass(process), PriorityClass(theApp.m_nProcessPriority)) << process;
        // The threads priority is only kept: the slider shows the value kept.
        EXPECT_EQ(Child<QSlider>(page, "threadsPriority")->value(), theApp.m_nThreadsPriority);
    }
}

TEST_F(ShownSettingsTest, TheAutoStopPageShowsTheCountsAndHoursAtWhichTheScanStops)
{
    for (const uint32_t stored : kStoredValues) {
        SCOPED_TRACE(stored);
        Store({u"ThresholdDuplicates", u"ThresholdScanned", u"ThresholdHours"}, stored);
        // The rules are on as a person or an older version writes them: the flags as texts, the
        // hours as a number.
        theApp.m_Settings.SetString(kSectionSettings, u"AutoStopCountDuplicates", u"1");
        theApp.m_Settings.SetString(kSectionSettings, u"AutoStopCountScanned", u"1");
        Store({u"AutoStopAfterHours"}, 1);
        auto window = StartAndOpen(CategoryAutoStop);
        CSettingsPage* page = window->ShownPage();
        const STR_AUTO_STOP_RULES rules = AutoStopRulesOf(theApp);
        const COleDateTime noClock;

        struct Count {
            const char* box;
            const char* check;
            AutoStopRule rule;
            int32_t STR_SCAN_ITEM::*counter;
        };
        for (const Count& count : {Count{"thresholdDuplicates", "countDuplicates", AutoStopDuplicates,
                                         &STR_SCAN_ITEM::TotalDuplicates},
                                   Count{"thresholdScanned", "countScanned", AutoStopScanned,
                                         &STR_SCAN_ITEM::TotalScanned}}) {
            SCOPED_TRACE(count.box);
            const int64_t threshold = ShownNumber(Child<QLineEdit>(page, count.box));
            const bool on = Child<QCheckBox>(page, count.check)->isChecked();
            ASSERT_GE(threshold, 0);
            // The scan stops when the count reaches the number shown, and only then.
            for (const int64_t reached : {int64_t{0}, threshold - 1, threshold, int64_t{INT_MAX}}) {
                if (reached < 0 || reached > INT_MAX)
                    continue;
                STR_SCAN_ITEM scan;
                scan.*count.counter = static_cast<int32_t>(reached);
                const bool stops = FindAutoStopRule(rules, scan, noClock, 0, 0) == count.rule;
                EXPECT_EQ(stops, on && reached >= threshold) << "shown " << threshold << ", counted " << reached;
            }
        }

        const int64_t hours = ShownNumber(Child<QLineEdit>(page, "thresholdHours"));
        const bool afterHours = Child<QCheckBox>(page, "afterHours")->isChecked();
        ASSERT_GE(hours, 0);
        for (const int64_t elapsed : {int64_t{1}, hours - 1, hours, hours + 1}) {
            if (elapsed < 1 || elapsed > INT_MAX)
                continue;
            const bool stops =
                FindAutoStopRule(rules, STR_SCAN_ITEM{}, noClock, static_cast<int32_t>(elapsed), 0) == AutoStopHours;
            EXPECT_EQ(stops, afterHours && elapsed == hours) << "shown " << hours << ", elapsed " << elapsed;
        }
    }
}

// The schedule page shows the time at which the schedule starts a scan, or says that none is
// set; a stored time that cannot be read (out of range, or in digits the reader does not take)
// is none, and applying the page without setting one leaves it so.
TEST_F(ShownSettingsTest, TheSchedulePageShowsTheTimeTheScheduleStartsAtOrThatNoneIsSet)
{
    // None stored first: each later one replaces the one before.
    const char16_t* const stored[] = {nullptr, u"25:61:00", u"\u0660\u0668:\u0663\u0660:\u0660\u0660", u"14:30:00"};
    for (const char16_t* time : stored) {
        SCOPED_TRACE(time == nullptr ? std::string("(none)") : QString::fromStdU16String(time).toStdString());
        if (time != nullptr)
            theApp.m_Settings.SetString(kSectionSettings, u"ScheduledTime", time);
        for (const char16_t* day : kWeekdayKeys)
            theApp.m_Settings.SetString(kSectionSettings, day, u"1");
        const COleDateTime started = COleDateTime::GetCurrentTime();
        auto window = StartAndOpen(CategorySchedule);
        CSettingsPage* page = window->ShownPage();
        const auto* picker = Child<CTimePicker>(page, "scheduledTime");
        const auto* note = Child<QLabel>(page, "noScheduledTime");
        const STR_WEEKLY_SCHEDULE schedule = ReadWeeklySchedule(theApp);
        const auto today = [&](int hour, int minute) {
            return COleDateTime(started.GetYear(), started.GetMonth(), started.GetDay(), hour, minute, 0);
        };
        if (picker->HasTime()) {
            EXPECT_FALSE(note->isVisibleTo(page));
            EXPECT_TRUE(IsScheduledMinute(schedule, today(picker->time().hour(), picker->time().minute())))
                << picker->text().toStdString();
        } else {
            EXPECT_TRUE(note->isVisibleTo(page));
            EXPECT_TRUE(picker->text().isEmpty());
            for (int minute = 0; minute < 24 * 60; ++minute)
                ASSERT_FALSE(IsScheduledMinute(schedule, today(minute / 60, minute % 60))) << minute;
        }
        // Only the readable time is one.
        EXPECT_EQ(picker->HasTime(), time != nullptr && std::u16string(time) == u"14:30:00");

        // A change of the days alone, applied, stores no time the user did not set.
        Child<QCheckBox>(page, "Monday")->click();
        window->OnOk();
        EXPECT_EQ(Stored(kSectionSettings, u"ScheduledTime"), time == nullptr ? u"<missing>" : time);
    }
}
