/*
 * Turns an Entry into the 56 bytes of a note and back. The byte positions stand in ForEachField
 * alone, which both Write and Read go through, so the two directions cannot drift apart;
 * CheckedFile handles the file itself and sets and checks the closing checksum.
 */
#include "AppendNote.h"

#include <array>
#include <cstring>

namespace AppendNote {
namespace {

constexpr char kKind[9] = "QMAPND01";
using Layout = std::array<unsigned char, 56>;

// The offsets start after the 8-byte kind and the last field ends at 48, which leaves bytes 48 to
// 55 for CheckedFile's checksum.
template <class EntryType, class Copy> void ForEachField(EntryType& entry, Copy copy)
{
    copy(8, &entry.device);
    copy(16, &entry.inode);
    copy(24, &entry.sizeBefore);
    copy(32, &entry.length);
    copy(40, &entry.checksum);
}

}  // namespace

std::string NameFor(const std::string& rosterName)
{
    // The name is built up in steps because GCC 12 warns wrongly about "." + std::string.
    std::string name = ".";
    name += rosterName;
    name += ".append";
    return name;
}

bool Write(int folder, const std::string& note, const Entry& entry, StoreFailure& failure)
{
    Layout out{};
    std::memcpy(out.data(), kKind, 8);
    ForEachField(entry, [&](std::size_t at, const uint64_t* field) { std::memcpy(out.data() + at, field, 8); });
    return CheckedFile::Write(folder, note, out, "write the note of the append", failure);
}

CheckedFile::Found Read(int folder, const std::string& note, Entry& entry, int& error)
{
    Layout in;
    const CheckedFile::Found found = CheckedFile::Read(folder, note, kKind, in, error);
    // Unless the note is whole, entry keeps what the caller had in it.
    if (found == CheckedFile::Found::Whole)
        ForEachField(entry, [&](std::size_t at, uint64_t* field) { std::memcpy(field, in.data() + at, 8); });
    return found;
}

}  // namespace AppendNote
