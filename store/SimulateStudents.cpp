/*
 * Draws a fixed number of made-up students from a seeded generator and hands them to the store as
 * one batch, so that the same seed gives the same students in the same order.
 */
#include "SimulateStudents.h"

#include "CrtRandom.h"
#include "StudentStore.h"

#include <array>
#include <cstring>
#include <ctime>

// One row index reads both tables, so entries must stay paired: row 2 is Madras and India.
const char* const g_pszCities[12] = {"San Jose", "Iselin", "Madras",     "New York", "Hyderabad", "Delhi",
                                     "Houston",  "Seatle", "Wahsington", "Mumbai",   "Pune",      "Bangalore"};
const char* const g_pszCountries[12] = {"USA", "USA", "India", "USA",   "India", "India",
                                        "USA", "USA", "USA",   "India", "India", "India"};

uint32_t SeedFromClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts;
    if (!localtime_r(&now, &parts))
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(parts.tm_sec);
}

StudentRecord MakeRandomStudent(CrtRandom& random)
{
    // The zeroed record also ends the name, as only five letters are written.
    StudentRecord record{};
    for (int letter = 0; letter < 5; ++letter)
        record.szName[letter] = static_cast<char>(65 + random.Next() % 26);
    record.nAge = 15 + random.Next() % 8;
    // k runs from 0 to 299, which gives a GPA from 2.00 to 4.99: 150 becomes 1.5 + 2.0 = 3.5.
    const int k = random.Next() % 300;
    const double quotient = k / 100.0;
    record.dGPA = quotient + 2.0;
    const int row = random.Next() % 12;
    std::strcpy(record.szCity, g_pszCities[row]);
    std::strcpy(record.szCountry, g_pszCountries[row]);
    return record;
}

void SimulateStudents(CStudentStore& store, uint32_t seed)
{
    CrtRandom random(seed);
    std::array<StudentRecord, kSimulatedStudents> batch;
    for (StudentRecord& record : batch)
        record = MakeRandomStudent(random);
    store.AppendRecords(batch.data(), batch.size());
}
