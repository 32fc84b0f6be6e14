#pragma once

#include "StoreFailure.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A small file beside the roster that tells of a change before the change is made (the
// journal of an edit, the note of an append). It is made afresh, whole and synced, and ends
// in a checksum: a crash leaves it whole or plainly torn, and a torn one means the change
// it tells of was never begun. It is never written or read through a link.
//
// Layout: 8 bytes naming the kind of file, the caller's fields, and FNV-1a 64 of all the
// bytes before it.
namespace CheckedFile {

constexpr uint64_t kChecksumStart = 0xcbf29ce484222325ull;
// Computes FNV-1a 64, carried on from hash for data that comes in parts.
uint64_t Checksum(const void* data, std::size_t size, uint64_t hash = kChecksumStart);

// Sets the checksum in the last 8 bytes of contents, writes it as the file name in folder
// and makes it durable, folder entry included; on a failure no file is left.
bool Write(int folder, const std::string& name, std::span<unsigned char> contents, const char* operation, StoreFailure& failure);

enum class Found {
    None,        // There is no such file.
    Whole,       // The file is in contents.
    Torn,        // The file has another size or kind, or its checksum fails.
    Unreadable,  // The file is there but could not be read; error tells why.
};
// Reads the file name in folder, of exactly contents.size() bytes beginning with kind.
Found Read(int folder, const std::string& name, const char (&kind)[9], std::span<unsigned char> contents, int& error);

void Remove(int folder, const std::string& name);

}  // namespace CheckedFile
