#pragma once

#include "CheckedFile.h"
#include "StoreFailure.h"
#include "StudentRecord.h"

#include <cstdint>
#include <string>

// A redo journal makes writing one record in place crash-safe. Before the record is overwritten,
// the journal beside the roster holds the record's old and new bytes, where it lies and which file
// it belongs to, with a checksum; it is removed once the record is on disk. A whole journal found
// at start is written again (writing it twice does no harm); a torn one means the roster was never
// touched.
//
// Layout, 400 bytes, little-endian:
//   0  "QMREDO01"        8   device      16  inode       24  file size
//   32 record offset     40  old record (176 bytes)   216 new record (176 bytes)
//   392 FNV-1a 64 of bytes 0 to 391
namespace EditJournal {

struct Entry {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t fileSize = 0;
    uint64_t offset = 0;
    StudentRecord before{};
    StudentRecord after{};
};

constexpr std::size_t kSize = 400;

// Returns the name of the journal of the roster file named rosterName, in the roster's folder.
std::string NameFor(const std::string& rosterName);

// Writes the journal in the folder and makes it durable, folder entry included.
bool Write(int folder, const std::string& journal, const Entry& entry, StoreFailure& failure);

// Reads the journal in the folder, into entry when it is whole.
CheckedFile::Found Read(int folder, const std::string& journal, Entry& entry, int& error);

}  // namespace EditJournal
