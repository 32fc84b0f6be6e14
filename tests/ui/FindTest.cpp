// These test the find bar: Ctrl+F and the window menu open it; typing makes the next row whose
// name, city or country holds the text current, whatever its case and accents; Enter and F3 go
// on, Shift+F3 goes back, both wrap; "not found" is said. The roster file is real, in a
// temporary folder.
#include "RosterWindowDriver.h"

#include "RosterFind.h"

#include "text/TextFolding.h"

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

    // Returns the find bar, once it is the active window.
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
    // Returns the "No" of the current row.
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
        QTest::keyClick(Text(bar), Qt::Key_A);  // No one holds "emia".
        QCOMPARE(Status(bar), QStringLiteral("Not found: no name, city or country holds this text."));
        QCOMPARE(Current(dlg), std::string("1"));
        Text(bar)->setText("ZUR");
        QCOMPARE(Current(dlg), std::string("2"));  // Student 2 lives in Zürich.
        QCOMPARE(Status(bar), QStringLiteral("1 of 2"));
        QTest::keyClick(Text(bar), Qt::Key_Return);
        QCOMPARE(Current(dlg), std::string("4"));  // Student 4 lives in Zurich.
        QCOMPARE(Status(bar), QStringLiteral("2 of 2"));
        QTest::keyClick(Text(bar), Qt::Key_F3);
        QCOMPARE(Current(dlg), std::string("2"));
        QCOMPARE(Status(bar), QStringLiteral("1 of 2 — Passed the end; continued from the top"));
        QTest::keyClick(Text(bar), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(Current(dlg), std::string("4"));
        QCOMPARE(Status(bar), QStringLiteral("2 of 2 — Passed the start; continued from the bottom"));
        // She is the only student who holds the text, so F3 comes round to her and says so.
        Text(bar)->setText("pune");
        QCOMPARE(Current(dlg), std::string("3"));
        QTest::keyClick(Text(bar), Qt::Key_F3);
        QCOMPARE(Current(dlg), std::string("3"));
        QCOMPARE(Status(bar), QStringLiteral("1 of 1 — Passed the end; continued from the top"));
        Text(bar)->setText("李");
        QCOMPARE(Current(dlg), std::string("6"));
        Text(bar)->setText("norway");  // Norway is a country.
        QCOMPARE(Current(dlg), std::string("5"));

        QTest::keyClick(Text(bar), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !bar->isVisible(); }, 2000));
        // F3 in the window goes on with the same text.
        QTest::keyClick(dlg.View(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(Current(dlg), std::string("5"));
        // The keys are the window's again, and Ctrl+F brings the bar back with its text.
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
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), "19"));  // Bob and Anna are 19.
        QHeaderView* header = dlg.View()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          {header->sectionViewportPosition(1) + 5, header->height() / 2});  // By name they are Anna and Bob.
        dlg.SendMessage(WM_SYSCOMMAND, IDM_FIND, 0);
        QWidget* bar = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (bar = FindBar()) != nullptr; }, 2000));
        Text(bar)->setText("zur");
        QCOMPARE(dlg.m_listStudents.GetNextItem(-1, LVNI_FOCUSED), 0);
        QCOMPARE(Current(dlg), std::string("4"));  // Anna is first in the sorted rows.
        QTest::keyClick(Text(bar), Qt::Key_F3);
        QCOMPARE(Current(dlg), std::string("2"));
        Text(bar)->setText("lyon");  // Émile is not shown.
        QVERIFY(Status(bar).startsWith("Not found"));
        dlg.EndDialog(IDCANCEL);
    }

    // Wherever the bar stands, the row it found is in sight: the bar opens beside the window
    // where the screen has room, and otherwise the list scrolls the row out from under it.
    void theBarNeverCoversTheRowItFound_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("room beside the window") << QStringLiteral("beside");
        QTest::newRow("the window maximised") << QStringLiteral("maximised");
        QTest::newRow("the bar moved over the list") << QStringLiteral("moved");
    }
    void theBarNeverCoversTheRowItFound()
    {
        QFETCH(QString, where);
        std::vector<StudentRecord> students;
        for (int i = 0; i < 300; ++i)
            students.push_back(Student("Student " + std::to_string(i), 20, i % 9 ? "Rome" : "Tivoli", "Italy", 3.0));
        const GlobalRoster roster(students);
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        if (where == "maximised") {
            dlg.GetSafeHwnd()->showMaximized();
            QTRY_VERIFY(dlg.GetSafeHwnd()->isMaximized());
        }
        QWidget* bar = OpenBar(dlg);
        QVERIFY(bar);
        QWidget* list = dlg.View()->viewport();
        const QRect listOnScreen(list->mapToGlobal(QPoint(0, 0)), list->size());
        if (where == "beside")
            QVERIFY(!bar->frameGeometry().intersects(dlg.GetSafeHwnd()->frameGeometry()));
        else if (where == "moved")
            bar->move(listOnScreen.center() - QPoint(bar->width() / 2, bar->height() / 2));
        QVERIFY(bar->frameGeometry().intersects(listOnScreen) == (where != "beside"));

        Text(bar)->setText("tivoli");  // Every ninth student holds it, so the rows found lie all down the list.
        for (int step = 0; step < 40; ++step) {
            QVERIFY(dlg.SelectedRowInView());
            const int row = dlg.m_listStudents.GetNextItem(-1, LVNI_FOCUSED);
            const QRect r = dlg.View()->visualRect(dlg.View()->model()->index(row, 0));
            const QRect rowOnScreen(list->mapToGlobal(QPoint(0, r.top())), QSize(list->width(), r.height()));
            QVERIFY2(!bar->frameGeometry().intersects(rowOnScreen), qPrintable(QStringLiteral("row %1").arg(row)));
            QTest::keyClick(Text(bar), Qt::Key_F3, step < 20 ? Qt::NoModifier : Qt::ShiftModifier);
        }
        QCOMPARE(Status(bar), QStringLiteral("1 of 34"));  // It went 20 on and 20 back.
        dlg.EndDialog(IDCANCEL);
    }

    // A search that runs out of its time says so and goes on where it stopped, to the row a
    // search given all the time finds.
    void aSearchOutOfTimeGoesOnWhereItStopped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("the last student") << QStringLiteral("s19999") << 19999;
        QTest::newRow("no student") << QStringLiteral("nobody") << -1;
    }
    void aSearchOutOfTimeGoesOnWhereItStopped()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        RecordArray records;
        for (int i = 0; i < 20000; ++i)
            records.push_back(Student("S" + std::to_string(i), 20, "Rome", "Italy", 3.0));
        RosterFind find(records);
        const RosterFind::Clock::time_point past = RosterFind::Clock::now();
        RosterFind::Found found = find.Find(text.toStdString(), nullptr, 20000, 0, true, true, past);
        QVERIFY(found.pending);
        QVERIFY(find.Searching());
        int parts = 1;
        while (found.pending && parts < 100) {
            found = find.Continue(past);
            ++parts;
        }
        QVERIFY(parts > 2);  // It went a part at a time, not all at once.
        QVERIFY(!find.Searching());
        QCOMPARE(found.row, expected);
        QCOMPARE(found.wrapped, false);
        // A change of the roster ends a search that is going on.
        QVERIFY(find.Find(text.toStdString(), nullptr, 20000, 0, true, true, past).pending);
        find.Changed();
        QVERIFY(!find.Searching());
        QVERIFY(!find.Continue(past).pending);
    }

    void aChangedRosterIsSearchedAsItIsNow()
    {
        RecordArray records;
        records.push_back(Student("Ann", 20, "Pune", "India", 3.5));
        RosterFind find(records);
        QCOMPARE(find.Find("ann", nullptr, 1, -1, true, true).row, 0);
        records.push_back(Student("Joanne", 20, "Oslo", "Norway", 3.5));
        find.Changed();
        QCOMPARE(find.Find("ANN", nullptr, 2, 0, true, false).row, 1);
        QCOMPARE(find.Find("ann", nullptr, 2, 1, false, false).row, 0);
        QCOMPARE(find.Find("", nullptr, 2, 0, true, true).row, -1);
        // A text never matches across two fields.
        QCOMPARE(find.Find("punei", nullptr, 2, -1, true, true).row, -1);
    }

    // A roster of many parts, some folded and counted and some not, is searched in the file's
    // order and in a shuffled one: each find and count is as a plain look at every row has it.
    void findsAndCountsAsEveryRowSays_data()
    {
        QTest::addColumn<int>("workDone");  // These parts of folding and counting are done before.
        QTest::addColumn<bool>("shuffled");
        for (const int work : {0, 3, 1000})
            for (const bool shuffled : {false, true})
                QTest::addRow("%d parts done, %s", work, shuffled ? "shuffled rows" : "file order") << work << shuffled;
    }
    void findsAndCountsAsEveryRowSays()
    {
        QFETCH(int, workDone);
        QFETCH(bool, shuffled);
        const char* const cities[] = {"Århus", "Aarau", "Bern", "Zürich", "Zurich", "Lyon"};
        RecordArray records;
        for (int i = 0; i < 20000; ++i)
            records.push_back(Student("S" + std::to_string(i * 7919 % 20000), 20, cities[i * 31 % 6], "X", 3.0));
        PositionList rows;
        for (int i = 0; i < 20000; ++i)
            rows.push_back(shuffled ? (i * 7331) % 20000 : i);
        const auto rowHolds = [&](int row, const std::string& text) {
            const StudentRecord& r = records[static_cast<std::size_t>(rows[static_cast<std::size_t>(row)])];
            std::string folded;
            for (const auto* field : {&r.szName, &r.szCity, &r.szCountry}) {
                qm::AppendFolded(folded, FieldText(*field));
                folded.push_back('\0');
            }
            return folded.find(text) != std::string::npos;
        };
        RosterFind find(records);
        for (int i = 0; i < workDone && find.Work(); ++i) {
        }
        struct Look {
            const char* typed;
            const char* folded;
            int from;
            bool forward;
        };
        for (const Look look :
             {Look{"zur", "zur", -1, true}, Look{"ZURI", "zuri", 5000, true}, Look{"zurich", "zurich", 19990, true},
              Look{"aar", "aar", 3, false}, Look{"s1999", "s1999", 100, true}, Look{"s19999", "s19999", 0, false},
              Look{"nobody", "nobody", 7, true}}) {
            int expected = -1;
            for (int k = 1; k <= 20000 && expected < 0; ++k) {
                const int row = ((look.from + (look.forward ? k : -k)) % 20000 + 20000) % 20000;
                if (rowHolds(row, look.folded))
                    expected = row;
            }
            const RosterFind::Found found =
                find.Find(look.typed, shuffled ? &rows : nullptr, 20000, look.from, look.forward, false);
            QCOMPARE(found.row, expected);
            if (expected < 0)
                continue;
            QCOMPARE(found.wrapped, look.forward ? expected < look.from : expected > look.from);
            while (find.Work()) {
            }
            int index = 0, total = 0;
            for (int row = 0; row < 20000; ++row)
                if (rowHolds(row, look.folded)) {
                    ++total;
                    index += row <= expected ? 1 : 0;
                }
            const auto count = find.CountOf(shuffled ? &rows : nullptr, 20000, expected);
            QVERIFY(count);
            QCOMPARE(count->index, index);
            QCOMPARE(count->total, total);
        }
    }
};

}  // namespace

QTEST_MAIN(FindTest)
#include "FindTest.moc"
