// These measure a roster on a PostgreSQL server of the benchmark's own (a Unix socket, as the
// tests start one), on the school profile:
//   FirstPaint:  a fresh process from its start to the first paint of the filled list of a
//                server roster (connect, the tables checked, the rows read by binary COPY, the
//                window); beside it CopyFloor, a fresh process that connects and reads the same
//                binary COPY into memory, nothing more. Target at 1M: 1.5 x the floor.
//   ChangeSeen:  an Edit made at one desk until the window of another (this process's g_store)
//                has applied it and repainted its list; the median and the 99th percentile.
//                Target at 1M: 50 ms and 100 ms.
//   Command:     Add, Edit and Delete at a desk on a 1M roster, each to the end of its catching
//                up; beside it RoundTrip, one "SELECT 1". Targets: Add and Edit 20 ms plus one
//                round trip, Delete 50 ms.
//   FourDesks:   four desks, each on a thread of its own making 10 changes a second (Adds and
//                Edits, a Delete in ten) for the seconds given, on 100k; at the end every desk
//                follows and is compared with the server's table (equal: 1).
// Run them with taskset -c 10,11: the server, started by this process, shares its two cores.
#include "FreshProcess.h"
#include "PostgresServer.h"
#include "ProfileRosters.h"
#include "QtBenchmarkMain.h"
#include "RosterWindowDriver.h"
#include "Students.h"
#include "WindowStart.h"

#include "RosterHistory.h"
#include "StudentStore.h"

#include "platform/App.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QAbstractItemView>
#include <QApplication>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

PostgresServer& Server()
{
    static PostgresServer server;
    return server;
}

// Returns a database holding n students of the school profile, made once a run.
const std::string& Roster(std::size_t n)
{
    static std::map<std::size_t, std::string> made;
    if (auto it = made.find(n); it != made.end())
        return it->second;
    const std::string address = Server().NewDatabase("bench" + std::to_string(n));
    CStudentStore store;
    store.UseServer(address);
    store.Load();
    const RecordArray& students = rosters::Students(rosters::School, n);
    if (!store.AppendRecords(students.data(), students.size()))
        std::abort();
    Server().Sql("bench" + std::to_string(n), "VACUUM ANALYZE quillmere.students");
    return made.emplace(n, address).first->second;
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0
                          : values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

class BenchDlg : public CQuillmereDlg {
public:
    using CQuillmereDlg::m_listStudents;
};

// FirstPaint's child starts the program on a server roster and runs to the first filled paint.
int FirstPaintChild(const fresh::ChildArguments& child, int argc, char** argv)
{
    QApplication app(argc, argv);
    g_store.UseServer(child.argument);
    g_store.Load();
    BenchDlg dlg;
    dlg.Create();
    return window_start::ReportFirstFilledPaint(dlg.m_listStudents.View(), child.startNs, 60'000);
}

// CopyFloor's child reads the same rows by binary COPY into memory, and does nothing else.
int CopyChild(const fresh::ChildArguments& child)
{
    PGconn* connection = PQconnectdb(child.argument.c_str());
    PQclear(PQexec(connection, "COPY (SELECT id, place, version, name, age, city, country, gpa, reserved FROM "
                               "quillmere.students ORDER BY place) TO STDOUT (FORMAT binary)"));
    std::vector<char> memory;
    for (;;) {
        char* buffer = nullptr;
        const int length = PQgetCopyData(connection, &buffer, 0);
        if (length < 0)
            break;
        memory.insert(memory.end(), buffer, buffer + length);
        PQfreemem(buffer);
    }
    PQclear(PQgetResult(connection));
    fresh::Report(child.startNs);
    PQfinish(connection);
    return memory.empty() ? 1 : 0;
}

void Fresh(benchmark::State& state, const char* role)
{
    const std::string& address = Roster(static_cast<std::size_t>(state.range(0)));
    state.SetLabel("school");
    for (auto _ : state) {
        const fresh::Result r = fresh::Run(role, address);
        if (r.seconds < 0) {
            state.SkipWithError("the fresh process did not report");
            return;
        }
        state.SetIterationTime(r.seconds);
        state.counters["peak_MB"] = r.peakBytes / 1e6;
    }
}
void FirstPaint(benchmark::State& state)
{
    Fresh(state, "first-paint");
}
void CopyFloor(benchmark::State& state)
{
    Fresh(state, "copy");
}

void ChangeSeen(benchmark::State& state)
{
    const std::string& address = Roster(static_cast<std::size_t>(state.range(0)));
    state.SetLabel("school");
    g_store.UseServer(address);
    g_store.Load();
    CStudentStore desk;
    desk.UseServer(address);
    desk.Load();
    RosterHistory history(desk);
    auto dlg = std::make_unique<BenchDlg>();
    dlg->Create();
    dlg->GetSafeHwnd()->show();
    QWidget* rows = dlg->m_listStudents.View()->viewport();
    std::vector<double> seen;
    int round = 0;
    for (auto _ : state) {
        const int position = (round * 7919) % static_cast<int>(desk.m_records.size() / 100);
        const std::string name = "Seen " + std::to_string(++round);
        const auto start = std::chrono::steady_clock::now();
        history.Edit(position, Student(name, 20, "Pune", "India", 3.0));
        // It waits until the window applied it and painted its rows.
        while (FieldText(g_store.m_records[static_cast<std::size_t>(position)].szName) != name)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        rows->repaint();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        seen.push_back(seconds);
    }
    state.counters["median_ms"] = Percentile(seen, 0.5) * 1e3;
    state.counters["p99_ms"] = Percentile(seen, 0.99) * 1e3;
    dlg->EndDialog(IDCANCEL);
}

void Command(benchmark::State& state)
{
    const std::string& address = Roster(static_cast<std::size_t>(state.range(0)));
    const int kind = static_cast<int>(state.range(1));
    state.SetLabel(kind == 0 ? "school Add" : kind == 1 ? "school Edit" : kind == 2 ? "school Delete" : "round trip");
    CStudentStore desk;
    desk.UseServer(address);
    desk.Load();
    desk.WaitForIndexes();
    RosterHistory history(desk);
    PGconn* connection = PQconnectdb(address.c_str());
    int round = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ++round;
        switch (kind) {
        case 0: history.Add(Student("Added", 20, "Pune", "India", 3.0)); break;
        case 1: history.Edit(round % 1000, Student("Edited " + std::to_string(round), 20, "Pune", "India", 3.0)); break;
        case 2: history.Delete(round % 1000); break;
        default: PQclear(PQexec(connection, "SELECT 1")); break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (desk.LastRefusal() != CStudentStore::Refusal::None) {
            state.SkipWithError(desk.SaveFailure().reason.c_str());
            break;
        }
    }
    PQfinish(connection);
}

void FourDesks(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const int seconds = static_cast<int>(state.range(1));
    state.SetLabel("school");
    for (auto _ : state) {
        const std::string address = Server().NewDatabase("four");
        {
            CStudentStore filler;
            filler.UseServer(address);
            filler.Load();
            const RecordArray& students = rosters::Students(rosters::School, n);
            filler.AppendRecords(students.data(), students.size());
        }
        std::vector<std::unique_ptr<CStudentStore>> desks;
        for (int i = 0; i < 4; ++i) {
            desks.push_back(std::make_unique<CStudentStore>());
            desks.back()->UseServer(address);
            desks.back()->Load();
        }
        std::atomic<int> made{0}, conflicts{0}, failed{0};
        std::vector<std::thread> threads;
        for (int d = 0; d < 4; ++d)
            threads.emplace_back([&, d] {
                CStudentStore& store = *desks[static_cast<std::size_t>(d)];
                RosterHistory history(store);
                CrtRandom random(static_cast<uint32_t>(d + 1));
                auto next = std::chrono::steady_clock::now();
                for (int i = 0; i < seconds * 10; ++i) {
                    next += std::chrono::milliseconds(100);
                    std::this_thread::sleep_until(next);
                    store.FollowServer();
                    const int pick = random.Next() % 10;
                    const int position = random.Next() % static_cast<int>(store.m_records.size());
                    const StudentRecord record = Student("D" + std::to_string(d) + "-" + std::to_string(i), 20, "C", "D", 2.0);
                    const bool ok = pick == 0  ? history.Delete(position)
                                    : pick < 5 ? history.Add(record)
                                               : history.Edit(position, record);
                    if (ok)
                        ++made;
                    else if (store.LastRefusal() == CStudentStore::Refusal::Conflict)
                        ++conflicts;
                    else
                        ++failed;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        CStudentStore table;
        table.UseServer(address);
        table.Load();
        bool equal = true;
        for (auto& desk : desks) {
            for (int tries = 0; tries < 100 && Bytes(desk->m_records) != Bytes(table.m_records); ++tries) {
                pollfd watched{desk->ServerSocket(), POLLIN, 0};
                ::poll(&watched, 1, 20);
                desk->FollowServer();
            }
            equal = equal && Bytes(desk->m_records) == Bytes(table.m_records);
        }
        state.counters["equal"] = equal ? 1 : 0;
        state.counters["made"] = made.load();
        state.counters["conflicts"] = conflicts.load();
        state.counters["failed"] = failed.load();
    }
}

BENCHMARK(CopyFloor)->Arg(1'000'000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstPaint)->Arg(1'000'000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ChangeSeen)->Arg(1'000'000)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(Command)
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 2})
    ->Args({1'000'000, 3})
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FourDesks)->Args({100'000, 60})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    qt_bench::OffscreenUnlessTold();
    if (fresh::ChildArguments child; fresh::IsChild(argc, argv, &child)) {
        qm::PrepareProcess();
        return child.role == "first-paint" ? FirstPaintChild(child, argc, argv) : child.role == "copy" ? CopyChild(child) : 2;
    }
    return qt_bench::RunBenchmarks(argc, argv);
}
