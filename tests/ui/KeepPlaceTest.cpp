// The window keeps the user's place: after a command the student it touched is selected and
// in view (or, when it went, the row that took its place), and the list's keys start from an
// end of the list when no row is current.
#include "RosterWindowDriver.h"

#include <QHeaderView>
#include <QWindow>

#include <functional>

namespace {

// There are 2,000 students N0..N1999 of Pune, aged 0 to 8 in turn, so Age 3 shows numbers 4, 13, 22, ...
constexpr std::size_t kStudents = 2000;

// Needs no selected row. "Zed" sorts after every N name, and the age decides whether an Age filter
// shows the new student.
void Add(RosterDlg& w, const QString& age)
{
    // The answer has to exist before the click, since the click is what brings up the dialog it
    // fills in.
    EditDialogAnswer answer({{IDC_EDIT_NAME, "Zed"}, {IDC_EDIT_AGE, age}});
    QTest::mouseClick(w.Button(IDC_BUTTON_ADD), Qt::LeftButton);
}
// Acts on the selected row, so a case selects one first.
void Edit(RosterDlg& w)
{
    EditDialogAnswer answer({{IDC_EDIT_NAME, "Zed"}});
    QTest::mouseClick(w.Button(IDC_BUTTON_EDIT), Qt::LeftButton);
}
void Click(RosterDlg& w, int id)
{
    QTest::mouseClick(w.Button(id), Qt::LeftButton);
}
// SendMessage returns only after the command has been handled, so the next step of a case already
// sees its result.
void Command(RosterDlg& w, UINT id)
{
    w.SendMessage(WM_COMMAND, id, 0);
}
// Selects the last row, as End in the list does.
void SelectLast(RosterDlg& w)
{
    w.View()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.View(), Qt::Key_End);
}

// Sorts by Name with a click on its heading: N0, N1, N10, N100, N1000, N1001, ...
void SortByName(RosterDlg& w)
{
    QHeaderView* header = w.View()->header();
    // The middle of the heading keeps clear of its edges, where a press would resize the column
    // instead of sorting.
    const QPoint at(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

struct Case {
    const char* name;
    bool ageFilter;  // The filter is Age = 3.
    std::function<void(RosterDlg&)> steps;
    const char* selected;  // The selected row's "No" goes here, or nothing with no row selected.
};

// A "No" is the record's position plus one, not an identity: a delete lowers the number of every
// later student. The expected texts are the numbers after the last step.
const Case kCases[] = {
    {"add: the new student", false, [](RosterDlg& w) { Add(w, "3"); }, "2001"},
    {"add under a filter that shows it", true, [](RosterDlg& w) { Add(w, "3"); }, "2001"},
    {"add under a filter that hides it", true, [](RosterDlg& w) { Add(w, "4"); }, ""},
    {"edit: the edited row", false,
     [](RosterDlg& w) {
         SelectLast(w);
         Edit(w);
     },
     "2000"},
    {"delete: the row that took its place", false,
     [](RosterDlg& w) {
         // The student that was number 3 moves up and is now number 2, so the same text names
         // another student.
         w.ClickRow("2");
         Click(w, IDC_BUTTON_DELETE);
     },
     "2"},
    {"delete of the last: the new last", false,
     [](RosterDlg& w) {
         SelectLast(w);
         Click(w, IDC_BUTTON_DELETE);
     },
     "1999"},
    {"delete under a filter: the next shown", true,
     [](RosterDlg& w) {
         // The next shown student was number 22 and becomes 21 once 13 is gone.
         w.ClickRow("13");
         Click(w, IDC_BUTTON_DELETE);
     },
     "21"},
    {"delete in a sorted list: the row that took its place", false,
     [](RosterDlg& w) {
         // Number 2 is N1. The next row by name is N10, which was number 11 and is 10 after the
         // delete; a choice by number would give N2 instead.
         SortByName(w);
         w.ClickRow("2");
         Click(w, IDC_BUTTON_DELETE);
     },
     "10"},
    {"add to a sorted list: the new student where the order puts it", false,
     [](RosterDlg& w) {
         // The sort moves rows, not records, so the new student keeps number 2001 wherever its row
         // lands.
         SortByName(w);
         Add(w, "3");
     },
     "2001"},
    {"undo of delete: the student put back", false,
     [](RosterDlg& w) {
         w.ClickRow("2");
         Click(w, IDC_BUTTON_DELETE);
         Command(w, IDM_UNDO);
     },
     "2"},
    {"undo of add: the last row", false,
     [](RosterDlg& w) {
         Add(w, "3");
         Command(w, IDM_UNDO);
     },
     "2000"},
    {"redo of add: the student added again", false,
     [](RosterDlg& w) {
         Add(w, "3");
         Command(w, IDM_UNDO);
         Command(w, IDM_REDO);
     },
     "2001"},
    {"undo of edit: the edited row", false,
     [](RosterDlg& w) {
         SelectLast(w);
         Edit(w);
         // Moves the selection away from the edited row, so that only the undo can bring it back
         // to 2000.
         w.ClickRow("1");
         Command(w, IDM_UNDO);
     },
     "2000"},
    {"redo of delete: the row that took its place", false,
     [](RosterDlg& w) {
         w.ClickRow("2");
         Click(w, IDC_BUTTON_DELETE);
         Command(w, IDM_UNDO);
         Command(w, IDM_REDO);
     },
     "2"},
    {"delete all: nothing, as before", false, [](RosterDlg& w) { Click(w, IDC_BUTTON_DELETE_ALL); }, ""},
    {"simulate: nothing, as before", true,
     [](RosterDlg& w) {
         // Selects a shown row first, so an empty result means the command cleared the selection.
         w.ClickRow("4");
         Click(w, IDC_BUTTON_SIMULATE);
     },
     ""},
};

}  // namespace

class KeepPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void selectionAfterEachCommand_data()
    {
        // The index is passed rather than the Case, because an int needs no metatype registration.
        QTest::addColumn<int>("index");
        for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i)
            QTest::newRow(kCases[i].name) << i;
    }
    void selectionAfterEachCommand()
    {
        QFETCH(int, index);
        const Case& c = kCases[index];
        // Declared before the window, so it is destroyed after it and the window never outlives
        // its roster.
        const GlobalRoster roster(ManyStudents(kStudents));
        RosterDlg w;
        QVERIFY(Open(w));
        if (c.ageFilter) {
            QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("Age")));
            QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("3")));
        }
        c.steps(w);
        QCOMPARE(w.SelectedNumber(), std::string(c.selected));
        // With no row expected there is nothing that could be in view.
        if (*c.selected)
            QVERIFY(w.SelectedRowInView());
        w.EndDialog(IDCANCEL);
    }

    void keysWithNoCurrentRowStartAtAnEnd_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");  // The list shows this Name value, or all.
        QTest::addColumn<std::string>("selected");
        QTest::newRow("Down, one row shown") << int(Qt::Key_Down) << "N5" << std::string("6");
        QTest::newRow("Up, one row shown") << int(Qt::Key_Up) << "N5" << std::string("6");
        QTest::newRow("Down") << int(Qt::Key_Down) << "" << std::string("1");
        QTest::newRow("Up") << int(Qt::Key_Up) << "" << std::string("1");
        QTest::newRow("Home") << int(Qt::Key_Home) << "" << std::string("1");
        QTest::newRow("End") << int(Qt::Key_End) << "" << std::string("2000");
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << "" << std::string("1");
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << "" << std::string("1");
    }
    void keysWithNoCurrentRowStartAtAnEnd()
    {
        QFETCH(int, key);
        QFETCH(QString, name);
        QFETCH(std::string, selected);
        const GlobalRoster roster(ManyStudents(kStudents));
        RosterDlg w;
        QVERIFY(Open(w));
        if (!name.isEmpty()) {
            QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("Name")));
            QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), name));
        }
        // The offscreen platform does not give the window its activation back after a drop-down.
        QWindow* window = w.GetSafeHwnd()->windowHandle();
        window->requestActivate();
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; }));
        w.View()->setFocus(Qt::TabFocusReason);  // The user tabs into the list.
        QVERIFY(QTest::qWaitFor([&] { return w.View()->hasFocus(); }));
        QCOMPARE(w.SelectedNumber(), std::string());
        QTest::keyClick(w.View(), static_cast<Qt::Key>(key));
        QCOMPARE(w.SelectedNumber(), selected);
        QVERIFY(w.SelectedRowInView());
        // And from there on the keys move as ever.
        QTest::keyClick(w.View(), Qt::Key_Down);
        const int rows = w.m_listStudents.GetItemCount();
        const int expected = std::min(w.m_listStudents.GetNextItem(-1, LVNI_FOCUSED), rows - 1);
        QCOMPARE(w.m_listStudents.GetNextItem(-1, LVNI_SELECTED), expected);
        w.EndDialog(IDCANCEL);
    }
};

// The test class is declared in this source file, so its moc output has to be included here as
// well.
QTEST_MAIN(KeepPlaceTest)
#include "KeepPlaceTest.moc"
