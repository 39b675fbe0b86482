// The preview pane of the results window and the duplicate prompt: a browser host that never
// browses the web inside itself. A user's click on an http, https or mailto link opens it
// outside the program as the message wrote it (a mailto link with only the fields every mail
// program reads alike); a local file is previewed in the pane.
#pragma once

#include "results/browser_host.h"

class cwbPreviewPaneClass final : public WebBrowserEx
{
    Q_DISABLE_COPY_MOVE(cwbPreviewPaneClass)

  public:
    explicit cwbPreviewPaneClass(QWidget* parent = nullptr) : WebBrowserEx(parent)
    {
        Core().SetOpenClickedLinks(true);
    }
};
