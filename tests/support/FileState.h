// These tell a file as it is now, and whether a save replaced it since (a save renames a new
// file over the old one, so the inode changes); and they set the flag that keeps even root from
// changing a file.
#pragma once

#include "RosterFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Returns the inode, or 0 when there is no such file.
inline ino_t InodeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct FileState {
    bool exists = false;
    std::string bytes;
    ino_t inode = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
};

inline FileState StateOf(const std::string& path)
{
    FileState s;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.inode = st.st_ino;
    s.bytes = RosterFolder::ReadFileAt(path);
    return s;
}

// Sets or clears the immutable flag of a file or folder (chattr +i): then not even root can
// change it. It returns false where that is not allowed or the file system lacks the flag.
inline bool SetImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
