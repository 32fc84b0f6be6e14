// Records for tests, in the order the list shows the fields, and their bytes as a file holds them.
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

// A record as Quillmere makes it: the five fields, every other byte zero. A text of 32 bytes
// fills its field without a terminating zero, as a file from elsewhere may hold it.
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

// As the generator computes its GPAs: 2.28 this way is not the double nearest to "2.28".
inline double GeneratedGpa(int hundredths, int units)
{
    return hundredths / 100.0 + units;
}

// n made-up students as Simulate draws them, from the seed given.
inline RecordArray GeneratedStudents(std::size_t n, uint32_t seed)
{
    RecordArray records;
    records.reserve(n);
    CrtRandom random(seed);
    for (std::size_t i = 0; i < n; ++i)
        records.push_back(MakeRandomStudent(random));
    return records;
}

// n students of Pune named N0, N1, ..., aged 0 to 8 in turn.
inline std::vector<StudentRecord> ManyStudents(std::size_t n)
{
    std::vector<StudentRecord> records;
    for (std::size_t i = 0; i < n; ++i)
        records.push_back(Student("N" + std::to_string(i), static_cast<int>(i % 9), "Pune", "India", 2.5));
    return records;
}

// The same record with its reserved bytes as another program may have left them.
inline StudentRecord WithReservedBytes(StudentRecord r)
{
    r.nReserved = 0x0A0B0C0D;
    std::memset(r.szReserved1, 'r', sizeof r.szReserved1);
    std::memset(r.szReserved2, 's', sizeof r.szReserved2);
    return r;
}

// A text field set to exactly these bytes, zero after them.
inline void SetField(char (&field)[kTextFieldSize], std::string_view bytes)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), sizeof field));
}

inline std::string Bytes(std::span<const StudentRecord> records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size_bytes());
}
// For a braced list of records.
inline std::string Bytes(const std::vector<StudentRecord>& records)
{
    return Bytes(std::span(records));
}

// The shapes of roster the benchmarks measure (after ../shared/rosters/make-roster.py), made
// here so that tests need no script: a school's "First Last" names in UTF-8, the common ones
// repeating; the same numbered ("Ana Silva 48213": almost all distinct, long shared prefixes);
// or five random capitals, as Simulate makes them. Places and ages skewed as a school's are.
enum class RosterProfile { School, Numbered, Generated };

inline RecordArray ProfileStudents(RosterProfile profile, std::size_t n, uint32_t seed)
{
    static const char* const firsts[] = {"Ana",    "Ben",    "Chloé", "Emma",     "Jean-Baptiste", "Maximilian", "Søren",
                                         "Łukasz", "Nguyễn", "Zoë",   "Mohammed", "Aiko",          "Alexander"};
    static const char* const lasts[] = {"Smith",        "Silva",        "Silvestri", "Müller", "Wiśniewski", "Hernández",
                                        "Papadopoulos", "Van der Berg", "王",        "佐藤",   "Kowalski",   "Øvrebø"};
    static const char* const places[][2] = {
        {"London", "UK"},      {"São Paulo", "Brazil"}, {"München", "Germany"},         {"Delhi", "India"},
        {"Hà Nội", "Vietnam"}, {"Kraków", "Poland"},    {"Ciudad de México", "Mexico"}, {"Reykjavík", "Iceland"}};
    CrtRandom random(seed);
    // A pick among count, the first ones far more often.
    const auto skewed = [&random](std::size_t count) {
        const double u = static_cast<double>(random.Next() % 10'000) / 10'000.0;
        return static_cast<std::size_t>(static_cast<double>(count) * u * u * u);
    };
    RecordArray records;
    records.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (profile == RosterProfile::Generated) {
            records.push_back(MakeRandomStudent(random));
            continue;
        }
        std::string name = std::string(firsts[skewed(std::size(firsts))]) + " " + lasts[skewed(std::size(lasts))];
        if (profile == RosterProfile::Numbered)
            name += " " + std::to_string(10'000 + (random.Next() * 32'768 + random.Next()) % 90'000);
        if (name.size() > kTextFieldSize - 1) {  // cut within the field, before a character
            std::size_t cut = kTextFieldSize - 1;
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
                --cut;
            name.resize(cut);
        }
        const auto& place = places[skewed(std::size(places))];
        records.push_back(Student(name, 15 + static_cast<int>(random.Next() % 12), place[0], place[1],
                                  static_cast<double>(random.Next() % 501) / 100.0));
    }
    return records;
}
