// These build the five indexes from the records, as Load does, at 10k to 5M records of each
// roster profile, in wall time, since the build uses the cores there are.
#include "ProfileRosters.h"
#include "RosterFolder.h"

#include "StudentStore.h"

#include <benchmark/benchmark.h>

namespace {

// Returns a store of the benchmark's roster, in memory only (its file name is never saved to).
CStudentStore& StoreOf(benchmark::State& state)
{
    static const RosterFolder folder;
    static CStudentStore store(folder.Path());
    static std::pair<int64_t, int64_t> current{-1, -1};
    const rosters::Profile profile = rosters::ProfileOf(state);
    if (current != std::pair{state.range(0), state.range(1)}) {
        store.m_records = rosters::Students(profile, static_cast<std::size_t>(state.range(0)));
        current = {state.range(0), state.range(1)};
    }
    return store;
}

void BM_RebuildIndexes(benchmark::State& state)
{
    CStudentStore& store = StoreOf(state);
    for (auto _ : state)
        store.RebuildIndexes();
    state.counters["groups_name"] = static_cast<double>(store.Names().size());
}

// Builds each index alone, on one thread.
template <class Index, class Field> void BuildOne(benchmark::State& state, Field field)
{
    Index index(StoreOf(state).m_records, field);
    for (auto _ : state)
        index.Build();
}

void BM_BuildName(benchmark::State& state)
{
    BuildOne<TextIndex>(state, TextField{&StudentRecord::szName});
}
void BM_BuildCity(benchmark::State& state)
{
    BuildOne<TextIndex>(state, TextField{&StudentRecord::szCity});
}
void BM_BuildCountry(benchmark::State& state)
{
    BuildOne<TextIndex>(state, TextField{&StudentRecord::szCountry});
}
void BM_BuildAge(benchmark::State& state)
{
    BuildOne<AgeIndex>(state, AgeField{});
}
void BM_BuildGpa(benchmark::State& state)
{
    BuildOne<GpaIndex>(state, GpaField{});
}

// Builds age, GPA and city one after another on one scratch array, as RebuildIndexes builds
// them beside the names and the countries.
void BM_BuildAgeGpaCity(benchmark::State& state)
{
    CStudentStore& store = StoreOf(state);
    AgeIndex ages(store.m_records);
    GpaIndex gpas(store.m_records);
    TextIndex cities(store.m_records, {&StudentRecord::szCity});
    std::vector<uint16_t> ids;
    for (auto _ : state) {
        ages.Build(ids);
        gpas.Build(ids);
        cities.Build(ids);
    }
}

// Walks every name in key order, as the Value box is filled under the Name key.
void BM_WalkNameKeys(benchmark::State& state)
{
    CStudentStore& store = StoreOf(state);
    store.RebuildIndexes();
    for (auto _ : state) {
        std::size_t length = 0;
        for (const auto& entry : store.Names())
            length += entry.key.size();
        benchmark::DoNotOptimize(length);
    }
}

// Looks up the students of one country (half the roster), as the list is filled for it.
void BM_LookupCountry(benchmark::State& state)
{
    CStudentStore& store = StoreOf(state);
    store.RebuildIndexes();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.LookupCountry("India"));
}

}  // namespace

void AtAMillion(benchmark::internal::Benchmark* b)
{
    rosters::Sizes(b, {1'000'000});
    b->Unit(benchmark::kMillisecond);
}

// At a school's size, the texts are sorted without the first two bytes' buckets.
void AtASchool(benchmark::internal::Benchmark* b)
{
    rosters::Sizes(b, {1'000, 5'000});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_WalkNameKeys)->Apply(AtAMillion);
BENCHMARK(BM_LookupCountry)->Apply(AtAMillion);
BENCHMARK(BM_BuildName)->Apply(AtAMillion);
BENCHMARK(BM_BuildName)->Apply(AtASchool);
BENCHMARK(BM_BuildCity)->Apply(AtAMillion);
BENCHMARK(BM_BuildCity)->Apply(AtASchool);
BENCHMARK(BM_BuildCountry)->Apply(AtAMillion);
BENCHMARK(BM_BuildAge)->Apply(AtAMillion);
BENCHMARK(BM_BuildGpa)->Apply(AtAMillion);
BENCHMARK(BM_BuildAgeGpaCity)->Apply(AtAMillion);
BENCHMARK(BM_RebuildIndexes)
    ->Apply([](benchmark::internal::Benchmark* b) {
        rosters::Sizes(b, {10'000, 100'000, 1'000'000, 5'000'000});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
