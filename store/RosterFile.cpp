#include "RosterFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace RosterFile {
namespace {

constexpr std::size_t kRecordSize = sizeof(StudentRecord);

bool Fail(StoreFailure& failure, std::string operation, int error)
{
    failure = {std::move(operation), std::generic_category().message(error)};
    return false;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now, so that the caller sees the result.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

Identity IdentityOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Saving through a symlink must replace the file it points to, not the link.
bool ResolveLinks(std::string& path, StoreFailure& failure)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT || Fail(failure, "look at the roster file", errno);
        if (!S_ISLNK(st.st_mode))
            return true;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n < 0)
            return Fail(failure, "follow the roster's link", errno);
        std::string next(target, static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : DirectoryOf(path) + "/" + next;
    }
    return Fail(failure, "follow the roster's link", ELOOP);
}

bool MakeDirectories(const std::string& dir, StoreFailure& failure)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) || Fail(failure, "create the folder " + dir, ENOTDIR);
    for (std::size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
        const std::string prefix = dir.substr(0, end);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return Fail(failure, "create the folder " + prefix, errno);
        if (end == std::string::npos)
            return true;
    }
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min<std::size_t>(size, std::size_t{1} << 30));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A crash between creating and renaming a new roster leaves it behind.
void RemoveStaleTemporaries(const std::string& dir, const std::string& prefix)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
    ::closedir(d);
}

// Refuses a file that is not a regular file or has no write bit at all (root could
// open it anyway, and a rename ignores the target's mode).
bool CheckMode(const struct stat& st, StoreFailure& failure)
{
    if (!S_ISREG(st.st_mode)) {
        failure = {"replace the roster", "it is not a regular file"};
        return false;
    }
    return (st.st_mode & 0222) != 0 || Fail(failure, "open the roster for writing", EACCES);
}

// Also refuses one that is immutable or on a read-only file system.
bool CheckWritable(const std::string& path, const struct stat& st, StoreFailure& failure)
{
    if (!CheckMode(st, failure))
        return false;
    FileDescriptor probe(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    return probe.valid() || Fail(failure, "open the roster for writing", errno);
}

} // namespace

bool Identity::operator==(const Identity& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

Identity Current(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return IdentityOf(st);
}

ReadResult Read(const std::string& path, std::vector<StudentRecord>& records, Identity& identity,
                StoreFailure& failure, const std::function<void()>& opened)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        Fail(failure, "open the roster for reading", errno);
        return ReadResult::NotOpened;
    }
    opened();
    records.clear();
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        Fail(failure, "read the roster", errno);
        return ReadResult::Incomplete;
    }
    identity = IdentityOf(st);

    std::size_t bytes = 0;
    try {
        const std::size_t count = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) / kRecordSize : 0;
        // Room for the students the user adds next, so that the first Add does not
        // move the whole roster.
        records.reserve(count + std::max<std::size_t>(256, count / 32));
        records.resize(count);
        for (;;) {
            if (bytes == records.size() * kRecordSize) // the file may have grown since fstat
                records.resize(records.size() + std::max<std::size_t>(4096, records.size() / 8));
            char* buffer = reinterpret_cast<char*>(records.data());
            const std::size_t room = std::min<std::size_t>(records.size() * kRecordSize - bytes, std::size_t{1} << 30);
            const ssize_t n = ::read(fd.get(), buffer + bytes, room);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                const int error = errno;
                records.resize(bytes / kRecordSize);
                Fail(failure, "read the roster", error);
                return ReadResult::Incomplete;
            }
            bytes += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        records.resize(std::min(records.size(), bytes / kRecordSize));
        failure = {"load the roster", "there is not enough memory"};
        return ReadResult::Incomplete;
    }
    records.resize(bytes / kRecordSize);
    return ReadResult::Read;
}

bool Replace(const std::string& path, std::span<const StudentRecord> records, Identity& identity,
             StoreFailure& failure)
{
    std::string target = path;
    if (!ResolveLinks(target, failure))
        return false;
    const std::string dir = DirectoryOf(target);
    if (!MakeDirectories(dir, failure))
        return false;

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return Fail(failure, "look at the roster file", errno);
    if (exists && !CheckWritable(target, old, failure))
        return false;

    // (built up in steps: GCC 12 warns wrongly about "." + std::string)
    std::string prefix = ".";
    prefix += BaseNameOf(target);
    prefix += ".tmp-";
    RemoveStaleTemporaries(dir, prefix);
    std::string temporary = dir + "/" + prefix + "XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC)); // created exclusively, mode 0600
    if (!fd.valid())
        return Fail(failure, "create a new file in " + dir, errno);

    auto abandon = [&](std::string operation, int error) {
        ::unlink(temporary.c_str());
        return Fail(failure, std::move(operation), error);
    };
    if (exists) {
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0)
            return abandon("keep the roster's permissions", errno);
        // Root saving a user's roster must not take it away from the user.
        if (::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0)) {
            [[maybe_unused]] const int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
        }
    }
    if (!WriteAll(fd.get(), reinterpret_cast<const char*>(records.data()), records.size_bytes()))
        return abandon("write the roster", errno);
    if (::fsync(fd.get()) != 0)
        return abandon("write the roster to disk", errno);
    struct stat written;
    if (::fstat(fd.get(), &written) != 0)
        return abandon("write the roster", errno);
    if (!fd.Close())
        return abandon("write the roster to disk", errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return abandon("replace the roster", errno);

    // The new roster is in place; syncing the folder makes the rename itself durable.
    if (FileDescriptor d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); d.valid())
        ::fsync(d.get());
    identity = IdentityOf(written);
    return true;
}

bool Append(const std::string& path, std::span<const StudentRecord> records, Identity& identity,
            StoreFailure& failure)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!fd.valid())
        return Fail(failure, "open the roster for writing", errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return Fail(failure, "append to the roster", errno);
    if (!(IdentityOf(st) == identity)) {
        failure = {"append to the roster", "the file was changed by another program"};
        return false;
    }
    if (!CheckMode(st, failure))
        return false;
    if (!WriteAll(fd.get(), reinterpret_cast<const char*>(records.data()), records.size_bytes())) {
        const int error = errno;
        // Leave no partial record behind.
        [[maybe_unused]] const int ignored = ::ftruncate(fd.get(), st.st_size);
        return Fail(failure, "append to the roster", error);
    }
    if (::fstat(fd.get(), &st) != 0)
        return Fail(failure, "append to the roster", errno);
    if (!fd.Close())
        return Fail(failure, "append to the roster", errno);
    identity = IdentityOf(st);
    return true;
}

bool Sync(const std::string& path, StoreFailure& failure)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return Fail(failure, "write the roster to disk", errno);
    return ::fsync(fd.get()) == 0 || Fail(failure, "write the roster to disk", errno);
}

} // namespace RosterFile
