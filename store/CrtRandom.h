#pragma once

#include <cstdint>

// CrtRandom computes the C run-time's srand/rand pair as Windows' runtime does, so that a seed
// gives the same students on every platform.
class CrtRandom {
public:
    explicit CrtRandom(uint32_t seed) : m_state(seed) {}
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};
