// Building the five indexes from the records, as Load does, at 10k to 5M records:
// wall time, since the build uses the cores there are.
#include "RosterFolder.h"
#include "Students.h"

#include "StudentStore.h"

#include <benchmark/benchmark.h>


namespace {

// A store of n generated students, in memory only (its file name is never saved to).
CStudentStore& StoreOf(std::size_t n)
{
    static const RosterFolder folder;
    static CStudentStore store(folder.Path());
    if (store.m_records.size() != n) {
        store.m_records = GeneratedStudents(n, 1);
    }
    return store;
}

void BM_RebuildIndexes(benchmark::State& state)
{
    CStudentStore& store = StoreOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        store.RebuildIndexes();
    state.counters["groups_name"] = static_cast<double>(store.m_nameIndex.size());
}

// Each index alone, on one thread.
template <class Build> void BuildOne(benchmark::State& state, Build build)
{
    CStudentStore& store = StoreOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        build(store);
}

void BM_BuildName(benchmark::State& state) { BuildOne(state, [](CStudentStore& s) { s.m_nameIndex.Build(); }); }
void BM_BuildCity(benchmark::State& state) { BuildOne(state, [](CStudentStore& s) { s.m_cityIndex.Build(); }); }
void BM_BuildCountry(benchmark::State& state) { BuildOne(state, [](CStudentStore& s) { s.m_countryIndex.Build(); }); }
void BM_BuildAge(benchmark::State& state) { BuildOne(state, [](CStudentStore& s) { s.m_ageIndex.Build(); }); }
void BM_BuildGpa(benchmark::State& state) { BuildOne(state, [](CStudentStore& s) { s.m_gpaIndex.Build(); }); }

// Age, GPA and city one after another on one scratch array, as RebuildIndexes builds
// them beside the names and the countries.
void BM_BuildAgeGpaCity(benchmark::State& state)
{
    CStudentStore& store = StoreOf(static_cast<std::size_t>(state.range(0)));
    std::vector<uint16_t> ids;
    for (auto _ : state) {
        store.m_ageIndex.Build(ids);
        store.m_gpaIndex.Build(ids);
        store.m_cityIndex.Build(ids);
    }
}

// Every name in key order, as the Value box is filled under the Name key.
void BM_WalkNameKeys(benchmark::State& state)
{
    CStudentStore& store = StoreOf(static_cast<std::size_t>(state.range(0)));
    store.RebuildIndexes();
    for (auto _ : state) {
        std::size_t length = 0;
        for (const auto& entry : store.m_nameIndex)
            length += entry.key.size();
        benchmark::DoNotOptimize(length);
    }
}

// The students of one country (half the roster), as the list is filled for it.
void BM_LookupCountry(benchmark::State& state)
{
    CStudentStore& store = StoreOf(static_cast<std::size_t>(state.range(0)));
    store.RebuildIndexes();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.LookupCountry("India"));
}

} // namespace

BENCHMARK(BM_WalkNameKeys)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupCountry)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildName)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildCity)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildCountry)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAge)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildGpa)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAgeGpaCity)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildIndexes)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(5'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
