// These measure the roster window at 10k, 100k and 1M generated students, in a real (offscreen)
// window, each figure up to the repaint the user waits for:
//   Start:         a fresh process from its start to the first paint of the filled list (the
//                  roster read, the window), with the process's peak memory, on each roster
//                  profile at 10k to 10M, in each state of memory; beside it the floor, a plain
//                  read() of the file into fresh memory in a fresh process in the same state.
//                  Targets at 1M: the floor + 100 ms, and 176 MB + 50 bytes a student
//                  (beyond_records_B_per_student); at 10M 2.5 s.
//   ResetFilter:   the Key and Value boxes emptied and refilled, the list under "All".
//   CountryIndia:  a pick of the value India under the Country key.
//                  Target at 1M: 20 ms.
//   ValueBoxOpen:  the Value box under the Name key (a value for nearly every student)
//                  dropped down and painted. Target at 1M: 100 ms.
//   ValueTypeAhead: a first-letter key in the Value box under the Name key that no name begins
//                  with, so that the box reads every item's text once.
//   GpaValue:      the list under the GPA key for one shown value.
//   NameKey:       a pick of the Name key from "All": the Value box filled with each name once.
//                  Target at 1M: 60 ms.
//   AgeKey, CityKey, CountryKey, GpaKey: a pick of that key right after one of Name, so that
//                  the Value box first lets go of every name. Target at 1M: 20 ms.
//   NameKeyMemory: the peak memory of a fresh process started on the roster, with the Name key
//                  picked and its Value box dropped down. Target at 1M: 176 MB + 50 bytes a
//                  student (beyond_records_B_per_student), as for the start.
//   FindOpen:      Ctrl+F after a change of the roster, until the find bar is painted.
//                  Target at 1M: 50 ms.
//   FindKeystroke: one key typed into the find bar (the first six letters of a name three
//                  quarters down the roster, one by one, a typist's pause of 150 ms between
//                  them), until the list shows the row found and the bar its status.
//                  FindFirstKeystroke: the first of them, typed as soon as the bar is painted.
//                  Target at 1M: 16 ms; floor_repaint_ms is the repaint of the list and the bar.
//   FindNoneFirstKeystroke: a key no student holds, typed as soon as the bar is painted.
//   Commands:      the memory of a fresh process after its start and after Add, Edit, Delete
//                  and Simulate three times over, on a copy of the roster; target: no growth
//                  beyond what the commands added.
// The benchmarks of the running window, NameKeyMemory and Start run on each roster profile
// (ProfileRosters.h), named in their label.
#include "FreshProcess.h"
#include "OpenedOnce.h"
#include "ProfileRosters.h"
#include "QtBenchmarkMain.h"
#include "WindowStart.h"

#include "RosterWindowDriver.h"

#include "GpaText.h"
#include "QuillmereDlg.h"
#include "StudentStore.h"

#include "platform/App.h"
#include "platform/ListCtrl.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

namespace {

class BenchDlg : public CQuillmereDlg {
public:
    using CQuillmereDlg::m_comboValue;
    using CQuillmereDlg::m_find;
    using CQuillmereDlg::m_findDlg;
    using CQuillmereDlg::m_listStudents;
    using CQuillmereDlg::m_nFilterMode;
    using CQuillmereDlg::m_strValue;
    using CQuillmereDlg::OnBnClickedAdd;
    using CQuillmereDlg::OnBnClickedDelete;
    using CQuillmereDlg::OnBnClickedEdit;
    using CQuillmereDlg::OnBnClickedSimulate;
    using CQuillmereDlg::OnCbnSelchangeKey;
    using CQuillmereDlg::OnCbnSelchangeValue;
    using CQuillmereDlg::OnFind;

    QComboBox* Box(int id) const { return qobject_cast<QComboBox*>(ControlWidget(id)); }
};

BenchDlg& Window()
{
    return OpenedOnce<BenchDlg>();
}

constexpr uint32_t kSeed = 20240;

// Returns the folder of the running window's rosters, for the run.
const RosterFolder& WindowRosters()
{
    static const RosterFolder folder;
    return folder;
}

// Puts the roster of the benchmark's size and profile in g_store, read from its file.
void UseRoster(benchmark::State& state)
{
    window_start::UseRoster(state, WindowRosters().Dir());
}

// Puts the list's changes on screen: its publication, then the paint of its rows.
void Publish(BenchDlg& dlg)
{
    QCoreApplication::processEvents();
    dlg.m_listStudents.View()->viewport()->repaint();
}

// Returns a roster file of n generated students, written once per run.
const std::string& RosterFile(int n)
{
    static RosterFolder folder;
    static std::map<int, std::string> files;
    auto it = files.find(n);
    if (it == files.end()) {
        const std::string path = (folder.Dir() / ("roster-" + std::to_string(n) + ".bin")).string();
        if (!RosterFolder::WriteFileAt(path, Bytes(GeneratedStudents(static_cast<std::size_t>(n), kSeed))))
            std::abort();
        it = files.emplace(n, path).first;
    }
    return it->second;
}

// Times the start on a roster of each profile, in each state of memory (see FreshProcess.h).
void Start(benchmark::State& state)
{
    static const RosterFolder folder;
    const auto n = static_cast<double>(state.range(0));
    const auto memory = static_cast<fresh::Memory>(state.range(2));
    const std::string source = rosters::File(rosters::ProfileOf(state), static_cast<std::size_t>(n), folder.Dir());
    fresh::MeasureStart(state, memory, source, "start", "read", folder.Dir());
    state.counters["beyond_records_B_per_student"] = (state.counters["peak_MB"] * 1e6 - 176.0 * n) / n;
    state.SetLabel(std::string(rosters::NameOf(static_cast<rosters::Profile>(state.range(1)))) + "/" + fresh::NameOf(memory));
}

// The floor of a start reads the file into fresh memory with one plain read().
int ReadChild(const fresh::ChildArguments& child)
{
    const int fd = open(child.argument.c_str(), O_RDONLY);
    const off_t size = lseek(fd, 0, SEEK_END);
    lseek(fd, 0, SEEK_SET);
    void* memory = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(size)) {
        const ssize_t n = read(fd, static_cast<char*>(memory) + got, static_cast<std::size_t>(size) - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    fresh::Report(child.startNs);
    munmap(memory, static_cast<std::size_t>(size));
    close(fd);
    return got == static_cast<std::size_t>(size) ? 0 : 1;
}

// Start's child does what the program does from its start to the first paint of the list.
int StartChild(const fresh::ChildArguments& child, int argc, char** argv)
{
    QApplication app(argc, argv);
    LoadRosterFrom(child.argument);
    BenchDlg dlg;
    dlg.Create();
    return window_start::ReportFirstFilledPaint(dlg.m_listStudents.View(), child.startNs, 30'000);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Commands(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string& path = RosterFile(n);
    const std::string copy = path + ".commands";
    std::vector<double> started, after, peaks;
    for (auto _ : state) {
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        const fresh::Result start = fresh::Run("start", copy);
        const fresh::Result r = fresh::Run("commands", copy);
        if (start.seconds < 0 || r.seconds < 0) {
            state.SkipWithError("a fresh window did not report");
            return;
        }
        state.SetIterationTime(r.seconds);
        started.push_back(start.residentBytes);
        after.push_back(r.residentBytes);
        peaks.push_back(r.peakBytes);
    }
    state.counters["resident_after_start_MB"] = Median(started) / 1e6;
    state.counters["resident_after_commands_MB"] = Median(after) / 1e6;
    state.counters["peak_MB"] = Median(peaks) / 1e6;
    // The commands add 3 x 250 students net, 176 bytes each in the records alone.
    state.counters["growth_MB"] = (Median(after) - Median(started)) / 1e6;
}

// Commands' child starts the window, then runs Add, Edit (of the first row), Delete (of the first
// row) and Simulate three times over, each up to the repaint of its list.
int CommandsChild(const fresh::ChildArguments& child, int argc, char** argv)
{
    QApplication app(argc, argv);
    LoadRosterFrom(child.argument);
    BenchDlg dlg;
    dlg.Create();
    Publish(dlg);
    const auto selectFirstRow = [&] {
        dlg.m_listStudents.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    };
    for (int round = 0; round < 3; ++round) {
        {
            const EditDialogAnswer answer({});
            dlg.OnBnClickedAdd();
        }
        Publish(dlg);
        selectFirstRow();
        {
            const EditDialogAnswer answer({});
            dlg.OnBnClickedEdit();
        }
        Publish(dlg);
        selectFirstRow();
        dlg.OnBnClickedDelete();
        Publish(dlg);
        dlg.OnBnClickedSimulate();
        Publish(dlg);
    }
    fresh::Report(child.startNs);
    return 0;
}

// These tell where each key stands in the Key box.
enum KeyIndexInBox { kAll = 0, kName = 1, kAge = 2, kCity = 3, kCountry = 4, kGpa = 5 };

// Measures the memory of the window as the Name key leaves it at its fullest: a fresh process
// started on the roster, the Name key picked and its Value box dropped down, with the process's
// peak (the list's rows, the Value box's items and its list counted in it).
void NameKeyMemory(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    // The roster is a copy of its own, in a folder the roster checks accept.
    const std::string path = (WindowRosters().Dir() / "name-key.bin").string();
    std::filesystem::copy_file(rosters::File(rosters::ProfileOf(state), n, WindowRosters().Dir()), path,
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<double> peaks, resident;
    for (auto _ : state) {
        const fresh::Result r = fresh::Run("name-key", path);
        if (r.seconds < 0) {
            state.SkipWithError("the fresh window did not report");
            return;
        }
        state.SetIterationTime(r.seconds);
        peaks.push_back(r.peakBytes);
        resident.push_back(r.residentBytes);
    }
    const auto students = static_cast<double>(n);
    state.counters["peak_MB"] = Median(peaks) / 1e6;
    state.counters["resident_MB"] = Median(resident) / 1e6;
    state.counters["beyond_records_B_per_student"] = (Median(peaks) - 176.0 * students) / students;
}

// NameKeyMemory runs this child.
int NameKeyChild(const fresh::ChildArguments& child, int argc, char** argv)
{
    QApplication app(argc, argv);
    LoadRosterFrom(child.argument);
    BenchDlg dlg;
    dlg.Create();
    Publish(dlg);
    dlg.Box(IDC_COMBO_KEY)->setCurrentIndex(kName);
    dlg.OnCbnSelchangeKey();
    Publish(dlg);
    QComboBox* value = dlg.Box(IDC_COMBO_VALUE);
    value->showPopup();
    QCoreApplication::processEvents();
    value->view()->viewport()->repaint();
    value->hidePopup();
    QCoreApplication::processEvents();
    fresh::Report(child.startNs);
    return 0;
}

void ResetFilter(benchmark::State& state)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    for (auto _ : state) {
        dlg.ResetFilter();
        Publish(dlg);
    }
    state.counters["rows"] = dlg.m_listStudents.GetItemCount();
}

// Puts the window under `key` (its index in the Key box), as the user's pick of it leaves the window.
void PickKey(BenchDlg& dlg, int key)
{
    dlg.ResetFilter();
    Publish(dlg);
    dlg.Box(IDC_COMBO_KEY)->setCurrentIndex(key);
    dlg.OnCbnSelchangeKey();
    Publish(dlg);
}

void CountryIndia(benchmark::State& state)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    PickKey(dlg, kCountry);
    QComboBox* value = dlg.Box(IDC_COMBO_VALUE);
    const int india = value->findText(QStringLiteral("India"));
    for (auto _ : state) {
        state.PauseTiming();
        value->setCurrentIndex(india);
        state.ResumeTiming();
        dlg.OnCbnSelchangeValue();
        Publish(dlg);
    }
    state.counters["rows"] = dlg.m_listStudents.GetItemCount();
}

void ValueBoxOpen(benchmark::State& state)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    QComboBox* value = dlg.Box(IDC_COMBO_VALUE);
    for (auto _ : state) {
        // The box is freshly filled, as a pick of the key leaves it: the first opening lays the list out.
        state.PauseTiming();
        PickKey(dlg, kName);
        state.ResumeTiming();
        value->showPopup();
        QCoreApplication::processEvents();
        value->view()->viewport()->repaint();
        state.PauseTiming();
        value->hidePopup();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["items"] = value->count();
}

void ValueTypeAhead(benchmark::State& state)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    PickKey(dlg, kName);
    QComboBox* value = dlg.Box(IDC_COMBO_VALUE);
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_AsciiTilde, Qt::NoModifier, QStringLiteral("~"));
        QCoreApplication::sendEvent(value, &key);
    }
}

void GpaValue(benchmark::State& state)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    dlg.m_nFilterMode = FILTER_GPA;
    dlg.m_strValue = "2.28";
    for (auto _ : state) {
        dlg.RefreshList();
        Publish(dlg);
    }
    state.counters["rows"] = dlg.m_listStudents.GetItemCount();
}

// The floor of a key pick walks the key's index and reads each value once, as the Value box's
// filling does (the median of five).
double KeyWalkSeconds(int key)
{
    std::size_t bytes = 0;
    const auto walk = [&bytes](const auto& index) {
        for (const auto& entry : index)
            bytes += sizeof(entry.key);
    };
    const auto walkTexts = [&bytes](const TextIndex& index) {
        for (const auto& entry : index)
            bytes += entry.key.size();  // Its length is found in the record.
    };
    std::vector<double> seconds;
    for (int i = 0; i < 5; ++i) {
        const long long start = fresh::NowNs();
        switch (key) {
        case kName: walkTexts(g_store.Names()); break;
        case kCity: walkTexts(g_store.Cities()); break;
        case kCountry: walkTexts(g_store.Countries()); break;
        case kAge: walk(g_store.Ages()); break;
        case kGpa: ForEachGpaText(g_store, [&bytes](const std::string& text) { bytes += text.size(); }); break;
        default: break;
        }
        seconds.push_back(static_cast<double>(fresh::NowNs() - start) / 1e9);
    }
    benchmark::DoNotOptimize(bytes);
    return Median(seconds);
}

// Times a pick of the key at index in the Key box until the Value box and the list are on
// screen, from the window as a pick of `before` (untimed) leaves it.
void KeyPick(benchmark::State& state, int before, int index)
{
    UseRoster(state);
    BenchDlg& dlg = Window();
    QComboBox* key = dlg.Box(IDC_COMBO_KEY);
    for (auto _ : state) {
        state.PauseTiming();
        PickKey(dlg, before);
        key->setCurrentIndex(index);  // The user's pick leaves the box like this.
        state.ResumeTiming();
        dlg.OnCbnSelchangeKey();
        Publish(dlg);
    }
    state.counters["items"] = dlg.m_comboValue.GetCount();
    state.counters["floor_walk_ms"] = KeyWalkSeconds(index) * 1e3;
}

void NameKey(benchmark::State& state)
{
    KeyPick(state, kAll, kName);
}
void AgeKey(benchmark::State& state)
{
    KeyPick(state, kName, kAge);
}
void CityKey(benchmark::State& state)
{
    KeyPick(state, kName, kCity);
}
void CountryKey(benchmark::State& state)
{
    KeyPick(state, kName, kCountry);
}
void GpaKey(benchmark::State& state)
{
    KeyPick(state, kName, kGpa);
}

// FindBar drives the find bar as the user sees it: open, its text typed, its status painted.
struct FindBar {
    BenchDlg& dlg;
    QWidget* window() const { return dlg.m_findDlg ? dlg.m_findDlg->GetSafeHwnd() : nullptr; }
    QWidget* text() const { return dlg.m_findDlg ? dlg.m_findDlg->ControlWidget(IDC_FIND_TEXT) : nullptr; }
    void paint() const
    {
        QCoreApplication::processEvents();
        dlg.m_listStudents.View()->viewport()->repaint();
        window()->repaint();
    }
    // Closes the bar, with no text, and marks the roster changed since it last looked: the state in
    // which the user opens it after a change.
    void closeAfterChange() const
    {
        if (window()) {
            qobject_cast<QLineEdit*>(text())->clear();
            dlg.m_findDlg->ShowWindow(SW_HIDE);
        }
        dlg.m_find.Changed();
        dlg.m_listStudents.SetItemState(-1, 0, LVIS_SELECTED);
        dlg.ResetFilter();
        Publish(dlg);
    }
    void open() const
    {
        dlg.OnFind();
        paint();
    }
    void type(QChar c) const
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(text(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(text(), &release);
        paint();
    }
    // Runs the event loop for a typist's pause between two keys.
    static void pause(int ms)
    {
        const long long until = fresh::NowNs() + ms * 1'000'000LL;
        while (fresh::NowNs() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// Returns the first six letters of the name three quarters down the roster, lower case.
QString NameToFind()
{
    const StudentRecord& r = g_store.m_records[g_store.m_records.size() * 3 / 4];
    return QString::fromUtf8(r.szName, static_cast<qsizetype>(strnlen(r.szName, sizeof r.szName))).left(6).toLower();
}

double RepaintFloorMs(const FindBar& bar)
{
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        const long long start = fresh::NowNs();
        bar.paint();
        ms.push_back(static_cast<double>(fresh::NowNs() - start) / 1e6);
    }
    return Median(ms);
}

void FindOpen(benchmark::State& state)
{
    UseRoster(state);
    const FindBar bar{Window()};
    for (auto _ : state) {
        state.PauseTiming();
        bar.closeAfterChange();
        state.ResumeTiming();
        bar.open();
    }
    state.counters["floor_repaint_ms"] = RepaintFloorMs(bar);
}

void FindKeystrokes(benchmark::State& state, bool firstOnly)
{
    UseRoster(state);
    const FindBar bar{Window()};
    const QString name = NameToFind();
    std::vector<double> ms;
    for (auto _ : state) {
        bar.closeAfterChange();
        bar.open();
        std::vector<double> these;
        for (const QChar c : name) {
            const long long start = fresh::NowNs();
            bar.type(c);
            these.push_back(static_cast<double>(fresh::NowNs() - start) / 1e6);
            if (firstOnly)
                break;
            FindBar::pause(150);
        }
        ms.insert(ms.end(), these.begin(), these.end());
        state.SetIterationTime(Median(these) / 1e3);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = Median(ms);
    state.counters["max_ms"] = ms.back();
    state.counters["floor_repaint_ms"] = RepaintFloorMs(bar);
}
void FindKeystroke(benchmark::State& state)
{
    FindKeystrokes(state, false);
}
// Times the worst key: one no student's name, city or country holds, typed as soon as the bar
// is painted, before the idle time has folded anything.
void FindNoneFirstKeystroke(benchmark::State& state)
{
    UseRoster(state);
    const FindBar bar{Window()};
    for (auto _ : state) {
        state.PauseTiming();
        bar.closeAfterChange();
        bar.open();
        state.ResumeTiming();
        bar.type(QChar(u'~'));
    }
    state.counters["floor_repaint_ms"] = RepaintFloorMs(bar);
}
void FindFirstKeystroke(benchmark::State& state)
{
    FindKeystrokes(state, true);
}

}  // namespace

// Each start is the median of five; a page cache filled once stays so for the rest of the run, so those come last.
BENCHMARK(Start)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const fresh::Memory memory : {fresh::JustWritten, fresh::SecondStart, fresh::CacheFilled})
            for (const int64_t n : {10'000, 100'000, 1'000'000, 5'000'000, 10'000'000})
                for (const rosters::Profile profile : rosters::kProfiles)
                    b->Args({n, profile, memory});
    })
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Commands)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The running window's benchmarks run at each size on each profile; each of those with five
// iterations sets up its window untimed.
void WindowSizes(benchmark::internal::Benchmark* b)
{
    rosters::Sizes(b, {10'000, 100'000, 1'000'000});
}
BENCHMARK(ResetFilter)->Apply(WindowSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(CountryIndia)->Apply(WindowSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(GpaValue)->Apply(WindowSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(ValueTypeAhead)->Apply(WindowSizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ValueBoxOpen)->Apply(WindowSizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(NameKey)->Apply(WindowSizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AgeKey)->Apply(WindowSizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CityKey)->Apply(WindowSizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CountryKey)->Apply(WindowSizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GpaKey)->Apply(WindowSizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FindOpen)->Apply(WindowSizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FindKeystroke)->Apply(WindowSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FindFirstKeystroke)->Apply(WindowSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FindNoneFirstKeystroke)->Apply(WindowSizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(NameKeyMemory)
    ->Apply([](benchmark::internal::Benchmark* b) {
        rosters::Sizes(b, {100'000, 1'000'000});
    })
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qt_bench::OffscreenUnlessTold();
    if (fresh::ChildArguments child; fresh::IsChild(argc, argv, &child)) {
        qm::PrepareProcess();  // The program's main() does this too.
        return child.role == "start"      ? StartChild(child, argc, argv)
               : child.role == "read"     ? ReadChild(child)
               : child.role == "commands" ? CommandsChild(child, argc, argv)
               : child.role == "name-key" ? NameKeyChild(child, argc, argv)
                                          : 2;
    }
    return qt_bench::RunBenchmarks(argc, argv);
}
