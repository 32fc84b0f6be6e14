// FailingAllocations makes allocations fail on demand, for the tests of what the program does when
// memory runs out (Linux's overcommit hides real failures). It replaces the global operator new and
// delete: include it in exactly one file of a test program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace failing_allocations {

// Every allocation asks this while it is set, and true makes it throw std::bad_alloc.
inline std::atomic<bool (*)(std::size_t)> g_fails{nullptr};

// Allocations of at least `from` bytes fail while it lives.
class FailingLargeAllocations {
public:
    explicit FailingLargeAllocations(std::size_t from)
    {
        Limit() = from;
        g_fails = [](std::size_t size) { return size >= Limit().load(); };
    }
    ~FailingLargeAllocations() { g_fails = nullptr; }
    FailingLargeAllocations(const FailingLargeAllocations&) = delete;
    FailingLargeAllocations& operator=(const FailingLargeAllocations&) = delete;

private:
    static std::atomic<std::size_t>& Limit()
    {
        static std::atomic<std::size_t> limit{0};
        return limit;
    }
};

}  // namespace failing_allocations

void* operator new(std::size_t size)
{
    if (const auto fails = failing_allocations::g_fails.load(); fails && fails(size))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Arrays fail too, which the sanitizers' own new[] would otherwise take.
void* operator new[](std::size_t size)
{
    return operator new(size);
}

// The buffer of std::stable_sort comes from the nothrow form, given back to the plain delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Delete is replaced with new, since the library's own may not take what this new took (under
// ASan it does not). It is out of line because, inlined, gcc takes its free() for a mismatch
// with operator new.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
