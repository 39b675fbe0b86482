#include "app/main_dialog_entry.h"

#include "app/app_commands.h"
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/results_hookup.h"
#include "compare/form_compare_manually.h"
#include "engine/prvx_app.h"

int RunMainDialog()
{
    FormPrvx dialog;
    CAppCommands commands(&dialog);
    // The round compare button opens a compare window of its own each time; the window
    // deletes itself when it closes.
    QObject::connect(&dialog, &FormPrvx::CommandRequested, &dialog, [](uint32_t id) {
        if (id == IDC_COMPARE_BUTTON && !theApp.m_bScanning)
            (new FormCompareManually())->show();
    });
    HookResultsWindows(dialog);
    const int result = dialog.exec();
    CloseResultsWindows();
    return result;
}
