#include "RosterFile.h"

#include "AppendNote.h"
#include "EditJournal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace RosterFile {
namespace {

constexpr std::size_t kRecordSize = sizeof(StudentRecord);
// Freeing a big old file takes the file system a while; below this it is quick.
constexpr off_t kFreedInBackgroundFrom = off_t{16} << 20;

Identity IdentityOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Without this a write past RLIMIT_FSIZE kills the program. With the signal ignored, the write
// fails with EFBIG and is told like any other failed save.
void IgnoreFileSizeSignal()
{
    static const bool ignored = [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

// The file is opened without blocking, so that a FIFO cannot hang the program, and never
// through a link, which only someone other than this program could have put there since the
// start.
int OpenIn(const FileInFolder& file, int flags)
{
    if (file.folder < 0) {
        errno = ENOENT;
        return -1;
    }
    return ::openat(file.folder, file.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

std::string TemporaryPrefix(const FileInFolder& file)
{
    // The prefix is built up in steps because GCC 12 warns wrongly about "." + std::string.
    std::string prefix = ".";
    prefix += file.name;
    prefix += ".tmp-";
    return prefix;
}

constexpr std::size_t kTemporarySuffix = 6;

// Makes a name beside the roster that the next start removes if a crash leaves it behind.
bool TemporaryName(const FileInFolder& file, std::string& name)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kTemporarySuffix];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return false;
    name = TemporaryPrefix(file);
    for (const unsigned char r : random)
        name += kLetters[r % (sizeof kLetters - 1)];
    return true;
}

// Creates a new file of our own beside the roster, with a name no other file has, mode 0600.
Descriptor CreateTemporary(const FileInFolder& file, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!TemporaryName(file, name))
            return Descriptor();
        Descriptor fd(::openat(file.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    return Descriptor();
}

// A crash between creating and renaming a new roster leaves it behind.
void RemoveStaleTemporaries(const FileInFolder& file)
{
    if (file.folder < 0)
        return;
    const std::string prefix = TemporaryPrefix(file);
    Descriptor listed(::openat(file.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* d = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
    if (!d)
        return;
    listed.Release();  // The call closedir closes it.
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + kTemporarySuffix && name.compare(0, prefix.size(), prefix) == 0)
            ::unlinkat(file.folder, name.c_str(), 0);
    }
    ::closedir(d);
}

// Refuses a file that is not a regular file or has no write bit at all (root could
// open it anyway, and a rename ignores the target's mode).
bool CheckMode(const struct stat& st, StoreFailure& failure)
{
    if (!S_ISREG(st.st_mode)) {
        failure = {"replace the roster", "it is not a regular file"};
        return false;
    }
    return (st.st_mode & 0222) != 0 || Fail(failure, "open the roster for writing", "", EACCES);
}

// This also refuses a file that is immutable or on a read-only file system; the file stays open
// in probe.
bool CheckWritable(const FileInFolder& file, const struct stat& st, Descriptor& probe, StoreFailure& failure)
{
    if (!CheckMode(st, failure))
        return false;
    probe = Descriptor(OpenIn(file, O_WRONLY));
    return probe.valid() || Fail(failure, "open the roster for writing", "openat", errno);
}

// Opens the file, once what a crash left beside it is gone.
bool OpenForWriting(const FileInFolder& file, int flags, Descriptor& fd, StoreFailure& failure)
{
    RemoveStaleTemporaries(file);
    fd = Descriptor(OpenIn(file, flags));
    return fd.valid() || Fail(failure, "open the roster for writing", "openat", errno);
}

// Checks that the open file is still the one this store last read or wrote, and writable.
bool StillTheFile(int fd, const Identity& identity, const char* operation, struct stat& st, StoreFailure& failure)
{
    if (::fstat(fd, &st) != 0)
        return Fail(failure, operation, "fstat", errno);
    if (!(IdentityOf(st) == identity))
        return ChangedOutside(failure, operation);
    return CheckMode(st, failure);
}

// After a failed write the file is no longer what its writer expects, but it is still ours.
bool FailTouched(int fd, Identity& identity, StoreFailure& failure, const char* operation, const char* call, int error)
{
    struct stat st;
    if (::fstat(fd, &st) == 0)
        identity = IdentityOf(st);
    return Fail(failure, operation, call, error);
}

// Puts the new file at the roster's name, and only where the file there is still the one
// expected: an exchange of the two names, then a look at what came out. Where the file
// system cannot exchange names, the check just before the rename has to do.
// On a failure the temporary name is cleared where it no longer holds the new file.
bool RenameOver(const FileInFolder& file, std::string& temporary, const Identity& expected, StoreFailure& failure)
{
    const char* const operation = "replace the roster";
    if (expected.Absent()) {
        if (::renameat2(file.folder, temporary.c_str(), file.folder, file.name.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            return ChangedOutside(failure, operation);
        if (errno != EINVAL)
            return Fail(failure, operation, "renameat2", errno);
        if (!Current(file).Absent())
            return ChangedOutside(failure, operation);
        return ::renameat(file.folder, temporary.c_str(), file.folder, file.name.c_str()) == 0 ||
               Fail(failure, operation, "renameat", errno);
    }
    if (::renameat2(file.folder, temporary.c_str(), file.folder, file.name.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno == ENOENT)
            return ChangedOutside(failure, operation);
        if (errno != EINVAL)
            return Fail(failure, operation, "renameat2", errno);
        if (!(Current(file) == expected))
            return ChangedOutside(failure, operation);
        return ::renameat(file.folder, temporary.c_str(), file.folder, file.name.c_str()) == 0 ||
               Fail(failure, operation, "renameat", errno);
    }
    // The old file now has the temporary name.
    if (Current({file.folder, file.folderPath, temporary}) == expected) {
        ::unlinkat(file.folder, temporary.c_str(), 0);
        return true;
    }
    if (::renameat2(file.folder, temporary.c_str(), file.folder, file.name.c_str(), RENAME_EXCHANGE) != 0)
        temporary.clear();  // The temporary name holds the other file now, which must not go.
    return ChangedOutside(failure, operation);
}

// The last reference to a replaced file goes on a thread of its own, so that the
// user does not wait while the file system frees it.
void CloseInBackground(Descriptor file)
{
    if (!file.valid())
        return;
    try {
        std::thread([fd = file.get()] { ::close(fd); }).detach();
        file.Release();
    } catch (const std::system_error&) {
    }
}

// Only the bytes that differ between a journal's old and new record can have been
// written over; any other difference means the journal belongs to another state of
// the file.
bool MadeOfEither(const StudentRecord& found, const StudentRecord& before, const StudentRecord& after)
{
    const auto* f = reinterpret_cast<const unsigned char*>(&found);
    const auto* b = reinterpret_cast<const unsigned char*>(&before);
    const auto* a = reinterpret_cast<const unsigned char*>(&after);
    for (std::size_t i = 0; i < kRecordSize; ++i)
        if (f[i] != b[i] && f[i] != a[i])
            return false;
    return true;
}

// A start that finds a journal or a note it cannot act on calls this: the roster is left alone for
// the run, and the journal or note waits for a start that can.
bool LeaveAlone(StoreFailure& failure, std::string what, int error)
{
    failure = {"finish the last change", what + " (" + std::generic_category().message(error) + ")"};
    failure.error = error;
    return false;
}

// Tells whether the bytes the note tells of are all in the file, as they were appended.
bool AppendIsWhole(int fd, const AppendNote::Entry& note, uint64_t size, bool& whole)
{
    whole = false;
    if (size - note.sizeBefore < note.length)
        return true;
    std::vector<char> buffer(std::min<uint64_t>(note.length, uint64_t{1} << 20));
    uint64_t checksum = CheckedFile::kChecksumStart;
    for (uint64_t at = 0; at < note.length;) {
        const std::size_t part = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), note.length - at));
        if (!ReadAllAt(fd, buffer.data(), part, static_cast<off_t>(note.sizeBefore + at)))
            return false;
        checksum = CheckedFile::Checksum(buffer.data(), part, checksum);
        at += part;
    }
    whole = checksum == note.checksum;
    return true;
}

// An append that a crash stopped part-way is cut off, so that the roster holds all of it or none.
bool CutUnfinishedAppend(const FileInFolder& file, StoreFailure& failure)
{
    const std::string name = AppendNote::NameFor(file.name);
    AppendNote::Entry note;
    int error = 0;
    switch (AppendNote::Read(file.folder, name, note, error)) {
    case CheckedFile::Found::None: return true;
    case CheckedFile::Found::Unreadable:
        return LeaveAlone(failure, "the note of an unfinished append, " + name + ", could not be read", error);
    case CheckedFile::Found::Torn:  // Nothing was appended yet.
        CheckedFile::Remove(file.folder, name);
        return true;
    case CheckedFile::Found::Whole: break;
    }
    Descriptor fd(OpenIn(file, O_RDONLY));
    if (!fd.valid() && errno != ENOENT)
        return LeaveAlone(failure, "an unfinished append could not be checked in the roster", errno);
    struct stat st;
    if (fd.valid() && ::fstat(fd.get(), &st) != 0)
        return LeaveAlone(failure, "an unfinished append could not be checked in the roster", errno);
    // The note is for a file that is gone, another file, or a state of this one before the append.
    if (!fd.valid() || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_dev) != note.device ||
        static_cast<uint64_t>(st.st_ino) != note.inode || static_cast<uint64_t>(st.st_size) <= note.sizeBefore) {
        CheckedFile::Remove(file.folder, name);
        return true;
    }
    bool whole = false;
    if (!AppendIsWhole(fd.get(), note, static_cast<uint64_t>(st.st_size), whole))
        return LeaveAlone(failure, "an unfinished append could not be read in the roster", errno);
    if (!whole) {
        Descriptor cut(OpenIn(file, O_WRONLY));
        if (!cut.valid() || ::ftruncate(cut.get(), static_cast<off_t>(note.sizeBefore)) != 0 || ::fsync(cut.get()) != 0)
            return LeaveAlone(failure, "an unfinished append could not be cut off the roster", errno);
    }
    CheckedFile::Remove(file.folder, name);
    return true;
}

// The record a journal names lies wholly within the file it was written for (an offset
// near 2^64 must not wrap round to a small one).
bool NamesARecordOf(const EditJournal::Entry& entry, const struct stat& st)
{
    return S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_dev) == entry.device &&
           static_cast<uint64_t>(st.st_ino) == entry.inode && static_cast<uint64_t>(st.st_size) == entry.fileSize &&
           entry.offset % kRecordSize == 0 && entry.offset <= entry.fileSize && entry.fileSize - entry.offset >= kRecordSize;
}

// An edit whose journal is whole and belongs to the roster is written (again).
Recovery CompleteEdit(const FileInFolder& file, UnwrittenEdit& unwritten, StoreFailure& failure)
{
    const std::string journal = EditJournal::NameFor(file.name);
    EditJournal::Entry entry;
    int error = 0;
    switch (EditJournal::Read(file.folder, journal, entry, error)) {
    case CheckedFile::Found::None: return Recovery::Clean;
    case CheckedFile::Found::Unreadable:
        LeaveAlone(failure, "the journal of an unfinished edit, " + journal + ", could not be read", error);
        return Recovery::Failed;
    case CheckedFile::Found::Torn:  // The roster was never touched.
        CheckedFile::Remove(file.folder, journal);
        return Recovery::Clean;
    case CheckedFile::Found::Whole: break;
    }

    Descriptor fd(OpenIn(file, O_RDWR));
    const bool writable = fd.valid();
    if (!fd.valid()) {
        if (errno == ENOENT) {
            CheckedFile::Remove(file.folder, journal);  // Its file is gone.
            return Recovery::Clean;
        }
        fd = Descriptor(OpenIn(file, O_RDONLY));
    }
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        LeaveAlone(failure, "an unfinished edit could not be checked in the roster", errno);
        return Recovery::Failed;
    }
    const bool sameFile = NamesARecordOf(entry, st);
    StudentRecord found;
    if (sameFile && !ReadAllAt(fd.get(), &found, kRecordSize, static_cast<off_t>(entry.offset))) {
        LeaveAlone(failure, "an unfinished edit could not be read in the roster", errno);
        return Recovery::Failed;
    }
    if (!sameFile || !MadeOfEither(found, entry.before, entry.after)) {
        CheckedFile::Remove(file.folder, journal);  // The journal belongs to another file, or another state of this one.
        return Recovery::Clean;
    }
    if (writable && WriteAllAt(fd.get(), &entry.after, kRecordSize, static_cast<off_t>(entry.offset)) &&
        ::fdatasync(fd.get()) == 0 && fd.Close()) {
        CheckedFile::Remove(file.folder, journal);
        return Recovery::Clean;
    }
    unwritten = {static_cast<std::size_t>(entry.offset / kRecordSize), entry.after};
    return Recovery::EditUnwritten;
}

}  // namespace

bool ChangedOutside(StoreFailure& failure, std::string operation)
{
    failure = {std::move(operation), "the roster file was changed outside Quillmere", {}, 0, true};
    return false;
}

bool Identity::operator==(const Identity& other) const
{
    return device == other.device && inode == other.inode && size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

Identity Current(const FileInFolder& file)
{
    struct stat st;
    if (file.folder < 0 || ::fstatat(file.folder, file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return IdentityOf(st);
}

ReadResult Read(const FileInFolder& file, RecordArray& records, Identity& identity, StoreFailure& failure,
                const std::function<void()>& opened)
{
    Descriptor fd(OpenIn(file, O_RDONLY));
    if (!fd.valid()) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        Fail(failure, "open the roster for reading", "openat", errno);
        return ReadResult::NotOpened;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        Fail(failure, "read the roster", "fstat", errno);
        return ReadResult::NotOpened;
    }
    // A device such as /dev/zero would be read until memory runs out.
    if (!S_ISREG(st.st_mode)) {
        failure = {"read the roster", "it is not a regular file"};
        return ReadResult::NotOpened;
    }
    records.clear();
    opened();
    identity = IdentityOf(st);

    std::size_t bytes = 0;
    try {
        const std::size_t count = static_cast<std::size_t>(st.st_size) / kRecordSize;
        // The array keeps room for the students the user adds next, so that the first Add does
        // not move the whole roster; the room is also all that is read of what another program
        // may be adding right now.
        records.resize(count + std::max<std::size_t>(256, count / 32));
        const std::size_t room = records.size() * kRecordSize;
        char* const buffer = reinterpret_cast<char*>(records.data());
        while (bytes < room) {
            const ssize_t n = ::read(fd.get(), buffer + bytes, std::min(room - bytes, std::size_t{1} << 30));
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                const int error = errno;
                records.resize(bytes / kRecordSize);
                Fail(failure, "read the roster", "read", error);
                return ReadResult::Incomplete;
            }
            bytes += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        records.clear();
        failure = {"load the roster", "there is not enough memory"};
        return ReadResult::Incomplete;
    }
    records.resize(bytes / kRecordSize);
    return ReadResult::Read;
}

bool Replace(const FileInFolder& file, std::span<const StudentRecord> records, Identity& identity, StoreFailure& failure)
{
    IgnoreFileSizeSignal();
    struct stat old;
    const bool exists = file.folder >= 0 && ::fstatat(file.folder, file.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && file.folder >= 0 && errno != ENOENT)
        return Fail(failure, "look at the roster file", "fstatat", errno);
    if (exists ? !(IdentityOf(old) == identity) : !identity.Absent())
        return ChangedOutside(failure, "replace the roster");
    // A large old file is held open across the rename, so that the last reference is dropped off this thread.
    Descriptor replaced;
    if (exists && !CheckWritable(file, old, replaced, failure))
        return false;
    if (!exists || old.st_size < kFreedInBackgroundFrom)
        replaced = Descriptor();

    RemoveStaleTemporaries(file);
    std::string temporary;
    Descriptor fd = file.folder >= 0 ? CreateTemporary(file, temporary) : Descriptor();
    if (!fd.valid())
        return Fail(failure, "create a new file in " + file.folderPath, file.folder >= 0 ? "openat" : "",
                    file.folder >= 0 ? errno : ENOENT);

    auto abandon = [&](std::string operation, const char* call, int error) {
        ::unlinkat(file.folder, temporary.c_str(), 0);
        return Fail(failure, std::move(operation), call, error);
    };
    if (exists) {
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0)
            return abandon("keep the roster's permissions", "fchmod", errno);
        // Root saving a user's roster must not take it away from the user.
        if (::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0)) {
            [[maybe_unused]] const int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
        }
    }
    if (!WriteAll(fd.get(), records.data(), records.size_bytes()))
        return abandon("write the roster", "write", errno);
    if (::fsync(fd.get()) != 0)
        return abandon("write the roster to disk", "fsync", errno);
    struct stat written;
    if (::fstat(fd.get(), &written) != 0)
        return abandon("write the roster", "fstat", errno);
    if (!fd.Close())
        return abandon("write the roster to disk", "close", errno);

    if (!RenameOver(file, temporary, identity, failure)) {
        if (!temporary.empty())
            ::unlinkat(file.folder, temporary.c_str(), 0);
        return false;
    }
    identity = IdentityOf(written);
    CloseInBackground(std::move(replaced));
    // A journal or a note left by a change that failed belongs to the file just replaced.
    RemoveCompanions(file);

    // The new roster is in place; syncing the folder makes the rename itself
    // durable, and until it is, the old file may come back after a power cut.
    if (!SyncDirectory(file.folder, file.name))
        return Fail(failure, "write the roster to disk", "fsync", errno);
    return true;
}

bool Append(const FileInFolder& file, Descriptor& written, std::span<const StudentRecord> records, Identity& identity,
            StoreFailure& failure)
{
    IgnoreFileSizeSignal();
    if (!OpenForWriting(file, O_WRONLY | O_APPEND, written, failure))
        return false;
    struct stat st;
    if (!StillTheFile(written.get(), identity, "append to the roster", st, failure))
        return false;
    // One record is whole or, cut short, a partial record that reading ignores; more records
    // could be cut between two of them.
    const std::string note = AppendNote::NameFor(file.name);
    const bool noted = records.size() > 1;
    if (noted &&
        !AppendNote::Write(file.folder, note,
                           {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
                            records.size_bytes(), CheckedFile::Checksum(records.data(), records.size_bytes())},
                           failure))
        return false;
    if (!WriteAll(written.get(), records.data(), records.size_bytes())) {
        const int error = errno;
        // No partial record may be left behind; failing that, the note has the next start cut it off.
        if (::ftruncate(written.get(), st.st_size) == 0 && noted)
            CheckedFile::Remove(file.folder, note);
        return FailTouched(written.get(), identity, failure, "append to the roster", "write", error);
    }
    if (::fstat(written.get(), &st) != 0)
        return Fail(failure, "append to the roster", "fstat", errno);
    identity = IdentityOf(st);
    return true;
}

bool Sync(const FileInFolder& file, Descriptor& written, StoreFailure& failure)
{
    // Until the records are on disk, the note stays for the next start to check them.
    if (::fsync(written.get()) != 0) {
        const int error = errno;
        written = Descriptor();
        return Fail(failure, "write the roster to disk", "fsync", error);
    }
    if (!written.Close())
        return Fail(failure, "write the roster to disk", "close", errno);
    CheckedFile::Remove(file.folder, AppendNote::NameFor(file.name));
    return true;
}

bool WriteRecord(const FileInFolder& file, std::size_t position, const StudentRecord& record, Identity& identity,
                 StoreFailure& failure)
{
    IgnoreFileSizeSignal();
    Descriptor fd;
    struct stat st;
    if (!OpenForWriting(file, O_RDWR, fd, failure) || !StillTheFile(fd.get(), identity, "write the roster", st, failure))
        return false;
    const off_t offset = static_cast<off_t>(position * kRecordSize);
    if (offset + static_cast<off_t>(kRecordSize) > st.st_size)
        return Fail(failure, "write the roster", "", EINVAL);

    EditJournal::Entry entry;
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    entry.fileSize = static_cast<uint64_t>(st.st_size);
    entry.offset = static_cast<uint64_t>(offset);
    entry.after = record;
    if (!ReadAllAt(fd.get(), &entry.before, kRecordSize, offset))
        return Fail(failure, "read the roster", "pread", errno);
    if (std::memcmp(&entry.before, &record, kRecordSize) == 0)
        return true;

    const std::string journal = EditJournal::NameFor(file.name);
    if (!EditJournal::Write(file.folder, journal, entry, failure))
        return false;
    // From here on the journal stays until the record is on disk: a torn write
    // is completed from it at the next start.
    if (!WriteAllAt(fd.get(), &record, kRecordSize, offset))
        return FailTouched(fd.get(), identity, failure, "write the roster", "pwrite", errno);
    if (::fstat(fd.get(), &st) != 0)
        return Fail(failure, "write the roster", "fstat", errno);
    identity = IdentityOf(st);
    if (::fdatasync(fd.get()) != 0)
        return Fail(failure, "write the roster to disk", "fdatasync", errno);
    if (!fd.Close())
        return Fail(failure, "write the roster to disk", "close", errno);
    CheckedFile::Remove(file.folder, journal);
    return true;
}

bool Truncate(const FileInFolder& file, std::size_t count, Identity& identity, StoreFailure& failure)
{
    Descriptor fd;
    struct stat st;
    if (!OpenForWriting(file, O_WRONLY, fd, failure) || !StillTheFile(fd.get(), identity, "shorten the roster", st, failure))
        return false;
    const auto size = static_cast<off_t>(count * kRecordSize);
    if (size > st.st_size)
        return Fail(failure, "shorten the roster", "", EINVAL);
    if (::ftruncate(fd.get(), size) != 0)
        return FailTouched(fd.get(), identity, failure, "shorten the roster", "ftruncate", errno);
    if (::fstat(fd.get(), &st) != 0)
        return Fail(failure, "shorten the roster", "fstat", errno);
    identity = IdentityOf(st);
    if (::fsync(fd.get()) != 0)
        return Fail(failure, "write the roster to disk", "fsync", errno);
    if (!fd.Close())
        return Fail(failure, "write the roster to disk", "close", errno);
    return true;
}

bool Remove(const FileInFolder& file, const Identity& identity, StoreFailure& failure)
{
    const char* const operation = "remove the roster";
    std::string aside;
    if (file.folder < 0 || !TemporaryName(file, aside))
        return Fail(failure, operation, file.folder < 0 ? "" : "getrandom", file.folder < 0 ? ENOENT : errno);
    // The file is moved out of the way first, and only then looked at, so that no file put there meanwhile goes.
    if (::renameat2(file.folder, file.name.c_str(), file.folder, aside.c_str(), RENAME_NOREPLACE) != 0)
        return errno == ENOENT ? ChangedOutside(failure, operation) : Fail(failure, operation, "renameat2", errno);
    if (!(Current({file.folder, file.folderPath, aside}) == identity)) {
        ::renameat2(file.folder, aside.c_str(), file.folder, file.name.c_str(), RENAME_NOREPLACE);
        return ChangedOutside(failure, operation);
    }
    ::unlinkat(file.folder, aside.c_str(), 0);
    RemoveCompanions(file);
    // Should a power cut bring the roster back, the Trash holds it as well, so there is no failure to tell.
    SyncDirectory(file.folder, file.name);
    return true;
}

void RemoveCompanions(const FileInFolder& file)
{
    CheckedFile::Remove(file.folder, EditJournal::NameFor(file.name));
    CheckedFile::Remove(file.folder, AppendNote::NameFor(file.name));
}

Recovery Recover(const FileInFolder& file, UnwrittenEdit& unwritten, StoreFailure& failure)
{
    if (file.folder < 0)
        return Recovery::Clean;
    RemoveStaleTemporaries(file);
    if (!CutUnfinishedAppend(file, failure))
        return Recovery::Failed;
    return CompleteEdit(file, unwritten, failure);
}

}  // namespace RosterFile
