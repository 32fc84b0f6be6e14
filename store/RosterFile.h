#pragma once

#include "StoreFailure.h"
#include "StudentRecord.h"

#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

// The data file on disk: reading it whole, replacing it atomically, appending to it.
namespace RosterFile {

// Enough of a file's state to tell whether anyone has touched it since we did.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    bool operator==(const Identity&) const;
};

enum class ReadResult { Read, Missing, NotOpened, Incomplete };

// Reads every whole record into records; a trailing partial record is dropped.
// Once the file is open, opened() runs and records is emptied; on a failure
// part-way the records read so far stay.
ReadResult Read(const std::string& path, std::vector<StudentRecord>& records, Identity& identity,
                StoreFailure& failure, const std::function<void()>& opened);

// Writes the records to a new file beside path and renames it over path, so that
// the old roster stays whole until the new one is complete and on disk. An existing
// file that may not be written is left untouched; a symlink is written through.
bool Replace(const std::string& path, std::span<const StudentRecord> records, Identity& identity,
             StoreFailure& failure);

// Adds records at the end of the file, which must still be the one described by
// identity; the caller syncs once when it is done.
bool Append(const std::string& path, std::span<const StudentRecord> records, Identity& identity,
            StoreFailure& failure);

bool Sync(const std::string& path, StoreFailure& failure);

// The identity of the file at path now, or one with size -1 when it cannot be seen.
Identity Current(const std::string& path);

} // namespace RosterFile
