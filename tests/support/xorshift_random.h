// A small deterministic generator (32-bit xorshift): the same seed gives the same numbers on every
// machine, so generated stores and messages are the same from run to run.
#pragma once

#include <cstdint>
#include <vector>

class CXorShiftRandom {
public:
    explicit CXorShiftRandom(uint32_t seed) : m_state(seed) {}

    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    uint32_t Below(uint32_t limit) { return limit == 0 ? 0 : Next() % limit; }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    template <typename T> const T& Pick(const std::vector<T>& items)
    {
        return items[Below(static_cast<uint32_t>(items.size()))];
    }

private:
    uint32_t m_state;
};
