#pragma once

#include <string>

// What went wrong with the data file, in words the window can show the user.
struct StoreFailure {
    std::string operation;  // what the store was doing, e.g. "write the roster"
    std::string reason;     // the system's error text

    bool Failed() const { return !operation.empty(); }
};
