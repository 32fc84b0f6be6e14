// The find bar: Ctrl+F and the window menu open it; typing makes the next row whose name, city
// or country holds the text current, whatever its case and accents; Enter and F3 go on,
// Shift+F3 goes back, both wrap; "not found" is said. The roster file is real, in a
// temporary folder.
#include "RosterWindowDriver.h"

#include "RosterFind.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

std::vector<StudentRecord> Roster()
{
    return {Student("Émile Durand", 20, "Lyon", "France", 3.5), Student("Bob", 19, "Zürich", "Schweiz", 2.0),
            Student("Zoë", 21, "Pune", "India", 4.0),           Student("Anna", 19, "Zurich", "USA", 3.0),
            Student("Ola", 22, "Oslo", "Norway", 3.0),          Student("Mei 李", 23, "Beijing", "China", 2.5)};
}

class FindTest : public QObject {
    Q_OBJECT

    // The find bar, once it is the active window.
    static QWidget* FindBar()
    {
        QWidget* active = QApplication::activeWindow();
        return active && active->windowTitle() == QStringLiteral("Find a Student") ? active : nullptr;
    }
    static QLineEdit* Text(QWidget* bar)
    {
        return bar->findChild<QLineEdit*>(QStringLiteral("qm_control_%1").arg(IDC_FIND_TEXT));
    }
    static QString Status(QWidget* bar)
    {
        auto* label = bar->findChild<QLabel*>(QStringLiteral("qm_control_%1").arg(IDC_FIND_STATUS));
        return label ? label->text() : QStringLiteral("(no status)");
    }
    // The "No" of the current row.
    static std::string Current(RosterDlg& dlg)
    {
        const int row = dlg.m_listStudents.GetNextItem(-1, LVNI_FOCUSED);
        return row < 0 ? "" : dlg.m_listStudents.GetItemText(row, 0).Bytes();
    }
    static QWidget* OpenBar(RosterDlg& dlg)
    {
        QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_F, Qt::ControlModifier);
        QWidget* bar = nullptr;
        return QTest::qWaitFor([&] { return (bar = FindBar()) != nullptr; }, 2000) ? bar : nullptr;
    }

private slots:
    void typingFindsWhateverTheCaseAndAccents()
    {
        const GlobalRoster roster(Roster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QWidget* bar = OpenBar(dlg);
        QVERIFY(bar);
        QTRY_VERIFY(Text(bar)->hasFocus());

        QTest::keyClicks(Text(bar), "emi");
        QCOMPARE(Current(dlg), std::string("1"));
        QTest::keyClick(Text(bar), Qt::Key_A);  // "emia": no one
        QCOMPARE(Status(bar), QStringLiteral("Not found: no name, city or country holds this text."));
        QCOMPARE(Current(dlg), std::string("1"));
        Text(bar)->setText("ZUR");
        QCOMPARE(Current(dlg), std::string("2"));  // Zürich
        QCOMPARE(Status(bar), QString());
        QTest::keyClick(Text(bar), Qt::Key_Return);
        QCOMPARE(Current(dlg), std::string("4"));  // Zurich
        QTest::keyClick(Text(bar), Qt::Key_F3);
        QCOMPARE(Current(dlg), std::string("2"));  // wrapped
        QTest::keyClick(Text(bar), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(Current(dlg), std::string("4"));  // wrapped back
        Text(bar)->setText("李");
        QCOMPARE(Current(dlg), std::string("6"));
        Text(bar)->setText("norway");  // a country
        QCOMPARE(Current(dlg), std::string("5"));

        QTest::keyClick(Text(bar), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !bar->isVisible(); }, 2000));
        // F3 in the window goes on with the same text
        QTest::keyClick(dlg.View(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(Current(dlg), std::string("5"));
        // the keys are the window's again, and Ctrl+F brings the bar back with its text
        QTRY_VERIFY(dlg.View()->hasFocus());
        QWidget* again = OpenBar(dlg);
        QCOMPARE(again, bar);
        QCOMPARE(Text(bar)->text(), QStringLiteral("norway"));
        dlg.EndDialog(IDCANCEL);
    }

    void theMenuEntryOpensItAndTheRowsFollowTheSortAndFilter()
    {
        const GlobalRoster roster(Roster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QMenu* menu = OpenSystemMenu(dlg);
        QVERIFY(menu);
        QAction* find = Action(menu, IDM_FIND);
        QVERIFY(find);
        QCOMPARE(find->text(), QStringLiteral("&Find…\tCtrl+F"));
        menu->close();

        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), "Age"));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), "19"));  // Bob, Anna
        QHeaderView* header = dlg.View()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          {header->sectionViewportPosition(1) + 5, header->height() / 2});  // by name: Anna, Bob
        dlg.SendMessage(WM_SYSCOMMAND, IDM_FIND, 0);
        QWidget* bar = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (bar = FindBar()) != nullptr; }, 2000));
        Text(bar)->setText("zur");
        QCOMPARE(dlg.m_listStudents.GetNextItem(-1, LVNI_FOCUSED), 0);
        QCOMPARE(Current(dlg), std::string("4"));  // Anna first in the sorted rows
        QTest::keyClick(Text(bar), Qt::Key_F3);
        QCOMPARE(Current(dlg), std::string("2"));
        Text(bar)->setText("lyon");  // Émile is not shown
        QVERIFY(Status(bar).startsWith("Not found"));
        dlg.EndDialog(IDCANCEL);
    }

    void aChangedRosterIsSearchedAsItIsNow()
    {
        RecordArray records;
        records.push_back(Student("Ann", 20, "Pune", "India", 3.5));
        RosterFind find(records);
        QCOMPARE(find.Find("ann", nullptr, 1, -1, true, true), 0);
        records.push_back(Student("Joanne", 20, "Oslo", "Norway", 3.5));
        find.Changed();
        QCOMPARE(find.Find("ANN", nullptr, 2, 0, true, false), 1);
        QCOMPARE(find.Find("ann", nullptr, 2, 1, false, false), 0);
        QCOMPARE(find.Find("", nullptr, 2, 0, true, true), -1);
        // a text never matches across two fields
        QCOMPARE(find.Find("punei", nullptr, 2, -1, true, true), -1);
    }
};

}  // namespace

QTEST_MAIN(FindTest)
#include "FindTest.moc"
