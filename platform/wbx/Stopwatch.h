#pragma once

#include <chrono>
#include <cstdint>

/// Measures elapsed time in milliseconds ("ticks") on the monotonic clock. Starts when made.
class WBxStopwatch {
public:
    WBxStopwatch() { Start(); }
    void Start() { m_start = std::chrono::steady_clock::now(); }
    std::int64_t GetTicksSinceStart() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }

private:
    std::chrono::steady_clock::time_point m_start{};
};
