#pragma once

#include "StudentRecord.h"

#include <cstddef>
#include <span>

// Counts how many students two rosters differ by, as the user counts changes: an added, a
// removed or an edited student is one each, wherever it lies, so that removing the first of a
// million students is one student and not a million shifted ones. Records are compared by all
// their 176 bytes. It lines the rosters up on the students they share (a patience diff) and
// counts each stretch between those as its longer side.
std::size_t StudentsDiffering(std::span<const StudentRecord> a, std::span<const StudentRecord> b);
