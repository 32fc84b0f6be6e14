#pragma once

#include "PosixFile.h"
#include "StoreFailure.h"

#include <memory>
#include <string>

// A RosterPlace tells where a roster really lives, and whether this run may touch it. Another user
// who can change a folder on the way to the roster or its lock could plant a link there that makes
// our next save overwrite any file of ours, or hold the lock so that we never start.
struct RosterPlace {
    std::string file;      // The roster's path has every symlink followed.
    std::string lockFile;  // The lock lies beside that file, so that every path to the roster meets one lock.
                           // It is empty where no lock belongs: beside what is not a regular file.
    std::string unsafe;    // The reason the roster must be left alone in this run goes here; it is empty when it is safe.
    // The folder of file is opened once at start, so that whatever happens to its path later, every
    // read and save goes to the folder that was checked. It is empty while the folder is missing.
    std::shared_ptr<const Descriptor> folder;

    FileInFolder Roster() const;
};

// Follows rosterPath's links and checks each folder on the way (the one rosterPath names,
// the one of every link, the one of the file they lead to): each must belong to us or to
// root and be closed to writing by group and others, and so must every folder above them
// up to /, where a sticky folder such as /tmp may be open to all. An existing roster or lock
// file must belong to us or to root. Missing folders are created (mode 0700), as the first
// start needs them for the lock; nothing is created below a folder that fails the check. An
// empty path (no data folder could be found) gives an empty place.
RosterPlace LocateRoster(const std::string& rosterPath);

// Tells why the roster file there may not be used now (it belongs to another user); empty when it may.
std::string RosterFileProblem(const RosterPlace& place);

// Makes the place's folder (mode 0700) when it was missing at start, and opens it for good.
bool OpenFolder(RosterPlace& place, StoreFailure& failure);
