// These test the list's sort when memory runs out: the list stays in the file's order and the
// window says so, and a kept order that a change could not follow is worked out afresh. This
// program replaces the global operator new so that large allocations can be made to fail on
// demand.
#include "FailingAllocations.h"
#include "MessageBoxRecorder.h"
#include "RosterWindowDriver.h"

#include "RosterSort.h"

#include <QHeaderView>

#include <algorithm>
#include <numeric>

using failing_allocations::FailingLargeAllocations;

namespace {

constexpr std::size_t kStudents = 40'000;

PositionList FileOrder(std::size_t n)
{
    PositionList order(n);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

class SortOutOfMemoryTest : public QObject {
    Q_OBJECT

private slots:
    // Names are sorted text by text (their item arrays are the largest allocation), and cities
    // as their distinct values (the ranks of the records are).
    void theListStaysInTheFilesOrderAndSaysSo_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("failFrom");
        QTest::newRow("names") << int(RosterSort::kName) << 1'000'000;
        QTest::newRow("cities") << int(RosterSort::kCity) << 100'000;
    }
    void theListStaysInTheFilesOrderAndSaysSo()
    {
        QFETCH(int, column);
        QFETCH(int, failFrom);
        const RecordArray students = GeneratedStudents(kStudents, 5);
        const GlobalRoster roster(std::vector<StudentRecord>(students.begin(), students.end()));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        MessageBoxRecorder boxes;
        {
            const FailingLargeAllocations failing(static_cast<std::size_t>(failFrom));
            dlg.SendMessage(WM_SYSCOMMAND, IDM_SORT_FIRST + 0x10 * static_cast<UINT>(column), 0);
        }
        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QCOMPARE(boxes.boxes[0].text, std::string("There is not enough memory to sort the list. It stays in the file's order."));
        QVERIFY(!dlg.View()->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(dlg.m_listStudents.GetItemCount(), int(kStudents));
        QCOMPARE(dlg.m_listStudents.GetItemText(0, 0).Bytes(), std::string("1"));
        QCOMPARE(dlg.m_listStudents.GetItemText(int(kStudents) - 1, 0).Bytes(), std::to_string(kStudents));

        // With memory again, the same heading sorts.
        dlg.SendMessage(WM_SYSCOMMAND, IDM_SORT_FIRST + 0x10 * static_cast<UINT>(column), 0);
        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QVERIFY(dlg.View()->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(dlg.View()->horizontalHeader()->sortIndicatorSection(), column);
        QVERIFY(dlg.m_listStudents.GetItemText(0, 0).Bytes() != "1" || dlg.m_listStudents.GetItemText(1, 0).Bytes() != "2");
        dlg.EndDialog(IDCANCEL);
    }

    // A change that the kept order could not follow drops it: the next arrangement sorts afresh.
    void aChangeThatRunsOutOfMemoryLeavesAFreshSortToFollow()
    {
        RecordArray records = GeneratedStudents(kStudents, 6);
        RosterSort sort(records);
        sort.Click(RosterSort::kCity);
        const PositionList before = sort.Arrange(nullptr);
        QCOMPARE(before.size(), records.size());
        records.push_back(Student("New", 20, "AAAAA", "Z", 3.0));  // It has a city of its own, placed first.
        {
            const FailingLargeAllocations failing(100'000);
            sort.Follow({RosterChange::Kind::Appended, records.size() - 1, 1, {}});
        }
        QVERIFY(!sort.TakeOutOfMemory());
        QVERIFY(sort.Sorted());
        const PositionList after = sort.Arrange(nullptr);
        QCOMPARE(after.size(), records.size());
        QCOMPARE(after.front(), int32_t(kStudents));
        PositionList each = after;
        std::sort(each.begin(), each.end());
        QCOMPARE(each, FileOrder(records.size()));
    }
};

}  // namespace

QTEST_MAIN(SortOutOfMemoryTest)
#include "SortOutOfMemoryTest.moc"
