// ChooseServer tells where the roster lives, from the command line and the environment: the file
// (the default) or a PostgreSQL server named by any connection string or URI libpq takes.
#pragma once

#include <string>
#include <vector>

struct ServerChoice {
    std::string address;  // A roster in the file leaves it empty.
    bool help = false;
    std::string importRoster;  // With --import-roster FILE, a roster file is put into the server's roster.
    std::string error;         // It names a command line Quillmere does not understand.
};

// Here --server ADDRESS (or --server=ADDRESS) holds over QUILLMERE_SERVER (environment: its
// value, or null); --import-roster FILE needs one of them.
ServerChoice ChooseServer(const std::vector<std::string>& arguments, const char* environment);

// --help prints this.
extern const char* const kUsage;
