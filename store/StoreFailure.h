#pragma once

#include <string>

// What went wrong with the data file, in words the window can show the user, and as the
// system told it, for code that must tell one failure from another (a full disk is ENOSPC).
struct StoreFailure {
    std::string operation;  // what the store was doing, e.g. "write the roster"
    std::string reason;     // the system's error text
    std::string call{};     // the system call that failed, e.g. "fsync"; empty when none did
    int error = 0;          // its errno; 0 when the store refused for a reason of its own

    bool Failed() const { return !operation.empty(); }
};
