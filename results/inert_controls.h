// The page the preview shows is a quiet, read-only view of a message: none of its form controls
// can be worked, so that none of them makes the web engine open a window of its own (a file
// chooser, a colour, date or time picker, a list's pop-up, the bubble of a form's validation).
#pragma once

#include "platform/mshtml/html_node.h"

// Disables every INPUT, BUTTON, SELECT and TEXTAREA of the document and takes every accesskey
// away (Alt with a letter would click a link or a control); no region of it can be typed into,
// whatever its styles say: every contenteditable goes, every style attribute that may name
// -webkit-user-modify goes, and a style sheet that holds every element read-only, which no
// sheet of the message can overrule, comes first in the document's head and in every template
// (a shadow tree). And so in the documents that IFRAME srcdoc attributes hold (written back into
// them; a srcdoc without a control stays as it was, after that sheet). A srcdoc nested deeper
// than kInertSrcdocLevels, one that cannot be read, and one whose markup written anew would be
// more than twice as long (and 64 K) are emptied: nothing in them is shown.
void MakeFormControlsInert(const HtmlNode& root);

inline constexpr int kInertSrcdocLevels = 8;
