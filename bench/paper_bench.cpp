// These measure the list on paper and the roster at a glance, on each roster profile:
//   PdfAll:          the whole list (every student, sorted by name) written to a PDF file, from
//                    the command to the file synced, with the memory it took beyond what the
//                    process held. Target at 1M: 20,000 rows a second on 2 cores.
//   CellsAll:        its floor: every cell of the same rows formatted as the pages ask for them,
//                    and nothing drawn.
//   PdfClassList:    a class of 40 students (the window's list narrowed to them by name) to a PDF file,
//                    from the command to the file. Target: 200 ms.
//   StatisticsOpen:  the statistics window opened on every student, counted and drawn.
//                    Target at 1M: 100 ms.
//   StatisticsEdit, StatisticsSimulate: the open window following an edit of one student, and
//                    250 students appended, to its repaint. Target at 1M: 20 ms.
#include "OpenedOnce.h"
#include "ProfileRosters.h"
#include "QtBenchmarkMain.h"
#include "WindowStart.h"

#include "FileDialogAnswer.h"
#include "RosterWindowDriver.h"

#include "QuillmereDlg.h"
#include "StatisticsWindow.h"
#include "StudentStore.h"

#include "platform/App.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class BenchDlg : public CQuillmereDlg {
public:
    using CQuillmereDlg::FormatCell;
    using CQuillmereDlg::m_nFilterMode;
    using CQuillmereDlg::m_statistics;
    using CQuillmereDlg::m_strValue;
    using CQuillmereDlg::OnStatistics;
    using CQuillmereDlg::ShownTable;
    using CQuillmereDlg::SortBy;
};

BenchDlg& Window()
{
    return OpenedOnce<BenchDlg>();
}

const RosterFolder& Folder()
{
    static const RosterFolder folder;
    return folder;
}

// Puts the roster of the benchmark's size and profile in g_store, shown in the window under All.
void UseRoster(benchmark::State& state)
{
    if (!window_start::UseRoster(state, Folder().Dir()))
        return;
    g_store.Changes().Tell({RosterChange::Kind::Reloaded, 0, g_store.m_records.size(), {}});
    Window().ResetFilter();
}

// Reads a line of /proc/self/status in MB: VmRSS (now) or VmHWM (the peak so far).
double StatusMB(const char* key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::strlen(key) + 1)) / 1000.0;
    return 0;
}

std::string PdfPath()
{
    return (Folder().Dir() / "list.pdf").string();
}

void PdfAll(benchmark::State& state)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    dlg.SortBy(1);
    std::ofstream("/proc/self/clear_refs") << "5";  // The peak is counted from here.
    const double before = StatusMB("VmRSS:");
    for (auto _ : state) {
        FileDialogAnswer answer(PdfPath());
        dlg.SendMessage(WM_SYSCOMMAND, IDM_EXPORT_PDF, 0);
    }
    state.counters["peak_growth_MB"] = StatusMB("VmHWM:") - before;
    dlg.SortBy(0);
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(PdfPath())) / 1e6;
}

void CellsAll(benchmark::State& state)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    dlg.SortBy(1);
    const qm::PrintedTable table = dlg.ShownTable();
    for (auto _ : state) {
        std::string text;
        std::size_t bytes = 0;
        for (std::size_t row = 0; row < table.rows; ++row)
            for (int column = 0; column < 6; ++column) {
                table.cell(row, column, text);
                bytes += text.size();
            }
        benchmark::DoNotOptimize(bytes);
    }
    dlg.SortBy(0);
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// A class list gives one name to 40 students spread over the roster and narrows the list to it.
void PdfClassList(benchmark::State& state)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    const std::size_t n = g_store.m_records.size();
    std::vector<std::pair<std::size_t, StudentRecord>> kept;
    for (std::size_t i = 0; i < 40; ++i) {
        const std::size_t at = i * (n / 40);
        kept.emplace_back(at, g_store.m_records[at]);
        std::strcpy(g_store.m_records[at].szName, "Class 7B");
    }
    g_store.RebuildIndexes();
    dlg.m_nFilterMode = FILTER_NAME;
    dlg.m_strValue = "Class 7B";
    dlg.RefreshList();
    for (auto _ : state) {
        FileDialogAnswer answer(PdfPath());
        dlg.SendMessage(WM_SYSCOMMAND, IDM_EXPORT_PDF, 0);
    }
    state.counters["rows"] = static_cast<double>(dlg.ShownTable().rows);
    for (const auto& [at, record] : kept)
        g_store.m_records[at] = record;
    g_store.RebuildIndexes();
    dlg.ResetFilter();
}

void StatisticsOpen(benchmark::State& state)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    for (auto _ : state) {
        dlg.OnStatistics();
        dlg.m_statistics->Window().Widget()->repaint();
        state.PauseTiming();
        dlg.m_statistics.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Times the open window following a change the store tells, to its repaint. The floor is the same
// change told with the window closed (what the roster window's own views do).
template <class Change> void Follow(benchmark::State& state, Change change)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    const bool open = state.range(2) != 0;
    state.SetLabel(std::string(rosters::NameOf(static_cast<rosters::Profile>(state.range(1)))) +
                   (open ? ", open" : ", closed (floor)"));
    if (open)
        dlg.OnStatistics();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        change();
        if (open)
            dlg.m_statistics->Window().Widget()->repaint();
    }
    dlg.m_statistics.reset();
    QCoreApplication::processEvents();
}

void StatisticsEdit(benchmark::State& state)
{
    bool flip = false;
    Follow(state, [&flip] {
        // A student moves between two countries, told as the store tells an edit.
        StudentRecord& record = g_store.m_records[12345];
        const StudentRecord old = record;
        std::strcpy(record.szCountry, (flip = !flip) ? "Atlantis" : "Lemuria");
        g_store.Changes().Tell({RosterChange::Kind::Replaced, 12345, 1, {&old, 1}});
    });
}

void StatisticsSimulate(benchmark::State& state)
{
    const RecordArray added = GeneratedStudents(250, 7);
    Follow(state, [&added, &state] {
        // The last run's 250 students are taken away first, outside the time.
        state.PauseTiming();
        const std::size_t first = g_store.m_records.size();
        if (first > static_cast<std::size_t>(state.range(0))) {
            const std::vector<StudentRecord> old(g_store.m_records.end() - 250, g_store.m_records.end());
            g_store.m_records.resize(first - 250);
            g_store.Changes().Tell({RosterChange::Kind::Truncated, first - 250, old.size(), old});
        }
        state.ResumeTiming();
        const std::size_t at = g_store.m_records.size();
        g_store.m_records.insert(g_store.m_records.end(), added.begin(), added.end());
        g_store.Changes().Tell({RosterChange::Kind::Appended, at, added.size(), {}});
    });
    const auto n = static_cast<std::size_t>(state.range(0));
    if (g_store.m_records.size() > n) {
        const std::vector<StudentRecord> old(g_store.m_records.begin() + static_cast<std::ptrdiff_t>(n), g_store.m_records.end());
        g_store.m_records.resize(n);
        g_store.Changes().Tell({RosterChange::Kind::Truncated, n, old.size(), old});
    }
}

void Sizes(benchmark::internal::Benchmark* b)
{
    rosters::Sizes(b, {100'000, 1'000'000});
}

}  // namespace

BENCHMARK(PdfAll)->Apply(Sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CellsAll)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(PdfClassList)->Apply(Sizes)->Unit(benchmark::kMillisecond);
// PdfClassListFirst times the process's first PDF, which reads the fonts; run it alone, --benchmark_filter=PdfClassListFirst.
BENCHMARK(PdfClassList)
    ->Name("PdfClassListFirst")
    ->Args({100'000, rosters::School})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StatisticsOpen)->Apply(Sizes)->Unit(benchmark::kMillisecond);
void OpenAndClosed(benchmark::internal::Benchmark* b)
{
    for (const int64_t n : {100'000, 1'000'000})
        for (const rosters::Profile profile : rosters::kProfiles)
            for (const int64_t open : {1, 0})
                b->Args({n, profile, open});
}

BENCHMARK(StatisticsEdit)->Apply(OpenAndClosed)->Unit(benchmark::kMillisecond);
BENCHMARK(StatisticsSimulate)->Apply(OpenAndClosed)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qt_bench::OffscreenUnlessTold();
    return qt_bench::RunBenchmarks(argc, argv);
}
