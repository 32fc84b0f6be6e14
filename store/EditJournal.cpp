#include "EditJournal.h"

#include "PosixFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace EditJournal {
namespace {

constexpr char kMagic[8] = {'Q', 'M', 'R', 'E', 'D', 'O', '0', '1'};
constexpr std::size_t kChecksumAt = kSize - 8;

uint64_t Fnv1a(const unsigned char* data, std::size_t size)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The records and the numbers are stored as they lie in memory, which is
// little-endian on every machine the roster file is used on.
struct Layout {
    unsigned char bytes[kSize];

    void Put(std::size_t at, const void* value, std::size_t size) { std::memcpy(bytes + at, value, size); }
    void Get(std::size_t at, void* value, std::size_t size) const { std::memcpy(value, bytes + at, size); }
};

} // namespace

std::string PathFor(const std::string& target)
{
    std::string name = DirectoryOf(target);
    name += "/.";
    name += BaseNameOf(target);
    name += ".journal";
    return name;
}

bool Write(const std::string& journal, const Entry& entry, StoreFailure& failure)
{
    Layout out{};
    out.Put(0, kMagic, 8);
    out.Put(8, &entry.device, 8);
    out.Put(16, &entry.inode, 8);
    out.Put(24, &entry.fileSize, 8);
    out.Put(32, &entry.offset, 8);
    out.Put(40, &entry.before, sizeof(StudentRecord));
    out.Put(216, &entry.after, sizeof(StudentRecord));
    const uint64_t checksum = Fnv1a(out.bytes, kChecksumAt);
    out.Put(kChecksumAt, &checksum, 8);

    Descriptor fd(::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.valid())
        return Fail(failure, "write the roster's journal", errno);
    if (!WriteAll(fd.get(), out.bytes, kSize) || ::fdatasync(fd.get()) != 0) {
        const int error = errno;
        Remove(journal);
        return Fail(failure, "write the roster's journal", error);
    }
    if (!fd.Close() || !SyncDirectory(DirectoryOf(journal))) {
        const int error = errno;
        Remove(journal);
        return Fail(failure, "write the roster's journal", error);
    }
    return true;
}

std::optional<Entry> Read(const std::string& journal)
{
    Descriptor fd(::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kSize))
        return std::nullopt;
    Layout in;
    if (!ReadAllAt(fd.get(), in.bytes, kSize, 0) || std::memcmp(in.bytes, kMagic, 8) != 0)
        return std::nullopt;
    uint64_t checksum;
    in.Get(kChecksumAt, &checksum, 8);
    if (checksum != Fnv1a(in.bytes, kChecksumAt))
        return std::nullopt;
    Entry entry;
    in.Get(8, &entry.device, 8);
    in.Get(16, &entry.inode, 8);
    in.Get(24, &entry.fileSize, 8);
    in.Get(32, &entry.offset, 8);
    in.Get(40, &entry.before, sizeof(StudentRecord));
    in.Get(216, &entry.after, sizeof(StudentRecord));
    return entry;
}

void Remove(const std::string& journal)
{
    ::unlink(journal.c_str());
}

} // namespace EditJournal
