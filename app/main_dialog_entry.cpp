#include "app/main_dialog_entry.h"

#include "app/app_commands.h"
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/results_hookup.h"
#include "compare/form_compare_manually.h"
#include "engine/prvx_app.h"

#include <QApplication>
#include <QEventLoop>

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
    // The dialog runs modeless until it is done: hidden to the notification area it goes on
    // (a modal run would end when it hides), the compare and results windows take input beside
    // it, and closing the last of those while the dialog is hidden does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
    CloseResultsWindows();
    return dialog.result();
}
