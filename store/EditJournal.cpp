#include "EditJournal.h"

#include <array>
#include <cstring>

namespace EditJournal {
namespace {

constexpr char kKind[9] = "QMREDO01";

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

}  // namespace

std::string NameFor(const std::string& rosterName)
{
    // The name is built up in steps because GCC 12 warns wrongly about "." + std::string.
    std::string name = ".";
    name += rosterName;
    name += ".journal";
    return name;
}

bool Write(int folder, const std::string& journal, const Entry& entry, StoreFailure& failure)
{
    Layout out{};
    std::memcpy(out.data(), kKind, 8);
    ForEachField(entry, [&](std::size_t at, const void* field, std::size_t size) { std::memcpy(out.data() + at, field, size); });
    return CheckedFile::Write(folder, journal, out, "write the roster's journal", failure);
}

CheckedFile::Found Read(int folder, const std::string& journal, Entry& entry, int& error)
{
    Layout in;
    const CheckedFile::Found found = CheckedFile::Read(folder, journal, kKind, in, error);
    if (found == CheckedFile::Found::Whole)
        ForEachField(entry, [&](std::size_t at, void* field, std::size_t size) { std::memcpy(field, in.data() + at, size); });
    return found;
}

}  // namespace EditJournal
