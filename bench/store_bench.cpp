// These measure the store at 10k, 100k and 1M records of each roster profile (the start also at
// 5M and 10M), in a temporary folder on the real disk, each beside its floor measured in the
// same run.
#include "FreshProcess.h"
#include "ProfileRosters.h"

#include "RosterFolder.h"
#include "Students.h"

#include "SimulateStudents.h"
#include "StudentStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::filesystem::path& BenchDir()
{
    static const RosterFolder folder;
    return folder.Dir();
}

std::string RosterOf(benchmark::State& state)
{
    return rosters::File(rosters::ProfileOf(state), static_cast<std::size_t>(state.range(0)), BenchDir());
}

void ReportPeakMemory(benchmark::State& state)
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The floor of a load reads the file's bytes with plain read() calls into memory that was never
// touched before.
template <class Buffer> double ReadIntoFreshMemory(const std::string& path, Buffer&& allocate)
{
    const std::size_t size = std::filesystem::file_size(path);
    const Clock::time_point start = Clock::now();
    auto memory = allocate(size);
    const int fd = ::open(path.c_str(), O_RDONLY);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, memory.get() + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const double ms = MillisecondsSince(start);
    benchmark::DoNotOptimize(memory.get());
    return ms;
}

std::unique_ptr<char[]> PlainMemory(std::size_t size)
{
    return std::unique_ptr<char[]>(new char[size]);
}

// Returns memory as the record array gets it for a big roster: aligned, with huge pages asked for.
auto HugePageMemory(std::size_t size)
{
    const std::size_t n = size / sizeof(StudentRecord) + 1;
    auto release = [n](char* p) { RecordAllocator<StudentRecord>().deallocate(reinterpret_cast<StudentRecord*>(p), n); };
    return std::unique_ptr<char, decltype(release)>(reinterpret_cast<char*>(RecordAllocator<StudentRecord>().allocate(n)),
                                                    release);
}

// Times a new store's load as at the start: into fresh memory, the five indexes built. Beside
// it, in the same run, come the floors: the file read into fresh memory, and into fresh huge
// pages.
void BM_Load(benchmark::State& state)
{
    const std::string path = RosterOf(state);
    double load = 0, plain = 0, huge = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto store = std::make_unique<CStudentStore>(path);
        load += MillisecondsSince(start);
        state.PauseTiming();
        store.reset();
        plain += ReadIntoFreshMemory(path, PlainMemory);
        huge += ReadIntoFreshMemory(path, HugePageMemory);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_read_ms"] = plain / n;
    state.counters["floor_huge_ms"] = huge / n;
    state.counters["x_floor_read"] = load / plain;
    ReportPeakMemory(state);
}

// Times the start of a program with a big roster, in a process of its own each time, on a
// roster in each state of memory a user meets: until the records are read (Start), and until
// the indexes are ready too (StartIndexed); each beside a plain read into fresh memory in the
// same state, with the process's peak memory and the kernel's huge-page work.
void BM_Start(benchmark::State& state, const char* role)
{
    const auto memory = static_cast<fresh::Memory>(state.range(2));
    fresh::MeasureStart(state, memory, RosterOf(state), role, "read", BenchDir());
    state.SetLabel(std::string(rosters::NameOf(static_cast<rosters::Profile>(state.range(1)))) + "/" + fresh::NameOf(memory));
}

// Start's children run these, each timed from its parent's spawn.
int LoadChild(const fresh::ChildArguments& child, bool indexed)
{
    CStudentStore store(child.argument);
    if (indexed)
        benchmark::DoNotOptimize(store.LookupAge(-1));
    benchmark::DoNotOptimize(store.m_records.data());
    fresh::Report(child.startNs);
    return 0;
}

int ReadChild(const fresh::ChildArguments& child)
{
    ReadIntoFreshMemory(child.argument, PlainMemory);
    fresh::Report(child.startNs);
    return 0;
}

void BM_SaveWithReload(benchmark::State& state)
{
    CStudentStore store(RosterOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Save(true));
    ReportPeakMemory(state);
}

void BM_SaveWithoutReload(benchmark::State& state)
{
    CStudentStore store(RosterOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Save(false));
}

// A save is measured against this: the same bytes with one write and one fsync.
void BM_PlainWriteAndSync(benchmark::State& state)
{
    CStudentStore store(RosterOf(state));
    const std::string path = (BenchDir() / "plain.bin").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        benchmark::DoNotOptimize(::write(fd, store.m_records.data(), store.m_records.size() * sizeof(StudentRecord)));
        ::fsync(fd);
        ::close(fd);
    }
}

void WriteSynced(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string record(sizeof(StudentRecord), 'b');
    benchmark::DoNotOptimize(::write(fd, record.data(), record.size()));
    ::fsync(fd);
    ::close(fd);
}

// Times the file read again after a change outside, beside a new store's load (BM_Load) of the
// same roster: the same read, into the records the store already holds.
void BM_Reload(benchmark::State& state)
{
    CStudentStore store(RosterOf(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.Reload());
        state.PauseTiming();
        store.WaitForIndexes();  // BM_Load's store waits for them too, as it goes.
        state.ResumeTiming();
    }
    ReportPeakMemory(state);
}

// Times what the window asks at each of the watcher's events, and what each save checks before
// it writes: whether the file is still the one the store knows. Beside it is the floor, one
// fstatat.
void BM_ChangedOutsideCheck(benchmark::State& state)
{
    CStudentStore store(RosterOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.FileChangedOutside());
}

void BM_StatFloor(benchmark::State& state)
{
    const std::string path = RosterOf(state);
    struct stat st;
    for (auto _ : state)
        benchmark::DoNotOptimize(::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW));
}

// Times a rewrite's last step: the new file exchanged with the old, a look at what came out,
// the old one unlinked; beside it is the plain rename over it that it replaces. The files hold
// one record, synced as a save syncs its new file, so that the steps themselves are timed.
void BM_RenameByExchange(benchmark::State& state)
{
    const std::filesystem::path dir = BenchDir();
    const std::string roster = (dir / "exchange.bin").string(), fresh = (dir / "exchange.new").string();
    RosterFolder::WriteFileAt(roster, std::string(sizeof(StudentRecord), 'a'));
    for (auto _ : state) {
        state.PauseTiming();
        WriteSynced(fresh);
        state.ResumeTiming();
        ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, roster.c_str(), RENAME_EXCHANGE);
        struct stat st;
        benchmark::DoNotOptimize(::fstatat(AT_FDCWD, fresh.c_str(), &st, AT_SYMLINK_NOFOLLOW));
        ::unlink(fresh.c_str());
    }
}

void BM_RenameOver(benchmark::State& state)
{
    const std::filesystem::path dir = BenchDir();
    const std::string roster = (dir / "exchange.bin").string(), fresh = (dir / "exchange.new").string();
    RosterFolder::WriteFileAt(roster, std::string(sizeof(StudentRecord), 'a'));
    for (auto _ : state) {
        state.PauseTiming();
        WriteSynced(fresh);
        state.ResumeTiming();
        ::rename(fresh.c_str(), roster.c_str());
    }
}

void BM_Lookups(benchmark::State& state)
{
    CStudentStore store(RosterOf(state));
    const StudentRecord probe = store.m_records[store.m_records.size() / 2];
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.LookupName(FieldText(probe.szName)));
        benchmark::DoNotOptimize(store.LookupAge(probe.nAge + 100));  // This age is absent.
        benchmark::DoNotOptimize(store.LookupGPA(probe.dGPA));
        benchmark::DoNotOptimize(store.LookupCountry(FieldText(probe.szCountry)));
    }
}

// Looks up names alone, a thousand of the roster's spread over it and a thousand it lacks, so
// that the search through the name index is timed, not the copy of a long answer.
void BM_NameLookups(benchmark::State& state)
{
    CStudentStore store(RosterOf(state));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 1000; ++i) {
        const std::string name(FieldText(store.m_records[i * store.m_records.size() / 1000].szName));
        names.push_back(name);
        names.push_back(name + "~");
    }
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(store.LookupName(name));
}

void BM_SimulateStudents(benchmark::State& state)
{
    const std::string source = RosterOf(state);
    const std::string path = (BenchDir() / "simulate.bin").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        CStudentStore store(path);
        state.ResumeTiming();
        SimulateStudents(store, 0);
    }
    ReportPeakMemory(state);
}

void BM_SimulateStudentsOnEmptyRoster(benchmark::State& state)
{
    const std::string path = (BenchDir() / "simulate-empty.bin").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        CStudentStore store(path);
        state.ResumeTiming();
        SimulateStudents(store, 0);
    }
}

void Sizes(benchmark::internal::Benchmark* b)
{
    rosters::Sizes(b, {10'000, 100'000, 1'000'000});
    b->Unit(benchmark::kMillisecond);
}

// Registers each start at 1M to 10M, on each profile, in each state of memory (a page cache
// filled once stays so for the rest of the run, so those come last), the median of five.
void RegisterStarts(const char* name, const char* role)
{
    for (const fresh::Memory memory : {fresh::JustWritten, fresh::SecondStart, fresh::CacheFilled}) {
        auto* b = benchmark::RegisterBenchmark(name, BM_Start, role);
        for (const int64_t n : {1'000'000, 5'000'000, 10'000'000})
            for (const rosters::Profile profile : rosters::kProfiles)
                b->Args({n, profile, memory});
        b->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

BENCHMARK(BM_Load)->Apply(Sizes);
BENCHMARK(BM_SaveWithReload)->Apply(Sizes);
BENCHMARK(BM_SaveWithoutReload)->Apply(Sizes);
BENCHMARK(BM_PlainWriteAndSync)->Apply(Sizes);
BENCHMARK(BM_Reload)->Apply(Sizes);
BENCHMARK(BM_ChangedOutsideCheck)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatFloor)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenameByExchange)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenameOver)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lookups)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameLookups)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimulateStudents)->Apply(Sizes);
BENCHMARK(BM_SimulateStudentsOnEmptyRoster)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (fresh::ChildArguments child; fresh::IsChild(argc, argv, &child))
        return child.role == "load"      ? LoadChild(child, false)
               : child.role == "indexed" ? LoadChild(child, true)
               : child.role == "read"    ? ReadChild(child)
                                         : 2;
    RegisterStarts("BM_Start", "load");
    RegisterStarts("BM_StartIndexed", "indexed");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
