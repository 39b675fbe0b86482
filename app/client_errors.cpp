/*
 * Routes the mail-client launcher's errors into the program: each is written to the error log,
 * then shown in the program's message box, posted to the application's thread when it comes from
 * another thread.
 */
#include "app/client_errors.h"

#include "engine/error_log.h"
#include "engine/info_box.h"
#include "engine/prvx_app.h"
#include "mailclient/client_handover.h"

#include <QCoreApplication>
#include <QThread>

void ReportClientError(const std::u16string& text, const std::u16string& caption)
{
    AppendErrorLogEntry(theApp.m_strErrorsFile, {u"Error: " + text});
    STR_INFO_BOX box;
    box.Text = text;
    box.Caption = caption;
    QCoreApplication* application = QCoreApplication::instance();
    // With no application object, or when already on its thread, the box is shown directly.
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        theApp.ShowInfoBox(box);
        return;
    }
    QMetaObject::invokeMethod(application, [box] { theApp.ShowInfoBox(box); }, Qt::QueuedConnection);
}

void InstallClientErrorSink()
{
    SetClientErrorSink(ReportClientError);
}
