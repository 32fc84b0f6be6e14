// Sorting, finding and importing in the roster window at 1,000,000 students of each shared
// roster profile (school, numbered, generated: the files <profile>-1000000.bin in the folder
// QUILLMERE_ROSTERS names; a missing one is skipped), in a real (offscreen) window, each
// figure up to the repaint the user waits for:
//   SortFirst:    a click on a heading whose order is not known yet. Target: 150 ms.
//   SortReverse:  a second click on it (the order kept). Target: 30 ms.
//   FindOpen:     the find bar opened: every name, city and country folded once.
//   FindKeystroke: a text typed into the bar, one keystroke at a time, from the first row;
//                 the time per keystroke. Target: 50 ms.
//   ImportCsv:    the roster exported to CSV, imported into an empty roster through the window
//                 menu: read, checked, appended, saved and shown. Target: 2 s. Beside it the
//                 floor of its file work: the CSV read and the roster's bytes written and synced.
#include "RosterWindowDriver.h"

#include "QuillmereDlg.h"
#include "StudentStore.h"

#include "StudentCsv.h"

#include "platform/App.h"
#include "platform/FileDialog.h"
#include "platform/ListCtrl.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class BenchDlg : public CQuillmereDlg {
public:
    using CQuillmereDlg::m_listStudents;
    using CQuillmereDlg::m_sort;
    using CQuillmereDlg::SortBy;
    using CQuillmereDlg::m_find;
    using CQuillmereDlg::FindStudent;
    using CQuillmereDlg::OnImportCsv;
};

BenchDlg& Window()
{
    static BenchDlg* dlg = [] {
        auto* d = new BenchDlg;
        d->Create();
        QCoreApplication::processEvents();
        return d;
    }();
    return *dlg;
}

const char* const kProfiles[] = {"school", "numbered", "generated"};
constexpr int kStudents = 1'000'000;

// The profile's roster copied into a folder of the run's own and loaded; false when there is none.
bool UseProfile(int profile)
{
    static int current = -1;
    static RosterFolder folder;
    if (current == profile)
        return true;
    const char* dir = std::getenv("QUILLMERE_ROSTERS");
    const std::filesystem::path source =
        std::filesystem::path(dir ? dir : "") / (std::string(kProfiles[profile]) + "-" + std::to_string(kStudents) + ".bin");
    std::error_code error;
    if (!dir || !std::filesystem::copy_file(source, folder.Path(), std::filesystem::copy_options::overwrite_existing, error))
        return false;
    LoadRosterFrom(folder.Path());
    current = profile;
    return g_store.m_records.size() == static_cast<std::size_t>(kStudents);
}

void Publish(BenchDlg& dlg)
{
    QCoreApplication::processEvents();
    dlg.m_listStudents.View()->viewport()->repaint();
}

// The window showing every student of the profile in the file's order, nothing sorted yet.
BenchDlg* Fresh(benchmark::State& state)
{
    if (!UseProfile(static_cast<int>(state.range(0)))) {
        state.SkipWithError("no roster of this profile: set QUILLMERE_ROSTERS");
        return nullptr;
    }
    BenchDlg& dlg = Window();
    dlg.SortBy(RosterSort::kNo);
    dlg.m_sort.Changed();
    dlg.ResetFilter();
    Publish(dlg);
    return &dlg;
}

void SortFirst(benchmark::State& state)
{
    BenchDlg* dlg = Fresh(state);
    if (!dlg)
        return;
    const int column = static_cast<int>(state.range(1));
    for (auto _ : state) {
        dlg->SortBy(column);
        Publish(*dlg);
        state.PauseTiming();
        dlg->SortBy(RosterSort::kNo);
        dlg->m_sort.Changed();
        Publish(*dlg);
        state.ResumeTiming();
    }
    state.SetLabel(kProfiles[state.range(0)]);
}

void SortReverse(benchmark::State& state)
{
    BenchDlg* dlg = Fresh(state);
    if (!dlg)
        return;
    const int column = static_cast<int>(state.range(1));
    dlg->SortBy(column);
    Publish(*dlg);
    for (auto _ : state) {
        dlg->SortBy(column);
        Publish(*dlg);
    }
    state.SetLabel(kProfiles[state.range(0)]);
}

void FindOpen(benchmark::State& state)
{
    BenchDlg* dlg = Fresh(state);
    if (!dlg)
        return;
    for (auto _ : state) {
        dlg->m_find.Changed();
        dlg->m_find.Prepare();
    }
    state.SetLabel(kProfiles[state.range(0)]);
}

// Typed as a user looks for someone: a few letters, each keystroke a search from the current row.
void FindKeystroke(benchmark::State& state)
{
    BenchDlg* dlg = Fresh(state);
    if (!dlg)
        return;
    dlg->m_find.Prepare();
    const std::string typed = "zürich";  // no one in the numbered or generated roster lives there
    for (auto _ : state) {
        dlg->m_listStudents.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        for (std::size_t n = 1; n <= typed.size(); ++n)
            dlg->FindStudent(typed.substr(0, n), FindStep::Typed);
        Publish(*dlg);
    }
    state.SetLabel(kProfiles[state.range(0)]);
    state.counters["per_keystroke_ms"] = benchmark::Counter(
        static_cast<double>(typed.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ImportCsv(benchmark::State& state)
{
    if (!UseProfile(static_cast<int>(state.range(0)))) {
        state.SkipWithError("no roster of this profile: set QUILLMERE_ROSTERS");
        return;
    }
    static RosterFolder folder;
    const std::string csv = (folder.Dir() / "students.csv").string();
    {
        std::string text;
        AppendStudentCsvHeader(text);
        for (const StudentRecord& s : g_store.m_records)
            AppendStudentCsv(text, s);
        if (!RosterFolder::WriteFileAt(csv, text))
            std::abort();
    }
    const RecordArray records = g_store.m_records;
    qm::SetFileDialogHandler([&csv](const qm::FileDialogRequest&) { return csv; });
    BenchDlg& dlg = Window();
    double floor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(folder.Path());
        LoadRosterFrom(folder.Path());
        dlg.SortBy(RosterSort::kNo);
        dlg.ResetFilter();
        Publish(dlg);
        state.ResumeTiming();
        dlg.OnImportCsv();
        Publish(dlg);
        state.PauseTiming();
        if (g_store.m_records.size() != records.size())
            state.SkipWithError("the import did not add every student");
        // the floor: the CSV read, the records written to a new file and synced
        const auto start = std::chrono::steady_clock::now();
        std::string text;
        StoreFailure failure;
        ReadWholeFile(csv, text, failure);
        const std::string_view bytes(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(StudentRecord));
        ReplaceFileWith((folder.Dir() / "floor.bin").string(), bytes, failure);
        floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    qm::SetFileDialogHandler({});
    std::filesystem::remove(folder.Dir() / "floor.bin");
    state.counters["floor_ms"] = floor * 1000 / static_cast<double>(state.iterations());
    state.SetLabel(kProfiles[state.range(0)]);
}

void Columns(benchmark::internal::Benchmark* b)
{
    for (int profile = 0; profile < 3; ++profile)
        for (int column = RosterSort::kName; column < RosterSort::kColumns; ++column)
            b->Args({profile, column});
}

}  // namespace

BENCHMARK(SortFirst)->Apply(Columns)->ArgNames({"profile", "column"})->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FindOpen)->DenseRange(0, 2)->ArgName("profile")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FindKeystroke)->DenseRange(0, 2)->ArgName("profile")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportCsv)->DenseRange(0, 2)->ArgName("profile")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SortReverse)->Apply(Columns)->ArgNames({"profile", "column"})->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
