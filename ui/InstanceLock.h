// Keeps a second copy of the program from running on the same roster: two copies
// would overwrite each other's saves.
#pragma once

#include <string>

class InstanceLock {
public:
    // Takes an exclusive lock on the file at lockPath, creating it when needed. A roster
    // file with other names (hard links) is reachable without passing lockPath, so it is
    // locked itself as well; those other names keep it on disk anyway.
    explicit InstanceLock(const std::string& lockPath, const std::string& rosterFile = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tells whether another copy holds the lock.
    bool HeldElsewhere() const { return m_heldElsewhere; }
    // Tells why no lock could be had at all, when it is held neither here nor elsewhere; the
    // program then runs unguarded rather than not at all.
    const std::string& Problem() const { return m_problem; }

private:
    bool Lock(int fd, const std::string& what);

    int m_lockFd = -1;
    int m_rosterFd = -1;
    bool m_heldElsewhere = false;
    std::string m_problem;
};
