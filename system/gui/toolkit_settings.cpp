#include "system/gui/toolkit_settings.h"

#include "system/procquery.h"
#include "text/native_path.h"

#include <QSettings>
#include <QString>

#include <mutex>

#include <fcntl.h>

void KeepToolkitSettingsPrivate()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The folder is named through a descriptor kept open for the process's life, so that the
        // toolkit, which turns names into bytes as UTF-8, finds it whatever bytes its name holds.
        // Without it, a folder of the process's own view of itself: nothing can be made there, so
        // nothing is read or written at all.
        const std::string folder = ToNativePath(GetTempFolder());
        const int descriptor = folder.empty() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const QString user =
            descriptor >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(descriptor) : QStringLiteral("/proc/self/fdinfo");
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, user);
            // A folder that is never made: no machine-wide file is read in the user's name.
            QSettings::setPath(format, QSettings::SystemScope, user + QStringLiteral("/none"));
        }
    });
}
