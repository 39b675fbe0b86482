// Fixture of lossy_bytes_check.sh: the preview's own UTF-8 is no compared text; line 3 is not found.
#include "text/codepage.h"
std::u16string Utf16(const std::string& utf8) { return NarrowToWide(utf8, 65001, 65001); }
