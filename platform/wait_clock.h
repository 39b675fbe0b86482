#pragma once
// Real length of the short steps that long file work waits between attempts. The steps
// keep their nominal length in the program; tests divide them to run quickly.

#include <cstdint>

// Real milliseconds for a nominal step (at least 1 for a nominal step above 0).
uint32_t ScaleWaitStep(uint32_t nominalMilliseconds);

// Divides every step by the divisor (1 restores real time; 0 counts as 1).
void SetWaitStepDivisor(uint32_t divisor);
