/*
 * Wraps POSIX file and folder calls so that callers get a complete result or a false with its
 * cause. A Descriptor owns one open number and hands it on by move, so a single object closes it.
 * The transfer loops and the folder syncs leave their cause in errno, which MakeDirectories passes
 * through Fail into a StoreFailure. A folder that OpenFolderAt could open for its path alone goes
 * to the SyncDirectory that takes an entry name, which has fallbacks for it.
 */
#include "PosixFile.h"

#include "PrivateGroup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
// Linux moves at most about 2 GB in one call.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number, which the
    // destructor would close again.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Descriptor::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool Descriptor::Close()
{
    // Release runs first, so the destructor finds -1 and cannot close the number a second time,
    // even when close reports an error.
    return ::close(Release()) == 0;
}

bool Fail(StoreFailure& failure, std::string operation, std::string call, int error)
{
    failure = {std::move(operation), std::generic_category().message(error), std::move(call), error};
    return false;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        // A short write moves on by n and loops: 2.5 GiB takes at least three calls, of at most 1
        // GiB each.
        const ssize_t n = ::write(fd, at, std::min(size, kMaxTransfer));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAllAt(int fd, const void* data, std::size_t size, off_t offset)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, at, std::min(size, kMaxTransfer), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += n;
        offset += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAllAt(int fd, void* data, std::size_t size, off_t offset)
{
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd, at, std::min(size, kMaxTransfer), offset);
        if (n < 0 && errno == EINTR)
            continue;
        // At the end of the file pread returns 0 without setting errno, so this branch has to
        // supply a cause.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;  // The file is shorter than it said.
            return false;
        }
        at += n;
        offset += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncDirectory(const std::string& dir)
{
    Descriptor d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!d.valid())
        return false;
    if (::fsync(d.get()) != 0)
        return false;
    return d.Close();
}

bool WritableByOthers(const struct stat& st)
{
    // Mode 0777 is true at once; for 0775 the answer rests on the group lookup, which mode 0755
    // never reaches.
    return (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && !PrivateGroup::IsOwnPrivateGroup(st.st_gid));
}

Descriptor OpenFolderAt(const std::string& dir)
{
    Descriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() && errno == EACCES)
        folder = Descriptor(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder;
}

bool SyncDirectory(int folder, const std::string& entry)
{
    if (::fsync(folder) == 0)
        return true;
    // fsync gives EBADF on a descriptor opened with O_PATH; another error means that the sync
    // itself failed.
    if (errno != EBADF)
        return false;
    Descriptor readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.valid())
        return ::fsync(readable.get()) == 0;
    if (errno != EACCES)
        return false;
    // O_NONBLOCK keeps the open from waiting when entry is a FIFO, and O_NOFOLLOW keeps a symlink
    // from leading to another file system.
    Descriptor inside(::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return inside.valid() && ::syncfs(inside.get()) == 0;
}

bool MakeDirectories(const std::string& dir, StoreFailure& failure)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) || Fail(failure, "create the folder " + dir, "", ENOTDIR);
    // Starting at 1 skips a leading slash: "/a/b" gives "/a", then npos, for which substr takes
    // the whole path. Parents come first because mkdir makes one level at a time.
    for (std::size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
        const std::string prefix = dir.substr(0, end);
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            if (!SyncDirectory(DirectoryOf(prefix)))
                return Fail(failure, "create the folder " + prefix, "fsync", errno);
        } else if (errno != EEXIST) {
            return Fail(failure, "create the folder " + prefix, "mkdir", errno);
        }
        if (end == std::string::npos)
            return true;
    }
}

bool ReadLink(const std::string& link, std::string& target)
{
    char text[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), text, sizeof text);
    if (n < 0)
        return false;
    // readlink writes no terminating null, so the length must come from n.
    target.assign(text, static_cast<std::size_t>(n));
    return true;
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
