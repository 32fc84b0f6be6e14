// These measure sorting, finding and importing in the roster window at 1,000,000 students of
// each roster profile (ProfileRosters.h: school, numbered, generated; the sorts also on
// own-cities, the school roster where every third student holds a city no one else holds), in a
// real (offscreen) window, each figure up to the repaint the user waits for:
//   ListShown:    the floor of the sort and the find: the list refilled and repainted unsorted.
//   SortFirst:    a click on a heading whose order is not known yet. Target: 150 ms.
//   SortReverse:  a second click on it (the order kept). Target: 30 ms.
//   Add, Edit:    the command from its handler until the list shows it, the form answered at
//                 once, with the list sorted by name (the row placed in the kept order) and,
//                 beside it in the same run, unsorted.
//   FindFold:     every name, city and country folded once, as the idle time after the find bar
//                 opened does it, a part at a time (the bar itself folds nothing as it opens).
//   FindKeystroke: a text typed into the bar, one keystroke at a time, from the first row;
//                 the time per keystroke. Target: 50 ms.
//   ImportCsv:    the roster exported to CSV, imported into an empty roster through the window
//                 menu: read, checked, appended, saved and shown. Target: 2 s. Beside it the
//                 floor of its file work: the CSV read and the roster's bytes written and synced.
#include "OpenedOnce.h"
#include "ProfileRosters.h"
#include "QtBenchmarkMain.h"
#include "RosterWindowDriver.h"

#include "QuillmereDlg.h"
#include "StudentStore.h"

#include "StudentCsv.h"

#include "platform/App.h"
#include "platform/FileDialog.h"
#include "platform/ListCtrl.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class BenchDlg : public CQuillmereDlg {
public:
    using CQuillmereDlg::FindStudent;
    using CQuillmereDlg::m_find;
    using CQuillmereDlg::m_listStudents;
    using CQuillmereDlg::m_sort;
    using CQuillmereDlg::OnBnClickedAdd;
    using CQuillmereDlg::OnBnClickedEdit;
    using CQuillmereDlg::OnImportCsv;
    using CQuillmereDlg::SortBy;
};

BenchDlg& Window()
{
    return OpenedOnce<BenchDlg>();
}

constexpr std::size_t kStudents = 1'000'000;

// This goes beyond the three profiles: many distinct values in a column whose others repeat.
constexpr int kOwnCities = 3;

const char* NameOfProfile(int profile)
{
    return profile == kOwnCities ? "own-cities" : rosters::NameOf(static_cast<rosters::Profile>(profile));
}

// Makes a made-up place of its own for each number: syllables as its digits, some of them accented.
std::string OwnCity(std::size_t number)
{
    static const char* const syllables[] = {"ka",   "lo", "mi",  "ber", "sund", "vik", "dal", "ö",    "é",   "na", "to",
                                            "gard", "ri", "ham", "by",  "ås",   "el",  "mar", "sa",   "tor", "un", "we",
                                            "ze",   "ly", "ch",  "pa",  "go",   "ñe",  "is",  "ford", "li",  "ro"};
    std::string city;
    for (int digit = 0; digit < 4; ++digit, number /= std::size(syllables))
        city += syllables[number % std::size(syllables)];
    city[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(city[0])));
    return city;
}

// Writes the school roster with every third student's city made one no one else holds.
bool WriteOwnCities(const std::string& path)
{
    RecordArray records = rosters::Students(rosters::School, kStudents);
    for (std::size_t p = 0; p < records.size(); p += 3) {
        const std::string city = OwnCity(p / 3);
        std::fill(std::begin(records[p].szCity), std::end(records[p].szCity), '\0');
        std::copy(city.begin(), city.end(), records[p].szCity);
    }
    return RosterFolder::WriteFileAt(path, Bytes(std::span<const StudentRecord>(records.data(), records.size())));
}

// Copies the profile's roster into a folder of the run's own and loads it as the program loads it.
bool UseProfile(int profile)
{
    static int current = -1;
    static RosterFolder folder;
    if (current == profile)
        return true;
    std::error_code error;
    if (profile == kOwnCities
            ? !WriteOwnCities(folder.Path())
            : !std::filesystem::copy_file(rosters::File(static_cast<rosters::Profile>(profile), kStudents, folder.Dir()),
                                          folder.Path(), std::filesystem::copy_options::overwrite_existing, error))
        return false;
    LoadRosterFrom(folder.Path());
    g_store.WaitForIndexes();  // The index build ends here, so that no benchmark times it beside its own work.
    current = profile;
    return g_store.m_records.size() == kStudents;
}

void Publish(BenchDlg& dlg)
{
    QCoreApplication::processEvents();
    dlg.m_listStudents.View()->viewport()->repaint();
}

// Returns the window showing every student of the profile in the file's order, nothing sorted yet.
BenchDlg* Fresh(benchmark::State& state)
{
    if (!UseProfile(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the roster could not be copied");
        return nullptr;
    }
    BenchDlg& dlg = Window();
    dlg.SortBy(RosterSort::kNo);
    dlg.m_sort.Changed();
    dlg.ResetFilter();
    Publish(dlg);
    return &dlg;
}

void ListShown(benchmark::State& state)
{
    BenchDlg* dlg = Fresh(state);
    if (!dlg)
        return;
    for (auto _ : state) {
        dlg->RefreshList();
        Publish(*dlg);
    }
    state.SetLabel(NameOfProfile(static_cast<int>(state.range(0))));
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
    state.SetLabel(NameOfProfile(static_cast<int>(state.range(0))));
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
    state.SetLabel(NameOfProfile(static_cast<int>(state.range(0))));
}

// The argument state.range(1) is 1 for sorted by name, 0 for the file's order.
void Command(benchmark::State& state, bool edit)
{
    BenchDlg* dlg = Fresh(state);
    if (!dlg)
        return;
    const bool sorted = state.range(1) != 0;
    if (sorted)
        dlg->SortBy(RosterSort::kName);
    Publish(*dlg);
    bool flip = false;
    for (auto _ : state) {
        if (edit) {
            state.PauseTiming();
            dlg->m_listStudents.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            state.ResumeTiming();
            flip = !flip;
            const EditDialogAnswer answer({{IDC_EDIT_NAME, flip ? QStringLiteral("Bench A") : QStringLiteral("Bench B")}});
            dlg->OnBnClickedEdit();
        } else {
            const EditDialogAnswer answer({{IDC_EDIT_NAME, QStringLiteral("Bench")}});
            dlg->OnBnClickedAdd();
        }
        Publish(*dlg);
    }
    state.SetLabel(std::string(rosters::NameOf(static_cast<rosters::Profile>(state.range(0)))) +
                   (sorted ? ", sorted by name" : ", file order"));
}

void Add(benchmark::State& state)
{
    Command(state, false);
}
void Edit(benchmark::State& state)
{
    Command(state, true);
}

void ProfilesSortedOrNot(benchmark::internal::Benchmark* b)
{
    for (int profile = 0; profile < 3; ++profile)
        for (int sorted : {0, 1})
            b->Args({profile, sorted});
}

void FindFold(benchmark::State& state)
{
    BenchDlg* dlg = Fresh(state);
    if (!dlg)
        return;
    for (auto _ : state) {
        dlg->m_find.Changed();
        while (dlg->m_find.Work()) {
        }
    }
    state.SetLabel(NameOfProfile(static_cast<int>(state.range(0))));
}

// The text is typed as a user looks for someone: a few letters, each keystroke a search from the current row.
void FindKeystroke(benchmark::State& state)
{
    BenchDlg* dlg = Fresh(state);
    if (!dlg)
        return;
    dlg->m_find.Changed();
    while (dlg->m_find.Work()) {  // The pause before the first key finishes this work too.
    }
    const std::string typed = "zürich";  // No one in the numbered or generated roster lives there.
    for (auto _ : state) {
        dlg->m_listStudents.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        for (std::size_t n = 1; n <= typed.size(); ++n)
            dlg->FindStudent(typed.substr(0, n), FindStep::Typed);
        Publish(*dlg);
    }
    state.SetLabel(NameOfProfile(static_cast<int>(state.range(0))));
    state.counters["per_keystroke_ms"] =
        benchmark::Counter(static_cast<double>(typed.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor of an import reads the file and splits it into fields as RFC 4180 says (no checks, no
// other encodings or separators), converts each row's numbers and writes the records.
RecordArray PlainParse(const std::string& text)
{
    RecordArray records;
    std::string fields[5];
    std::size_t field = 0;
    std::size_t i = text.find('\n') + 1;  // This skips the header.
    const auto row = [&] {
        StudentRecord& s = records.emplace_back(StudentRecord{});
        std::memcpy(s.szName, fields[0].data(), std::min(fields[0].size(), std::size_t{31}));
        std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), s.nAge);
        std::memcpy(s.szCity, fields[2].data(), std::min(fields[2].size(), std::size_t{31}));
        std::memcpy(s.szCountry, fields[3].data(), std::min(fields[3].size(), std::size_t{31}));
        std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), s.dGPA);
    };
    while (i < text.size()) {
        std::string& f = fields[std::min(field, std::size_t{4})];
        f.clear();
        if (text[i] == '"') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"')
                        ++i;
                    else {
                        ++i;
                        break;
                    }
                }
                f.push_back(text[i]);
            }
        } else {
            const std::size_t end = text.find_first_of(",\r\n", i);
            f.assign(text, i, end - i);
            i = end;
        }
        if (i < text.size() && text[i] == ',') {
            ++i;
            ++field;
            continue;
        }
        if (i < text.size() && text[i] == '\r')
            ++i;
        ++i;
        row();
        field = 0;
    }
    return records;
}

// Returns this process's resident memory or its peak since the last reset (VmRSS, VmHWM), in bytes.
std::size_t StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return std::stoul(line.substr(std::strlen(field))) * 1024;
    return 0;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void ImportCsv(benchmark::State& state)
{
    if (!UseProfile(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the roster could not be copied");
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
    qm::SetMessageBoxHandler([](const qm::MessageBoxRequest&) { return IDOK; });  // It answers "Imported N students."
    BenchDlg& dlg = Window();
    double floor = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(folder.Path());
        LoadRosterFrom(folder.Path());
        dlg.SortBy(RosterSort::kNo);
        dlg.ResetFilter();
        Publish(dlg);
        ResetPeakMemory();
        const std::size_t resident = StatusKb("VmRSS:");
        state.ResumeTiming();
        dlg.OnImportCsv();
        Publish(dlg);
        state.PauseTiming();
        peak += static_cast<double>(StatusKb("VmHWM:") - resident);
        if (g_store.m_records.size() != records.size())
            state.SkipWithError("the import did not add every student");
        // The floor reads the CSV, writes the records to a new file and syncs it.
        const auto start = std::chrono::steady_clock::now();
        StoreFailure failure;
        const RecordArray parsed = PlainParse(RosterFolder::ReadFileAt(csv));
        if (parsed.size() != records.size())
            std::abort();
        const std::string_view bytes(reinterpret_cast<const char*>(parsed.data()), parsed.size() * sizeof(StudentRecord));
        ReplaceFileWith((folder.Dir() / "floor.bin").string(), bytes, failure);
        floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    qm::SetFileDialogHandler({});
    qm::SetMessageBoxHandler({});
    std::filesystem::remove(folder.Dir() / "floor.bin");
    state.counters["floor_ms"] = floor * 1000 / static_cast<double>(state.iterations());
    // The peak counts what the import took beyond the memory in use before it; the records' own size stands beside it.
    state.counters["peak_MB"] = peak / 1e6 / static_cast<double>(state.iterations());
    state.counters["records_MB"] = static_cast<double>(records.size() * sizeof(StudentRecord)) / 1e6;
    state.SetLabel(NameOfProfile(static_cast<int>(state.range(0))));
}

void Columns(benchmark::internal::Benchmark* b)
{
    for (int profile = 0; profile <= kOwnCities; ++profile)
        for (int column = RosterSort::kName; column < RosterSort::kColumns; ++column)
            b->Args({profile, column});
}

}  // namespace

BENCHMARK(ListShown)->DenseRange(0, 2)->ArgName("profile")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SortFirst)->Apply(Columns)->ArgNames({"profile", "column"})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Add)->Apply(ProfilesSortedOrNot)->ArgNames({"profile", "sorted"})->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Edit)->Apply(ProfilesSortedOrNot)->ArgNames({"profile", "sorted"})->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FindFold)->DenseRange(0, 2)->ArgName("profile")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FindKeystroke)->DenseRange(0, 2)->ArgName("profile")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportCsv)->DenseRange(0, 2)->ArgName("profile")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SortReverse)->Apply(Columns)->ArgNames({"profile", "column"})->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qt_bench::OffscreenUnlessTold();
    return qt_bench::RunBenchmarks(argc, argv);
}
