#pragma once
// Millisecond tick counter in place of GetTickCount: 32 bits, wraps after about 49.7 days.

#include <cstdint>
#include <functional>

uint32_t GetTickCount();

// Replaces the counter's source (tests script ticks or move the wrap near); an empty
// function restores the monotonic clock.
void SetTickCountSource(std::function<uint32_t()> source);
