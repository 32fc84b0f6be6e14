#pragma once

#include <thread>

namespace qm {

// Runs work(0) here and, when both, work(1) beside it on a second thread.
template <class Work> void OnTwo(bool both, Work work)
{
    if (!both) {
        work(0);
        return;
    }
    std::thread other([&] { work(1); });
    work(0);
    other.join();
}

}  // namespace qm
