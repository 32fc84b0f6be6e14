#pragma once

#include "PosixFile.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// The user's own Trash is laid out as freedesktop.org's Trash standard says: the file in
// $XDG_DATA_HOME/Trash/files, and beside it in Trash/info/<name>.trashinfo the path it came from
// and when, so that a file manager lists it and can put it back.
namespace Trash {

// An entry is a file given to the Trash by Move.
struct Entry {
    Descriptor files;  // Trash/files stays open here.
    Descriptor info;   // Trash/info stays open here.
    std::string name;  // The file has this name in Trash/files.
    dev_t device = 0;
    ino_t inode = 0;
};

// Moves the regular file (never a link to one) into the Trash, so that its path is free for the
// desktop's Restore to put it back, but only when ours says that it is the file meant;
// otherwise it puts the file back where it was. Before that, info files this program wrote for
// a file at that path and which a crash left without their file are removed. Nothing moves, and
// nothing is left behind, when the Trash cannot take it: it is on another file system, one of
// its folders is not the user's own or is open to other users, or the disk is full.
std::optional<Entry> Move(const FileInFolder& file, const std::function<bool(const struct stat&)>& ours);

// Tells whether the entry is still in the Trash as it was given, holding exactly contents.
bool Holds(const Entry& entry, std::span<const char> contents);

}  // namespace Trash
