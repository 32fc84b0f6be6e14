/*
 * Writes and reads small files whose last 8 bytes are a checksum of everything before them. Write
 * seals the caller's buffer, creates the file and syncs its data before its folder; Read tests
 * file type, size, kind and checksum and sorts the outcome into a Found. Both work relative to an
 * open folder descriptor and keep no state between calls.
 */
#include "CheckedFile.h"

#include "PosixFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CheckedFile {

// Passing one part's result as the next part's hash gives the same sum as hashing both parts in
// one go.
uint64_t Checksum(const void* data, std::size_t size, uint64_t hash)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

bool Write(int folder, const std::string& name, std::span<unsigned char> contents, const char* operation, StoreFailure& failure)
{
    // The caller's buffer must have at least 8 bytes, or this subtraction wraps round.
    const std::size_t checksumAt = contents.size() - 8;
    const uint64_t checksum = Checksum(contents.data(), checksumAt);
    std::memcpy(contents.data() + checksumAt, &checksum, 8);

    // The file is made afresh, so that nothing planted at its name (a link to another file) is written through.
    Remove(folder, name);
    // O_EXCL makes the open fail if something has taken the name again since the Remove.
    Descriptor fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.valid())
        return Fail(failure, operation, "openat", errno);
    // The file is durable only once the folder that names it is synced too.
    const char* const failed = !WriteAll(fd.get(), contents.data(), contents.size()) ? "write"
                               : ::fdatasync(fd.get()) != 0                          ? "fdatasync"
                               : !fd.Close()                                         ? "close"
                               : !SyncDirectory(folder, name)                        ? "fsync"
                                                                                     : nullptr;
    if (!failed)
        return true;
    // Remove may overwrite errno, so the failed step's value is saved before it.
    const int error = errno;
    Remove(folder, name);
    return Fail(failure, operation, failed, error);
}

Found Read(int folder, const std::string& name, const char (&kind)[9], std::span<unsigned char> contents, int& error)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, which the
    // S_ISREG test then turns away.
    Descriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        error = errno;
        if (error == ENOENT)
            return Found::None;
        return error == ELOOP ? Found::Torn : Found::Unreadable;  // A link is none of ours.
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        error = errno;
        return Found::Unreadable;
    }
    if (!S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(contents.size()))
        return Found::Torn;
    if (!ReadAllAt(fd.get(), contents.data(), contents.size(), 0)) {
        error = errno;
        return Found::Unreadable;
    }
    const std::size_t checksumAt = contents.size() - 8;
    uint64_t checksum;
    std::memcpy(&checksum, contents.data() + checksumAt, 8);
    // Only 8 bytes are compared, since the ninth of kind is its terminating NUL. By now contents
    // has been overwritten, even when the answer is Torn.
    if (std::memcmp(contents.data(), kind, 8) != 0 || checksum != Checksum(contents.data(), checksumAt))
        return Found::Torn;
    return Found::Whole;
}

void Remove(int folder, const std::string& name)
{
    ::unlinkat(folder, name.c_str(), 0);
}

}  // namespace CheckedFile
