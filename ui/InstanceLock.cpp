/*
 * Takes flock locks in the constructor, without waiting, and holds them through open descriptors
 * until the destructor closes them. The lock file comes first; the roster file is locked too only
 * when it is a regular file with two or more links. A failure sets either m_heldElsewhere or
 * m_problem, and the caller has to look at both after construction.
 */
#include "InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenLockFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS))
        return fd;
    // A lock file we may not write (on a read-only mount, or made immutable) still locks:
    // flock needs no more than a descriptor open for reading.
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

InstanceLock::InstanceLock(const std::string& lockPath, const std::string& rosterFile)
{
    m_lockFd = OpenLockFile(lockPath);
    if (m_lockFd < 0) {
        m_problem = "could not open \"" + lockPath + "\" (" + std::strerror(errno) + ")";
        return;
    }
    if (!Lock(m_lockFd, lockPath))
        return;
    struct stat st;
    if (rosterFile.empty() || ::stat(rosterFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2)
        return;
    // O_NONBLOCK keeps this open from waiting, should the path name a FIFO by now.
    m_rosterFd = ::open(rosterFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_rosterFd < 0) {
        m_problem = "could not open \"" + rosterFile + "\" (" + std::strerror(errno) + ")";
        return;
    }
    Lock(m_rosterFd, rosterFile);
}

bool InstanceLock::Lock(int fd, const std::string& what)
{
    int rc;
    // EINTR says nothing about the lock, only that a signal came in between, so the call is
    // repeated.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return true;
    if (errno == EWOULDBLOCK)
        m_heldElsewhere = true;
    else
        m_problem = "could not lock \"" + what + "\" (" + std::strerror(errno) + ")";
    return false;
}

InstanceLock::~InstanceLock()
{
    if (m_rosterFd >= 0)
        ::close(m_rosterFd);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}
