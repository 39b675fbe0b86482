#include "system/freed_memory.h"

#include <mimalloc.h>

// The allocator is linked into the executables, not into this library (sanitizer builds keep the
// C library's): its options are set only where it is there.
#pragma weak mi_option_set

namespace {

// The allocator's own delay: long enough for a page freed by one message to be taken by the next.
constexpr long kScanDelayMs = 25;

int g_scans = 0;

} // namespace

void HoldFreedMemoryForScan(bool held)
{
    g_scans = held ? g_scans + 1 : (g_scans > 0 ? g_scans - 1 : 0);
    if (&mi_option_set != nullptr)
        mi_option_set(mi_option_decommit_delay, g_scans > 0 ? kScanDelayMs : 0);
}
