#pragma once

#include <string>

// A StoreFailure tells what went wrong with the data file, in words the window can show the user,
// and as the system told it, for code that must tell one failure from another (a full disk is
// ENOSPC).
struct StoreFailure {
    std::string operation;  // The store was doing this, e.g. "write the roster".
    std::string reason;     // The system gives this error text.
    std::string call{};     // The system call that failed goes here, e.g. "fsync"; it is empty when none did.
    int error = 0;          // The call's errno goes here, or 0 when the store refused for a reason of its own.
    // The file at the roster's path is not the one this store last read or wrote: nothing was
    // written, and the window asks the user which of the two rosters to keep.
    bool changedOutside = false;

    bool Failed() const { return !operation.empty(); }
};
