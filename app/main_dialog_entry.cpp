#include "app/main_dialog_entry.h"

#include <QDialog>

int RunMainDialog()
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("Parvex"));
    dialog.setWindowTitle(QStringLiteral("Parvex"));
    dialog.resize(800, 560);
    return dialog.exec();
}
