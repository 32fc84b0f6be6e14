// What the tests make the engine meet where no roster would: a system with no thread to give,
// and a table of weights that lacks one a text needs. Nothing else sets them.
#pragma once

#include <atomic>

namespace qm::seams {

// While set, a thread the engine starts fails to start, as when the system has none left.
inline std::atomic<bool> noThreads{false};
// While not zero, the weights of this character are left out of every table of weights.
inline std::atomic<char16_t> unweighedUnit{0};

}  // namespace qm::seams
