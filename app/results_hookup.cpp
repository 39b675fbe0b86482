#include "app/results_hookup.h"

#include "app/form_prvx.h"
#include "app/main_scan.h"
#include "controls/open_windows.h"
#include "engine/prvx_app.h"
#include "results/form_results.h"
#include "results/memory_release.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

bool AnyResultsWindowOpen()
{
    for (QWidget* window : OpenWindows()) {
        if (qobject_cast<FormResults*>(window) != nullptr)
            return true;
    }
    return false;
}

// Once the events in hand are handled: when the program is idle, no scan running (nor its worker)
// and no results window open, the memory a scan and its results took goes back to the system.
// A scan of 50,000 messages would otherwise leave the program idling at several times its size
// at start, the peak of its largest scan. The lists go without holding the windows (see
// CMemoryRelease).
void GiveBackMemoryWhenIdle(const QPointer<FormPrvx>& dialog)
{
    QTimer::singleShot(0, dialog.data(), [dialog] {
        if (!dialog || theApp.m_bScanning || dialog->Scan().IsWorkerRunning() || AnyResultsWindowOpen())
            return;
        LetGoOfScan(dialog->Scan().TakeFinishedWorker());
    });
}

} // namespace

void SetMemoryGiveBack(std::function<void()> giveBack)
{
    CMemoryRelease::Instance().SetGiveBack(std::move(giveBack));
}

void HookResultsWindows(FormPrvx& dialog)
{
    QPointer<FormPrvx> guard(&dialog);
    QObject::connect(&dialog.Scan(), &CMainScan::WorkerFinished, &dialog, [guard] { GiveBackMemoryWhenIdle(guard); });
    dialog.Scan().m_OpenResults = [guard](STR_RESULTS_INPUT input) {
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
        FormResults* window = OpenResultsWindow(std::move(input), std::move(host));
        if (guard)
            QObject::connect(window, &QObject::destroyed, guard.data(), [guard] { GiveBackMemoryWhenIdle(guard); });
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
