#include "system/freed_memory.h"

#include <mimalloc.h>

// The allocator is linked into the executables, not into this library (sanitizer builds keep the
// C library's): its options are set only where it is there.
#pragma weak mi_option_set

namespace {

// How long pages freed while a scan runs stay with the program: longer than any step of a scan's
// rhythm (a message, a large attachment's few, a wait of the throttle), so that a scan never gives
// pages back only to fault them in again for the next messages. With the allocator's own 25 ms a
// scan of 100,000 messages gave back and took again some 2 GB, one call a few messages, each
// making every processor the program ran on flush its address cache.
constexpr long kScanDelayMs = 1000;

int g_holders = 0;

} // namespace

void HoldFreedMemory(bool held)
{
    g_holders = held ? g_holders + 1 : (g_holders > 0 ? g_holders - 1 : 0);
    if (&mi_option_set != nullptr)
        mi_option_set(mi_option_decommit_delay, g_holders > 0 ? kScanDelayMs : 0);
}
