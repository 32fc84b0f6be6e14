#include "EditJournal.h"

#include "PosixFile.h"

#include <array>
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
using Layout = std::array<unsigned char, kSize>;

// Calls copy(place in the layout, field, size) for each field of the entry.
template <class EntryType, class Copy> void ForEachField(EntryType& entry, Copy copy)
{
    copy(8, &entry.device, 8);
    copy(16, &entry.inode, 8);
    copy(24, &entry.fileSize, 8);
    copy(32, &entry.offset, 8);
    copy(40, &entry.before, sizeof(StudentRecord));
    copy(216, &entry.after, sizeof(StudentRecord));
}

} // namespace

std::string NameFor(const std::string& rosterName)
{
    // (built up in steps: GCC 12 warns wrongly about "." + std::string)
    std::string name = ".";
    name += rosterName;
    name += ".journal";
    return name;
}

bool Write(int folder, const std::string& journal, const Entry& entry, StoreFailure& failure)
{
    Layout out{};
    std::memcpy(out.data(), kMagic, 8);
    ForEachField(entry, [&](std::size_t at, const void* field, std::size_t size) {
        std::memcpy(out.data() + at, field, size);
    });
    const uint64_t checksum = Fnv1a(out.data(), kChecksumAt);
    std::memcpy(out.data() + kChecksumAt, &checksum, 8);

    // Made afresh, so that nothing planted at its name (a link to another file) is written through.
    Remove(folder, journal);
    Descriptor fd(::openat(folder, journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.valid())
        return Fail(failure, "write the roster's journal", errno);
    // Durable only once the folder that names it is synced too.
    if (WriteAll(fd.get(), out.data(), kSize) && ::fdatasync(fd.get()) == 0 && fd.Close() && SyncDirectory(folder))
        return true;
    const int error = errno;
    Remove(folder, journal);
    return Fail(failure, "write the roster's journal", error);
}

std::optional<Entry> Read(int folder, const std::string& journal)
{
    Descriptor fd(::openat(folder, journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kSize))
        return std::nullopt;
    Layout in;
    if (!ReadAllAt(fd.get(), in.data(), kSize, 0) || std::memcmp(in.data(), kMagic, 8) != 0)
        return std::nullopt;
    uint64_t checksum;
    std::memcpy(&checksum, in.data() + kChecksumAt, 8);
    if (checksum != Fnv1a(in.data(), kChecksumAt))
        return std::nullopt;
    Entry entry;
    ForEachField(entry, [&](std::size_t at, void* field, std::size_t size) { std::memcpy(field, in.data() + at, size); });
    return entry;
}

void Remove(int folder, const std::string& journal)
{
    ::unlinkat(folder, journal.c_str(), 0);
}

} // namespace EditJournal
