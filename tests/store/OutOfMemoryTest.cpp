// The indexes when memory runs out while they are built: this program replaces the global
// operator new so that large allocations can be made to fail on demand.
#include "RosterFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations of at least this many bytes fail while it is not zero.
std::atomic<std::size_t> g_failFrom{0};

}  // namespace

void* operator new(std::size_t size)
{
    const std::size_t limit = g_failFrom.load();
    if (limit != 0 && size >= limit)
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Replaced with it, since the library's own may not take what this new took (under ASan it
// does not). Out of line: inlined, gcc takes its free() for a mismatch with operator new.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

class FailingLargeAllocations {
public:
    explicit FailingLargeAllocations(std::size_t from) { g_failFrom = from; }
    ~FailingLargeAllocations() { g_failFrom = 0; }
    FailingLargeAllocations(const FailingLargeAllocations&) = delete;
    FailingLargeAllocations& operator=(const FailingLargeAllocations&) = delete;
};

}  // namespace

using OutOfMemoryTest = RosterFixture;

TEST_F(OutOfMemoryTest, IndexesABuildCouldNotFinishAreBuiltAgainByTheNextChange)
{
    // Large enough for the build to use its threads and allocations far larger than any other.
    const std::vector<StudentRecord> records = ManyStudents(60'000);
    WriteFile(Bytes(records));
    CStudentStore store(m_path);
    {
        const FailingLargeAllocations failing(100'000);
        store.RebuildIndexes();
    }
    EXPECT_TRUE(store.LookupName("N7").empty()) << "no index rather than a wrong one";

    const StudentRecord added = Student("N7", 3, "Delhi", "India", 4.0);
    ASSERT_TRUE(store.AppendRecords(&added, 1));
    EXPECT_EQ(store.LookupName("N7"), (PositionList{7, 60'000}));
    EXPECT_EQ(store.LookupAge(3).size(), std::size_t{6667 + 1}) << "the students of age 3 and the new one";
}
