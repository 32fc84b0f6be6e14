#pragma once

#include "PosixFile.h"

#include <optional>
#include <string>
#include <sys/types.h>

// The user's own Trash as freedesktop.org's Trash standard lays it out: the file in
// $XDG_DATA_HOME/Trash/files, and beside it in Trash/info/<name>.trashinfo the path it came
// from and when, so that a file manager lists it and can put it back.
namespace Trash {

// A file given to the Trash by Link.
struct Entry {
    Descriptor files;  // Trash/files
    Descriptor info;   // Trash/info
    std::string name;  // its name in Trash/files
    FileInFolder from;
    dev_t device = 0;
    ino_t inode = 0;
};

// Gives the Trash a hard link to the regular file (never a link to one), which stays where it
// is: a caller that then replaces the file has sent the old one to the Trash without copying
// a byte. Nothing, and nothing left behind, when the Trash cannot take it: it is on another
// file system, one of its folders is not the user's own or is open to other users, or the
// disk is full.
std::optional<Entry> Link(const FileInFolder& file);

// Takes the entry out of the Trash again while the file it came from is still the same file
// (its caller could not replace it after all); once that file has gone, the Trash holds the
// only copy and keeps it.
void WithdrawIfStillThere(const Entry& entry);

}  // namespace Trash
