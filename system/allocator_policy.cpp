// The program's allocator policy, linked into every executable that takes mimalloc's malloc and
// free (the program, its tools, tests and benchmarks alike), and set before main runs.
//
// Memory the program frees stays with it for its next allocations instead of going back to the
// system shortly after (mimalloc hands freed pages back about 25 ms after they became free).
// The editor works on texts of megabytes: Enter in the middle of a line of two million
// characters needs two megabytes for the half that goes to the new line, and pages the system
// has taken back must be faulted in again one by one, which on a virtual machine costs 10-20
// microseconds each, 5-20 ms for those two megabytes where the copy itself takes 0.1 ms. The
// price is that the program's resident size stays at its peak until it ends.
// The delay is what holds them back: it is read at each free, also in the segments the allocator
// made for the runtime's own start before this runs (whether a segment may hand pages back at
// all is fixed when it is made).
#include <mimalloc.h>

#include <limits>

namespace {

struct AllocatorPolicy {
    // Milliseconds after which freed pages would go back: more than any run of the program
    // lasts, and far enough from the clock's limit that adding it to the time cannot overflow.
    static constexpr long kNever = std::numeric_limits<long>::max() / 4;

    AllocatorPolicy() { mi_option_set(mi_option_decommit_delay, kNever); }
};

const AllocatorPolicy kAllocatorPolicy;

} // namespace
