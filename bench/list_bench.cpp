// These measure the roster list and the Value box at 10k, 100k and 1M rows, in a real (offscreen) dialog:
//   OwnerDataList: the list in owner-data mode, as the roster window has it: SetItemCount(n),
//                  the publication and a paint that asks the dialog for the texts of the rows
//                  on screen only; with the memory it costs a row in a fresh process (peak,
//                  beyond a list of none).
//   ComboAddString: AddString of n distinct names into an empty box and its publication
//                  (emptying the box again is in paused time).
//   ComboResetContent: a box of 1M names emptied at once, as the window empties the Value box.
#include "FreshProcess.h"
#include "OpenedOnce.h"
#include "QtBenchmarkMain.h"

#include "platform/ComboModel.h"
#include "platform/ListModel.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <charconv>

namespace {

qm::DialogTemplate BenchTemplate()
{
    using K = qm::ControlKind;
    qm::DialogTemplate t;
    t.id = 9100;
    t.caption = "bench";
    t.cx = 325;
    t.cy = 183;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.controls = {
        {1001, K::ComboDropDownList, "", 40, 7, 78, 68, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {1003, K::ListViewReport, "", 7, 33, 258, 121, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
    };
    return t;
}

class BenchDlg : public CDialog {
public:
    BenchDlg() : CDialog(BenchTemplate()) {}
    CComboBox m_combo;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1001, m_combo); }
};

// The dialog holds an owner-data list and formats its cells when the list asks.
class OwnerDlg : public CDialog {
public:
    OwnerDlg() : CDialog(OwnerTemplate()) {}
    CListCtrl m_list;
    long long asked = 0;

protected:
    static qm::DialogTemplate OwnerTemplate()
    {
        qm::DialogTemplate t = BenchTemplate();
        t.controls[1].style |= LVS_OWNERDATA;
        return t;
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1003, m_list); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        const char* heads[] = {"No", "Name", "Age", "City", "Country", "GPA"};
        for (int c = 0; c < 6; ++c)
            m_list.InsertColumn(c, heads[c], LVCFMT_LEFT, 60, -1);
        return TRUE;
    }
    void OnGetdispinfo(NMHDR* pNMHDR, LRESULT* pResult)
    {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
        ++asked;
        const int value = info->item.iItem * 6 + info->item.iSubItem;
        *std::to_chars(info->item.pszText, info->item.pszText + 31, value).ptr = '\0';
        *pResult = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnerDlg, CDialog)
ON_NOTIFY(LVN_GETDISPINFOA, 1003, &OwnerDlg::OnGetdispinfo)
END_MESSAGE_MAP()

void ShowRows(OwnerDlg& d, int n)
{
    d.m_list.DeleteAllItems();
    d.m_list.SetItemCount(n);
    QCoreApplication::processEvents();       // The one model reset happens here.
    d.m_list.View()->viewport()->repaint();  // This paints the rows on screen.
}

void OwnerDataList(benchmark::State& state)
{
    static OwnerDlg* d = [] {
        auto* dlg = new OwnerDlg;
        dlg->Create();
        QCoreApplication::processEvents();
        return dlg;
    }();
    const int n = static_cast<int>(state.range(0));
    d->asked = 0;
    for (auto _ : state)
        ShowRows(*d, n);
    state.counters["cells_asked_per_fill"] = static_cast<double>(d->asked) / static_cast<double>(state.iterations());
    const fresh::Result none = fresh::Run("owner", "0");
    const fresh::Result full = fresh::Run("owner", std::to_string(n));
    state.counters["peak_MB"] = full.peakBytes / 1e6;
    state.counters["peak_B_per_row"] = (full.peakBytes - none.peakBytes) / n;
}

// OwnerDataList's child shows n rows in a fresh dialog, then reports its peak memory.
int OwnerChild(const fresh::ChildArguments& child, int argc, char** argv)
{
    QApplication app(argc, argv);
    OwnerDlg d;
    d.Create();
    QCoreApplication::processEvents();
    ShowRows(d, std::atoi(child.argument.c_str()));
    fresh::Report(child.startNs);
    return 0;
}

BenchDlg& Dialog()
{
    return OpenedOnce<BenchDlg>();
}

void ComboAddString(benchmark::State& state)
{
    BenchDlg& d = Dialog();
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        names.push_back("Student" + std::to_string(i));
    for (auto _ : state) {
        for (const std::string& s : names)
            d.m_combo.AddString(s.c_str());
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(d.m_combo.GetCount());
        state.PauseTiming();
        d.m_combo.ResetContent();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void ComboResetContent(benchmark::State& state)
{
    BenchDlg& d = Dialog();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i)
            d.m_combo.AddString(("Student" + std::to_string(i)).c_str());
        QCoreApplication::processEvents();
        state.ResumeTiming();
        d.m_combo.ResetContent();  // The window empties the Value box the same way.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(OwnerDataList)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Arg(5'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ComboAddString)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ComboResetContent)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qt_bench::OffscreenUnlessTold();
    if (fresh::ChildArguments child; fresh::IsChild(argc, argv, &child))
        return child.role == "owner" ? OwnerChild(child, argc, argv) : 2;
    return qt_bench::RunBenchmarks(argc, argv);
}
