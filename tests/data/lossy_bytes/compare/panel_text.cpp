// Fixture of lossy_bytes_check.sh: lines 5 and 6 are found, line 7 is not.
#include "text/codepage.h"
std::u16string Panel(const std::string& headerText)
{
    return NarrowToWide(headerText, 65001, 65001) +
           NarrowToWide (headerText, 65001, 65001) +
           NarrowToWideKeepingBytes(headerText, 65001, 65001);
}
