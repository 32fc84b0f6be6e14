// The roster list asks for its texts while it paints: what it shows for each filter must be
// exactly the rows a full fill gave (every record under "All", the looked-up positions in
// order otherwise, each with its six texts), it must ask only for the rows on screen, and
// selection, keys and the selected row's "No" must work on those rows.
#include "RosterWindowDriver.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <charconv>
#include <set>

namespace {

// Returns a row as the old list stored it, written without the program's own formatting code.
Texts ExpectedRow(int position)
{
    const StudentRecord& r = g_store.m_records[static_cast<std::size_t>(position)];
    auto number = [](auto value, auto... format) {
        char text[64];
        const auto res = std::to_chars(text, text + sizeof text, value, format...);
        return std::string(text, res.ptr).substr(0, 31);  // Numbers were formatted into 32 bytes.
    };
    auto field = [](const char(&f)[kTextFieldSize]) { return std::string(f, strnlen(f, sizeof f)); };
    return {number(position + 1), field(r.szName),    number(r.nAge),
            field(r.szCity),      field(r.szCountry), number(r.dGPA, std::chars_format::fixed, 2)};
}

// Returns what the view shows: the model's display texts, as UTF-8.
Texts ShownRow(QAbstractItemModel* model, int row)
{
    Texts texts;
    for (int col = 0; col < model->columnCount(); ++col)
        texts.push_back(model->data(model->index(row, col), Qt::DisplayRole).toString().toStdString());
    return texts;
}

std::vector<StudentRecord> GeneratedRoster(int n)
{
    const RecordArray generated = GeneratedStudents(static_cast<std::size_t>(n), 7);
    std::vector<StudentRecord> roster(generated.begin(), generated.end());
    // Some texts fill their whole field, and some values are ones no generated student has.
    roster[3] = Student("Bob ", -5, "", "", 2.279);
    std::memset(roster[5].szCity, 'C', sizeof roster[5].szCity);
    roster[8].dGPA = 1e30;
    return roster;
}

// CountingDlg notes which rows the list asks its dialog for.
class CountingDlg : public RosterDlg {
public:
    std::set<int> askedRows;

protected:
    void OnGetdispinfo(NMHDR* pNMHDR, LRESULT* pResult)
    {
        askedRows.insert(reinterpret_cast<NMLVDISPINFOA*>(pNMHDR)->item.iItem);
        OnLvnGetdispinfoList(pNMHDR, pResult);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingDlg, CQuillmereDlg)
ON_NOTIFY(LVN_GETDISPINFOA, IDC_LIST_STUDENTS, &CountingDlg::OnGetdispinfo)
END_MESSAGE_MAP()

}  // namespace

class ListRowsTest : public QObject {
    Q_OBJECT

private slots:
    void everyFilterShowsTheRowsOfAFullFill_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // The Value box has this picked, or nothing when it is empty.
        QTest::newRow("All") << "All"
                             << "";
        QTest::newRow("Country India") << "Country"
                                       << "India";
        QTest::newRow("City Delhi") << "City"
                                    << "Delhi";
        QTest::newRow("City empty text") << "City"
                                         << "";
        QTest::newRow("Name with a blank") << "Name"
                                           << "Bob ";
        QTest::newRow("Age 17") << "Age"
                                << "17";
        QTest::newRow("Age -5") << "Age"
                                << "-5";
        QTest::newRow("GPA 3.37") << "GPA"
                                  << "3.37";
        QTest::newRow("GPA 2.28 (several doubles)") << "GPA"
                                                    << "2.28";
        QTest::newRow("Age, no value picked") << "Age"
                                              << "";
    }
    void everyFilterShowsTheRowsOfAFullFill()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        GlobalRoster roster(GeneratedRoster(600));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), key));
        if (!value.isEmpty())
            QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), value));
        QCoreApplication::processEvents();

        // A full fill would list these positions: every record, or the lookup of the value.
        std::vector<int> positions;
        const std::string v = value.toStdString();
        for (int p = 0; p < static_cast<int>(g_store.m_records.size()); ++p) {
            const Texts row = ExpectedRow(p);
            const bool listed = key == "All" || (key == "Name" && row[1] == v) || (key == "City" && row[3] == v) ||
                                (key == "Country" && row[4] == v) || (key == "Age" && row[2] == (v.empty() ? "0" : v)) ||
                                (key == "GPA" && row[5] == (v.empty() ? "0.00" : v));
            if (listed)
                positions.push_back(p);
        }
        if (key != "All" && !v.empty() && key != "Age")
            QVERIFY2(!positions.empty(), "the table should name values the roster holds");

        QAbstractItemModel* model = dlg.m_listStudents.View()->model();
        QCOMPARE(dlg.m_listStudents.GetItemCount(), static_cast<int>(positions.size()));
        QCOMPARE(model->rowCount(), static_cast<int>(positions.size()));
        for (int row = 0; row < static_cast<int>(positions.size()); ++row) {
            const Texts expected = ExpectedRow(positions[static_cast<std::size_t>(row)]);
            QCOMPARE(dlg.Row(row), expected);
            QCOMPARE(ShownRow(model, row), expected);
        }
        QCOMPARE(dlg.m_listStudents.GetItemText(static_cast<int>(positions.size()), 0), CString());
        dlg.EndDialog(IDCANCEL);
    }

    void aPaintAsksOnlyForTheRowsOnScreen()
    {
        GlobalRoster roster(GeneratedRoster(20'000));
        CountingDlg dlg;
        QVERIFY(Open(dlg));
        QCoreApplication::processEvents();
        QTableView* view = dlg.m_listStudents.View();
        view->verticalScrollBar()->setValue(12'000);
        dlg.askedRows.clear();
        view->viewport()->repaint();

        const int first = view->indexAt(QPoint(1, 0)).row();
        const int last = view->indexAt(QPoint(1, view->viewport()->height() - 1)).row();
        QVERIFY(first >= 11'990 && first <= 12'010);
        QVERIFY(!dlg.askedRows.empty());
        QVERIFY2(*dlg.askedRows.begin() >= first && *dlg.askedRows.rbegin() <= (last < 0 ? first + 100 : last),
                 "a row off screen was formatted");
        // The view keeps one height for every row instead of measuring them.
        QCOMPARE(view->visualRect(view->model()->index(0, 0)).height(),
                 view->visualRect(view->model()->index(19'999, 0)).height());
        dlg.EndDialog(IDCANCEL);
    }

    void selectionKeysAndTheSelectedNumberFollowTheShownRows()
    {
        GlobalRoster roster(GeneratedRoster(600));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), QStringLiteral("Country")));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), QStringLiteral("India")));
        QCoreApplication::processEvents();
        const int rows = dlg.m_listStudents.GetItemCount();
        QVERIFY(rows > 10);
        QTableView* view = dlg.m_listStudents.View();
        view->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(view->window()));

        const auto selectedNo = [&] {
            const int row = dlg.m_listStudents.GetNextItem(-1, LVNI_SELECTED);
            return row < 0 ? std::string() : dlg.m_listStudents.GetItemText(row, 0).Bytes();
        };
        const auto noOfRow = [&](int row) { return ExpectedRow(qm::CAtoi(dlg.Row(row)[0].c_str()) - 1)[0]; };

        const QRect third = view->visualRect(view->model()->index(2, 3));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(dlg.m_listStudents.GetNextItem(-1, LVNI_SELECTED), 2);
        QCOMPARE(selectedNo(), noOfRow(2));
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(dlg.m_listStudents.GetNextItem(-1, LVNI_SELECTED), 3);
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(dlg.m_listStudents.GetNextItem(-1, LVNI_SELECTED), rows - 1);
        QCOMPARE(selectedNo(), noOfRow(rows - 1));
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(dlg.m_listStudents.GetNextItem(-1, LVNI_SELECTED), 0);
        QTest::keyClick(view, Qt::Key_PageDown);
        QVERIFY(dlg.m_listStudents.GetNextItem(-1, LVNI_SELECTED) > 1);
        // Tab leaves the list for the next control instead of walking its cells.
        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(!view->hasFocus());

        // A refresh shows the same rows again with none selected.
        dlg.RefreshList();
        QCOMPARE(dlg.m_listStudents.GetNextItem(-1, LVNI_SELECTED), -1);
        QCOMPARE(dlg.m_listStudents.GetItemCount(), rows);
        dlg.EndDialog(IDCANCEL);
    }
};

QTEST_MAIN(ListRowsTest)
#include "ListRowsTest.moc"
