// These test counting the huge pages the kernel has free, from the text of /proc/buddyinfo.
#include "HugePages.h"

#include <gtest/gtest.h>

TEST(HugePagesTest, CountsTheFreeBlocksOfAHugePageAndMoreInEveryZone)
{
    struct Case {
        const char* text;
        std::size_t pages;
    } cases[] = {
        // Order 9 counts once, order 10 twice, and the orders below a huge page not at all.
        {"Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3\n"
         "Node 0, zone    DMA32    435    367    255    179     96     46     13     13      8     11    734\n"
         "Node 0, zone   Normal  15301  55026  45403  42714  21079   7522   2344    423    209      0    852\n",
         1 + 3 * 2 + 11 + 734 * 2 + 852 * 2},
        // Here memory is in small pieces only, as when the page cache holds it all.
        {"Node 0, zone   Normal  95301  55026  45403  42714  21079   7522   2344    423    209      0      0\n", 0},
        {"Node 0, zone   Normal 1 2 3 4 5 6 7 8 9 10 11\nNode 1, zone   Normal 0 0 0 0 0 0 0 0 0 5 0\n", 10 + 22 + 5},
        {"", 0},
        {"not the list we know\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeHugePagesIn(c.text), c.pages) << c.text;
}
