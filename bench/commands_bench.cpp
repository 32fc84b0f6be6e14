// The roster window's commands at 100k and 1M records, each from the handler's start until the
// rebuilt list is on screen; the Add/Edit dialog is answered with OK as soon as it opens.
// The roster lives in a temporary folder on the real disk, so every save is a real one.
#include "Dialogs.h"
#include "GlobalRoster.h"

#include "QuillmereDlg.h"
#include "SimulateStudents.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const std::filesystem::path& BenchDir()
{
    static const RosterFolder folder;
    return folder.Dir();
}

// g_store holding n generated students, saved in a file of their own.
void UseRosterOf(std::size_t n)
{
    UseRosterPath((BenchDir() / ("roster-" + std::to_string(n) + ".bin")).string());
    g_store.m_records.clear();
    CrtRandom random(1);
    g_store.m_records.reserve(n + 16);
    for (std::size_t i = 0; i < n; ++i)
        g_store.m_records.push_back(MakeRandomStudent(random));
    if (g_store.Save(true) != static_cast<int>(n))
        std::abort();
}

class BenchWindow : public CQuillmereDlg {
public:
    using CQuillmereDlg::OnBnClickedAdd;
    using CQuillmereDlg::OnBnClickedDelete;
    using CQuillmereDlg::OnBnClickedEdit;
    using CQuillmereDlg::OnBnClickedSimulate;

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

// Presses OK in the Add/Edit dialog as soon as it has opened.
void PressOk(QWidget* dialog)
{
    if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("qm_control_%1").arg(IDOK)))
        ok->click();
}

void SetCounters(benchmark::State& state)
{
    state.counters["records"] = static_cast<double>(g_store.m_records.size());
}

void BM_Add(benchmark::State& state)
{
    UseRosterOf(static_cast<std::size_t>(state.range(0)));
    BenchWindow w;
    if (!w.Open())
        state.SkipWithError("the window did not open");
    for (auto _ : state) {
        const WhenModalOpens answer(PressOk);
        w.OnBnClickedAdd();
        BenchWindow::Settle();
    }
    SetCounters(state);
}

void BM_Edit(benchmark::State& state)
{
    UseRosterOf(static_cast<std::size_t>(state.range(0)));
    BenchWindow w;
    if (!w.Open())
        state.SkipWithError("the window did not open");
    for (auto _ : state) {
        state.PauseTiming();
        w.SelectFirstRow();
        state.ResumeTiming();
        const WhenModalOpens answer(PressOk);
        w.OnBnClickedEdit();
        BenchWindow::Settle();
    }
    SetCounters(state);
}

void BM_Delete(benchmark::State& state)
{
    UseRosterOf(static_cast<std::size_t>(state.range(0)));
    BenchWindow w;
    if (!w.Open())
        state.SkipWithError("the window did not open");
    for (auto _ : state) {
        state.PauseTiming();
        w.SelectFirstRow();
        state.ResumeTiming();
        w.OnBnClickedDelete();
        BenchWindow::Settle();
    }
    SetCounters(state);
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
        g_store.Load();
        state.ResumeTiming();
        w.OnBnClickedSimulate();
        BenchWindow::Settle();
    }
    SetCounters(state);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // wall time: the saves wait for the disk and the indexes are built on two threads
    b->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Add)->Apply(Sizes);
BENCHMARK(BM_Edit)->Apply(Sizes);
BENCHMARK(BM_Delete)->Apply(Sizes);
BENCHMARK(BM_SimulateOnEmptyRoster)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
