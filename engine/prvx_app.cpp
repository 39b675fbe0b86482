#include "engine/prvx_app.h"

#include "platform/knownfolders.h"
#include "platform/win_error.h"
#include "system/file_tests.h"
#include "system/path_text.h"
#include "system/procquery.h"
#include "system/scan_breadcrumb.h"
#include "system/setting_access.h"
#include "system/settings_keys.h"
#include "system/text_files.h"
#include "text/native_path.h"

#include <filesystem>
#include <limits>
#include <new>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

CPrvxApp theApp;

namespace {

// A mirrored setting: its key in the store and the member that mirrors it.
using MirrorMember = std::variant<int16_t CPrvxApp::*, int32_t CPrvxApp::*, bool CPrvxApp::*,
                                  std::u16string CPrvxApp::*, COleDateTime CPrvxApp::*>;

// What a time of day that is missing or cannot be read becomes.
enum class UnreadTime {
    Now,    // the moment of start-up
    None,   // no time at all: whatever the time drives does nothing until one is set
};

struct MirrorBinding {
    const char16_t* section;
    const char16_t* name;
    MirrorMember member;
    // Numbers: the values the program has a meaning for. Every reader (the pages, the main
    // dialog, the scan) takes the mirror's value, so a stored value outside them (damaged, or
    // written by hand) reads as the setting's default, as a missing one does, and is shown as
    // what it does.
    int lowest = 0;
    int highest = 1;
    UnreadTime unreadTime = UnreadTime::Now;
};

constexpr int kLargestCount = std::numeric_limits<int32_t>::max();

// The mirrored settings in the order start-up reads them.
const std::vector<MirrorBinding>& MirrorBindings()
{
    const char16_t* s = kSectionSettings;
    const char16_t* r = kSectionResults;
    using A = CPrvxApp;
    static const std::vector<MirrorBinding> bindings = {
        {s, u"HeadersCompare", &A::m_nHeadersCompare, 0, 3},
        {s, u"HeaderCriteria", &A::m_nHeaderCriteria, 0, 2},
        {s, u"TrimTextLeading", &A::m_bTrimTextLeading},
        {s, u"TrimTextTrailing", &A::m_bTrimTextTrailing},
        {s, u"TextPartsCompare", &A::m_nTextPartsCompare, 0, 2},
        {s, u"AlternativeCriteriaLight", &A::m_nAlternativeCriteriaLight, 0, 1},
        {s, u"AttachmentsCompare", &A::m_nAttachmentsCompare, 0, 3},
        {s, u"AttachmentCriteria", &A::m_nAttachmentCriteria, 0, 2},
        {s, u"OriginalsHigherPriority", &A::m_bOriginalsHigherPriority},
        {s, u"OriginalsUnreadStatus", &A::m_bOriginalsUnreadStatus},
        {s, u"OriginalsFlagged", &A::m_bOriginalsFlagged},
        {s, u"AutoStop", &A::m_nAutoStop, 0, 1},
        {s, u"AutoStopCountDuplicates", &A::m_bAutoStopCountDuplicates},
        {s, u"ThresholdDuplicates", &A::m_nThresholdDuplicates, 0, kLargestCount},
        {s, u"AutoStopCountScanned", &A::m_bAutoStopCountScanned},
        {s, u"ThresholdScanned", &A::m_nThresholdScanned, 0, kLargestCount},
        {s, u"AutoStopTime", &A::m_bAutoStopTime},
        {s, u"AutoStopAt", &A::m_AutoStopAt},
        {s, u"AutoStopAfterHours", &A::m_nAutoStopAfterHours, 0, 1},
        {s, u"ThresholdHours", &A::m_nThresholdHours, 0, kLargestCount},
        {s, u"Method", &A::m_nMethod, 0, 1},
        {s, u"CrossFoldersComparison", &A::m_bCrossFoldersComparison},
        {r, u"DisplayOriginals", &A::m_bDisplayOriginals},
        {r, u"AllowMarkOriginals", &A::m_bAllowMarkOriginals},
        {r, u"GroupByOriginals", &A::m_bGroupByOriginals},
        {r, u"FontName", &A::m_strResultsFontName},
        {s, u"ProcessPriority", &A::m_nProcessPriority, 0, 2},
        {s, u"ThreadsPriority", &A::m_nThreadsPriority, 0, 4},
        {s, u"ScanningSpeed", &A::m_nScanningSpeed, 0, 4},
        {s, u"StartWithWindows", &A::m_bStartWithWindows},
        {s, u"Monday", &A::m_bMonday},
        {s, u"Tuesday", &A::m_bTuesday},
        {s, u"Wednesday", &A::m_bWednesday},
        {s, u"Thursday", &A::m_bThursday},
        {s, u"Friday", &A::m_bFriday},
        {s, u"Saturday", &A::m_bSaturday},
        {s, u"Sunday", &A::m_bSunday},
        // A scheduled scan starts only at a time the user chose: the page shows that none is set.
        {s, u"ScheduledTime", &A::m_ScheduledTime, 0, 1, UnreadTime::None},
        {s, u"StartupCheckUpdates", &A::m_bStartupCheckUpdates},
        {s, u"DisplayExtraWarnings", &A::m_bDisplayExtraWarnings},
        {s, u"ScanInTheBackground", &A::m_bScanInTheBackground},
    };
    return bindings;
}

// Calls the action with each mirrored setting's catalogue entry (whose default it holds) and
// its binding.
template <typename Action>
void ForEachMirrorSetting(Action action)
{
    for (const MirrorBinding& binding : MirrorBindings())
        if (const SettingKey* key = FindSettingKey(binding.section, binding.name))
            action(*key, binding);
}

// Sets the member from a number of the store (sign-extended for 16-bit keys) or a text.
struct AssignNumber {
    CPrvxApp& app;
    int value;
    void operator()(int16_t CPrvxApp::*member) const { app.*member = static_cast<int16_t>(value); }
    void operator()(int32_t CPrvxApp::*member) const { app.*member = value; }
    void operator()(bool CPrvxApp::*member) const { app.*member = value != 0; }
    void operator()(std::u16string CPrvxApp::*) const {}
    void operator()(COleDateTime CPrvxApp::*) const {}
};

// No time of day: invalid, so that its hour and minute (-1) match no moment.
COleDateTime NoTimeOfDay()
{
    COleDateTime none;
    none.SetStatus(COleDateTime::invalid);
    return none;
}

// A time of day alone (on the zero date); when the text is empty or is no time, the current
// date and time or no time, as the setting says.
COleDateTime TimeOfDayOr(const std::u16string& text, UnreadTime unread)
{
    COleDateTime parsed;
    if (!text.empty() && parsed.ParseDateTime(text))
    {
        COleDateTime timeOnly;
        if (timeOnly.SetDateTime(1899, 12, 30, parsed.GetHour(), parsed.GetMinute(), parsed.GetSecond()))
            return timeOnly;
    }
    return unread == UnreadTime::None ? NoTimeOfDay() : COleDateTime::GetCurrentTime();
}

// The stored number when the setting means something by it, else the setting's default.
int WithinRange(int stored, const SettingKey& key, const MirrorBinding& binding)
{
    return stored >= binding.lowest && stored <= binding.highest ? stored : key.defaultNumber;
}

std::u16string TimeOfDayText(const COleDateTime& time)
{
    return time.Format(u"%H:%M:%S");
}

// One preset of the scanning speed.
struct STR_SPEED_PRESET {
    const char16_t* name;
    int32_t cpuThreshold;  // percent
    int32_t pause;         // milliseconds
    COLORREF colour;
};

constexpr STR_SPEED_PRESET kSpeedPresets[] = {
    {u"Relax to the Max (Very Slow)", 40, 25, RGB(255, 20, 147)},
    {u"Slow", 50, 20, RGB(255, 0, 255)},
    {u"Normal", 60, 15, RGB(0, 0, 255)},
    {u"Fast", 70, 10, RGB(255, 0, 0)},
    {u"Steroids (Very Fast)", 80, 5, RGB(0, 0, 0)},
};

// The preset of a stored speed; any value outside the table is "Normal".
const STR_SPEED_PRESET& SpeedPreset(int16_t speed)
{
    if (speed < 0 || speed >= static_cast<int16_t>(std::size(kSpeedPresets)))
        return kSpeedPresets[2];
    return kSpeedPresets[speed];
}

std::u16string WithoutTrailingSlashes(std::u16string path)
{
    while (!path.empty() && path.back() == u'/')
        path.pop_back();
    return path;
}

} // namespace

CPrvxApp::CPrvxApp()
{
    SetMirrorDefaults();
    ApplyScanningSpeed();
}

void CPrvxApp::InitProgramPaths()
{
    GetModulePath(m_strModulePath, m_strProgramFolder);
    // Without its folder (the system gives no path longer than its limit) the program has no
    // files beside it: none is looked for in the current folder instead.
    const auto besideProgram = [this](const std::u16string& name) {
        return m_strProgramFolder.empty() ? std::u16string() : m_strProgramFolder + name;
    };
    m_strHelpFile = besideProgram(u"help");
    m_strReadmeFile = besideProgram(u"PRVX.txt");
    m_strConfigFile = besideProgram(kBootstrapFileName);
    m_strTempFolder = GetTempFolder();
    // The running program's version block is its own, whether or not its path could be read.
    m_Settings.LoadVersionInfo(m_strModulePath.empty() ? std::u16string(kRunningProgramFile) : m_strModulePath);
}

void CPrvxApp::ReadBootstrapValues(bool userIsAdmin)
{
    if (!userIsAdmin)
    {
        m_Settings.m_mode = 0;
        m_Settings.m_allUsers = 0;
        m_nPortableConfigFiles = 0;
        return;
    }
    m_Settings.m_mode = ReadIniInt(kBootstrapSection, kBootstrapPortableMode, 0, m_strConfigFile);
    m_Settings.m_allUsers = ReadIniInt(kBootstrapSection, kBootstrapAllUsers, 0, m_strConfigFile);
    m_nPortableConfigFiles = ReadIniInt(kBootstrapSection, kBootstrapPortableConfigFiles, 0, m_strConfigFile);
}

bool CPrvxApp::InitDataPaths()
{
    m_strDataFolder.clear();
    if (m_Settings.m_allUsers == 1 && m_nPortableConfigFiles != 0)
        m_strDataFolder = m_strProgramFolder;
    else
    {
        // Without a base folder (no home folder) or a product name the folder would be one at the
        // file system's root or the base folder itself, shared with every other program: none.
        std::u16string base;
        if (SHGetFolderPathW(m_Settings.m_allUsers == 1 ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA, base) &&
            !WithoutTrailingSlashes(base).empty() && !m_Settings.m_productName.empty())
            m_strDataFolder = WithoutTrailingSlashes(base) + u"/" + m_Settings.m_productName + u"/";
    }
    const auto inDataFolder = [this](const std::u16string& name) {
        return m_strDataFolder.empty() ? std::u16string() : m_strDataFolder + name;
    };
    // The known folders of this platform need not exist yet, so the whole chain is made.
    if (!m_strDataFolder.empty())
        MakeDataFolder();
    m_Settings.m_iniPath = inDataFolder(kSettingsIniFileName);
    m_strLogFile = inDataFolder(u"Log.xml");
    m_strErrorsFile = inDataFolder(u"Errors.log");
    m_strBreadcrumbFile = inDataFolder(kScanBreadcrumbFileName);
    m_strCheckedFile = inDataFolder(u"Checked.lst");
    m_strFiltersFile = inDataFolder(u"Filters.xml");
    m_strFoldersFile = inDataFolder(u"Folders.xml");
    m_strToolbarsFile = inDataFolder(u"Toolbars.xml");
    m_strHeadersFile = inDataFolder(u"Headers.lst");
    m_strAttachmentsFile = inDataFolder(u"Attachments.lst");
    if (!IsFolder(m_strTempFolder))
        m_strTempFolder = m_strDataFolder;
    return !m_strDataFolder.empty();
}

bool CPrvxApp::MakeDataFolder() const
{
    if (IsFolder(m_strDataFolder))
        return true;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(ToNativePath(m_strDataFolder)), error);
    return IsFolder(m_strDataFolder);
}

void CPrvxApp::SetMirrorDefaults()
{
    ForEachMirrorSetting([this](const SettingKey& key, const MirrorBinding& binding) {
        if (auto text = std::get_if<std::u16string CPrvxApp::*>(&binding.member))
            this->**text = key.defaultText;
        else if (auto time = std::get_if<COleDateTime CPrvxApp::*>(&binding.member)) {
            if (binding.unreadTime == UnreadTime::None)
                this->**time = NoTimeOfDay();
        } else
            std::visit(AssignNumber{*this, key.defaultNumber}, binding.member);
    });
}

void CPrvxApp::ReadSettingsMirror()
{
    ForEachMirrorSetting([this](const SettingKey& key, const MirrorBinding& binding) {
        if (auto text = std::get_if<std::u16string CPrvxApp::*>(&binding.member))
            this->**text = ReadSettingText(m_Settings, key);
        else if (auto time = std::get_if<COleDateTime CPrvxApp::*>(&binding.member))
            this->**time = TimeOfDayOr(ReadSettingText(m_Settings, key), binding.unreadTime);
        else
            std::visit(AssignNumber{*this, WithinRange(ReadSettingNumber(m_Settings, key), key, binding)},
                       binding.member);
    });
    // A count rule with nothing to count up to is off, as the auto-stop page stores it: the page
    // shows it so, and no scan stops at its first message by it.
    m_bAutoStopCountDuplicates = m_bAutoStopCountDuplicates && m_nThresholdDuplicates != 0;
    m_bAutoStopCountScanned = m_bAutoStopCountScanned && m_nThresholdScanned != 0;
    if (m_nThresholdHours == 0)
        m_nAutoStopAfterHours = 0;
}

void CPrvxApp::WriteSettingsMirror() const
{
    ForEachMirrorSetting([this](const SettingKey& key, const MirrorBinding& binding) {
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(this->*field)>;
                if constexpr (std::is_same_v<Value, std::u16string>)
                    WriteSettingText(m_Settings, key, this->*field);
                else if constexpr (std::is_same_v<Value, COleDateTime>)
                    WriteSettingText(m_Settings, key, TimeOfDayText(this->*field));
                else
                    WriteSettingNumber(m_Settings, key, static_cast<int>(this->*field));
            },
            binding.member);
    });
}

const std::vector<std::u16string>& DefaultHeaderNames()
{
    static const std::vector<std::u16string> names = {u"From", u"Subject", u"To", u"Date", u"Message-Id"};
    return names;
}

std::vector<std::u16string> CPrvxApp::LoadNameLists()
{
    std::vector<std::u16string> notWhole;
    // Both lists choose what is compared: a file that cannot be read whole gives the defaults, as
    // a missing one does, never a part of it (an empty header list would leave every header out
    // of a comparison limited to the listed ones).
    const auto load = [&notWhole](const std::u16string& path, std::vector<std::u16string>& names,
                                  STR_SHARED_LIST<std::u16string>& read, const std::vector<std::u16string>& defaults) {
        names = defaults;
        read = {path, TakeListFileStamp(path), {}};
        if (!LoadTextFileLines(path, names, true, false, -1)) {
            notWhole.push_back(path);
            names = defaults;
        }
        read.AsRead = names;
    };
    load(m_strHeadersFile, m_HeaderNames, m_HeaderNamesRead, DefaultHeaderNames());
    load(m_strAttachmentsFile, m_AttachmentNames, m_AttachmentNamesRead, {});
    return notWhole;
}

bool CPrvxApp::SaveNameLists(std::vector<std::pair<std::u16string, uint32_t>>* unsaved)
{
    const auto load = [](const std::u16string& path, std::vector<std::u16string>& names) {
        return LoadTextFileLines(path, names, true, false, -1);
    };
    const auto save = [](const std::u16string& path, const std::vector<std::u16string>& names) {
        return SaveTextFileLines(names, path);
    };
    const auto same = [](const std::u16string& one, const std::u16string& other) { return one == other; };
    // Each list that could not be written is told with the error of its own write.
    const auto written = [unsaved](SharedListWrite outcome, const std::u16string& path) {
        if (outcome != SharedListWrite::Failed)
            return true;
        if (unsaved != nullptr)
            unsaved->emplace_back(path, GetLastError());
        return false;
    };
    SetLastError(ERROR_SUCCESS);
    const bool headers = written(
        WriteSharedList(m_HeaderNamesRead, m_strHeadersFile, m_HeaderNames, load, save, same, m_strErrorsFile),
        m_strHeadersFile);
    SetLastError(ERROR_SUCCESS);
    const bool attachments = written(WriteSharedList(m_AttachmentNamesRead, m_strAttachmentsFile, m_AttachmentNames,
                                                     load, save, same, m_strErrorsFile),
                                     m_strAttachmentsFile);
    return headers && attachments;
}

void CPrvxApp::ApplyScanningSpeed()
{
    const STR_SPEED_PRESET& preset = SpeedPreset(m_nScanningSpeed);
    m_nCpuThreshold = preset.cpuThreshold;
    m_nThrottlePause = preset.pause;
    m_crProgressBar = preset.colour;
}

std::u16string CPrvxApp::GetScanningSpeedName() const
{
    return SpeedPreset(m_nScanningSpeed).name;
}

int CPrvxApp::ShowInfoBox(const std::u16string& text, const std::u16string& details, const std::u16string& caption,
                          const std::u16string& button1, const std::u16string& button2, uint32_t icon1,
                          uint32_t icon2, const std::u16string& link1, const std::u16string& link2, uintptr_t parent,
                          int16_t kind, int32_t countdown) const
{
    STR_INFO_BOX box;
    box.Text = text;
    box.Details = details;
    box.Caption = caption;
    box.Button1 = button1;
    box.Button2 = button2;
    box.Icon1 = icon1;
    box.Icon2 = icon2;
    box.Link1 = link1;
    box.Link2 = link2;
    box.Parent = parent;
    box.Kind = kind;
    box.Countdown = countdown;
    return ShowInfoBox(std::move(box));
}

int CPrvxApp::ShowInfoBox(STR_INFO_BOX box) const
{
    if (box.Kind == -1)
        return -1;
    if (box.Kind != 1)
        box.Kind = 0;
    if (box.Icon1 == 0)
        box.Icon1 = kProgramIconId;
    if (box.Countdown < 0)
        box.Countdown = 0;
    return RunInfoBox(box);
}

int CPrvxApp::ShowStartupBox(const std::u16string& text, const std::u16string& details,
                             const std::u16string& button1, int32_t countdown, bool closeCancels) const
{
    STR_INFO_BOX box;
    box.Text = text;
    box.Details = details;
    box.Caption = m_Settings.m_productName;
    box.Button1 = button1;
    box.Countdown = countdown;
    box.CloseCancels = closeCancels;
    return ShowInfoBox(std::move(box));
}

STR_KEY_SETTINGS CPrvxApp::GetKeySettings() const
{
    STR_KEY_SETTINGS settings;
    settings.m_nMethod = m_nMethod;
    settings.m_bCrossFoldersComparison = m_bCrossFoldersComparison;
    settings.m_nHeadersCompare = m_nHeadersCompare;
    settings.m_nHeaderCriteria = m_nHeaderCriteria;
    settings.m_HeaderNames = m_HeaderNames;
    settings.m_bTrimTextLeading = m_bTrimTextLeading;
    settings.m_bTrimTextTrailing = m_bTrimTextTrailing;
    settings.m_nTextPartsCompare = m_nTextPartsCompare;
    settings.m_nAlternativeCriteriaLight = m_nAlternativeCriteriaLight;
    settings.m_nAttachmentsCompare = m_nAttachmentsCompare;
    settings.m_nAttachmentCriteria = m_nAttachmentCriteria;
    settings.m_AttachmentNames = m_AttachmentNames;
    settings.m_strTempFolder = m_strTempFolder;
    return settings;
}

STR_KEY_RESULT CPrvxApp::BuildComparisonKey(STR_FILE_ITEM& item, std::string* headerText, std::u16string* plainText,
                                            std::u16string* htmlText) const
{
    return ::BuildComparisonKey(GetKeySettings(), item, headerText, plainText, htmlText);
}

bool CPrvxApp::IsHeaderInList(const std::string& name) const
{
    return ::IsHeaderInList(m_HeaderNames, name);
}

bool CPrvxApp::IsAttachmentInList(const std::u16string& name) const
{
    return ::IsAttachmentInList(m_AttachmentNames, name);
}

void ResetAppState()
{
    theApp.~CPrvxApp();
    new (&theApp) CPrvxApp();
}
