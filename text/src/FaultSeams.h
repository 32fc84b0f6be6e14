// The tests make the engine meet here what no roster would: a table of weights that lacks one a
// text needs. Nothing else sets it. (A system without a second thread is in OnTwo.h.)
#pragma once

#include <atomic>

namespace qm::seams {

// While not zero, the weights of this character are left out of every table of weights.
inline std::atomic<char16_t> unweighedUnit{0};

}  // namespace qm::seams
