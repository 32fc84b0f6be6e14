#include "Trash.h"

#include "DataFilePath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Trash {
namespace {

// Beyond this many roster files of one name something else is wrong.
constexpr int kMostNames = 10'000;

// Another user who could write into the Trash could swap a folder of it for a link elsewhere.
bool Trusted(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0) && !WritableByOthers(st);
}

// Opens the folder name inside at, made (private) when missing, never through a link.
Descriptor OpenFolder(int at, const char* name)
{
    if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST)
        return {};
    Descriptor fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !Trusted(st))
        return {};
    return fd;
}

// Escapes a path as the Path key holds it: RFC 2396's unreserved characters and '/' as they
// are, every other byte percent-encoded.
std::string Escaped(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           std::string_view("/-_.!~*'()").find(c) != std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string InfoText(const std::string& escapedPath)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char date[32] = "";
    if (::localtime_r(&now, &local))
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + escapedPath + "\nDeletionDate=" + date + "\n";
}

// The candidates are "students.bin", then "students.2.bin", "students.3.bin", and so on.
std::string Candidate(const std::string& base, int n)
{
    if (n == 1)
        return base;
    const std::size_t dot = base.rfind('.');
    // The number is appended rather than "." + to_string(n), which GCC 12 warns of wrongly (-Wrestrict).
    std::string number(1, '.');
    number += std::to_string(n);
    return dot == std::string::npos || dot == 0 ? base + number : base.substr(0, dot) + number + base.substr(dot);
}

// The info is written and on disk before the file is linked: a file in the Trash without its
// info would be lost to the file manager.
bool WriteInfo(int fd, const std::string& text)
{
    return WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
}

// Only what InfoText writes, for the file at the path Escaped gives, is taken for ours.
bool IsOurInfo(const std::string& text, const std::string& escapedPath)
{
    const std::string head = "[Trash Info]\nPath=" + escapedPath + "\nDeletionDate=";
    constexpr std::size_t kDate = 19;  // A date such as 2027-01-03T22:44:31 takes this many bytes.
    return text.size() == head.size() + kDate + 1 && text.compare(0, head.size(), head) == 0 && text.back() == '\n';
}

// Tells whether name is one Candidate gives for base: base itself, or base with ".<n>" before
// its extension (or at its end), n from 2 on.
bool IsCandidateFor(const std::string& name, const std::string& base)
{
    if (name == base)
        return true;
    const std::size_t dot = base.rfind('.');
    const bool atEnd = dot == std::string::npos || dot == 0;
    const std::string stem = atEnd ? base : base.substr(0, dot);
    const std::string extension = atEnd ? std::string() : base.substr(dot);
    if (name.size() <= stem.size() + extension.size() + 1 || !name.starts_with(stem + ".") || !name.ends_with(extension))
        return false;
    const std::string number = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - extension.size());
    if (number.size() > 5 || number[0] == '0' ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int n = std::stoi(number);
    return n >= 2 && n <= kMostNames;
}

// A crash between writing an info file and moving its file leaves the info alone; a file
// manager would list an entry it cannot restore.
void RemoveOrphanInfos(const Entry& entry, const std::string& base, const std::string& escapedPath)
{
    Descriptor listed(::openat(entry.info.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* d = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
    if (!d)
        return;
    listed.Release();  // The call closedir closes it.
    constexpr std::string_view kSuffix = ".trashinfo";
    std::vector<std::string> orphans;
    while (const dirent* found = ::readdir(d)) {
        const std::string infoName = found->d_name;
        if (infoName.size() <= kSuffix.size() || !infoName.ends_with(kSuffix))
            continue;
        const std::string name = infoName.substr(0, infoName.size() - kSuffix.size());
        struct stat st;
        if (!IsCandidateFor(name, base) || ::fstatat(entry.files.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
            errno != ENOENT)
            continue;
        Descriptor fd(::openat(entry.info.get(), infoName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        char text[4096];
        const ssize_t n = fd.valid() ? ::pread(fd.get(), text, sizeof text, 0) : -1;
        if (n > 0 && IsOurInfo(std::string(text, static_cast<std::size_t>(n)), escapedPath))
            orphans.push_back(infoName);
    }
    ::closedir(d);
    for (const std::string& orphan : orphans)
        ::unlinkat(entry.info.get(), orphan.c_str(), 0);
}

// Moves the file from one name to another on one file system, never over a file.
bool MoveWithoutReplacing(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)  // EINVAL means a file system that cannot; a link and an unlink do the same.
        return false;
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0)
        return false;
    ::unlinkat(fromFolder, from.c_str(), 0);
    return true;
}

}  // namespace

std::optional<Entry> Move(const FileInFolder& from, const std::function<bool(const struct stat&)>& ours)
{
    const std::string home = DataHome();
    struct stat file;
    if (home.empty() || from.folder < 0 || !from.folderPath.starts_with('/') ||
        ::fstatat(from.folder, from.name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode))
        return std::nullopt;
    StoreFailure ignored;  // A Trash that cannot be made cannot take the file.
    if (!MakeDirectories(home, ignored))
        return std::nullopt;
    const Descriptor homeFd(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!homeFd.valid())
        return std::nullopt;
    const Descriptor trash = OpenFolder(homeFd.get(), "Trash");
    if (!trash.valid())
        return std::nullopt;
    Entry entry{OpenFolder(trash.get(), "files"), OpenFolder(trash.get(), "info"), {}, file.st_dev, file.st_ino};
    struct stat files;
    if (!entry.files.valid() || !entry.info.valid() || ::fstat(entry.files.get(), &files) != 0 || files.st_dev != file.st_dev)
        return std::nullopt;

    const std::string path = Escaped(from.folderPath + "/" + from.name);
    RemoveOrphanInfos(entry, from.name, path);
    const std::string info = InfoText(path);
    for (int n = 1; n <= kMostNames; ++n) {
        const std::string name = Candidate(from.name, n);
        const std::string infoName = name + ".trashinfo";
        // The info file claims the name: whoever creates it first owns the name.
        Descriptor fd(::openat(entry.info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        const bool written = WriteInfo(fd.get(), info) && fd.Close();
        if (written && MoveWithoutReplacing(from.folder, from.name, entry.files.get(), name)) {
            struct stat moved;
            // What was moved must be the file meant, and its move must be on disk before the
            // caller goes on as if the roster were gone.
            if (::fstatat(entry.files.get(), name.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(moved.st_mode) &&
                ours(moved) && ::fsync(entry.files.get()) == 0 && ::fsync(entry.info.get()) == 0 &&
                (::fsync(from.folder) == 0 || SyncDirectory(entry.files.get(), name))) {
                entry.name = name;
                entry.device = moved.st_dev;
                entry.inode = moved.st_ino;
                return entry;
            }
            if (MoveWithoutReplacing(entry.files.get(), name, from.folder, from.name))
                ::unlinkat(entry.info.get(), infoName.c_str(), 0);
            return std::nullopt;
        }
        const bool taken = written && errno == EEXIST;  // A file of that name is there without its info.
        ::unlinkat(entry.info.get(), infoName.c_str(), 0);
        if (!taken)
            return std::nullopt;
    }
    return std::nullopt;
}

bool Holds(const Entry& entry, std::span<const char> contents)
{
    Descriptor fd(::openat(entry.files.get(), entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || st.st_dev != entry.device || st.st_ino != entry.inode ||
        static_cast<std::size_t>(st.st_size) != contents.size())
        return false;
    std::vector<char> part(std::min<std::size_t>(contents.size(), std::size_t{1} << 20));
    for (std::size_t at = 0; at < contents.size(); at += part.size()) {
        const std::size_t size = std::min(part.size(), contents.size() - at);
        if (!ReadAllAt(fd.get(), part.data(), size, static_cast<off_t>(at)) ||
            std::memcmp(part.data(), contents.data() + at, size) != 0)
            return false;
    }
    return true;
}

}  // namespace Trash
