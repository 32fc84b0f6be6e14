// These measure the roster window's commands at 10k, 100k and 1M records of each roster profile.
//
// The store side of each command (what the command asks of the store: change the
// records, bring the indexes up to date, save) runs beside the physical floor of its
// file work, measured in the same run on the same disk: the floor is what no
// implementation of the command can beat. The refill of the list that follows is the
// list's work and is measured in the window benchmarks at the end, each from the
// handler's start until the rebuilt list is on screen (the Add/Edit dialog is answered
// with OK as soon as it opens). The rosters live in a temporary folder on the real
// disk, so every save is a real one.
#include "ProfileRosters.h"
#include "QtBenchmarkMain.h"
#include "RosterWindowDriver.h"

#include "DataFilePath.h"
#include "QuillmereDlg.h"
#include "RosterHistory.h"
#include "SimulateStudents.h"
#include "StudentStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

// Delete All sends the old roster to the Trash, which is emptied between runs, or the disk
// would fill with rosters. The last link to a large file goes there, untimed, and its freeing
// is made durable at once, so that the next journal commit, which the timed run waits for, does
// not carry it.
void EmptyTrash()
{
    const std::filesystem::path home(DataHome());
    std::filesystem::remove_all(home / "Trash");
    const int fd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;  // There is no Trash yet.
    if (::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

const std::filesystem::path& BenchDir()
{
    static const RosterFolder folder;
    return folder.Dir();
}

const RecordArray& StudentsOf(benchmark::State& state)
{
    return rosters::Students(rosters::ProfileOf(state), static_cast<std::size_t>(state.range(0)));
}

// Makes g_store hold the benchmark's students, saved in a file of their own.
void UseRosterOf(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    // It is loaded first, as the program would, so that the store knows the file it saves over.
    LoadRosterFrom((BenchDir() / ("roster-" + std::to_string(n) + ".bin")).string());
    g_store.WaitForIndexes();
    g_store.m_records = StudentsOf(state);
    // A start's read leaves this much room for what is added later, so that no add moves the roster.
    g_store.m_records.reserve(n + std::max<std::size_t>(256, n / 32));
    if (g_store.Save(true) != static_cast<int>(n))
        std::abort();
}

void WriteOrDie(int fd, const void* data, std::size_t size)
{
    if (::write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
}

void SyncOrDie(int fd)
{
    if (::fsync(fd) != 0)
        std::abort();
}

// --- The store side of each command and its floor follow. ---

// Writes a roster file of the benchmark's students afresh for each benchmark.
std::string FreshRosterFile(benchmark::State& state, const char* name)
{
    const RecordArray& records = StudentsOf(state);
    const std::string path = (BenchDir() / (std::string(name) + "-" + std::to_string(records.size()) + ".bin")).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    WriteOrDie(fd, records.data(), records.size() * sizeof(StudentRecord));
    SyncOrDie(fd);
    ::close(fd);
    return path;
}

std::unique_ptr<CStudentStore> LoadedStore(benchmark::State& state, const char* name)
{
    auto store = std::make_unique<CStudentStore>(FreshRosterFile(state, name));
    if (store->m_records.size() != static_cast<std::size_t>(state.range(0)))
        std::abort();
    store->WaitForIndexes();
    return store;
}

void Check(benchmark::State& state, bool saved)
{
    if (!saved)
        state.SkipWithError("the save failed");
}

int OpenOrDie(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    return fd;
}

const StudentRecord kStudent = [] {
    CrtRandom random(99);
    return MakeRandomStudent(random);
}();

void BM_StoreAdd(benchmark::State& state)
{
    auto store = LoadedStore(state, "add");
    for (auto _ : state)
        Check(state, store->AppendRecords(&kStudent, 1));
}

// Each added student has a city, a country and an age no student has yet, so that every add
// brings new keys to the indexes that keep a number a student, and now and then one that needs
// a wider number.
void BM_StoreAddNewKeys(benchmark::State& state)
{
    auto store = LoadedStore(state, "add-new-keys");
    int added = 0;
    double slowest = 0, slowestCpu = 0;
    const auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    for (auto _ : state) {
        StudentRecord student = kStudent;
        const std::string place = "New place " + std::to_string(++added);
        std::snprintf(student.szCity, sizeof student.szCity, "%s", place.c_str());
        std::snprintf(student.szCountry, sizeof student.szCountry, "%s", place.c_str());
        student.nAge = 1000 + added;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuMs();
        Check(state, store->AppendRecords(&student, 1));
        slowestCpu = std::max(slowestCpu, cpuMs() - cpuStart);
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The slowest add is the one that widened a column, where one did; its processor time leaves out the disk's waits.
    state.counters["slowest_ms"] = slowest;
    state.counters["slowest_cpu_ms"] = slowestCpu;
}

// The floor is one append and its fsync.
void BM_StoreAddFloor(benchmark::State& state)
{
    const int fd = OpenOrDie(FreshRosterFile(state, "add-floor"), O_WRONLY | O_APPEND);
    for (auto _ : state) {
        WriteOrDie(fd, &kStudent, sizeof kStudent);
        SyncOrDie(fd);
    }
    ::close(fd);
}

void BM_StoreEdit(benchmark::State& state)
{
    auto store = LoadedStore(state, "edit");
    const int middle = static_cast<int>(store->m_records.size() / 2);
    const StudentRecord before = store->m_records[static_cast<std::size_t>(middle)];
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        Check(state, store->ReplaceRecord(middle, flip ? kStudent : before));
    }
}

// The floor writes and syncs a small journal, writes the record in place and syncs it, and removes the journal.
void BM_StoreEditFloor(benchmark::State& state)
{
    const std::string path = FreshRosterFile(state, "edit-floor");
    const std::string journal = path + ".journal";
    const int fd = OpenOrDie(path, O_WRONLY);
    const off_t middle = static_cast<off_t>(state.range(0) / 2 * static_cast<int64_t>(sizeof(StudentRecord)));
    char entry[256] = {};
    for (auto _ : state) {
        const int j = OpenOrDie(journal, O_WRONLY | O_CREAT | O_TRUNC);
        WriteOrDie(j, entry, sizeof entry);
        SyncOrDie(j);
        ::close(j);
        if (::pwrite(fd, &kStudent, sizeof kStudent, middle) != sizeof kStudent)
            std::abort();
        SyncOrDie(fd);
        ::unlink(journal.c_str());
    }
    ::close(fd);
}

void BM_StoreSimulate(benchmark::State& state)
{
    auto store = LoadedStore(state, "simulate");
    uint32_t seed = 0;
    for (auto _ : state) {
        SimulateStudents(*store, ++seed);
        Check(state, !store->SaveFailure().Failed());
    }
}

// The floor is 250 appends and one fsync.
void BM_StoreSimulateFloor(benchmark::State& state)
{
    const int fd = OpenOrDie(FreshRosterFile(state, "simulate-floor"), O_WRONLY | O_APPEND);
    for (auto _ : state) {
        for (int i = 0; i < kSimulatedStudents; ++i)
            WriteOrDie(fd, &kStudent, sizeof kStudent);
        SyncOrDie(fd);
    }
    ::close(fd);
}

void BM_StoreDelete(benchmark::State& state)
{
    auto store = LoadedStore(state, "delete");
    for (auto _ : state)
        Check(state, store->EraseRecord(static_cast<int>(store->m_records.size() / 2)));
}

// Keeps the file at path open until the end of the scope.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path) : m_fd(OpenOrDie(path, O_RDONLY)) {}
    ~HeldOpen() { ::close(m_fd); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

private:
    int m_fd;
};

// The floor of a rewrite writes size bytes to a new file, syncs it and renames it over path. With
// holdOld the old file stays open across the rename, so that freeing it is not part of the rename.
void ReplaceWithNewFile(benchmark::State& state, const std::string& path, const std::string& temporary, const void* data,
                        std::size_t size, bool holdOld)
{
    state.PauseTiming();
    auto old = holdOld ? std::make_unique<HeldOpen>(path) : nullptr;
    state.ResumeTiming();
    const int fd = OpenOrDie(temporary, O_WRONLY | O_CREAT | O_EXCL);
    if (size > 0)
        WriteOrDie(fd, data, size);
    SyncOrDie(fd);
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        std::abort();
    state.PauseTiming();
    old.reset();
    state.ResumeTiming();
}

// The floor writes the whole roster less one record to a new file, synced and renamed over the
// old one, which the rename frees.
void BM_StoreDeleteFloor(benchmark::State& state)
{
    const std::string path = FreshRosterFile(state, "delete-floor");
    const std::string temporary = path + ".new";
    const RecordArray& records = StudentsOf(state);
    std::size_t count = records.size();
    for (auto _ : state)
        ReplaceWithNewFile(state, path, temporary, records.data(), --count * sizeof(StudentRecord), false);
}

void BM_StoreDeleteAll(benchmark::State& state)
{
    auto store = LoadedStore(state, "delete-all");
    const RecordArray full = store->m_records;
    for (auto _ : state) {
        state.PauseTiming();
        if (store->m_records.empty())
            store->ReplaceAllRecords(full);
        store->WaitForIndexes();  // The roster put back has its indexes, as after a start.
        EmptyTrash();
        state.ResumeTiming();
        Check(state, store->EraseAllRecords());
    }
}

// The floor syncs an empty file and renames it over the whole roster, which is freed afterwards.
void BM_StoreDeleteAllFloor(benchmark::State& state)
{
    const std::string temporary = (BenchDir() / "delete-all-floor.new").string();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshRosterFile(state, "delete-all-floor");
        state.ResumeTiming();
        ReplaceWithNewFile(state, path, temporary, nullptr, 0, true);
    }
}

// Undo of Delete All puts the old roster back in memory, with its indexes, and rewrites the
// whole file (compare with Store/DeleteFloor, a whole rewrite, at the same size).
void BM_StoreUndoDeleteAll(benchmark::State& state)
{
    auto store = LoadedStore(state, "undo-delete-all");
    RosterHistory history(*store);
    for (auto _ : state) {
        state.PauseTiming();
        Check(state, history.DeleteAll());
        EmptyTrash();
        state.ResumeTiming();
        Check(state, history.Undo());
    }
    state.counters["records"] = static_cast<double>(store->m_records.size());
}

// Undo of Delete puts the record back where it was and rewrites the whole file (compare with
// Store/DeleteFloor).
void BM_StoreUndoDelete(benchmark::State& state)
{
    auto store = LoadedStore(state, "undo-delete");
    RosterHistory history(*store);
    for (auto _ : state) {
        state.PauseTiming();
        Check(state, history.Delete(static_cast<int>(store->m_records.size() / 2)));
        state.ResumeTiming();
        Check(state, history.Undo());
    }
}

// Registers the store side of a command at 10k and 100k, and at 1M, where the disk's pace
// varies from second to second, as the median of three runs; it takes wall time, since the
// saves wait for the disk. A number of runs is fixed where each is slow to prepare or to run
// (0: as many as it takes).
void RegisterStoreBenchmark(const char* name, void (*function)(benchmark::State&), int millionRuns = 0, int smallRuns = 0)
{
    auto* small = benchmark::RegisterBenchmark(name, function);
    rosters::Sizes(small, {10'000, 100'000});
    small->Unit(benchmark::kMillisecond)->UseRealTime();
    if (smallRuns > 0)
        small->Iterations(smallRuns);
    auto* million = benchmark::RegisterBenchmark(name, function);
    rosters::Sizes(million, {1'000'000});
    million->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
    if (millionRuns > 0)
        million->Iterations(millionRuns);
}

// Registers the commands that touch one student (or 250) at 5M, where any step that walks the
// roster would show: a few runs each.
void RegisterAtFiveMillion(const char* name, void (*function)(benchmark::State&))
{
    auto* b = benchmark::RegisterBenchmark(name, function);
    rosters::Sizes(b, {5'000'000});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200)->Repetitions(3)->ReportAggregatesOnly(true);
}

// --- The whole command in the window follows. ---

class BenchWindow : public CQuillmereDlg {
public:
    using CQuillmereDlg::OnBnClickedAdd;
    using CQuillmereDlg::OnBnClickedDelete;
    using CQuillmereDlg::OnBnClickedDeleteAll;
    using CQuillmereDlg::OnBnClickedEdit;
    using CQuillmereDlg::OnBnClickedSimulate;
    using CQuillmereDlg::OnUndo;

    bool Open()
    {
        if (!Create())
            return false;
        Settle();
        return true;
    }
    void SelectFirstRow()
    {
        Settle();
        m_listStudents.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // The list and the boxes publish their changes when the event loop next runs.
    static void Settle() { QCoreApplication::processEvents(); }
};

// Makes a window over a roster of state.range(0) students; `command` runs once a run, each up
// to the repaint that follows it, with any preparation it does in paused time.
template <class Command> void InWindow(benchmark::State& state, Command command)
{
    UseRosterOf(state);
    BenchWindow w;
    if (!w.Open()) {
        state.SkipWithError("the window did not open");
        return;
    }
    for (auto _ : state) {
        command(state, w);
        BenchWindow::Settle();
    }
    state.counters["records"] = static_cast<double>(g_store.m_records.size());
}

void SelectFirstRowPaused(benchmark::State& state, BenchWindow& w)
{
    state.PauseTiming();
    w.SelectFirstRow();
    state.ResumeTiming();
}

void BM_Add(benchmark::State& state)
{
    InWindow(state, [](benchmark::State&, BenchWindow& w) {
        const EditDialogAnswer answer({});
        w.OnBnClickedAdd();
    });
}

void BM_Edit(benchmark::State& state)
{
    bool flip = false;
    InWindow(state, [&flip](benchmark::State& s, BenchWindow& w) {
        SelectFirstRowPaused(s, w);
        flip = !flip;
        // The change is a real one, so that the indexes move and the record is written.
        const EditDialogAnswer answer({{IDC_EDIT_NAME, flip ? QStringLiteral("Bench A") : QStringLiteral("Bench B")}});
        w.OnBnClickedEdit();
    });
}

void BM_Delete(benchmark::State& state)
{
    InWindow(state, [](benchmark::State& s, BenchWindow& w) {
        SelectFirstRowPaused(s, w);
        w.OnBnClickedDelete();
    });
}

// Simulate adds 250 students, and the list under "All" is refilled.
void BM_Simulate(benchmark::State& state)
{
    InWindow(state, [](benchmark::State&, BenchWindow& w) { w.OnBnClickedSimulate(); });
}

// Runs Delete All, then Ctrl+Z, until the list shows the change; one of the two is timed.
void DeleteAllThenUndo(benchmark::State& state, bool timeUndo)
{
    InWindow(state, [timeUndo](benchmark::State& s, BenchWindow& w) {
        if (timeUndo)
            s.PauseTiming();
        w.OnBnClickedDeleteAll();
        BenchWindow::Settle();
        if (timeUndo) {
            EmptyTrash();
            s.ResumeTiming();
        } else {
            s.PauseTiming();
            EmptyTrash();
        }
        w.OnUndo();
        if (!timeUndo) {
            BenchWindow::Settle();
            g_store.WaitForIndexes();  // The roster put back has its indexes, as after a start.
            s.ResumeTiming();
        }
    });
}

void BM_DeleteAll(benchmark::State& state)
{
    DeleteAllThenUndo(state, false);
}
void BM_UndoDeleteAll(benchmark::State& state)
{
    DeleteAllThenUndo(state, true);
}

void BM_SimulateOnEmptyRoster(benchmark::State& state)
{
    const std::filesystem::path path = BenchDir() / "simulate-empty.bin";
    UseRosterPath(path.string());
    g_store.m_records.clear();
    g_store.RebuildIndexes();
    BenchWindow w;
    if (!w.Open())
        state.SkipWithError("the window did not open");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        g_store.m_records.clear();
        g_store.RebuildIndexes();  // Load leaves the records and the indexes when the file is missing.
        g_store.Load();
        state.ResumeTiming();
        w.OnBnClickedSimulate();
        BenchWindow::Settle();
    }
    state.counters["records"] = static_cast<double>(g_store.m_records.size());
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // These take wall time: the saves wait for the disk and the indexes are built on two threads.
    rosters::Sizes(b, {10'000, 100'000, 1'000'000});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The commands that touch one student (or add 250) run at five million, where any step that walks the roster would show.
void AtFiveMillion(benchmark::internal::Benchmark* b)
{
    rosters::Sizes(b, {5'000'000});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
}

}  // namespace

BENCHMARK(BM_Add)->Apply(Sizes);
BENCHMARK(BM_Add)->Apply(AtFiveMillion);
BENCHMARK(BM_Edit)->Apply(Sizes);
BENCHMARK(BM_Edit)->Apply(AtFiveMillion);
BENCHMARK(BM_Delete)->Apply(Sizes);
BENCHMARK(BM_Simulate)->Apply(Sizes);
BENCHMARK(BM_Simulate)->Apply(AtFiveMillion);
BENCHMARK(BM_DeleteAll)->Apply(Sizes)->Iterations(8);
BENCHMARK(BM_SimulateOnEmptyRoster)->Unit(benchmark::kMillisecond)->UseRealTime();
// A whole rewrite of 1M takes half a second: a few runs are enough.
BENCHMARK(BM_StoreUndoDeleteAll)
    ->Name("Store/UndoDeleteAll")
    ->Apply([](benchmark::internal::Benchmark* b) {
        rosters::Sizes(b, {100'000, 1'000'000});
    })
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_UndoDeleteAll)->Apply(Sizes)->Iterations(8);

int main(int argc, char** argv)
{
    qt_bench::OffscreenUnlessTold();
    RegisterStoreBenchmark("Store/Add", BM_StoreAdd);
    RegisterStoreBenchmark("Store/AddFloor", BM_StoreAddFloor);
    RegisterStoreBenchmark("Store/AddNewKeys", BM_StoreAddNewKeys);
    // An edit is written in place, a millisecond even at 1M: eight are enough, and spare the
    // probing runs that would each write and load a fresh roster of 1M first.
    RegisterStoreBenchmark("Store/Edit", BM_StoreEdit, 8);
    RegisterStoreBenchmark("Store/EditFloor", BM_StoreEditFloor);
    RegisterStoreBenchmark("Store/Simulate", BM_StoreSimulate);
    RegisterStoreBenchmark("Store/SimulateFloor", BM_StoreSimulateFloor);
    // A whole rewrite of 1M takes half a second: a few runs are enough.
    RegisterStoreBenchmark("Store/Delete", BM_StoreDelete, 8);
    RegisterStoreBenchmark("Store/UndoDelete", BM_StoreUndoDelete, 8);
    RegisterStoreBenchmark("Store/DeleteFloor", BM_StoreDeleteFloor);
    // Delete All refills the roster before each run: a few runs are enough.
    RegisterStoreBenchmark("Store/DeleteAll", BM_StoreDeleteAll, 8, 20);
    RegisterStoreBenchmark("Store/DeleteAllFloor", BM_StoreDeleteAllFloor, 8, 20);
    RegisterAtFiveMillion("Store/Add", BM_StoreAdd);
    RegisterAtFiveMillion("Store/AddNewKeys", BM_StoreAddNewKeys);
    RegisterAtFiveMillion("Store/Edit", BM_StoreEdit);
    RegisterAtFiveMillion("Store/Simulate", BM_StoreSimulate);
    return qt_bench::RunBenchmarks(argc, argv);
}
