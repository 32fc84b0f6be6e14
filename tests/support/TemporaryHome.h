// Every test and benchmark program runs in a home of its own: before any static object of
// the program (the roster store among them) is constructed, HOME and the XDG folders point
// into a fresh temporary folder, which is removed when the program ends. Linking the
// support library is enough; nothing needs to be called. QUILLMERE_SERVER and libpq's PG*
// variables are cleared, and its password and service files point at nothing, so that no
// test reaches a server other than one it started itself.
#pragma once

#include <string>

// Returns the temporary home of this process (also $HOME). Its data folder is $XDG_DATA_HOME.
const std::string& TemporaryHome();
