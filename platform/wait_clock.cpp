/*
 * Scales nominal waiting steps by a divisor shared by every thread, which tests set.
 */
#include "platform/wait_clock.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_divisor { 1 };

} // namespace

uint32_t ScaleWaitStep(uint32_t nominalMilliseconds)
{
    if (nominalMilliseconds == 0)
        return 0;
    const uint32_t scaled = nominalMilliseconds / g_divisor.load();
    // A nonzero step never scales to 0.
    return scaled == 0 ? 1 : scaled;
}

void SetWaitStepDivisor(uint32_t divisor)
{
    g_divisor.store(divisor == 0 ? 1 : divisor);
}
