/*
 * Adds up the free memory blocks that the kernel lists in /proc/buddyinfo, counted in huge pages.
 * The parsing is kept apart from the reading, so it can be run on any text.
 */
#include "HugePages.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {
constexpr int kHugePageOrder = 9;  // A huge page is 512 pages of 4 KiB.
}

std::size_t FreeHugePagesIn(std::string_view buddyinfo)
{
    // A line such as "Node 0, zone   Normal   1021 442 ... 852" lists the free blocks of 2^0, 2^1, ... pages.
    std::istringstream lines{std::string(buddyinfo)};
    std::size_t pages = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string node, number, zone, name;
        if (!(fields >> node >> number >> zone >> name) || node != "Node" || zone != "zone")
            continue;
        std::size_t count = 0;
        // Column order counts blocks of 2^order small pages. Smaller orders are read only to move
        // along; a block of order 10 holds two huge pages, so 852 of them add 1704.
        for (int order = 0; fields >> count; ++order)
            if (order >= kHugePageOrder)
                pages += count << (order - kHugePageOrder);
    }
    return pages;
}

std::size_t FreeHugePages()
{
    std::FILE* file = std::fopen("/proc/buddyinfo", "re");
    if (!file)
        return 0;
    std::string text;
    char chunk[1024];
    // Files in /proc report no useful size, so the text is read in chunks until nothing more
    // comes.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, n);
    std::fclose(file);
    return FreeHugePagesIn(text);
}
