// Where the roster lives, from the command line and the environment: the file (the default) or a
// PostgreSQL server named by any connection string or URI libpq takes.
#pragma once

#include <string>
#include <vector>

struct ServerChoice {
    std::string address;  // empty: the file
    bool help = false;
    std::string importRoster;  // --import-roster FILE: a roster file put into the server's roster
    std::string error;         // a command line Quillmere does not understand
};

// --server ADDRESS (or --server=ADDRESS) holds over QUILLMERE_SERVER (environment: its value, or
// null); --import-roster FILE needs one of them.
ServerChoice ChooseServer(const std::vector<std::string>& arguments, const char* environment);

// What --help prints.
extern const char* const kUsage;
