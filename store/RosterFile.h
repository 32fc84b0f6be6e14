#pragma once

#include "PosixFile.h"
#include "RecordArray.h"
#include "StoreFailure.h"
#include "StudentRecord.h"

#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>

// RosterFile works on the data file on disk: it reads it whole, replaces it atomically, appends to
// it and writes one record in place. The file is named within its folder, opened once (see
// RosterPlace), and never through a symlink: the links were followed at start.
namespace RosterFile {

// An identity holds enough of a file's state to tell whether anyone has touched its records
// since we did: a change of its mode, owner or links alone is none. The default one stands for
// no file.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    bool Absent() const { return size < 0; }
    bool operator==(const Identity&) const;
};

// Records the failure of a save that found, at the roster's path, another file than the one it
// expected (or a file where it expected none): nothing is written over it.
bool ChangedOutside(StoreFailure& failure, std::string operation);

enum class ReadResult { Read, Missing, NotOpened, Incomplete };

// Reads every whole record into records; a trailing partial record is dropped.
// Only a regular file is read, and no more of it than its size when it was opened
// and room for what a writer may add meanwhile. Once the file is open, records is
// emptied and opened() runs; on a failure part-way the records read so far stay.
ReadResult Read(const FileInFolder& file, RecordArray& records, Identity& identity, StoreFailure& failure,
                const std::function<void()>& opened);

// Writes the records to a new file beside file and renames it over file, so that
// the old roster stays whole until the new one is complete and on disk. Only the file
// described by identity is replaced (with an absent identity, only where there is no file
// yet), and identity then describes the new one. An existing file that may not be written
// is left untouched.
bool Replace(const FileInFolder& file, std::span<const StudentRecord> records, Identity& identity, StoreFailure& failure);

// Adds records at the end of the file, which must still be the one described by identity. After any
// failure that touched the file, identity describes it as it is now (which then no longer holds
// what its writer expects); the same holds for the two below. The bytes go through written, which
// it opens and leaves open so that the sync that makes them durable sees any error in writing them.
// More than one record are all or nothing across a crash: a note beside the roster lets the next
// start cut off the part of them that made it.
bool Append(const FileInFolder& file, Descriptor& written, std::span<const StudentRecord> records, Identity& identity,
            StoreFailure& failure);
// Makes what went through written durable and closes it; the append is then complete.
bool Sync(const FileInFolder& file, Descriptor& written, StoreFailure& failure);

// Overwrites the record at position, in the file described by identity, through
// the edit journal: a crash at any moment leaves the old record or the new one.
bool WriteRecord(const FileInFolder& file, std::size_t position, const StudentRecord& record, Identity& identity,
                 StoreFailure& failure);

// Cuts the file described by identity back to its first count records and syncs
// it. The records that stay are never rewritten, and the file's size changes in one
// step of the file system's journal, so a crash leaves the old roster or the new one.
bool Truncate(const FileInFolder& file, std::size_t count, Identity& identity, StoreFailure& failure);

// Removes the file described by identity from its folder, and only that file.
bool Remove(const FileInFolder& file, const Identity& identity, StoreFailure& failure);
// Removes the journal and note beside a roster that has gone: they belong to it alone.
void RemoveCompanions(const FileInFolder& file);

// An UnwrittenEdit's journal matches the roster but could not be written into it.
struct UnwrittenEdit {
    std::size_t position = 0;
    StudentRecord record{};
};

enum class Recovery {
    Clean,          // The roster is as the last change left it.
    EditUnwritten,  // The edit could not be written into the file and is in unwritten instead.
    Failed,         // A journal or note could not be read, or the roster could not be checked
                    // against it (failure tells), so the roster must be left alone for the run.
};

// Tidies up after a crash: cuts off an append that stopped part-way, completes an edit
// whose journal is whole and belongs to the roster, discards any other journal or note,
// and removes leftover new files.
Recovery Recover(const FileInFolder& file, UnwrittenEdit& unwritten, StoreFailure& failure);

// Returns the identity of the file now, or one with size -1 when it cannot be seen.
Identity Current(const FileInFolder& file);

}  // namespace RosterFile
