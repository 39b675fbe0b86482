// Fixture of lossy_bytes_check.sh: line 3 is found.
#include "text/codepage.h"
std::u16string Name(const std::string& name) { return NarrowToWide(name, 65001, 65001); }
