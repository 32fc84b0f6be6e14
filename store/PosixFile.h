#pragma once

#include "StoreFailure.h"

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// A file descriptor that is closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor();

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int Release();
    // Closes now, so that the caller sees the result.
    bool Close();

private:
    int m_fd = -1;
};

// Records a failure of the system call named (empty for a refusal of the store's own) with
// error and the system's text for it. It always returns false.
bool Fail(StoreFailure& failure, std::string operation, std::string call, int error);

// These make whole writes and reads despite short transfers and signals; they return false with errno set.
bool WriteAll(int fd, const void* data, std::size_t size);
bool WriteAllAt(int fd, const void* data, std::size_t size, off_t offset);
bool ReadAllAt(int fd, void* data, std::size_t size, off_t offset);

// A FileInFolder names a file by its name in a folder that was opened once: renaming or replacing
// any folder on the folder's path afterwards changes nothing of which file this is.
struct FileInFolder {
    int folder = -1;         // The folder stays -1 while there is no such folder.
    std::string folderPath;  // Messages name the folder by this path, and a missing folder is made from it.
    std::string name;
};

// Tells whether other users can change the folder's entries: its mode lets others write, or a
// group other than the user's own private group does (see PrivateGroup.h).
bool WritableByOthers(const struct stat& st);

// Opens a folder for use with openat and the like: for reading when we may, else (a folder we
// may only pass through) for its path alone.
Descriptor OpenFolderAt(const std::string& dir);

// Makes the entries of a folder (a new, renamed or removed file) durable.
bool SyncDirectory(const std::string& dir);
// A folder opened for its path alone cannot be synced through that descriptor: it is opened
// again for reading, and where we may only pass through it, the file system that holds it is
// synced through entry, a file in it.
bool SyncDirectory(int folder, const std::string& entry);
// Creates the folder and every missing one above it, private to us. A new folder is only there
// for good once the folder holding it is synced too.
bool MakeDirectories(const std::string& dir, StoreFailure& failure);

// A path may pass through this many symlinks, as the system itself allows.
constexpr int kMostLinksFollowed = 40;
// Reads what the symlink at link holds, as it stands; it returns false with errno set.
bool ReadLink(const std::string& link, std::string& target);

std::string DirectoryOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
