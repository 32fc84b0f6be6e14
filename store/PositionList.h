#pragma once

#include <cstdint>
#include <vector>

// A position list holds ascending record positions (0-based indexes into the store's records).
using PositionList = std::vector<int32_t>;
