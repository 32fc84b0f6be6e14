#pragma once

#include "HugePages.h"
#include "StudentRecord.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <vector>

// Hands out memory for the record array. A big roster is read straight from the file into fresh
// memory, so growing the array leaves the new elements uninitialised instead of zero-filling
// memory that read() overwrites anyway; and a big array asks for huge pages where the kernel
// has them free (see HugePages.h), which cuts the page faults of that first read by a factor of
// 512. Everything else (copies, push_back of a record, StudentRecord{}) is as usual: only
// resize() and the count constructor leave new records unset.
template <class T> class RecordAllocator {
public:
    using value_type = T;

    RecordAllocator() = default;
    template <class U> RecordAllocator(const RecordAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kMappedFrom)
            return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(MapAligned(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kMappedFrom)
            ::operator delete(p);
        else
            ::munmap(p, RoundUp(bytes));
    }

    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U> bool operator==(const RecordAllocator<U>&) const noexcept { return true; }

private:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kMappedFrom = 4 * kHugePage;

    static std::size_t RoundUp(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

    // Maps memory that starts on a huge-page boundary, so that all of it can be huge pages.
    static void* MapAligned(std::size_t bytes)
    {
        const std::size_t size = RoundUp(bytes);
        void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        char* const begin = static_cast<char*>(raw);
        char* const aligned =
            reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1));
        if (aligned != begin)
            ::munmap(begin, static_cast<std::size_t>(aligned - begin));
        if (char* const tail = aligned + size; tail != begin + size + kHugePage)
            ::munmap(tail, static_cast<std::size_t>(begin + size + kHugePage - tail));
#ifdef MADV_HUGEPAGE
        if (FreeHugePages() >= size / kHugePage)
            ::madvise(aligned, size, MADV_HUGEPAGE);  // The kernel may ignore this hint; then the memory stays in ordinary pages.
#endif
        return aligned;
    }
};

using RecordArray = std::vector<StudentRecord, RecordAllocator<StudentRecord>>;
