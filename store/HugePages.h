#pragma once

#include <cstddef>
#include <string_view>

// Tells how many 2 MiB pages the kernel could hand out at once, without first compacting memory
// to make them: the free blocks of 512 small pages and more that /proc/buddyinfo lists. Asking
// for huge pages where there are fewer makes the first touch of the memory wait for the
// compaction, which costs more than the huge pages save. It is 0 when the list cannot be read.
std::size_t FreeHugePages();
// Does the same from the text of /proc/buddyinfo.
std::size_t FreeHugePagesIn(std::string_view buddyinfo);
