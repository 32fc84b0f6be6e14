#include "RosterPlace.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

// A folder that holds the roster, its lock or a link on the way must be closed to others;
// a folder above them may also be sticky, as /tmp is: others can then add entries to it but
// neither rename nor remove ours.
std::string FolderProblem(const std::string& dir, const struct stat& st, bool holdsOurFiles)
{
    if (!OursOrRoots(st))
        return "the folder " + Quoted(dir) + " belongs to another user";
    const bool openToOthers = WritableByOthers(st);
    if (openToOthers && (holdsOurFiles || (st.st_mode & S_ISVTX) == 0)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "the folder " + Quoted(dir) + " can be changed by other users (its mode is " + mode + ")";
    }
    return {};
}

// Checks dir, a path with no link left in it, and every folder above it up to /: another user
// who could rename any of them could put a folder of their own in our folder's place.
std::string ChainProblem(const std::string& dir, bool holdsOurFiles)
{
    for (std::string at = dir;; at = DirectoryOf(at)) {
        struct stat st;
        // Nothing can be planted in what is not a folder; the lock and the load tell of it.
        if (::lstat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::string problem = FolderProblem(at, st, holdsOurFiles && at == dir);
            if (!problem.empty())
                return problem;
        }
        if (at == "/" || at == ".")
            return {};
    }
}

struct Folder {
    std::string real;     // The folder's path has every link on its way followed; it is empty when it cannot be reached.
    std::string problem;  // The reason a missing folder was not made goes here.
};

std::string RealPath(const std::string& dir)
{
    char real[PATH_MAX];
    return ::realpath(dir.c_str(), real) ? std::string(real) : std::string();
}

// Reaches the folder, made when missing once the folders it would be made in are checked.
Folder ReachFolder(const std::string& dir)
{
    Folder folder{RealPath(dir), {}};
    if (!folder.real.empty() || errno != ENOENT)
        return folder;
    std::string existing = dir;
    std::string real;
    do {
        existing = DirectoryOf(existing);
        real = RealPath(existing);
    } while (real.empty() && errno == ENOENT && existing != "/" && existing != ".");
    if (real.empty())
        return folder;
    folder.problem = ChainProblem(real, false);
    if (!folder.problem.empty())
        return folder;
    StoreFailure ignored;  // The first save tells of a folder that cannot be made.
    MakeDirectories(dir, ignored);
    folder.real = RealPath(dir);
    return folder;
}

std::string FileProblem(int folder, const std::string& dir, const std::string& name)
{
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !OursOrRoots(st))
        return "the file " + Quoted(dir + "/" + name) + " belongs to another user";
    return {};
}

// A lock (and the running copy's socket beside it) belongs beside a regular file, or where
// one will be: never beside a device such as /dev/zero.
bool LockBelongsBeside(int folder, const std::string& name)
{
    struct stat st;
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode);
}

}  // namespace

FileInFolder RosterPlace::Roster() const
{
    return {folder ? folder->get() : -1, DirectoryOf(file), BaseNameOf(file)};
}

RosterPlace LocateRoster(const std::string& rosterPath)
{
    RosterPlace place;
    if (rosterPath.empty())
        return place;
    fs::path next(rosterPath);
    std::string dir;
    for (int hop = 0; hop < kMostLinksFollowed; ++hop) {
        const Folder folder = ReachFolder(next.has_parent_path() ? next.parent_path().string() : ".");
        dir = folder.real;
        place.unsafe = folder.problem;
        if (dir.empty()) {
            place.file = next.string();
            break;
        }
        place.file = (fs::path(dir) / next.filename()).string();
        place.unsafe = ChainProblem(dir, true);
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
    if (!place.unsafe.empty() || dir.empty())
        return place;

    Descriptor folder = OpenFolderAt(dir);
    struct stat st;
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0) {
        place.unsafe = "the folder " + Quoted(dir) + " cannot be opened (" + std::strerror(errno) + ")";
        return place;
    }
    // The folder opened must be as the one checked.
    place.unsafe = FolderProblem(dir, st, true);
    const std::string name = BaseNameOf(place.file);
    if (place.unsafe.empty())
        place.unsafe = FileProblem(folder.get(), dir, name);
    if (place.unsafe.empty())
        place.unsafe = FileProblem(folder.get(), dir, BaseNameOf(place.lockFile));
    if (!LockBelongsBeside(folder.get(), name))
        place.lockFile.clear();
    if (place.unsafe.empty())
        place.folder = std::make_shared<const Descriptor>(std::move(folder));
    return place;
}

std::string RosterFileProblem(const RosterPlace& place)
{
    return place.folder ? FileProblem(place.folder->get(), DirectoryOf(place.file), BaseNameOf(place.file)) : std::string();
}

bool OpenFolder(RosterPlace& place, StoreFailure& failure)
{
    if (place.folder)
        return true;
    const std::string dir = DirectoryOf(place.file);
    if (!MakeDirectories(dir, failure))
        return false;
    Descriptor folder = OpenFolderAt(dir);
    struct stat st;
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0)
        return Fail(failure, "open the folder " + dir, folder.valid() ? "fstat" : "open", errno);
    if (const std::string problem = FolderProblem(dir, st, true); !problem.empty()) {
        failure = {"use the folder " + dir, problem};
        return false;
    }
    place.folder = std::make_shared<const Descriptor>(std::move(folder));
    return true;
}
