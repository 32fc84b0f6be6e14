#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// A record is one student, exactly as it lies in the data file: 176 bytes, little-endian,
// copied whole between memory and disk.
struct StudentRecord {
    int32_t nReserved;
    char szName[32];
    char szReserved1[32];
    char szCountry[32];
    char szCity[32];
    char szReserved2[32];
    int32_t nAge;
    double dGPA;
};

static_assert(sizeof(StudentRecord) == 176);
static_assert(offsetof(StudentRecord, nReserved) == 0);
static_assert(offsetof(StudentRecord, szName) == 4);
static_assert(offsetof(StudentRecord, szReserved1) == 36);
static_assert(offsetof(StudentRecord, szCountry) == 68);
static_assert(offsetof(StudentRecord, szCity) == 100);
static_assert(offsetof(StudentRecord, szReserved2) == 132);
static_assert(offsetof(StudentRecord, nAge) == 164);
static_assert(offsetof(StudentRecord, dGPA) == 168);
static_assert(sizeof(double) == 8 && sizeof(int32_t) == 4);

constexpr std::size_t kTextFieldSize = sizeof(StudentRecord::szName);

// The text of a field runs to its first zero byte; a field from elsewhere with no
// zero byte has all of its bytes as text, and nothing is ever read past it.
inline std::string_view FieldText(const char (&field)[kTextFieldSize])
{
    // The call memchr looks at many bytes a step, where a loop over them was the most of a walk through a column.
    const void* end = std::memchr(field, '\0', kTextFieldSize);
    return {field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : kTextFieldSize};
}
