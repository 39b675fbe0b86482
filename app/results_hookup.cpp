#include "app/results_hookup.h"

#include "app/form_prvx.h"
#include "app/main_scan.h"
#include "controls/open_windows.h"
#include "engine/prvx_app.h"
#include "results/form_results.h"

#include <QCoreApplication>
#include <QPointer>

void HookResultsWindows(FormPrvx& dialog)
{
    QPointer<FormPrvx> guard(&dialog);
    dialog.Scan().m_OpenResults = [guard](const STR_RESULTS_INPUT& input) {
        STR_RESULTS_HOST host;
        // A window that outlives the dialog changes nothing in the store.
        host.MarkMessage = [guard](const STR_FILE_ITEM& item) { return guard ? guard->Scan().MarkMessage(item) : 0; };
        host.DeleteMessage = [guard](const STR_FILE_ITEM& item) {
            return guard ? guard->Scan().DeleteMessage(item) : 0;
        };
        host.CloseMessageWindows = [] { theApp.m_MailStore.CloseMessageWindows(); };
        host.CommitChanges = [guard] {
            if (guard)
                guard->Scan().CommitStoreChanges();
        };
        OpenResultsWindow(input, std::move(host));
    };
}

void CloseResultsWindows()
{
    for (QWidget* window : OpenWindows()) {
        if (qobject_cast<FormResults*>(window) != nullptr)
            window->close();
    }
    // The windows go now, with their previews, before the program's web profile does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
