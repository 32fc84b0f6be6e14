#pragma once

#include <cstdint>

#include "CrtRandom.h"
#include "StudentRecord.h"

class CStudentStore;

inline constexpr int kSimulatedStudents = 250;
extern const char* const g_pszCities[12];
extern const char* const g_pszCountries[12];

// Appends 250 made-up students drawn from the seed: they are drawn first and then
// appended and saved in one go.
void SimulateStudents(CStudentStore& store, uint32_t seed);
// Makes one made-up student from eight draws, always in the same order.
StudentRecord MakeRandomStudent(CrtRandom& random);
// Returns the seconds of the local time now, or all bits set when that cannot be had.
uint32_t SeedFromClock();
