// Splits work between this thread and a second one. The text engine's sorts and the list's
// share it.
#pragma once

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace qm {

// While this is set, the second thread fails to start, as when the system has none left. Tests set it.
inline std::atomic<bool> g_noSecondThread{false};

// Runs work(0) here and, when both is set, work(1) beside it on a second thread. Where no
// thread can be had, work(1) runs here after work(0). An exception from either is thrown here
// once both have ended.
template <class Work> void OnTwo(bool both, Work work)
{
    if (!both) {
        work(0);
        return;
    }
    std::exception_ptr otherFailed;
    std::thread other;
    try {
        if (g_noSecondThread)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        other = std::thread([&] {
            try {
                work(1);
            } catch (...) {
                otherFailed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {  // No thread is free, so both halves run here.
    }
    try {
        work(0);
    } catch (...) {
        if (other.joinable())
            other.join();
        throw;
    }
    if (other.joinable())
        other.join();
    else
        work(1);
    if (otherFailed)
        std::rethrow_exception(otherFailed);
}

}  // namespace qm
