// The program's start-up and end without its windows: the paths and bootstrap values, the
// checks of the mail client and its store, the loading of every setting and list, the
// writing of the lists at the end, and the wipe of a reset.
#pragma once

#include "engine/prvx_app.h"

#include <cstdint>
#include <functional>

// The texts of start-up's boxes.
inline constexpr char16_t kClientMissingText[] = u"Windows Live Mail is not installed on this machine.";
inline constexpr char16_t kEditionsText[] = u"Program editions are not compatible.";
inline constexpr char16_t kEditionsDetails[] =
    u"Please use InstallPRVX64.exe for 64-bit edition of Windows Live Mail, "
    u"and InstallPRVX32.exe for 32-bit edition of Windows Live Mail.";
inline constexpr char16_t kClientRunningText[] = u"Please save your work and close Windows Live Mail first.";
inline constexpr char16_t kTryAgainButton[] = u"Try &Again";
inline constexpr int32_t kTryAgainCountdown = 15;
inline constexpr char16_t kClientRunningDetails[] =
    u"If the exception was raised and/or session was terminated during the previous scan:\r\n"
    u"1. Start Windows Task Manager and locate wlmail.exe. Select the item and hit End Process.\r\n"
    u"2. Start Windows Live Mail from Windows Start Menu/Desktop.\r\n"
    u"3. Close Windows Live Mail, allow it few minutes to compact mail-folders.\r\n"
    u"4. Hit Try Again.";
// Shown instead when a registry file cannot be read: the store's place is not known. The file's
// path follows.
inline constexpr char16_t kRegistryUnreadableText[] =
    u"The registry file cannot be read, so the mail store is not found:\r\n";
// Shown instead when the store's database is not where the client's settings put the store
// ("Store Root"): the folder follows, or kStoreRootMissing when the settings name none.
inline constexpr char16_t kStoreNotFoundText[] =
    u"The mail store is not found: the folder that the mail client's settings name as its store holds no "
    u"message store database.\r\n\r\nThe folder: ";
inline constexpr char16_t kStoreRootMissing[] = u"(the settings name no folder)";
inline constexpr char16_t kNotShutDownText[] =
    u"Windows Live Mail was not shut down properly.\r\n\r\nPlease restart Windows Live Mail and try again.";
// Shown at start-up when the settings exist but cannot be read: they are left untouched.
inline constexpr char16_t kSettingsUnreadableText[] =
    u"The program's settings cannot be read.\r\n\r\nThis session runs with the default settings, and no "
    u"change is saved, so that the settings are kept as they are.";
inline constexpr char16_t kSettingsUnreadableDetails[] =
    u"Check that the settings file (or the registry file in the platform folder) can be read by you, "
    u"then start the program again.";
// Shown at start-up when lines of the settings' registry file could not be read: they are left
// out (what they hold reads as its default). The lines follow, one each (kSettingsLinesMore after
// the first kSettingsLinesShown when there are more), then where the file as it was is kept.
inline constexpr char16_t kSettingsLinesLeftOutText[] =
    u"Some lines of the program's settings could not be read, and the settings they hold are left out "
    u"(they read as their defaults):";
inline constexpr std::size_t kSettingsLinesShown = 10;
inline constexpr char16_t kSettingsLinesMore[] = u"... and more lines: ";
inline constexpr char16_t kSettingsFileKeptAs[] = u"The settings file as it was is kept beside it as ";
inline constexpr char16_t kSettingsFileNotKept[] =
    u"The settings file could not be kept as it was, so it is not written over until it can be.";
inline constexpr char16_t kSettingsLinesDetails[] =
    u"A settings file may be damaged, or changed by hand. To use the kept file again, end the program and "
    u"give the kept file its old name.\r\nThe settings file: ";
// Shown at start-up when lines of the store's record of read marks and deletions could not be
// read (the stand-in's "Mail.StoreState"): the lines follow as for the settings, then where the
// record as it was is kept.
inline constexpr char16_t kStoreStateLinesLeftOutText[] =
    u"Some lines of the mail store's record of read marks and deleted messages could not be read, and the "
    u"marks they hold are left out (those messages show as they were before):";
inline constexpr char16_t kStoreStateKeptAs[] = u"The record as it was is kept beside it as ";
inline constexpr char16_t kStoreStateLinesDetails[] =
    u"The record may be damaged, or changed by hand.\r\nThe record: ";
// Shown at start-up when a list file (filters, scan history, name lists, checked folders,
// originals folders, toolbar) is there but could not be read whole: one line per file follows, its
// name and where it was kept. The details are short lines, so that the box stays narrow.
inline constexpr char16_t kUnreadListsText[] =
    u"Some of the program's lists could not be read whole.\r\n\r\nThis session uses what could be read of them "
    u"(the header and attachment name lists their defaults: a part of one would change what is compared), "
    u"and each file as it was is kept in the data folder:";
inline constexpr char16_t kUnreadListKeptAs[] = u", kept as ";
inline constexpr char16_t kUnreadListNotKept[] =
    u", which could not be kept, so it is not written over at the end unless it can be kept then";
// The same where the data folder cannot be written: the file stays as it is.
inline constexpr char16_t kUnreadListNotKeptNorWritten[] =
    u", which could not be kept; the data folder cannot be written, so the file stays as it is";
inline constexpr char16_t kUnreadListsDetails[] =
    u"A list file may be damaged, cut short, or not readable by you.\r\n"
    u"To use a kept file again, end the program and give the kept file its old name.\r\n"
    u"The data folder: ";
// Shown when the process may not take the higher priority that the settings ask for.
inline constexpr char16_t kPriorityRefusedText[] =
    u"The program could not raise its priority as the settings ask, so it runs at normal priority.";
inline constexpr char16_t kPriorityRefusedDetails[] =
    u"Raising the priority of a program needs the right to do so: the CAP_SYS_NICE capability, or a "
    u"\"nice\" entry in /etc/security/limits.conf of -5 or lower for High and -15 or lower for Realtime. "
    u"Choose Normal under Settings, Under the Hood to stop this message.";

// The program's paths, the settings store's product name, the bootstrap values (read only for
// an administrator), the system's version and bitness, the data folder and the data files'
// paths. Without a data folder the start-up box says why and the result is false (the program
// ends).
bool InitApplicationPaths(CPrvxApp& app, bool userIsAdmin);

// Why there is no data folder, naming what the user can set.
inline constexpr char16_t kDataFolderMissingText[] =
    u"The program finds no folder for its data: neither HOME nor XDG_DATA_HOME names an absolute "
    u"folder, and the user database gives no home folder for this user. Set HOME or XDG_DATA_HOME "
    u"to a folder of yours and start the program again.";

// Checks the mail client through the store object and reads its folder table. Shows the box
// of the first check that fails and gives false (the program ends). While the client runs,
// its box is shown again after each answer and a wait (the wait lets the windows work),
// however the box was answered or closed, until the client has ended.
bool CheckMailClient(CPrvxApp& app, CMailStore& store, const std::function<void()>& waitBetweenTries);

// Names in a box, once, the lines of the store's record of read marks that could not be read and
// where the record as it was is kept, for every copy kept (by a tool or an earlier run) since the
// last time; nothing when there is none. CheckMailClient calls it once the store is found.
void TellStoreStateLinesLeftOut(CPrvxApp& app, const std::u16string& storeRoot);

// Filters, scan history, header names, attachment names, the settings mirror, the originals
// folders and the results toolbar. A list file read only in part ("Checked.lst", which the
// folder tree reads later, included) is kept as its backup 1 and named in a box; a toolbar file
// so kept is then written anew with the buttons read. Then the process priority (a refusal is
// told in a box), the scanning-speed preset and the autostart entry; the session's start time
// is now.
void LoadSettingsAndLists(CPrvxApp& app);

// Sets the priority of every thread of the program's process from m_nProcessPriority (nice
// -5 high, -15 highest, anything else normal 0); threads started later inherit it. False when
// a higher priority was asked for and refused (the threads keep what they had); a refused
// return to normal is no failure.
bool ApplyProcessPriority(const CPrvxApp& app);

// Shown at the end when data files could not be written (a full disk, a data folder that cannot
// be written): the names of the files follow, each with the system's error that refused it.
inline constexpr char16_t kUnsavedAtEndText[] =
    u"Some of this session's changes could not be saved in the program's data folder, and are lost:";
inline constexpr char16_t kUnsavedAtEndDetails[] =
    u"The files that could not be written keep what they held before. The data folder: ";

// The line of the end's box for a file that could not be written: its name, and the text of the
// system's error that refused the write (the thread's last error after it; none for 0).
std::u16string UnsavedAtEndLine(const std::u16string& path, uint32_t error);

// Writes the filters, the scan history, both name lists and the originals folders, into the data
// folder (made again when it was removed meanwhile). The filters are written to a new file that
// replaces "Filters.xml" only when it was written whole. When a file could not be written, or
// app.m_UnsavedAtEnd holds lines (UnsavedAtEndLine), a box names each file with its own error;
// false then.
bool SaveListsAtExit(CPrvxApp& app);

// Writes the filters into a new file that then replaces the file at path; false (the old file
// kept as it was, the thread's last error that of the step that failed) when writing failed.
bool ReplaceFiltersFile(const std::u16string& path, const std::vector<STR_FILTER_ITEM>& filters);

// The reset before a restart: the settings store wiped in its mode, the three bootstrap values
// written as 0, "Headers.lst" and "Attachments.lst" deleted, the paths computed again. False when
// the store could not be wiped or a bootstrap value not written (the rest is done all the same).
bool ResetSettings(CPrvxApp& app);
