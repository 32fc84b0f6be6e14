// These test the menu of a row: a right click selects the row and opens it; each entry does
// what its button, key or window-menu entry does; the "Sort by" entries show the order the rows
// are in.
#include "EventLoop.h"
#include "RosterMenus.h"
#include "RosterWindowDriver.h"

#include "platform/FileDialog.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHeaderView>

#include <functional>

namespace {

// The names and ages are deliberately out of order, so a sort by either one moves rows. In file
// order, row 2 is Dee, whose number is 3, because rows count from 0 and numbers from 1. The tests
// below depend on both.
std::vector<StudentRecord> FiveStudents()
{
    return {Student("Eve", 24, "Pune", "India", 1.5), Student("Bob", 21, "Paris", "France", 2.0),
            Student("Dee", 23, "Oslo", "Norway", 3.0), Student("Ann", 20, "Pune", "India", 3.5),
            Student("Cid", 22, "Pune", "India", 4.0)};
}

// Right-clicks as the window system gives it: the press, the context menu, the release.
void RightClick(QWidget* viewport, QPoint at)
{
    // The events go straight to the viewport, so no window system turns the press into a context
    // menu. That is why the context-menu event is built and sent by hand, between the press and
    // the release.
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
}

// Returns the row's menu once it shows, or null when none did.
QMenu* RowMenuOf(RosterDlg& dlg)
{
    // The lambda sets menu as it polls, so a menu that exists but is still hidden does not count.
    // When none shows, the wait lasts its full 1000 ms before null comes back, and a test that
    // expects no menu takes that long.
    QMenu* menu = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] { return (menu = dlg.GetSafeHwnd()->findChild<QMenu*>(QStringLiteral("qm_popupMenu"))) && menu->isVisible(); }, 1000);
    return shown ? menu : nullptr;
}

// Here row is the 0-based place on the screen, not the student's number. Pending events are
// handled first, so that the rectangle comes from a view that has caught up with earlier changes.
// The result is null if no menu opened.
QMenu* RightClickRow(RosterDlg& dlg, int row)
{
    QCoreApplication::processEvents();
    const QRect r = dlg.View()->visualRect(dlg.View()->model()->index(row, 1));
    RightClick(dlg.View()->viewport(), r.center());
    return RowMenuOf(dlg);
}

// Returns the entries' texts, separators as "-", a checked entry marked "[x] ".
QStringList Entries(QMenu* menu)
{
    // The texts keep their "&" marks and the shortcut after the tab, so a comparison covers
    // mnemonics and shown keys too. A checked sort by city would read "[x] Sort by Ci&ty".
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : (a->isChecked() ? QStringLiteral("[x] ") : QString()) + a->text());
    return texts;
}

// A failed QVERIFY here returns from this function only, not from the test that called it, though
// the test is still marked as failed. Callers should not use the menu afterwards.
void Choose(QMenu* menu, UINT id)
{
    QAction* action = Action(menu, id);
    QVERIFY(action);
    action->trigger();
    menu->close();
    QCoreApplication::processEvents();  // The command arrives once the menu has gone.
}

}  // namespace

class RowMenuTest : public QObject {
    Q_OBJECT

private slots:
    void rightClickSelectsTheRowThenOpensItsMenu()
    {
        // The roster is declared before the dialog, so it is destroyed after it. Keep this order
        // in the other tests as well.
        const GlobalRoster roster(FiveStudents());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        // Another row is selected first, so the number 3 below can only come from the right click
        // on row 2.
        QVERIFY(dlg.ClickRow("1"));
        QMenu* menu = RightClickRow(dlg, 2);
        QVERIFY(menu);
        QCOMPARE(dlg.SelectedNumber(), std::string("3"));
        // The order and the separators are compared too, so a new or moved entry needs a change
        // here. With no sort chosen yet, the check mark is on the file's order.
        QCOMPARE(Entries(menu),
                 (QStringList{"&Edit…", "&Delete\tDel", "-", "&Find…\tCtrl+F", "-", "&Export to CSV…", "&Import from CSV…",
                              "Print…\tCtrl+P", "Export to P&DF…", "-", "[x] Sort by N&o (the file's order)", "Sort by Na&me",
                              "Sort by A&ge", "Sort by Ci&ty", "Sort by Countr&y", "Sort by G&PA"}));
        // It opens where the click was.
        const QPoint clicked =
            dlg.View()->viewport()->mapToGlobal(dlg.View()->visualRect(dlg.View()->model()->index(2, 1)).center());
        // The horizontal and vertical distances are added, and two pixels in all are allowed for
        // rounding and the menu's frame.
        QVERIFY((menu->geometry().topLeft() - clicked).manhattanLength() <= 2);
        menu->close();
        dlg.EndDialog(IDCANCEL);
    }

    void rightClickBelowTheRowsOpensNoRowMenu()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QWidget* viewport = dlg.View()->viewport();
        // Five rows are expected to leave the foot of the list empty, so a point three pixels
        // above its lower edge hits no row.
        RightClick(viewport, QPoint(viewport->width() / 2, viewport->height() - 3));
        QVERIFY(!RowMenuOf(dlg));
        // An empty number means that no row is selected, so the click must not select the nearest
        // one.
        QCOMPARE(dlg.SelectedNumber(), std::string());
        dlg.EndDialog(IDCANCEL);
    }

    // Each row pairs a command with a check to run after it. The stored type must match the
    // column's type exactly, so the lambdas are wrapped in std::function and the ids cast to UINT;
    // a bare lambda would have a type of its own.
    void eachEntryDoesItsCommand_data()
    {
        QTest::addColumn<UINT>("entry");
        QTest::addColumn<std::function<bool(RosterDlg&, const GlobalRoster&)>>("done");
        QTest::newRow("Edit opens the form on the row's student")
            << UINT(IDC_BUTTON_EDIT) << std::function<bool(RosterDlg&, const GlobalRoster&)>([](RosterDlg&, const GlobalRoster&) {
                   return true;  // The form's answer below checks it.
               });
        QTest::newRow("Delete removes the row's student")
            << UINT(IDC_BUTTON_DELETE)
            << std::function<bool(RosterDlg&, const GlobalRoster&)>([](RosterDlg& dlg, const GlobalRoster&) {
                   // Both the store and the list are checked. Row 2 was Dee, so the other four
                   // must remain in file order.
                   return g_store.m_records.size() == 4 && dlg.Column(1) == Texts{"Eve", "Bob", "Ann", "Cid"};
               });
        QTest::newRow("Find opens the find bar")
            << UINT(IDM_FIND) << std::function<bool(RosterDlg&, const GlobalRoster&)>([](RosterDlg&, const GlobalRoster&) {
                   QWidget* active = nullptr;
                   // A window may become active some time after the command has run, so the check
                   // polls for it instead of looking once.
                   return QTest::qWaitFor([&] {
                       active = QApplication::activeWindow();
                       return active && active->windowTitle() == QStringLiteral("Find a Student");
                   });
               });
        // The argument of SortCommand is the column: 1 for the name, 2 for the age, 3 for the city
        // and 5 for the GPA, as the entries checked in this class show.
        QTest::newRow("Sort by Name sorts by name")
            << quillmere::SortCommand(1)
            << std::function<bool(RosterDlg&, const GlobalRoster&)>([](RosterDlg& dlg, const GlobalRoster&) {
                   return dlg.Column(1) == Texts{"Ann", "Bob", "Cid", "Dee", "Eve"};
               });
        QTest::newRow("Sort by Age sorts by age")
            << quillmere::SortCommand(2)
            << std::function<bool(RosterDlg&, const GlobalRoster&)>([](RosterDlg& dlg, const GlobalRoster&) {
                   return dlg.Column(2) == Texts{"20", "21", "22", "23", "24"};
               });
    }
    void eachEntryDoesItsCommand()
    {
        QFETCH(UINT, entry);
        QFETCH(std::function<bool(RosterDlg&, const GlobalRoster&)>, done);
        const GlobalRoster roster(FiveStudents());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        // This is in place before the entry is chosen, because the edit form can open while the
        // command is being handled. It also counts the forms, so the entries other than Edit are
        // shown to open none.
        EditDialogAnswer answer({}, false);
        QMenu* menu = RightClickRow(dlg, 2);
        QVERIFY(menu);
        Choose(menu, entry);
        QVERIFY(PostedEventsHandled());
        QVERIFY(done(dlg, roster));
        QCOMPARE(answer.opened, entry == IDC_BUTTON_EDIT ? 1 : 0);
        // The first value the form showed must be the name in the row clicked, which proves that
        // the form was filled from row 2.
        if (entry == IDC_BUTTON_EDIT)
            QCOMPARE(answer.shown.value(0), QStringLiteral("Dee"));
        dlg.EndDialog(IDCANCEL);
    }

    // The PDF entry is tested here too. The second column tells a dialog that opens an existing
    // file, as the import does, from one that names a file to save.
    void csvEntriesAskForTheirFile_data()
    {
        QTest::addColumn<UINT>("entry");
        QTest::addColumn<bool>("opening");
        QTest::newRow("Export to CSV") << UINT(IDM_EXPORT_CSV) << false;
        QTest::newRow("Import from CSV") << UINT(IDM_IMPORT_CSV) << true;
        QTest::newRow("Export to PDF") << UINT(IDM_EXPORT_PDF) << false;
    }
    void csvEntriesAskForTheirFile()
    {
        QFETCH(UINT, entry);
        QFETCH(bool, opening);
        const GlobalRoster roster(FiveStudents());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        std::vector<qm::FileDialogRequest> asked;
        // The handler stands in for the file dialog and records each request. It refers to the
        // local vector, so it must be taken out before that vector is destroyed.
        auto previous = qm::SetFileDialogHandler([&](const qm::FileDialogRequest& r) {
            asked.push_back(r);
            return std::string();  // The user cancels.
        });
        QMenu* menu = RightClickRow(dlg, 0);
        QVERIFY(menu);
        Choose(menu, entry);
        QVERIFY(PostedEventsHandled());
        // The old handler goes back before the comparisons, since a failed one leaves the test at
        // once.
        qm::SetFileDialogHandler(std::move(previous));
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(asked[0].open, opening);
        // A cancelled import must leave the five students as they were.
        QCOMPARE(g_store.m_records.size(), std::size_t(5));
        dlg.EndDialog(IDCANCEL);
    }

    // Both menus check the entry of the order the rows are in, whichever way it was chosen.
    void sortEntriesShowTheCurrentOrder()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        const auto checked = [](QMenu* menu) {
            QStringList entries;
            for (QAction* a : menu->actions())
                if (a->isChecked())
                    entries << a->text();
            return entries;
        };
        QHeaderView* header = dlg.View()->header();
        // The position comes from the header itself, so it holds for any column widths or
        // scrolling. Five pixels in from the left edge is inside the column.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          {header->sectionViewportPosition(3) + 5, header->height() / 2});  // Column 3 is City.
        QMenu* rows = RightClickRow(dlg, 0);
        QVERIFY(rows);
        // The whole list is compared, so a second checked entry would fail as well as a wrong one.
        QCOMPARE(checked(rows), QStringList{"Sort by Ci&ty"});
        // A screen reader is told that each entry is checkable and the current one checked.
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(rows);
        QVERIFY(menu);
        QStringList toldChecked;
        int checkable = 0;
        for (int i = 0; i < menu->childCount(); ++i) {
            const QAccessible::State state = menu->child(i)->state();
            checkable += state.checkable ? 1 : 0;
            if (state.checked)
                toldChecked << menu->child(i)->text(QAccessible::Name);
        }
        // The six are the number, name, age, city, country and GPA. The other entries must not be
        // announced as checkable.
        QCOMPARE(checkable, 6);
        // The accessible name has no "&", unlike the entry's own text, "Sort by Ci&ty".
        QCOMPARE(toldChecked, QStringList{"Sort by City"});
        // The order is now changed through the row's menu and read from the window's menu, which
        // shows that both follow the same state.
        Choose(rows, quillmere::SortCommand(5));
        QMenu* window = OpenSystemMenu(dlg);
        QVERIFY(window);
        QCOMPARE(checked(window), QStringList{"Sort by G&PA"});
        QAction* age = Action(window, quillmere::SortCommand(2));
        QVERIFY(age);
        QVERIFY(age->isCheckable());  // A screen reader says "not checked".
        QVERIFY(!age->isChecked());
        window->close();
        dlg.EndDialog(IDCANCEL);
    }
};

// The class is defined in this .cpp file, so the moc output has to be included after it for the
// build to link.
QTEST_MAIN(RowMenuTest)
#include "RowMenuTest.moc"
