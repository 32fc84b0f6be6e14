#pragma once

#include "CheckedFile.h"
#include "StoreFailure.h"

#include <cstdint>
#include <string>

// Makes an append of many records all or nothing across a crash. Before the records go to
// the end of the roster, a note beside it tells the roster's size before them, how many
// bytes they take and their checksum; it is removed once they are on disk. A whole note
// found at start means the append may have stopped part-way: unless every byte of it is in
// the roster, the roster is cut back to its size before. A torn note means nothing was
// appended yet.
//
// Layout, 56 bytes, little-endian:
//   0  "QMAPND01"   8  device   16  inode   24  size before   32  bytes appended
//   40 FNV-1a 64 of the bytes appended   48 FNV-1a 64 of bytes 0 to 47
namespace AppendNote {

struct Entry {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t sizeBefore = 0;
    uint64_t length = 0;
    uint64_t checksum = 0;
};

// Returns the name of the note of the roster file named rosterName, in the roster's folder.
std::string NameFor(const std::string& rosterName);

// Writes the note in the folder and makes it durable, folder entry included.
bool Write(int folder, const std::string& note, const Entry& entry, StoreFailure& failure);

// Reads the note in the folder, into entry when it is whole.
CheckedFile::Found Read(int folder, const std::string& note, Entry& entry, int& error);

}  // namespace AppendNote
