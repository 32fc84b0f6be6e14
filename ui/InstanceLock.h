// Keeps a second copy of the program from running on the same roster: two copies
// would overwrite each other's saves.
#pragma once

#include <string>

class InstanceLock {
public:
    // Takes an exclusive lock on the file at lockPath, creating the file (and its
    // folder, 0700) when needed.
    explicit InstanceLock(const std::string& lockPath);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Whether another copy holds the lock. When the lock file cannot be made at all,
    // the program runs unguarded rather than not at all.
    bool HeldElsewhere() const { return m_heldElsewhere; }

    // The lock file beside the roster file.
    static std::string PathBeside(const std::string& dataFile);

private:
    int m_fd = -1;
    bool m_heldElsewhere = false;
};
