#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Makes system calls of the store fail on demand. This test program defines the
// calls itself, so the store, linked in statically, calls these definitions, which
// pass on to the C library unless a failure is armed.
namespace failing_calls {

enum class Call { FsyncOfAFile, FsyncOfAFolder, Fdatasync, Read, Write };

// Arms a failure: the calls after the first `skip` fail with error, `times` of them (-1: all).
void Arm(Call call, int error, int skip = 0, int times = -1);
void DisarmAll();

// From now on each write moves at most bytesPerCall bytes, after a pause of pauseMicroseconds,
// as a slow disk takes a large write in parts: a kill then lands part-way through one.
void SlowWrites(std::size_t bytesPerCall, unsigned pauseMicroseconds);

// SyncedFolders names the folders fsync was called on, by device and inode.
struct FolderId {
    unsigned long long device, inode;
    bool operator==(const FolderId&) const = default;
};
std::vector<FolderId> SyncedFolders();
FolderId IdOf(const std::string& folder);

}  // namespace failing_calls
