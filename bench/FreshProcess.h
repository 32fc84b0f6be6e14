// This takes one measurement in a fresh process, as a user meets the program when it starts:
// the benchmark runs its own binary again with "--fresh <role> <argument>", and the child
// reports the time since the parent started it, its peak memory and its memory at the report,
// then ends as usual. The peak is the kernel's high-water mark of the child's own memory
// (VmHWM): getrusage's ru_maxrss would keep the parent's peak across the exec.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

extern char** environ;

namespace fresh {

inline long long NowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

struct Result {
    double seconds = -1;  // It runs from the parent's spawn to the child's report.
    double peakBytes = -1;
    double residentBytes = -1;  // The child measures it as it reports.
};

// Reads a line of this process's /proc status, in kB: "VmHWM" its peak resident memory since
// its exec, "VmRSS" its resident memory now.
inline long StatusKb(const char* field)
{
    long kb = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
                kb = std::atol(line + length + 1);
                break;
            }
        std::fclose(status);
    }
    return kb;
}

// In the child, this writes what the parent reads back.
inline void Report(long long startNs)
{
    const long long elapsed = NowNs() - startNs;
    std::printf("%lld %ld %ld\n", elapsed, StatusKb("VmHWM"), StatusKb("VmRSS"));
    std::fflush(stdout);
}

// Runs this program as "--fresh role argument start-time" and reads its report.
inline Result Run(const std::string& role, const std::string& argument)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const long long start = NowNs();
    const std::string startText = std::to_string(start);
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(),
                    const_cast<char*>("--fresh"),
                    const_cast<char*>(role.c_str()),
                    const_cast<char*>(argument.c_str()),
                    const_cast<char*>(startText.c_str()),
                    nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Result result;
    if (rc == 0) {
        char text[128] = {};
        std::size_t got = 0;
        ssize_t n = 0;
        while (got < sizeof text - 1 && (n = read(out[0], text + got, sizeof text - 1 - got)) > 0)
            got += static_cast<std::size_t>(n);
        int status = 0;
        waitpid(pid, &status, 0);
        long long ns = 0;
        long peakKb = 0, residentKb = 0;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(text, "%lld %ld %ld", &ns, &peakKb, &residentKb) == 3)
            result = {static_cast<double>(ns) / 1e9, static_cast<double>(peakKb) * 1024.0,
                      static_cast<double>(residentKb) * 1024.0};
    }
    close(out[0]);
    return result;
}

// In main(), this tells whether this process is a child, and then its arguments.
struct ChildArguments {
    std::string role;
    std::string argument;
    long long startNs;
};
inline bool IsChild(int argc, char** argv, ChildArguments* child)
{
    if (argc != 5 || std::strcmp(argv[1], "--fresh") != 0)
        return false;
    *child = {argv[2], argv[3], std::atoll(argv[4])};
    return true;
}

// The kernel counts two kinds of huge-page work since it booted (/proc/vmstat): faults that stalled
// to compact memory, and faults that got a huge page.
struct HugePageCounts {
    long compactStall = 0;
    long thpFaultAlloc = 0;
};
inline HugePageCounts ReadHugePageCounts()
{
    HugePageCounts counts;
    if (FILE* vmstat = std::fopen("/proc/vmstat", "r")) {
        char name[64];
        long value = 0;
        while (std::fscanf(vmstat, "%63s %ld", name, &value) == 2) {
            if (std::strcmp(name, "compact_stall") == 0)
                counts.compactStall = value;
            else if (std::strcmp(name, "thp_fault_alloc") == 0)
                counts.thpFaultAlloc = value;
        }
        std::fclose(vmstat);
    }
    return counts;
}

// A start meets memory and the roster file in one of these states.
enum Memory {
    JustWritten,  // The file was copied anew right before, as after a download or a restore.
    CacheFilled,  // The file is copied anew as well, but the page cache of a big file fills memory first.
    SecondStart,  // A start on the same file has just run.
};
inline const char* NameOf(Memory memory)
{
    return memory == JustWritten ? "just-written" : memory == CacheFilled ? "cache-filled" : "second-start";
}

// Writes src anew at dst, as cp does: new pages in the page cache, nothing synced.
inline void CopyAnew(const std::string& src, const std::string& dst)
{
    std::filesystem::remove(dst);
    std::filesystem::copy_file(src, dst);
}

// Fills memory with the page cache: a file of QUILLMERE_BENCH_FILL_GIB GiB (6 unless set) is
// written and read in dir on the first call, and kept (and so cached) until the benchmark
// program ends.
inline void FillPageCache(const std::filesystem::path& dir)
{
    static std::unique_ptr<std::filesystem::path, void (*)(std::filesystem::path*)> filled(nullptr, [](std::filesystem::path* p) {
        std::filesystem::remove(*p);
        delete p;
    });
    if (filled)
        return;
    const char* gib = std::getenv("QUILLMERE_BENCH_FILL_GIB");
    const long long bytes = (gib ? std::atoll(gib) : 6) << 30;
    filled.reset(new std::filesystem::path(dir / "page-cache-fill"));
    const int fd = ::open(filled->c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::string block(std::size_t{1} << 20, 'x');
    for (long long done = 0; fd >= 0 && done < bytes; done += static_cast<long long>(block.size()))
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            std::abort();
    ::lseek(fd, 0, SEEK_SET);
    while (fd >= 0 && ::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// Measures one start figure: the child `role` started fresh on a roster in the state asked for,
// beside the floor (the child `floorRole`, a plain read() into fresh memory) in the same state,
// each with the kernel's huge-page work during it. The run's time is the start's.
inline void MeasureStart(benchmark::State& state, Memory memory, const std::string& source, const std::string& role,
                         const std::string& floorRole, const std::filesystem::path& dir)
{
    const std::string copy = (dir / "start-copy.bin").string();
    if (memory == CacheFilled)
        FillPageCache(dir);
    double floorSeconds = 0, peak = 0;
    HugePageCounts during, floorDuring;
    const auto measure = [&](const std::string& which, HugePageCounts& counts) {
        if (memory != SecondStart)
            CopyAnew(source, copy);
        const HugePageCounts before = ReadHugePageCounts();
        const Result result = Run(which, copy);
        const HugePageCounts after = ReadHugePageCounts();
        counts.compactStall += after.compactStall - before.compactStall;
        counts.thpFaultAlloc += after.thpFaultAlloc - before.thpFaultAlloc;
        return result;
    };
    for (auto _ : state) {
        if (memory == SecondStart) {
            CopyAnew(source, copy);
            HugePageCounts ignored;
            if (measure(role, ignored).seconds < 0) {  // The first start on it runs here.
                state.SkipWithError("a fresh process did not report");
                return;
            }
        }
        const Result start = measure(role, during);
        const Result floor = measure(floorRole, floorDuring);
        if (start.seconds < 0 || floor.seconds < 0) {
            state.SkipWithError("a fresh process did not report");
            return;
        }
        state.SetIterationTime(start.seconds);
        floorSeconds += floor.seconds;
        peak = std::max(peak, start.peakBytes);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["floor_read_ms"] = floorSeconds * 1e3 / runs;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["compact_stall"] = static_cast<double>(during.compactStall) / runs;
    state.counters["thp_fault_alloc"] = static_cast<double>(during.thpFaultAlloc) / runs;
    state.counters["floor_compact_stall"] = static_cast<double>(floorDuring.compactStall) / runs;
    std::filesystem::remove(copy);
}

}  // namespace fresh
