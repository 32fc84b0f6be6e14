// A student becomes a row of the server's table: the five fields as columns, and the record's other
// bytes (the reserved fields and whatever lies after a text's end) as one byte string, so that a
// record read back from the server is byte for byte the one that was written.
#pragma once

#include "StudentRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

// A row tells where it lies in the roster's order and which state of it a desk holds.
struct ServerRow {
    std::int64_t id = 0;
    std::int64_t place = 0;
    std::int64_t version = 0;
};

// Returns the record's bytes that no column holds, trailing zero bytes left off (none at all
// for a record the program made).
std::string ReservedBytes(const StudentRecord& record);

// Tells why the server's table cannot take the record (its rules: texts of at most 31 bytes,
// age 0 to 100, GPA 0 to 5); it is empty when it can.
std::string WhyServerRefuses(const StudentRecord& record);

// The server sends the row's columns in binary, in this order: id, place, version, name, age, city,
// country, GPA, reserved. Reading returns false when one is missing or malformed.
constexpr int kRowColumns = 9;
bool DecodeRow(const std::string_view (&columns)[kRowColumns], ServerRow& row, StudentRecord& record);

// Integers come in network byte order, as the server's binary format has it.
inline std::int64_t ReadInt64(const char* bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return static_cast<std::int64_t>(value);
}
inline std::int32_t ReadInt32(const char* bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return static_cast<std::int32_t>(value);
}
inline void AppendInt64(std::string& out, std::int64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(static_cast<std::uint64_t>(value) >> shift));
}
inline void AppendInt32(std::string& out, std::int32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> shift));
}
