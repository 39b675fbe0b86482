#include "app/main_dialog_entry.h"

#include "app/form_prvx.h"

int RunMainDialog()
{
    FormPrvx dialog;
    return dialog.exec();
}
