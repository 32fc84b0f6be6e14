#include "Trash.h"

#include "DataFilePath.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace Trash {
namespace {

// Beyond this many roster files of one name something else is wrong.
constexpr int kMostNames = 10'000;

// Another user who could write into the Trash could swap a folder of it for a link elsewhere.
bool Trusted(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder name inside at, made (private) when missing, never through a link.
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

// A path as the Path key holds it: RFC 2396's unreserved characters and '/' as they are,
// every other byte percent-encoded.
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

std::string InfoText(const std::string& from)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char date[32] = "";
    if (::localtime_r(&now, &local))
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + Escaped(from) + "\nDeletionDate=" + date + "\n";
}

// "students.bin", then "students.2.bin", "students.3.bin", ...
std::string Candidate(const std::string& base, int n)
{
    if (n == 1)
        return base;
    const std::size_t dot = base.rfind('.');
    // appended rather than "." + to_string(n), which GCC 12 warns of wrongly (-Wrestrict)
    std::string number(1, '.');
    number += std::to_string(n);
    return dot == std::string::npos || dot == 0 ? base + number : base.substr(0, dot) + number + base.substr(dot);
}

// Written and on disk before the file is linked: a file in the Trash without its info would
// be lost to the file manager.
bool WriteInfo(int fd, const std::string& text)
{
    return WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
}

}  // namespace

std::optional<Entry> Link(const FileInFolder& from)
{
    const std::string home = DataHome();
    struct stat file;
    if (home.empty() || from.folder < 0 || !from.folderPath.starts_with('/') ||
        ::fstatat(from.folder, from.name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode))
        return std::nullopt;
    StoreFailure ignored;  // a Trash that cannot be made cannot take the file
    if (!MakeDirectories(home, ignored))
        return std::nullopt;
    const Descriptor homeFd(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!homeFd.valid())
        return std::nullopt;
    const Descriptor trash = OpenFolder(homeFd.get(), "Trash");
    if (!trash.valid())
        return std::nullopt;
    Entry entry{OpenFolder(trash.get(), "files"), OpenFolder(trash.get(), "info"), {}, from, file.st_dev, file.st_ino};
    struct stat files;
    if (!entry.files.valid() || !entry.info.valid() || ::fstat(entry.files.get(), &files) != 0 || files.st_dev != file.st_dev)
        return std::nullopt;

    const std::string info = InfoText(from.folderPath + "/" + from.name);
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
        if (written && ::linkat(from.folder, from.name.c_str(), entry.files.get(), name.c_str(), 0) == 0) {
            entry.name = name;
            // The link must be on disk before the caller's replacement takes the old name away.
            if (::fsync(entry.files.get()) == 0 && ::fsync(entry.info.get()) == 0)
                return entry;
            WithdrawIfStillThere(entry);
            return std::nullopt;
        }
        const bool taken = written && errno == EEXIST;  // a file of that name without its info
        ::unlinkat(entry.info.get(), infoName.c_str(), 0);
        if (!taken)
            return std::nullopt;
    }
    return std::nullopt;
}

void WithdrawIfStillThere(const Entry& entry)
{
    struct stat now;
    if (entry.name.empty() || ::fstatat(entry.from.folder, entry.from.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != entry.device || now.st_ino != entry.inode)
        return;
    ::unlinkat(entry.files.get(), entry.name.c_str(), 0);
    ::unlinkat(entry.info.get(), (entry.name + ".trashinfo").c_str(), 0);
}

}  // namespace Trash
