// An allocator policy for the benchmarks (the editor's keys in lines of megabytes above all) and
// this policy's own test: they link it, and it is set before main runs. The program and its tools
// go without it: they free what a scan took, and that goes back to the system (the program hands
// it back when it goes idle, see TrimWorkingSet).
//
// Memory freed stays with the executable for its next allocations instead of going back to the
// system shortly after (mimalloc hands freed pages back about 25 ms after they became free, and
// the room of a block of more than 16 MB at once). The editor works on texts of megabytes:
// Enter in the middle of a line of two million characters needs two megabytes for the half that
// goes to the new line, and a key that works out the rendered text of such a line needs some
// 80 MB for it. Pages the system has taken back must be faulted in again one by one, which on a
// virtual machine costs 10-20 microseconds each: 5-20 ms for those two megabytes where the copy
// itself takes 0.1 ms, 300 ms for the 80 MB. The price is that the resident size stays at its
// peak until the executable ends.
#include <mimalloc.h>

#include <cstddef>
#include <limits>

namespace {

struct AllocatorPolicy {
    // Milliseconds after which freed pages would go back: more than any run of the program
    // lasts, and far enough from the clock's limit that adding it to the time cannot overflow.
    // The delay is read at each free, also in the segments the allocator made for the runtime's
    // own start before this runs (whether a segment may hand pages back at all is fixed when it
    // is made, which the option below decides for those made later).
    static constexpr long kNever = std::numeric_limits<long>::max() / 4;
    // Room the allocator takes its segments and its blocks of more than 16 MB from before it asks
    // the system for more: the room of a freed block goes back there, not to the system, and a
    // block that takes it again finds its pages in memory. Reserved as usable memory, which the
    // allocator never hands back; the system gives pages to it only as they are first written.
    static constexpr std::size_t kArenaBytes = std::size_t{1} << 30;

    AllocatorPolicy()
    {
        mi_option_set(mi_option_decommit_delay, kNever);
        mi_option_disable(mi_option_allow_decommit);
        mi_reserve_os_memory(kArenaBytes, true, false);
    }
};

const AllocatorPolicy kAllocatorPolicy;

} // namespace
