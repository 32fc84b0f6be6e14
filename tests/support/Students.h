// These make records for tests, in the order the list shows the fields, and their bytes as a file holds them.
#pragma once

#include "RecordArray.h"
#include "SimulateStudents.h"
#include "StudentRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Makes a record as Quillmere makes it: the five fields, every other byte zero. A text of 32
// bytes fills its field without a terminating zero, as a file from elsewhere may hold it.
inline StudentRecord Student(std::string_view name, int age, std::string_view city, std::string_view country, double gpa)
{
    StudentRecord r{};
    std::memcpy(r.szName, name.data(), std::min(name.size(), sizeof r.szName));
    std::memcpy(r.szCity, city.data(), std::min(city.size(), sizeof r.szCity));
    std::memcpy(r.szCountry, country.data(), std::min(country.size(), sizeof r.szCountry));
    r.nAge = age;
    r.dGPA = gpa;
    return r;
}

// Computes a GPA as the generator does: 2.28 this way is not the double nearest to "2.28".
inline double GeneratedGpa(int hundredths, int units)
{
    return hundredths / 100.0 + units;
}

// Makes n made-up students as Simulate draws them, from the seed given.
inline RecordArray GeneratedStudents(std::size_t n, uint32_t seed)
{
    RecordArray records;
    records.reserve(n);
    CrtRandom random(seed);
    for (std::size_t i = 0; i < n; ++i)
        records.push_back(MakeRandomStudent(random));
    return records;
}

// Makes n students of Pune named N0, N1, ..., aged 0 to 8 in turn.
inline std::vector<StudentRecord> ManyStudents(std::size_t n)
{
    std::vector<StudentRecord> records;
    for (std::size_t i = 0; i < n; ++i)
        records.push_back(Student("N" + std::to_string(i), static_cast<int>(i % 9), "Pune", "India", 2.5));
    return records;
}

// Returns the same record with its reserved bytes as another program may have left them.
inline StudentRecord WithReservedBytes(StudentRecord r)
{
    r.nReserved = 0x0A0B0C0D;
    std::memset(r.szReserved1, 'r', sizeof r.szReserved1);
    std::memset(r.szReserved2, 's', sizeof r.szReserved2);
    return r;
}

// Sets a text field to exactly these bytes, zero after them.
inline void SetField(char (&field)[kTextFieldSize], std::string_view bytes)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), sizeof field));
}

inline std::string Bytes(std::span<const StudentRecord> records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size_bytes());
}
// This one takes a braced list of records.
inline std::string Bytes(const std::vector<StudentRecord>& records)
{
    return Bytes(std::span(records));
}
