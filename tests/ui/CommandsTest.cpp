// These test the roster window's commands on a real roster file in a temporary folder: what
// each one does to the file (byte for byte), the list and the filter, and what the user is told
// when the file cannot be written.
#include "EventLoop.h"
#include "FileState.h"
#include "MessageBoxRecorder.h"
#include "RosterWindowDriver.h"
#include "UrlCatcher.h"

#include <QHeaderView>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The reserved bytes are as another program may have left them, and no command may touch them.
std::vector<StudentRecord> FiveStudents()
{
    // Ann, Cid and Eve share Pune and India at numbers 1, 3 and 5, so a filter on either leaves
    // gaps in the numbers shown. Bob and Dee are each alone in their city and country, so deleting
    // one takes away the last holder of a value. Each call builds a new vector, so a test can give
    // one to the roster and turn another into the expected file.
    return {WithReservedBytes(Student("Ann", 20, "Pune", "India", 3.5)),
            WithReservedBytes(Student("Bob", 21, "Paris", "France", 2.0)),
            WithReservedBytes(Student("Cid", 22, "Pune", "India", 4.0)),
            WithReservedBytes(Student("Dee", 23, "Oslo", "Norway", 3.0)),
            WithReservedBytes(Student("Eve", 24, "Pune", "India", 1.5))};
}

// Each obstacle keeps a save from succeeding. A roster file without write bits is refused by the
// store itself even for root (its own check, not the kernel's); an immutable folder (chattr +i)
// takes no new file, not even from root.
enum class Obstacle { FileWithoutWriteBits, ImmutableFolder };

// With `on` true the obstacle goes up, with false it comes down, and the result tells whether the
// system allowed the change. A caller that raises it has to look at the result, or a save could
// succeed where the test expects it to fail.
bool Raise(Obstacle o, const GlobalRoster& roster, bool on)
{
    // Lowering sets mode 0644 whatever the mode was before, so doing it twice does no harm.
    if (o == Obstacle::FileWithoutWriteBits)
        return ::chmod(roster.Path().c_str(), on ? 0444 : 0644) == 0;
    // The flag goes on the folder, not on the roster file, so what it stops is the making of a new
    // file beside the old one.
    return SetImmutable(roster.Dir().string(), on);
}

// Each case makes a command's save fail and tells what the window shows afterwards.
struct FailedSave {
    // The test raises this before the window opens and lowers it between two later edits.
    Obstacle obstacle;
    // The message must contain this text. It is the system's wording for the error, EACCES for the
    // file and EPERM for the folder.
    const char* reason;
    // This runs once with the obstacle up. A QVERIFY or QCOMPARE that fails in here returns from
    // the lambda only, so the caller has to ask QTest::currentTestFailed() afterwards.
    std::function<void(RosterDlg&)> command;
    // It runs after the first message has been checked and before any further edit, so it sees
    // just what the failed command left.
    std::function<void(RosterDlg&)> check;  // It checks with QVERIFY/QCOMPARE.
    std::size_t records;                    // Memory holds this many records afterwards.
};

// `row` must be 0, 1 or 2: it is used as an index as it is, and the test's data rows hand over
// these numbers in the order of the array.
const FailedSave& FailedSaveCase(int row)
{
    // The array is static, so it is built at the first call and the reference returned stays valid
    // for the rest of the run.
    static const FailedSave cases[] = {
        {Obstacle::FileWithoutWriteBits, "Permission denied",
         [](RosterDlg& w) {
             // The answer has to be in place before the click, as the click opens the dialog and
             // the count is read straight after it.
             EditDialogAnswer answer({{IDC_EDIT_NAME, "Fay"}, {IDC_EDIT_AGE, "25"}, {IDC_EDIT_GPA, "3"}});
             QTest::mouseClick(w.Button(IDC_BUTTON_ADD), Qt::LeftButton);
             QCOMPARE(answer.opened, 1);
         },
         [](RosterDlg& w) { QCOMPARE(w.Column(1).back(), std::string("Fay")); }, 6},
        {Obstacle::ImmutableFolder, "Operation not permitted",
         [](RosterDlg& w) {
             // ClickRow takes the number shown in the list, so "2" is Bob. One of five goes, which
             // leaves the 4 records given below.
             QVERIFY(w.ClickRow("2"));
             QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
         },
         [](RosterDlg& w) {
             QCOMPARE(w.Column(1), (Texts{"Ann", "Cid", "Dee", "Eve"}));
         },
         4},
        {Obstacle::FileWithoutWriteBits, "Permission denied",
         [](RosterDlg& w) {
             // Only the key is picked here and no value, so the command starts from a half-made
             // filter and still has to end with the whole roster shown.
             QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("Country")));
             QTest::mouseClick(w.Button(IDC_BUTTON_SIMULATE), Qt::LeftButton);
         },
         [](RosterDlg& w) {
             // The five students and the 250 simulated ones make 255, all in the list although
             // nothing could be written.
             QCOMPARE(w.Numbers().size(), std::size_t(255));
             QCOMPARE(w.m_nFilterMode, int32_t(FILTER_ALL));
         },
         255},
    };
    return cases[row];
}

// Edits the age of the student numbered `number` through the Add/Edit dialog.
void EditAge(RosterDlg& w, const std::string& number, const QString& age)
{
    // A check that fails here leaves this function but not the test that called it. The test then
    // goes on to its own checks with the failure already recorded.
    QVERIFY(w.ClickRow(number));
    // Only the age is typed. The other fields go back as the dialog showed them, so the rest of
    // the record stays the same.
    EditDialogAnswer answer({{IDC_EDIT_AGE, age}});
    QTest::mouseClick(w.Button(IDC_BUTTON_EDIT), Qt::LeftButton);
    QCOMPARE(answer.opened, 1);
}

}  // namespace

// Each test makes the roster before the window, so the window, as the later local, is destroyed
// first and never outlives the roster it shows. The tests then press the window's own controls or
// send its menu commands, and compare the file, g_store and the list.
class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test and every data row. Override cursors belong to the
    // application, so a busy cursor that a command failed to take back would otherwise stay on
    // into the next test.
    void cleanup() { QVERIFY(!QApplication::overrideCursor()); }

    void addAppendsTheNewStudentAndSavesIt()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        // The fields are given by control id, and all five are filled in, so the new record
        // depends on no default.
        EditDialogAnswer answer({{IDC_EDIT_NAME, "Fay"},
                                 {IDC_EDIT_AGE, "25"},
                                 {IDC_EDIT_CITY, "Rome"},
                                 {IDC_EDIT_COUNTRY, "Italy"},
                                 {IDC_EDIT_GPA, "3.75"}});
        QTest::mouseClick(w.Button(IDC_BUTTON_ADD), Qt::LeftButton);
        QCOMPARE(answer.opened, 1);
        QCOMPARE(answer.caption, QString("Add Student Information"));
        // These are the fields as the dialog opened, before the answer was typed: name, age, city,
        // country and GPA. A new student starts with empty texts and zeros.
        QCOMPARE(answer.shown, QStringList({"", "0", "", "", "0"}));

        std::vector<StudentRecord> expected = FiveStudents();
        // Fay is built without WithReservedBytes, unlike the five before her: a new record must
        // have the reserved bytes that Student gives, not a copy of a neighbour's.
        expected.push_back(Student("Fay", 25, "Rome", "Italy", 3.75));
        // Whole records are compared as bytes, so a change in a reserved byte or behind the end of
        // a text would show as well as a wrong field.
        QCOMPARE(StateOf(roster.Path()).bytes, Bytes(expected));
        QCOMPARE(w.Numbers(), (Texts{"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(w.Column(1).back(), std::string("Fay"));
        QCOMPARE(w.Column(5).back(), std::string("3.75"));
        // Positions count from 0 and the numbers in the list from 1, so Fay is number 6 in the
        // list and position 5 in the index.
        QCOMPARE(g_store.LookupName("Fay"), PositionList({5}));  // The indexes were rebuilt.
    }

    void addCancelledChangesNothing()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        // The state is taken after the window has opened, so the comparison sees what the command
        // did and not what opening did.
        const FileState before = StateOf(roster.Path());
        // With false the dialog is filled in and then cancelled, so the typed name has every
        // chance to leak into the roster.
        EditDialogAnswer answer({{IDC_EDIT_NAME, "Fay"}}, false);
        QTest::mouseClick(w.Button(IDC_BUTTON_ADD), Qt::LeftButton);
        QCOMPARE(answer.opened, 1);
        QVERIFY(StateOf(roster.Path()) == before);
        QCOMPARE(w.Numbers().size(), std::size_t(5));
        // The list and the memory are counted apart, since a record added to the store but not
        // shown would be written by the next save.
        QCOMPARE(g_store.m_records.size(), std::size_t(5));
    }

    void addUnderANameFilterSavesButShowsOnlyTheFilter()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        // The key has to be picked before the value, because the pick of a key is what fills the
        // Value box.
        QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("Name")));
        QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("Bob")));
        QCOMPARE(w.Numbers(), Texts{"2"});
        // This is a copy of the items from before the command, to be held against the box at the
        // end.
        const Texts values = RosterDlg::Items(w.m_comboValue);

        EditDialogAnswer answer({{IDC_EDIT_NAME, "Zed"}, {IDC_EDIT_AGE, "30"}, {IDC_EDIT_GPA, "2"}});
        QTest::mouseClick(w.Button(IDC_BUTTON_ADD), Qt::LeftButton);
        QCOMPARE(answer.opened, 1);
        // The size proves that the sixth record was written, though the list below still has only
        // Bob's row.
        QCOMPARE(StateOf(roster.Path()).bytes.size(), 6 * sizeof(StudentRecord));
        QCOMPARE(w.Numbers(), Texts{"2"});
        QCOMPARE(w.m_nFilterMode, int32_t(FILTER_NAME));
        QCOMPARE(w.Shown(IDC_COMBO_KEY), QString("Name"));
        QCOMPARE(w.m_strValue, CString("Bob"));
        QCOMPARE(RosterDlg::Items(w.m_comboValue), values);  // The new name shows only after the key is picked again.
    }

    void editUnderACityFilterChangesOnlyThatRecord()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("City")));
        QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("Pune")));
        QCOMPARE(w.Numbers(), (Texts{"1", "3", "5"}));

        // The number names the record and not the row: under this filter number 3 is the second
        // row.
        QVERIFY(w.ClickRow("3"));
        {
            // The block ends this answer before the next one is made, so the two are never in
            // place together and each counts only its own dialog.
            EditDialogAnswer answer({{IDC_EDIT_NAME, "Cy"}, {IDC_EDIT_GPA, "4.25"}});
            QTest::mouseClick(w.Button(IDC_BUTTON_EDIT), Qt::LeftButton);
            QCOMPARE(answer.opened, 1);
            QCOMPARE(answer.caption, QString("Edit Student Information"));
            QCOMPARE(answer.shown, QStringList({"Cid", "22", "Pune", "India", "4"}));
        }
        std::vector<StudentRecord> expected = FiveStudents();
        // Three bytes are copied, the two letters and the terminating zero. The field held C, i,
        // d, 0 and now holds C, y, 0, 0, and everything behind that is untouched. A save that
        // cleared or refilled the field would fail the comparison.
        std::memcpy(expected[2].szName, "Cy", 3);  // The rest of the field is as it was.
        expected[2].dGPA = 4.25;
        QCOMPARE(StateOf(roster.Path()).bytes, Bytes(expected));
        QCOMPARE(w.Numbers(), (Texts{"1", "3", "5"}));
        QCOMPARE(w.Column(1), (Texts{"Ann", "Cy", "Eve"}));
        // Rows count from 0 among the rows shown, so Cy, who is number 3, is in row 1. The edit
        // refreshes the list, and the selection has to survive that.
        QCOMPARE(w.m_listStudents.GetNextItem(-1, LVNI_SELECTED), 1);  // The edited row stays selected.

        // A double click edits too, and a record that leaves the filter leaves the list.
        {
            EditDialogAnswer answer({{IDC_EDIT_CITY, "Oslo"}});
            QVERIFY(w.DoubleClickRow("5"));
            QCOMPARE(answer.opened, 1);
            // QStringList::value gives an empty string when there is no such item, so a dialog
            // that showed nothing fails the check and does not stop the program.
            QCOMPARE(answer.shown.value(0), QString("Eve"));
        }
        // Oslo is as long as Pune, so the four letters and the zero fall on the same five bytes
        // and nothing else in the field changes.
        std::strcpy(expected[4].szCity, "Oslo");
        QCOMPARE(StateOf(roster.Path()).bytes, Bytes(expected));
        // Eve now lives in Oslo and no longer fits Pune, while the filter itself stays as it was
        // picked.
        QCOMPARE(w.Numbers(), (Texts{"1", "3"}));
        QCOMPARE(w.Shown(IDC_COMBO_KEY), QString("City"));
        QCOMPARE(RosterDlg::Items(w.m_comboValue), (Texts{"Oslo", "Paris", "Pune"}));
    }

    void editCancelledLeavesRecordFileAndList()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        const FileState before = StateOf(roster.Path());
        QVERIFY(w.ClickRow("2"));
        EditDialogAnswer answer({{IDC_EDIT_NAME, "Changed"}, {IDC_EDIT_AGE, "99"}}, false);
        QTest::mouseClick(w.Button(IDC_BUTTON_EDIT), Qt::LeftButton);
        QCOMPARE(answer.opened, 1);
        QVERIFY(StateOf(roster.Path()) == before);
        // The memory is compared as well as the file. An edit applied to the record before Cancel
        // was known would leave the file alone and be written by the next command.
        QCOMPARE(Bytes(g_store.m_records), Bytes(FiveStudents()));
        QCOMPARE(w.Column(1), (Texts{"Ann", "Bob", "Cid", "Dee", "Eve"}));
    }

    void withNoRowSelectedEditDeleteAndDoubleClickDoNothing()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        // A search from -1 looks from the first row on, and -1 as the result means that no row is
        // selected. Opening the window must not select one.
        QCOMPARE(w.m_listStudents.GetNextItem(-1, LVNI_SELECTED), -1);
        const FileState before = StateOf(roster.Path());
        // The answer is there so that a dialog opened by mistake would be answered and counted,
        // where otherwise it would wait for a user.
        EditDialogAnswer answer({{IDC_EDIT_NAME, "X"}});

        QTest::mouseClick(w.Button(IDC_BUTTON_EDIT), Qt::LeftButton);
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        QWidget* rows = w.View()->viewport();
        const QPoint below(10, rows->height() - 4);  // This point is past the last row.
        // This makes sure of the point: if the rows reached down to it, the clicks below would
        // select and edit a student, and the test would check something else.
        QVERIFY(!w.View()->indexAt(below).isValid());
        QTest::mouseClick(rows, Qt::LeftButton, {}, below);
        QTest::mouseDClick(rows, Qt::LeftButton, {}, below);
        // An edit that a click had only queued would start later, so the queue is emptied before
        // the dialogs are counted.
        QVERIFY(PostedEventsHandled());

        QCOMPARE(answer.opened, 0);
        QVERIFY(StateOf(roster.Path()) == before);
        QCOMPARE(w.Numbers(), (Texts{"1", "2", "3", "4", "5"}));
    }

    // A double click on a heading as the window system sends it (press, release, press,
    // double click, release) is one click: it sorts once, its second press never reverses
    // the order, and it edits nobody.
    void headerDoubleClickIsOneClick()
    {
        // The names are out of order on purpose. In a roster already sorted by name, a list never
        // sorted and one sorted upwards would look alike.
        const GlobalRoster roster({Student("Eve", 24, "Pune", "India", 1.5), Student("Bob", 21, "Paris", "France", 2.0),
                                   Student("Dee", 23, "Oslo", "Norway", 3.0), Student("Ann", 20, "Pune", "India", 3.5),
                                   Student("Cid", 22, "Pune", "India", 4.0)});
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("2"));  // A selected row must not be edited by it either.
        const FileState before = StateOf(roster.Path());
        EditDialogAnswer answer({{IDC_EDIT_NAME, "X"}});
        QHeaderView* header = w.View()->header();
        // The middle of the heading is used because a press near the edge between two headings
        // takes hold of the column's width instead of sorting.
        const QPoint onName(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
        const auto doubleClick = [&] {
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, onName);
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, onName);
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, onName);
            QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, onName);
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, onName);
        };
        doubleClick();
        QVERIFY(PostedEventsHandled());
        // Had the second press counted as a click of its own, the order would be reversed by now,
        // with Eve first.
        QCOMPARE(w.Column(1), (Texts{"Ann", "Bob", "Cid", "Dee", "Eve"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        doubleClick();  // The next is one more click.
        QVERIFY(PostedEventsHandled());
        QCOMPARE(w.Column(1), (Texts{"Eve", "Dee", "Cid", "Bob", "Ann"}));
        QCOMPARE(answer.opened, 0);
        QVERIFY(StateOf(roster.Path()) == before);
        // The selection belongs to the record and not to the row: in the descending order Bob is
        // in the fourth row and his number is still 2.
        QCOMPARE(w.SelectedNumber(), std::string("2"));  // Bob stays selected, wherever the order put him.
    }

    void deleteRemovesTheSelectedRecordAndRenumbers()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("3"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        std::vector<StudentRecord> expected = FiveStudents();
        // Number 3 is position 2 in the vector, as the numbers count from 1.
        expected.erase(expected.begin() + 2);
        QCOMPARE(StateOf(roster.Path()).bytes, Bytes(expected));
        // The numbers close up after a delete: Dee goes from 4 to 3 and Eve from 5 to 4.
        QCOMPARE(w.Numbers(), (Texts{"1", "2", "3", "4"}));
        QCOMPARE(w.Column(1), (Texts{"Ann", "Bob", "Dee", "Eve"}));
    }

    // The key acts on the selected row as the button does, and on nothing without one.
    void deleteKeyDeletesTheSelectedStudent()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("2"));
        // The key goes to the list, which holds the selection, and no button is involved.
        QTest::keyClick(w.View(), Qt::Key_Delete);
        std::vector<StudentRecord> expected = FiveStudents();
        expected.erase(expected.begin() + 1);
        QCOMPARE(StateOf(roster.Path()).bytes, Bytes(expected));
        QCOMPARE(w.Column(1), (Texts{"Ann", "Cid", "Dee", "Eve"}));

        // The row that took its place is selected, and the key goes on with it.
        QTest::keyClick(w.View(), Qt::Key_Delete);
        QCOMPARE(w.Column(1), (Texts{"Ann", "Dee", "Eve"}));

        // Ctrl+click takes the selection away.
        const QRect row = w.View()->visualRect(w.View()->model()->index(1, 0));
        QTest::mouseClick(w.View()->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
        QCOMPARE(w.m_listStudents.GetNextItem(-1, LVNI_SELECTED), -1);
        // This state is taken after the two deletes, so it shows whether the third key press wrote
        // anything.
        const FileState before = StateOf(roster.Path());
        QTest::keyClick(w.View(), Qt::Key_Delete);
        QVERIFY(StateOf(roster.Path()) == before);
        QCOMPARE(w.Column(1), (Texts{"Ann", "Dee", "Eve"}));
    }

    void deletingTheLastOfACityEmptiesTheFilteredList()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("City")));
        QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("Oslo")));
        QVERIFY(w.ClickRow("4"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        std::vector<StudentRecord> expected = FiveStudents();
        expected.erase(expected.begin() + 3);
        QCOMPARE(StateOf(roster.Path()).bytes, Bytes(expected));
        // The filter stays on Oslo with nobody left to show, and the list does not fall back to
        // the whole roster.
        QCOMPARE(w.Numbers(), Texts());
        QCOMPARE(w.m_nFilterMode, int32_t(FILTER_CITY));
        QCOMPARE(RosterDlg::Items(w.m_comboValue), (Texts{"Oslo", "Paris", "Pune"}));
    }

    // The Value box lists the values as the key's pick found them, through the commands that
    // change or take away the very student an item's text is read from (the first to hold it)
    // and those that move the students after it, and through their Undo and Redo; the key
    // picked again lists the roster as it is.
    void valueItemsStayAsPickedThroughCommands()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("Country")));
        QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("India")));
        // The values are in alphabetical order and not in roster order, where India would be first
        // because of Ann.
        const Texts picked{"France", "India", "Norway"};
        // Events are handled first, so that any update still waiting reaches the box. The items
        // are then read both from the window's own control and from the Qt widget, since the two
        // could disagree. `step` names the command in the failure text.
        const auto asPicked = [&](const char* step, const QString& value) {
            QCoreApplication::processEvents();
            QComboBox* shown = w.Box(IDC_COMBO_VALUE);
            QVERIFY2(RosterDlg::Items(w.m_comboValue) == picked, step);
            QCOMPARE(shown->count(), 3);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(shown->itemText(i).toStdString(), picked[static_cast<std::size_t>(i)]);
            QCOMPARE(shown->currentText(), value);
        };
        // Undo and Redo go in as window menu commands. They need no row selected, so nothing has
        // to be clicked between the steps.
        const auto step = [&](UINT command) { w.SendMessage(WM_SYSCOMMAND, command, 0); };
        {
            EditDialogAnswer answer({{IDC_EDIT_COUNTRY, "Chile"}});
            QVERIFY(w.DoubleClickRow("1"));  // Row 1 is Ann, whom India is read from.
            QCOMPARE(answer.opened, 1);
        }
        QCOMPARE(w.Numbers(), (Texts{"3", "5"}));
        asPicked("Edit", "India");
        QVERIFY(w.ClickRow("3"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);  // Cid goes, and Norway's student moves down.
        // Eve was number 5 and is 4 now that Cid is gone. Ann, changed to Chile, left the filter
        // in the step before.
        QCOMPARE(w.Numbers(), Texts{"4"});
        asPicked("Delete", "India");
        // The steps come back newest first: this one returns Cid, and the next gives Ann her India
        // again.
        step(IDM_UNDO);
        asPicked("Undo of Delete", "India");
        step(IDM_UNDO);
        QCOMPARE(w.Numbers(), (Texts{"1", "3", "5"}));
        asPicked("Undo of Edit", "India");
        step(IDM_REDO);
        step(IDM_REDO);
        QCOMPARE(w.Numbers(), Texts{"4"});
        asPicked("Redo of both", "India");

        QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("France")));
        QCOMPARE(w.m_strValue, CString("France"));
        // At this point the roster is Ann in Chile, Bob in France, Dee in Norway and Eve in India,
        // so number 2 is Bob.
        QVERIFY(w.ClickRow("2"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);  // Bob goes, whom France is read from.
        QCOMPARE(w.Numbers(), Texts{});
        asPicked("Delete of France's student", "France");
        {
            EditDialogAnswer answer({{IDC_EDIT_NAME, "Fay"}, {IDC_EDIT_COUNTRY, "Peru"}});
            QTest::mouseClick(w.Button(IDC_BUTTON_ADD), Qt::LeftButton);
            QCOMPARE(answer.opened, 1);
        }
        asPicked("Add", "France");
        step(IDM_UNDO);
        asPicked("Undo of Add", "France");
        QCOMPARE(w.m_strValue, CString("France"));

        QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("Country")));
        // The new pick drops France, which nobody holds now, and brings in Chile from the edit
        // that was redone. Peru is missing because the Add was undone.
        QCOMPARE(RosterDlg::Items(w.m_comboValue), (Texts{"Chile", "India", "Norway"}));
    }

    void deletingTheOnlyRecordLeavesAnEmptyFile()
    {
        const GlobalRoster roster({WithReservedBytes(Student("Solo", 30, "Rome", "Italy", 2.5))});
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("1"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        const FileState after = StateOf(roster.Path());
        // The existence is checked on its own, because a size of 0 alone could also come from a
        // file that is gone. Deleting the last student leaves the file in place, unlike Delete All
        // on a filled roster.
        QVERIFY(after.exists);
        QCOMPARE(after.bytes.size(), std::size_t(0));
        QCOMPARE(w.m_listStudents.GetItemCount(), 0);
    }

    void deleteAllMovesTheFileToTheTrashAndResetsTheFilter()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("Name")));
        QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("Ann")));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE_ALL), Qt::LeftButton);
        QVERIFY(!StateOf(roster.Path()).exists);  // The file went to the Trash, so that Restore can put it back.
        QCOMPARE(w.m_listStudents.GetItemCount(), 0);
        QCOMPARE(w.m_nFilterMode, int32_t(FILTER_ALL));
        QCOMPARE(w.Shown(IDC_COMBO_KEY), QString("All"));
        QCOMPARE(RosterDlg::Items(w.m_comboValue), Texts());
    }

    void deleteAllOnAnEmptyRosterStillWritesTheFile()
    {
        // A roster made without students has no file at all, which the next check confirms.
        const GlobalRoster roster;
        QVERIFY(!StateOf(roster.Path()).exists);
        RosterDlg w;
        QVERIFY(Open(w));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE_ALL), Qt::LeftButton);
        const FileState written = StateOf(roster.Path());
        QVERIFY(written.exists);
        QCOMPARE(written.bytes.size(), std::size_t(0));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE_ALL), Qt::LeftButton);
        // The file is empty both times, so its bytes cannot tell a second save from none. A new
        // inode can, as it shows that a new file took the old one's place.
        QVERIFY(StateOf(roster.Path()).inode != written.inode);  // It was rewritten again.
    }

    void simulateUnderAFilterAppends250AndShowsAll()
    {
        const GlobalRoster roster(FiveStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("City")));
        QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("Pune")));
        QTest::mouseClick(w.Button(IDC_BUTTON_SIMULATE), Qt::LeftButton);

        const std::string file = StateOf(roster.Path()).bytes;
        QCOMPARE(file.size(), 255 * sizeof(StudentRecord));
        // The students who were there stay in front, byte for byte, and the 250 new ones come
        // behind them.
        QCOMPARE(file.substr(0, 5 * sizeof(StudentRecord)), Bytes(FiveStudents()));
        QCOMPARE(Bytes(g_store.m_records), file);
        QCOMPARE(w.m_nFilterMode, int32_t(FILTER_ALL));
        QCOMPARE(w.Shown(IDC_COMBO_KEY), QString("All"));
        QCOMPARE(RosterDlg::Items(w.m_comboValue), Texts());
        const Texts numbers = w.Numbers();
        QCOMPARE(numbers.size(), std::size_t(255));
        QCOMPARE(numbers.front(), std::string("1"));
        QCOMPARE(numbers.back(), std::string("255"));
        // The positions are added up over all names, because simulated students may share a name
        // and the count of names could then be smaller. Each record has one name, so the sum must
        // be the number of records.
        std::size_t indexed = 0;
        for (const auto& entry : g_store.Names())
            indexed += entry.Positions().size();
        QCOMPARE(indexed, std::size_t(255));  // It was loaded again at the end.
    }

    void okAsksForTheWebPageThenCloses()
    {
        const GlobalRoster roster(FiveStudents());
        const UrlCatcher urls;
        const MessageBoxRecorder boxes;
        RosterDlg w;
        const FileState before = StateOf(roster.Path());
        // RunModal is given the click to make while the window is running, so the window is not
        // opened beforehand as in the other tests.
        const INT_PTR result = RunModal(w, [&] { QTest::mouseClick(w.Button(IDOK), Qt::LeftButton); });
        // OK closes the window with the same result as Cancel, so the result cannot tell the two
        // apart. The caught address does.
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(urls.urls, QList<QUrl>({QUrl("https://www.quillmere.example")}));
        QCOMPARE(boxes.boxes.size(), std::size_t(0));
        QVERIFY(StateOf(roster.Path()) == before);
    }

    // On a desktop without xdg-open or any browser, OK says so, naming the address, then closes.
    void okWithNoProgramForWebPagesSaysSoThenCloses()
    {
        const GlobalRoster roster(FiveStudents());
        const UrlCatcher none(UrlCatcher::CannotOpen);
        const MessageBoxRecorder boxes;
        RosterDlg w;
        // The window is noted while it is up, to be compared with the message's owner afterwards.
        // Only the pointer's value is used once the window has closed.
        QWidget* window = nullptr;
        const INT_PTR result = RunModal(w, [&] {
            window = w.GetSafeHwnd();
            QTest::mouseClick(w.Button(IDOK), Qt::LeftButton);
        });
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        const ShownBox& box = boxes.boxes[0];
        QVERIFY2(box.text.find("https://www.quillmere.example") != std::string::npos, box.text.c_str());
        QVERIFY2(box.text.find("could not be opened") != std::string::npos, box.text.c_str());
        QCOMPARE(box.owner, window);
        QCOMPARE(box.caption, std::string(AfxGetAppName()));
        // The mask 0xF0 keeps the bits that choose the icon and drops those for the buttons, so
        // the check holds whatever buttons the box has.
        QCOMPARE(box.type & 0xF0, UINT(MB_ICONWARNING));
    }

    void enterActsAsOk()
    {
        const GlobalRoster roster(FiveStudents());
        const UrlCatcher urls;
        RosterDlg w;
        const INT_PTR result = RunModal(w, [&] {
            // The focus is put on the list because a list could keep the Return key for itself.
            w.View()->setFocus();
            QTest::keyClick(w.View(), Qt::Key_Return);
        });
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(urls.urls, QList<QUrl>({QUrl("https://www.quillmere.example")}));
    }

    void closingOpensNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void closingOpensNothing()
    {
        QFETCH(int, how);
        const GlobalRoster roster(FiveStudents());
        const UrlCatcher urls;
        RosterDlg w;
        const INT_PTR result = RunModal(w, [&] {
            // The numbers come from the data rows: 0 presses the Cancel button, 1 sends Escape,
            // and anything else closes the window by its close box. All three must end with the
            // same result.
            if (how == 0)
                QTest::mouseClick(w.Button(IDCANCEL), Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(w.GetSafeHwnd(), Qt::Key_Escape);
            else
                w.GetSafeHwnd()->close();
        });
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(urls.urls, QList<QUrl>());
    }

    // A command whose save fails is told once, with the file as it was and the change kept in the
    // window; each later failing command is told again, and the first save that succeeds writes
    // them all.
    void aFailedSaveIsToldAndTheChangeWaitsForTheNextSave_data()
    {
        QTest::addColumn<int>("row");
        // The numbers must match the order of the array in FailedSaveCase, as the names here are
        // only labels.
        QTest::newRow("Add, a roster file without write bits") << 0;
        QTest::newRow("Delete, an immutable folder") << 1;
        QTest::newRow("Simulate under a key, a roster file without write bits") << 2;
    }
    void aFailedSaveIsToldAndTheChangeWaitsForTheNextSave()
    {
        QFETCH(int, row);
        const FailedSave& c = FailedSaveCase(row);
        const GlobalRoster roster(FiveStudents());
        // The obstacle goes up after the roster file has been written and before the window opens.
        // If it cannot be raised, the test is skipped before there is anything to lower.
        if (!Raise(c.obstacle, roster, true))
            QSKIP("cannot set the immutable flag here (needs CAP_LINUX_IMMUTABLE and ext4/xfs/btrfs)");
        // The destructor lowers the obstacle on every way out, including the early return inside a
        // failed check. It is declared after the roster and so runs before the roster's own end,
        // as nothing can be removed from a folder that is still immutable.
        struct Lower {
            const FailedSave& c;
            const GlobalRoster& roster;
            ~Lower() { Raise(c.obstacle, roster, false); }
        } lower{c, roster};
        const FileState before = StateOf(roster.Path());
        RosterDlg w;
        QVERIFY(Open(w));
        MessageBoxRecorder boxes;
        c.command(w);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        const ShownBox& box = boxes.boxes[0];
        QVERIFY2(box.text.find(roster.Path()) != std::string::npos, box.text.c_str());
        QVERIFY2(box.text.find(c.reason) != std::string::npos, box.text.c_str());
        QVERIFY2(box.text.find("kept in this window") != std::string::npos && box.text.find("next change") != std::string::npos,
                 box.text.c_str());
        QCOMPARE(box.caption, std::string(AfxGetAppName()));
        QCOMPARE(box.type & 0xF0, UINT(MB_ICONWARNING));
        // The busy cursor has to be off while the message waits for an answer.
        QVERIFY(!box.busyCursor);
        QVERIFY(StateOf(roster.Path()) == before);
        QCOMPARE(g_store.m_records.size(), c.records);
        c.check(w);
        if (QTest::currentTestFailed())
            return;

        // Numbers 1 and 2 exist in all three cases, even after the delete, so the same two edits
        // fit each of them. The obstacle is still up, so this edit fails too.
        EditAge(w, "1", "40");
        QCOMPARE(boxes.boxes.size(), std::size_t(2));  // There is one message per command.
        QVERIFY(StateOf(roster.Path()) == before);

        Raise(c.obstacle, roster, false);
        EditAge(w, "2", "41");
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        QCOMPARE(g_store.m_records.size(), c.records);
        QCOMPARE(g_store.m_records[0].nAge, 40);
        QCOMPARE(g_store.m_records[1].nAge, 41);
        // One save that succeeds writes the whole memory: the first command's change, the age 40
        // whose save failed, and the age 41.
        QCOMPARE(StateOf(roster.Path()).bytes, Bytes(g_store.m_records));
    }

    // The list under a key, while the message of a failed save is open and after it, shows the
    // rows the roster now holds, and a pick of the same value finds them again.
    void aFailedSaveUnderAKeyShowsTheStudentsLeft()
    {
        const GlobalRoster roster(FiveStudents());
        // No guard lowers this one on an early return. A file without write bits can still be
        // removed from its folder, which an immutable folder would not allow.
        QVERIFY(Raise(Obstacle::FileWithoutWriteBits, roster, true));
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("Country")));
        QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("India")));
        QVERIFY(w.ClickRow("1"));
        std::vector<Texts> shownWithTheMessage;
        MessageBoxRecorder boxes;
        // The list is read while the click is still being handled and the message is open, so it
        // has to be refreshed before the user is told.
        boxes.whileShown = [&] { shownWithTheMessage = {w.Column(0), w.Column(1)}; };
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        // Ann is gone, so Cid goes from 3 to 2 and Eve from 5 to 4. Old positions would show the
        // wrong students here.
        const std::vector<Texts> left{{"2", "4"}, {"Cid", "Eve"}};
        QCOMPARE(shownWithTheMessage, left);
        QCOMPARE((std::vector<Texts>{w.Column(0), w.Column(1)}), left);
        QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("India")));
        QCOMPARE((std::vector<Texts>{w.Column(0), w.Column(1)}), left);
        Raise(Obstacle::FileWithoutWriteBits, roster, false);
    }
};

// The macro makes a main with a QApplication and runs the private slots as tests. The moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
