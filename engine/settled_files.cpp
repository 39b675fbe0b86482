/*
 * Builds the error-log entry and the one-line status summary for a file that the settling of a
 * store folder found under a hidden name, and installs the teller that reports each one.
 * TellSettledFilesInErrorLog stores an error-log path getter, an optional echo and an optional
 * status callback under one mutex. It then registers TellSettled with SetSettledFileTeller, or
 * clears the registration when no getter is given. For each settled file, TellSettled takes a copy
 * of the three callbacks and then writes the entry, echoes it and passes the summary on.
 */
#include "engine/settled_files.h"

#include "engine/error_log.h"
#include "platform/win_error.h"
#include "platform/win_messages.h"
#include "text/native_path.h"

#include <mutex>

namespace {

struct STR_SETTLED_TELLING {
    std::mutex guard;
    std::function<std::u16string()> errorsFile;
    std::function<void(const std::vector<std::u16string>&)> echo;
    std::function<void(const std::u16string&)> status;
};

STR_SETTLED_TELLING& Telling()
{
    // Never deleted, so the mutex and callbacks outlive static destruction and stay usable while
    // the process ends.
    static STR_SETTLED_TELLING* const telling = new STR_SETTLED_TELLING; // a settling may run at exit
    return *telling;
}

void TellSettled(const STR_SETTLED_FILE& settled)
{
    // The callbacks are copied under the lock and called after it is released. A callback can
    // therefore re-register without deadlocking, and a concurrent re-registration cannot destroy a
    // function while it runs.
    STR_SETTLED_TELLING& telling = Telling();
    std::function<std::u16string()> errorsFile;
    std::function<void(const std::vector<std::u16string>&)> echo;
    std::function<void(const std::u16string&)> status;
    {
        const std::lock_guard<std::mutex> lock(telling.guard);
        errorsFile = telling.errorsFile;
        echo = telling.echo;
        status = telling.status;
    }
    // Without an error-log getter nothing is told: echo and status are skipped as well.
    if (!errorsFile)
        return;
    const std::vector<std::u16string> lines = SettledFileEntry(settled);
    // The getter is called at each settling, so the entry goes to whichever error log it names at
    // that moment.
    AppendErrorLogEntry(errorsFile(), lines);
    if (echo)
        echo(lines);
    if (status)
        status(SettledFileSummary(settled));
}

// Quotes only the name after the last slash. With no slash, rfind gives npos, and npos + 1 wraps
// to 0, so the whole path is kept: "a/b/~m" gives "\"~m\"", "~m" gives "\"~m\"".
std::u16string Quoted(const std::string& path)
{
    return u"\"" + FromNativePath(path.substr(path.rfind('/') + 1)) + u"\"";
}

} // namespace

std::vector<std::u16string> SettledFileEntry(const STR_SETTLED_FILE& settled)
{
    // When the original path is unknown, the hidden name stands in as the entry's location.
    const std::string& where = settled.path.empty() ? settled.taken : settled.path;
    const std::size_t slash = where.rfind('/');
    // First line is the folder, second the full path: "/s/f/m.eml" gives "/s/f" and "/s/f/m.eml";
    // a path without a slash gives an empty folder.
    std::vector<std::u16string> lines{FromNativePath(slash == std::string::npos ? std::string() : where.substr(0, slash)),
                                      FromNativePath(where)};
    // Any kind other than "taken" is described as a cut-short deletion.
    const std::u16string step = settled.kind == "taken"
                                    ? u"A file action of the compare window that was cut short"
                                    : u"A deletion that was cut short (the program or a tool ended in the middle of it)";
    lines.push_back(u"Error: " + step + u" had left this message file under the hidden name " +
                    Quoted(settled.taken) + u".");
    switch (settled.as) {
    case SettledAs::Back:
        lines.push_back(u"Undertaken Action: The file was put back at its path.");
        break;
    case SettledAs::KeptBeside:
        lines.push_back(u"Undertaken Action: Another file had taken its path meanwhile: both are kept, the new file at "
                        u"the path and this one as " +
                        Quoted(settled.now) + u".");
        break;
    case SettledAs::Trashed:
        lines.push_back(u"Undertaken Action: Its copy was in the trash with its record already, so the hidden file was "
                        u"removed, as the deletion would have done.");
        break;
    case SettledAs::Stays:
        // An empty original path means there is nowhere to put the file back, so no retry is
        // promised.
        if (settled.path.empty())
            lines.push_back(u"Undertaken Action: None: nothing tells the path it was taken from, so it stays under "
                            u"that name. Rename it to see it again.");
        else
            lines.push_back(u"Undertaken Action: None: it could not be put back at its path (" +
                            SystemErrorMessage(WinErrorFromErrno(settled.error)) +
                            u"). It is tried again the next time the store is opened.");
        break;
    }
    return lines;
}

std::u16string SettledFileSummary(const STR_SETTLED_FILE& settled)
{
    const std::u16string found = settled.kind == "taken" ? u"A message file that a file action of the compare window "
                                                           u"cut short had left under a hidden name"
                                                         : u"A message file that a deletion cut short had left under a "
                                                           u"hidden name";
    // Unlike Quoted, this quotes the whole path, since a status line has no separate folder line.
    const auto quoted = [](const std::string& path) { return u"\"" + FromNativePath(path) + u"\""; };
    std::u16string where;
    switch (settled.as) {
    case SettledAs::Back:
        where = u" is back at its path " + quoted(settled.path);
        break;
    case SettledAs::KeptBeside:
        where = u" is kept beside a new file at its path, as " + quoted(settled.now);
        break;
    case SettledAs::Trashed:
        where = u" was in the trash already, as " + quoted(settled.now);
        break;
    case SettledAs::Stays:
        where = u" could not be put back: it lies at " + quoted(settled.taken);
        break;
    }
    return found + where + u". The error log says more.";
}

void TellSettledFilesInErrorLog(std::function<std::u16string()> errorsFile,
                                std::function<void(const std::vector<std::u16string>& lines)> echo,
                                std::function<void(const std::u16string& summary)> status)
{
    STR_SETTLED_TELLING& telling = Telling();
    {
        const std::lock_guard<std::mutex> lock(telling.guard);
        telling.errorsFile = std::move(errorsFile);
        telling.echo = std::move(echo);
        telling.status = std::move(status);
    }
    SetSettledFileTeller(telling.errorsFile ? &TellSettled : nullptr);
}
