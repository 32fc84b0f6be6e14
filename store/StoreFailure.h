#pragma once

#include <string>

// What went wrong with the data file, in words the window can show the user.
struct StoreFailure {
    std::string operation;  // what the store was doing, e.g. "write the roster"
    std::string reason;     // the system's error text
    // The file at the roster's path is not the one this store last read or wrote: nothing was
    // written, and the window asks the user which of the two rosters to keep.
    bool changedOutside = false;

    bool Failed() const { return !operation.empty(); }
};
