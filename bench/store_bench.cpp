// The store at 10k, 100k and 1M records, in a temporary folder on the real disk.
#include "RosterFolder.h"
#include "SimulateStudents.h"
#include "StudentStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const std::filesystem::path& BenchDir()
{
    static const RosterFolder folder;
    return folder.Dir();
}

// A roster file of n generated students, made once per size.
std::string RosterOf(std::size_t n)
{
    const std::filesystem::path path = BenchDir() / ("roster-" + std::to_string(n) + ".bin");
    if (!std::filesystem::exists(path)) {
        CStudentStore store(path.string());
        CrtRandom random(1);
        store.m_records.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            store.m_records.push_back(MakeRandomStudent(random));
        store.Save(false);
    }
    return path.string();
}

void ReportPeakMemory(benchmark::State& state)
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_Load(benchmark::State& state)
{
    CStudentStore store(RosterOf(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Load());
    ReportPeakMemory(state);
}

void BM_SaveWithReload(benchmark::State& state)
{
    CStudentStore store(RosterOf(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Save(true));
    ReportPeakMemory(state);
}

void BM_SaveWithoutReload(benchmark::State& state)
{
    CStudentStore store(RosterOf(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Save(false));
}

// What a save is measured against: the same bytes with one write and one fsync.
void BM_PlainWriteAndSync(benchmark::State& state)
{
    CStudentStore store(RosterOf(state.range(0)));
    const std::string path = (BenchDir() / "plain.bin").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        benchmark::DoNotOptimize(::write(fd, store.m_records.data(), store.m_records.size() * sizeof(StudentRecord)));
        ::fsync(fd);
        ::close(fd);
    }
}

void BM_Lookups(benchmark::State& state)
{
    CStudentStore store(RosterOf(state.range(0)));
    const StudentRecord probe = store.m_records[store.m_records.size() / 2];
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.LookupName(FieldText(probe.szName)));
        benchmark::DoNotOptimize(store.LookupAge(probe.nAge + 100)); // absent
        benchmark::DoNotOptimize(store.LookupGPA(probe.dGPA));
        benchmark::DoNotOptimize(store.LookupCountry(FieldText(probe.szCountry)));
    }
}

void BM_SimulateStudents(benchmark::State& state)
{
    const std::string source = RosterOf(state.range(0));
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
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Load)->Apply(Sizes);
BENCHMARK(BM_SaveWithReload)->Apply(Sizes);
BENCHMARK(BM_SaveWithoutReload)->Apply(Sizes);
BENCHMARK(BM_PlainWriteAndSync)->Apply(Sizes);
BENCHMARK(BM_Lookups)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimulateStudents)->Apply(Sizes);
BENCHMARK(BM_SimulateStudentsOnEmptyRoster)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
