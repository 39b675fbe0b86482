#pragma once
// The toolkit's own settings file.
//
// Qt's file dialog keeps its last folder, view and history in the toolkit's settings
// ("QtProject.conf" in the user's configuration folder): it reads that file when a dialog opens,
// without caring what stands there (a named pipe freezes the dialog, a huge file is read whole),
// and replaces it when the dialog closes, following a link to whatever the link names. The
// program keeps no state of the toolkit's between runs: the toolkit's settings live in the
// program's private temporary folder, which only this process makes and fills and which goes
// with it, and no other configuration folder is read for them. Called before any file dialog is
// made (the program at start-up, the dialogs themselves); later calls change nothing.
void KeepToolkitSettingsPrivate();
