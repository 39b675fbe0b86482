// Operations of the editor that the event hook-up and the editing operations call and whose
// own implementation is still to come. Each does nothing (or the least that keeps its callers
// sound) until its group takes it over.
#include "htmledit/html_editor.h"
