// The roster window at 10k, 100k and 1M generated students, in a real (offscreen) window:
//   ResetFilter:  the Key and Value boxes emptied and refilled, then every record's row
//                 with its six texts, published to the view. Target at 1M: 0.5 s, and
//                 150 bytes a row beyond the texts (reported as overhead_bytes_per_row).
//   GpaValue:     the list under the GPA key for one shown value (every student shown so).
//   GpaKey:       a pick of the GPA key: the Value box filled with each shown GPA once,
//                 and the list rebuilt for the empty value.
#include "QuillmereDlg.h"
#include "SimulateStudents.h"
#include "StudentStore.h"

#include "platform/ListModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

namespace {

class BenchDlg : public CQuillmereDlg {
public:
    using CQuillmereDlg::m_listStudents;
    using CQuillmereDlg::m_nFilterMode;
    using CQuillmereDlg::m_strValue;
    using CQuillmereDlg::OnCbnSelchangeKey;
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

void UseRoster(int n)
{
    static int current = -1;
    if (current == n)
        return;
    g_store.m_records.clear();
    CrtRandom random(20240);
    for (int i = 0; i < n; ++i)
        g_store.m_records.push_back(MakeRandomStudent(random));
    g_store.RebuildIndexes();
    current = n;
}

void Publish(BenchDlg& dlg)
{
    dlg.m_listStudents.Model()->publish();
    QCoreApplication::processEvents();
}

void ResetFilter(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    UseRoster(n);
    BenchDlg& dlg = Window();
    for (auto _ : state) {
        dlg.ResetFilter();
        Publish(dlg);
    }
    const qm::ListModel* model = dlg.m_listStudents.Model();
    state.counters["rows"] = model->rows();
    state.counters["overhead_bytes_per_row"] = double(model->overheadBytes()) / model->rows();
    state.counters["text_bytes_per_row"] = double(model->textBytes()) / model->rows();
}

void GpaValue(benchmark::State& state)
{
    UseRoster(static_cast<int>(state.range(0)));
    BenchDlg& dlg = Window();
    dlg.m_nFilterMode = FILTER_GPA;
    dlg.m_strValue = "2.28";
    for (auto _ : state) {
        dlg.RefreshList();
        Publish(dlg);
    }
    state.counters["rows"] = dlg.m_listStudents.Model()->rows();
}

void GpaKey(benchmark::State& state)
{
    UseRoster(static_cast<int>(state.range(0)));
    BenchDlg& dlg = Window();
    QComboBox* key = qobject_cast<QComboBox*>(dlg.ControlWidget(IDC_COMBO_KEY));
    for (auto _ : state) {
        state.PauseTiming();
        dlg.ResetFilter();
        Publish(dlg);
        key->setCurrentIndex(5);  // "GPA", as the user's pick leaves it
        state.ResumeTiming();
        dlg.OnCbnSelchangeKey();
        Publish(dlg);
    }
}

}  // namespace

BENCHMARK(ResetFilter)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(GpaValue)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(GpaKey)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);  // each sets up a full list untimed

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
