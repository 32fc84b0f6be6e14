#pragma once

#include <string>

// This tells what went wrong with the data file, in words the window can show the user, and as
// the system told it, for code that must tell one failure from another (a full disk is ENOSPC).
struct StoreFailure {
    std::string operation;  // It is what the store was doing, e.g. "write the roster".
    std::string reason;     // It is the system's error text.
    std::string call{};     // It is the system call that failed, e.g. "fsync"; empty when none did.
    int error = 0;          // It is its errno, or 0 when the store refused for a reason of its own.
    // The file at the roster's path is not the one this store last read or wrote: nothing was
    // written, and the window asks the user which of the two rosters to keep.
    bool changedOutside = false;

    bool Failed() const { return !operation.empty(); }
};
