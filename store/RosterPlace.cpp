#include "RosterPlace.h"

#include "PosixFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool OursOrRoots(const struct stat& st)
{
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// The folder with every link on its way followed, created when missing; empty when it
// cannot be reached.
std::string RealFolder(const std::string& dir)
{
    char real[PATH_MAX];
    if (!::realpath(dir.c_str(), real)) {
        if (errno != ENOENT)
            return {};
        StoreFailure ignored; // a folder that cannot be made is told by the first save
        MakeDirectories(dir, ignored);
        if (!::realpath(dir.c_str(), real))
            return {};
    }
    return real;
}

std::string FolderProblem(const std::string& dir)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {}; // nothing can be planted in what is not a folder; the lock and the load tell
    if (!OursOrRoots(st))
        return "the folder " + Quoted(dir) + " belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "the folder " + Quoted(dir) + " can be changed by other users (its mode is " + mode + ")";
    }
    return {};
}

std::string FileProblem(const std::string& file)
{
    struct stat st;
    if (::lstat(file.c_str(), &st) == 0 && !OursOrRoots(st))
        return "the file " + Quoted(file) + " belongs to another user";
    return {};
}

} // namespace

RosterPlace LocateRoster(const std::string& rosterPath)
{
    RosterPlace place;
    if (rosterPath.empty())
        return place;
    fs::path next(rosterPath);
    for (int hop = 0; hop < kMostLinksFollowed; ++hop) {
        const std::string dir = RealFolder(next.has_parent_path() ? next.parent_path().string() : ".");
        if (dir.empty()) {
            place.file = next.string();
            break;
        }
        place.file = (fs::path(dir) / next.filename()).string();
        place.unsafe = FolderProblem(dir);
        if (!place.unsafe.empty())
            break;
        struct stat st;
        if (::lstat(place.file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::string target;
        if (!ReadLink(place.file, target))
            break;
        const fs::path link(target);
        next = link.is_absolute() ? link : fs::path(dir) / link;
    }
    place.lockFile = place.file + ".lock";
    if (place.unsafe.empty())
        place.unsafe = FileProblem(place.file);
    if (place.unsafe.empty())
        place.unsafe = FileProblem(place.lockFile);
    return place;
}
