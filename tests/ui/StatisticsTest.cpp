// These test the roster at a glance: the numbers equal what a plain count of the records gives,
// under every filter, and after every kind of change the counts follow as after a count afresh;
// the window shows them beside the charts, follows the list's filter and every command and its
// Undo, copies its tables, saves its charts as PNG and SVG, and costs nothing once closed.
#include "FileDialogAnswer.h"
#include "MessageBoxRecorder.h"
#include "RosterProfiles.h"
#include "RosterWindowDriver.h"

#include "GpaText.h"
#include "RosterStatistics.h"
#include "StatisticsWindow.h"
#include "StudentCsv.h"

#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QTableWidget>

#include <cmath>
#include <map>

namespace {

using Shown = RosterStatistics::Shown;

// A student whose GPA is NaN or infinite still counts as a student but stays out of the sum and
// out of its divisor, so one bad value cannot spoil the group's mean.
struct Count {
    std::size_t count = 0;
    double gpaSum = 0;
    std::size_t gpas = 0;
    void Add(double gpa)
    {
        ++count;
        if (std::isfinite(gpa)) {
            gpaSum += gpa;
            ++gpas;
        }
    }
};

// The test counts the rows plainly from the records: label and count, in the order shown.
using Rows = std::vector<std::pair<std::string, std::size_t>>;
// Only labels and counts are kept here; shares and means are checked separately on a single group.
struct Expected {
    Rows countries, gpas, ages;
    std::size_t total = 0;
};

// This is the yardstick for RosterStatistics and shares no counting code with it. It makes one
// pass over the records the filter lets through and then builds the three tables in the order they
// are shown.
Expected CountPlainly(std::span<const StudentRecord> records, const Shown& shown)
{
    Expected e;
    std::map<std::string, std::size_t> countries;
    std::vector<std::size_t> gpas(20);
    std::size_t outside = 0;
    std::map<int, std::size_t> ages;
    for (const StudentRecord& r : records) {
        // An empty function converts to false, so a default Shown lets every record through.
        if (shown && !shown(r))
            continue;
        ++e.total;
        // The map keeps the countries in byte order of their names, which later settles the order
        // of countries with equal counts.
        ++countries[std::string(FieldText(r.szCountry))];
        bool binned = false;
        // Each bin takes its lower bound and leaves out its upper one, except the last, which also
        // takes 5.0. So 2.5 goes to bin 10 (2.50 to 2.75) and 5.0 to bin 19. NaN fails every
        // comparison, so it ends up outside along with values such as 7.5.
        for (int i = 0; i < 20 && !binned; ++i)
            if (r.dGPA >= i * 0.25 && (r.dGPA < (i + 1) * 0.25 || (i == 19 && r.dGPA <= 5.0))) {
                ++gpas[static_cast<std::size_t>(i)];
                binned = true;
            }
        outside += binned ? 0 : 1;
        ++ages[r.nAge];
    }
    std::vector<std::pair<std::string, std::size_t>> byCount(countries.begin(), countries.end());
    // The sort must be stable: countries with equal counts stay in the name order the map gave
    // them.
    std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::size_t other = 0;
    // The twelve largest countries get a row each, and the rest are added up into one row that
    // comes last, however large its sum.
    for (std::size_t i = 0; i < byCount.size(); ++i)
        if (i < 12)
            e.countries.push_back(byCount[i]);
        else
            other += byCount[i].second;
    if (other)
        e.countries.emplace_back("Other", other);
    // All twenty GPA rows are given even when they are empty, whereas the row for values outside
    // appears only when it has students.
    for (int i = 0; i < 20; ++i)
        e.gpas.emplace_back(GpaText(i * 0.25) + "–" + GpaText((i + 1) * 0.25), gpas[static_cast<std::size_t>(i)]);
    if (outside)
        e.gpas.emplace_back("outside 0–5", outside);
    if (ages.empty())
        return e;
    // Each row holds one age over a span of up to 101, else a few years from a multiple of the step.
    const int youngest = ages.begin()->first, oldest = ages.rbegin()->first;
    // The step is the span divided by 100 and rounded up. For ages -3 to 130 the span is 133, and
    // (133 + 100) / 100 gives a step of 2.
    const int step = oldest - youngest <= 100 ? 1 : (oldest - youngest + 100) / 100;
    // The remainder of a negative number is negative in C++, so the step is added and the
    // remainder taken again. For -3 and a step of 2 that is -1, then 1, and the first row starts
    // at -4. Rows between the youngest and oldest age are listed even when nobody falls in them.
    for (int low = youngest - ((youngest % step) + step) % step; low <= oldest; low += step) {
        std::size_t n = 0;
        // The lookup goes through count first, because the map's index operator would insert an
        // entry for each missing age.
        for (int age = low; age < low + step; ++age)
            n += ages.count(age) ? ages[age] : 0;
        e.ages.emplace_back(step == 1 ? std::to_string(low) : std::to_string(low) + "–" + std::to_string(low + step - 1), n);
    }
    return e;
}

// Share and mean are dropped so that the rows can be compared directly with those of CountPlainly.
Rows RowsOf(const std::vector<StatisticsRow>& rows)
{
    Rows r;
    for (const StatisticsRow& row : rows)
        r.emplace_back(row.label, row.count);
    return r;
}

// Returns what the window's tables show, as rows of label and count.
Rows TableRows(QTableWidget* table)
{
    Rows r;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The window shows a student without a country as "(blank)", while the plain count uses
        // the empty text, so the label is turned back before comparing.
        std::string label = qm::DisplayToBytes(table->item(row, 0)->text());
        r.emplace_back(label == "(blank)" ? "" : label, table->item(row, 1)->text().toULongLong());
    }
    return r;
}

// Share and mean are compared without any tolerance, so a running sum that drifts by rounding as
// students come and go would fail here. Two NaN means count as equal, which the plain comparison
// would deny.
bool SameRows(const std::vector<StatisticsRow>& a, const std::vector<StatisticsRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].label != b[i].label || a[i].count != b[i].count || a[i].share != b[i].share ||
            !(a[i].meanGpa == b[i].meanGpa || (std::isnan(a[i].meanGpa) && std::isnan(b[i].meanGpa))))
            return false;
    return true;
}

// The second object has never followed a change and counts the records as they stand now, so any
// difference comes from how the first one followed its changes.
bool SameAsAFreshCount(const RosterStatistics& followed, const RecordArray& records, const Shown& shown)
{
    RosterStatistics fresh(records);
    fresh.Recount(shown);
    return followed.Total() == fresh.Total() && SameRows(followed.Countries(), fresh.Countries()) &&
           SameRows(followed.Gpas(), fresh.Gpas()) && SameRows(followed.Ages(), fresh.Ages());
}

RecordArray Records(const std::vector<StudentRecord>& list)
{
    return RecordArray(list.begin(), list.end());
}

// StatisticsDlg gives the students the window's tables count, as the list shows them.
class StatisticsDlg : public RosterDlg {
public:
    using CQuillmereDlg::m_statistics;
    // The result is empty while no statistics window is open. The callers rely on the order of the
    // tables: countries, then GPAs, then ages.
    std::vector<QTableWidget*> Tables() const
    {
        if (!m_statistics)
            return {};
        const QList<QTableWidget*> tables = m_statistics->Window().Widget()->findChildren<QTableWidget*>();
        return {tables.begin(), tables.end()};
    }
    // The window must be open, since the pointer is not checked here. The summary is the first
    // label found in it.
    QString Summary() const { return m_statistics->Window().Widget()->findChild<QLabel*>()->text(); }
};

}  // namespace

// The tests build on each other. The first holds a fresh count against the plain one, the second
// holds followed changes against a fresh count, and the third holds the window's tables against
// the plain count again while commands run.
class StatisticsTest : public QObject {
    Q_OBJECT

private slots:
    void theNumbersAreThoseOfAPlainCount()
    {
        RecordArray records = GeneratedStudents(3000, 5);
        for (const StudentRecord& s : ProfileStudents(RosterProfile::School, 3000, 9))
            records.push_back(s);
        // The negative age tests the rounding down of the first age row, and the GPA of 7.5 lands
        // in the row for values outside.
        records.push_back(Student("Odd", -3, "Nowhere", "", 7.5));  // It comes from a file of another program.
        // The age of 130 stretches the span past 100, so the ages are grouped in twos. NaN belongs
        // to no bin, yet the student must still be counted.
        records.push_back(Student("Nan", 130, "Nowhere", "", std::nan("")));
        const std::vector<std::pair<const char*, Shown>> filters = {
            {"all", {}},
            {"a country", [](const StudentRecord& r) { return FieldText(r.szCountry) == "Germany"; }},
            {"an age", [](const StudentRecord& r) { return r.nAge == 20; }},
        };
        for (const auto& [name, shown] : filters) {
            RosterStatistics statistics(records);
            statistics.Recount(shown);
            const Expected expected = CountPlainly(records, shown);
            QVERIFY2(statistics.Total() == expected.total, name);
            QVERIFY2(RowsOf(statistics.Countries()) == expected.countries, name);
            QVERIFY2(RowsOf(statistics.Gpas()) == expected.gpas, name);
            QVERIFY2(RowsOf(statistics.Ages()) == expected.ages, name);
        }
        // These check the mean GPA and share of a group.
        RosterStatistics one(records);
        // With only one country let through, its row is the first and only one and its share is
        // the whole.
        one.Recount([](const StudentRecord& r) { return FieldText(r.szCountry) == "Germany"; });
        Count germany;
        for (const StudentRecord& r : records)
            if (FieldText(r.szCountry) == "Germany")
                germany.Add(r.dGPA);
        const StatisticsRow first = one.Countries().front();
        QCOMPARE(first.label, std::string("Germany"));
        QCOMPARE(first.share, 1.0);
        // A tolerance is needed because the two sums may add the same values in a different order
        // and so round differently.
        QVERIFY(std::fabs(first.meanGpa - germany.gpaSum / static_cast<double>(germany.gpas)) < 1e-9);

        RosterStatistics all(records);
        all.Recount({});
        const std::vector<StatisticsRow> ages = all.Ages();
        QCOMPARE(ages.front().label, std::string("-4–-3"));
        // Starting from -4 in steps of 2, the last row begins at 130 and runs to 131, past the
        // oldest age.
        QCOMPARE(ages.back().label, std::string("130–131"));
        QCOMPARE(all.Gpas().back().label, std::string("outside 0–5"));
        QCOMPARE(all.Gpas().back().count, std::size_t(2));
        QVERIFY(std::isnan(all.Gpas().back().meanGpa) == false);  // The 7.5 has a mean, and NaN has none.
    }

    // Each kind of change is made to the records and then told, under several filters.
    void followingEachChangeGivesWhatAFreshCountGives()
    {
        // The filters test a text field and a number as well as no filter, so a change can bring a
        // student into the count, take one out or leave the count alone.
        const std::vector<std::pair<const char*, Shown>> filters = {
            {"all", {}},
            {"a country", [](const StudentRecord& r) { return FieldText(r.szCountry) == "Poland"; }},
            {"a GPA", [](const StudentRecord& r) { return GpaText(r.dGPA) == "2.50"; }},
        };
        for (const auto& [name, shown] : filters) {
            RecordArray records = ProfileStudents(RosterProfile::School, 500, 2);
            RosterStatistics statistics(records);
            statistics.Recount(shown);
            using K = RosterChange::Kind;
            // The init captures give the parts of the structured binding names of their own,
            // because a lambda could not capture them directly before C++20.
            const auto check = [&, name = name, &keep = shown](const char* step) {
                QVERIFY2(SameAsAFreshCount(statistics, records, keep), (std::string(name) + ", " + step).c_str());
            };

            // The old size is the position of the first appended record, so it has to be taken
            // before the loop adds any.
            const std::size_t before = records.size();
            for (const StudentRecord& s : GeneratedStudents(250, 4))
                records.push_back(s);
            statistics.Follow({K::Appended, before, 250, {}});
            check("appended");

            // The change is told only after the array has been altered, so the old record is
            // copied first and handed over with it.
            StudentRecord old = records[7];
            // Poland and 2.5 satisfy both filters, so the new record must turn up in the counts in
            // each of the three rounds.
            records[7] = Student("New", 99, "Kraków", "Poland", 2.5);
            statistics.Follow({K::Replaced, 7, 1, {&old, 1}});
            check("replaced");

            old = records[3];
            records.erase(records.begin() + 3);
            statistics.Follow({K::Erased, 3, 1, {&old, 1}});
            check("erased");

            records.insert(records.begin() + 5, Student("Put", 17, "Kraków", "Poland", 2.5));
            statistics.Follow({K::Inserted, 5, 1, {}});
            check("inserted");

            // The last ten are copied before the resize destroys them. The position told
            // afterwards is the new size, which is where the first of them stood.
            const std::vector<StudentRecord> last(records.end() - 10, records.end());
            records.resize(records.size() - 10);
            statistics.Follow({K::Truncated, records.size(), 10, last});
            check("truncated");

            statistics.Follow({K::Truncated, 0, records.size(), {}});  // Which went is unknown.
            check("truncated, unknown");

            // The whole array is exchanged, so nothing from the counts before may remain.
            records = Records(ManyStudents(40));
            statistics.Follow({K::Reloaded, 0, records.size(), {}});
            check("reloaded");
        }
    }

    void theWindowFollowsTheFilterAndEveryCommandAndItsUndo()
    {
        const RecordArray students = ProfileStudents(RosterProfile::School, 400, 3);
        // The roster is declared before the dialog, so it is destroyed after it. The checks below
        // read the same students through g_store.
        const GlobalRoster roster(std::vector<StudentRecord>(students.begin(), students.end()));
        StatisticsDlg dlg;
        QVERIFY(Open(dlg));
        dlg.SendMessage(WM_SYSCOMMAND, IDM_STATISTICS, 0);
        QVERIFY(dlg.m_statistics);
        QVERIFY(dlg.m_statistics->Window().Widget()->isVisible());
        const Shown all;
        const Shown germany = [](const StudentRecord& r) { return FieldText(r.szCountry) == "Germany"; };
        // The expected rows are counted from g_store at the moment of each check, so a command
        // that changed the store without telling the window shows up here.
        const auto check = [&](const char* step, const Shown& shown) {
            const std::vector<QTableWidget*> tables = dlg.Tables();
            QVERIFY2(tables.size() == 3, step);
            const Expected e = CountPlainly(g_store.m_records, shown);
            QVERIFY2(TableRows(tables[0]) == e.countries, step);
            QVERIFY2(TableRows(tables[1]) == e.gpas, step);
            QVERIFY2(TableRows(tables[2]) == e.ages, step);
            QVERIFY2(dlg.Summary().endsWith(QString(": %1 students").arg(e.total)), step);
        };
        const auto undo = [&] { dlg.SendMessage(WM_COMMAND, IDM_UNDO, 0); };
        const auto redo = [&] { dlg.SendMessage(WM_COMMAND, IDM_REDO, 0); };
        // Pending events run first, so whatever the last command left queued is done before the
        // row is selected.
        const auto select = [&](int row) {
            QCoreApplication::processEvents();
            dlg.m_listStudents.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        };
        check("opened", all);

        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), "Country"));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), "Germany"));
        check("a country picked", germany);
        QVERIFY(dlg.Summary().startsWith("Country = Germany: "));
        {
            // The answer has to be in place before the button is pressed, since the press opens a
            // modal dialog and returns only when that has closed.
            const EditDialogAnswer answer({{IDC_EDIT_NAME, "Neu"},
                                           {IDC_EDIT_AGE, "26"},
                                           {IDC_EDIT_CITY, "Köln"},
                                           {IDC_EDIT_COUNTRY, "Germany"},
                                           {IDC_EDIT_GPA, "4.9"}});
            Press(dlg, IDC_BUTTON_ADD);
        }
        check("added", germany);
        undo();
        check("add undone", germany);
        redo();
        check("add redone", germany);
        select(0);
        {
            // The student stays in the roster but no longer passes the filter, so the window must
            // take one away although the number of records is unchanged.
            const EditDialogAnswer answer({{IDC_EDIT_COUNTRY, "France"}});
            Press(dlg, IDC_BUTTON_EDIT);
        }
        check("edited away", germany);
        undo();
        check("edit undone", germany);
        select(1);
        Press(dlg, IDC_BUTTON_DELETE);
        check("deleted", germany);
        undo();
        check("delete undone", germany);

        Press(dlg, IDC_BUTTON_SIMULATE);
        check("simulated", all);  // The list is back under All.
        undo();
        check("simulate undone", all);

        const std::string csv = (roster.Dir() / "in.csv").string();
        std::string text;
        AppendStudentCsvHeader(text);
        AppendStudentCsv(text, Student("Csv", 30, "Lyon", "France", 1.0));
        AppendStudentCsv(text, Student("Csv2", 31, "Lyon", "Atlantis", 1.5));
        QVERIFY(RosterFolder::WriteFileAt(csv, text));
        // The two helpers answer the file dialog and the question that follows, and they last only
        // for this one command.
        const auto import = [&](int answer) {
            FileDialogAnswer file(csv);
            MessageBoxRecorder addOrReplace(answer);
            dlg.SendMessage(WM_SYSCOMMAND, IDM_IMPORT_CSV, 0);
        };
        import(IDYES);  // The students are added.
        // The 400 students at the start and the one whose adding was redone make 401; the two from
        // the CSV file bring it to 403.
        QCOMPARE(g_store.m_records.size(), std::size_t(403));
        check("imported", all);
        undo();
        check("import undone", all);
        import(IDNO);  // The students take the place of the roster.
        QCOMPARE(g_store.m_records.size(), std::size_t(2));
        check("imported in place", all);
        undo();
        QCOMPARE(g_store.m_records.size(), std::size_t(401));
        check("import in place undone", all);

        Press(dlg, IDC_BUTTON_DELETE_ALL);
        check("all deleted", all);
        // An empty roster leaves no country rows and no age rows, while the twenty GPA rows remain
        // with zeros.
        QVERIFY(dlg.Tables()[0]->rowCount() == 0);
        undo();
        check("delete all undone", all);
    }

    void theTablesCopyAndTheChartsSaveAsPictures()
    {
        // India has two of the three students, which is 66.7%, and a mean of (3.5 + 4.0) / 2 =
        // 3.75.
        const GlobalRoster roster({Student("Ann", 20, "Pune", "India", 3.5), Student("Bob", 21, "Oslo", "Norway", 2.0),
                                   Student("Cid", 20, "Pune", "India", 4.0)});
        StatisticsDlg dlg;
        QVERIFY(Open(dlg));
        dlg.SendMessage(WM_SYSCOMMAND, IDM_STATISTICS, 0);
        QWidget* window = dlg.m_statistics->Window().Widget();
        // The keys for select all and copy are sent to a focused table, so the window has to be
        // active first.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTableWidget* countries = dlg.Tables().at(0);
        countries->setFocus();
        QTest::keyClick(countries, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(countries, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Country\tStudents\tShare\tMean GPA\nIndia\t2\t66.7%\t3.75\nNorway\t1\t33.3%\t2.00\n"));

        QPushButton* save = nullptr;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == "Save as &Picture…")
                save = b;
        QVERIFY(save);
        for (const char* name : {"charts.png", "charts.svg"}) {
            const std::string path = (roster.Dir() / name).string();
            // Only the name's ending differs between the two rounds, and it decides which format
            // is written.
            FileDialogAnswer file(path);
            MessageBoxRecorder boxes;
            save->click();
            QCOMPARE(boxes.boxes.size(), std::size_t(0));
            const std::string bytes = RosterFolder::ReadFileAt(path);
            if (std::string(name).ends_with(".png")) {
                QImage image;
                QVERIFY(image.loadFromData(QByteArray::fromStdString(bytes), "PNG"));
                QVERIFY(image.width() > 300 && image.height() > 300);
            } else {
                // An SVG file is text, so the chart's title can be searched for in the bytes.
                QVERIFY(bytes.find("<svg") != std::string::npos);
                QVERIFY(bytes.find("Students per country") != std::string::npos);
            }
        }

        // Closed, the window is gone and follows nothing.
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == "&Close" || b->text() == "Close")
                b->click();
        // The window object may go only when the event loop runs, so the test waits for it. The
        // window pointer must not be used from here on.
        QVERIFY(QTest::qWaitFor([&] { return !dlg.m_statistics; }));
        {
            const EditDialogAnswer answer({{IDC_EDIT_NAME, "Dee"},
                                           {IDC_EDIT_AGE, "22"},
                                           {IDC_EDIT_CITY, "Oslo"},
                                           {IDC_EDIT_COUNTRY, "Norway"},
                                           {IDC_EDIT_GPA, "3"}});
            Press(dlg, IDC_BUTTON_ADD);
        }
        QCOMPARE(g_store.m_records.size(), std::size_t(4));
        // Opened again, it counts afresh.
        dlg.SendMessage(WM_SYSCOMMAND, IDM_STATISTICS, 0);
        // Dee's arrival makes Norway equal to India at two students each, and the tie falls back
        // to the order of names.
        QCOMPARE(TableRows(dlg.Tables().at(0)), (Rows{{"India", 2}, {"Norway", 2}}));
        dlg.EndDialog(IDCANCEL);
    }
};

QTEST_MAIN(StatisticsTest)
#include "StatisticsTest.moc"
