// These test the roster window under the offscreen platform: start-up with real roster files,
// the Key and Value boxes, what each pick lists, the system menu, the About box, the icon and
// the minimised paint.
#include "AboutDlg.h"
#include "EventLoop.h"
#include "MessageBoxRecorder.h"
#include "RosterWindowDriver.h"
#include "UrlCatcher.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <sys/stat.h>

// Runs the roster window through its real widgets and messages and compares what it then shows
// with what g_store holds. Most tests load a roster, open a RosterDlg on it, make picks or send
// messages, and end the dialog before it goes out of scope. The roster has to be loaded before the
// window opens, because the window fills its list from g_store at start-up. Message boxes, web
// addresses and modal dialogs are caught by helpers that must exist before the action that
// triggers them. Tables of rows feed many of the tests, and the metatype declared here lets a list
// of texts be a column in them.
Q_DECLARE_METATYPE(Texts)

namespace {

// The shared roster of six students, chosen so that near-equal values meet: "Paris" and "paris",
// "Bob" and "Bob ", empty texts, a negative age, and four GPAs that are all shown as 2.28.
// Expected numbers and value lists throughout the tests depend on these records and their order,
// so a change here means recounting them.
std::vector<StudentRecord> MixedRoster()
{
    // A student's number is the position in this list plus one, so No 4 is m_records[3] and stands
    // in row 3 while nothing is filtered.
    return {
        Student("Zed", 23, "Paris", "France", 3.5),                  // It shows as No 1.
        Student("anna", 3, "paris", "France", GeneratedGpa(28, 2)),  // It shows as No 2.
        Student("Paris", 0, "Lyon", "France", 2.281),                // It shows as No 3.
        Student("Bob ", -5, "Oslo", "Norway", 2.279),                // It shows as No 4.
        Student("", 23, "Paris", "France", 0.0),                     // It shows as No 5.
        Student("Bob", 100, "", "", 2.28),                           // It shows as No 6.
    };
}

// Sends a control's notification straight to the window, without a click on the widget. The low
// word of the first parameter carries the control id, the high word the notification code, and the
// second parameter the control itself. The handler has run by the time this returns.
LRESULT Command(RosterDlg& dlg, int id, UINT code)
{
    return dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(dlg.ControlWidget(id)));
}

// Takes the header by reference because a notification is a larger structure that begins with its
// NMHDR. The handler gets that address and can write its answer into the caller's structure, as
// the LVN_GETDISPINFOA case needs.
LRESULT Notify(RosterDlg& dlg, NMHDR& hdr)
{
    return dlg.SendMessage(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

// Names row 0 as the item whatever is selected, so a case that selects another row first can tell
// whether the handler goes by the selection or by the notification.
LRESULT NotifyFromList(RosterDlg& dlg, UINT code)
{
    NMITEMACTIVATE nm;
    nm.hdr = {dlg.View(), IDC_LIST_STUDENTS, code};
    nm.iItem = 0;
    return Notify(dlg, nm.hdr);
}

// Selects the item as the program would, then sends what the box sends when the user picks it.
void PickSilently(RosterDlg& dlg, CComboBox& box, int id, const std::string& item)
{
    // The index is looked up by exact text, so "Bob" does not find "Bob ". A text that is not
    // offered yields the item count, one past the last valid index.
    const Texts items = RosterDlg::Items(box);
    box.SetCurSel(int(std::find(items.begin(), items.end(), item) - items.begin()));
    // Setting the selection from the program raises no CBN_SELCHANGE, so the message has to be
    // sent by hand for the window to act on the new choice.
    Command(dlg, id, CBN_SELCHANGE);
}

// Each case sends one message of the window's table and tells whether its handler's effect followed.
struct BoundMessage {
    // Serves as the row's name in the test report.
    const char* name;
    // Returns false as well when a step it needs first, such as selecting a row, does not succeed.
    std::function<bool(RosterDlg&)> hasItsEffect;
};

// Builds the table afresh on each call. The data function calls it for the names and the test
// calls it again for the function at the same index, so the order must not vary between calls.
std::vector<BoundMessage> BoundMessages()
{
    // Captured by value below, because the functions run after this local has gone.
    const std::size_t students = MixedRoster().size();
    return {
        {"WM_SYSCOMMAND opens the About box",
         [](RosterDlg& dlg) {
             // WithModal queues its script before it sends the command. The send blocks while the
             // About box is open, and the box's own event loop runs the script, which reads the
             // caption. Without a dialog the caption stays empty and the comparison fails.
             QString caption;
             WithModal([&] { dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0); }, [&](QWidget* w) { caption = w->windowTitle(); });
             return caption == QStringLiteral("About Quillmere");
         }},
        {"WM_PAINT draws the icon when minimised",
         [](RosterDlg& dlg) {
             int drawn = 0;
             // The observer refers to the local counter, so it is removed before the function
             // returns; otherwise a later paint would write to a dead variable.
             qm::SetDrawIconObserver([&](CWnd*, int, int, HICON) { ++drawn; });
             dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
             dlg.SendMessage(WM_PAINT);
             qm::SetDrawIconObserver(nullptr);
             return drawn == 1;
         }},
        {"WM_QUERYDRAGICON answers the icon",
         [](RosterDlg& dlg) { return dlg.m_hIcon && reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON)) == dlg.m_hIcon; }},
        {"OK opens the web page and closes",
         [](RosterDlg& dlg) {
             // Has to exist before the button is pressed, so that the address is recorded here.
             // The expected result is IDCANCEL although the OK button was pressed.
             UrlCatcher urls;
             Command(dlg, IDOK, BN_CLICKED);
             return urls.urls.size() == 1 && dlg.GetModalResult() == IDCANCEL;
         }},
        {"Cancel asks before it loses a change",
         [](RosterDlg& dlg) {
             // The store does not replace a file without write bits, also for root.
             if (::chmod(g_store.DataFilePath().c_str(), 0444) != 0)
                 return false;
             // Answers No at first. Delete All produces the first box, about the failed save, and
             // Cancel the second, which asks about the unsaved change. With No the dialog stays
             // open, shown by the modal result still being -1; after the answer becomes Yes the
             // same Cancel ends it.
             MessageBoxRecorder boxes(IDNO);
             Command(dlg, IDC_BUTTON_DELETE_ALL, BN_CLICKED);  // Its save fails, and is told.
             Command(dlg, IDCANCEL, BN_CLICKED);
             const bool keptOpen = boxes.boxes.size() == 2 && dlg.GetModalResult() == -1;
             boxes.answer = IDYES;
             Command(dlg, IDCANCEL, BN_CLICKED);
             return keptOpen && dlg.GetModalResult() == IDCANCEL;
         }},
        {"Simulate adds 250 students",
         [students](RosterDlg& dlg) {
             Command(dlg, IDC_BUTTON_SIMULATE, BN_CLICKED);
             // Checks the store and the list separately: with six students loaded, both must come
             // to 256, so a list that was not refreshed fails too.
             return g_store.m_records.size() == students + 250 && dlg.m_listStudents.GetItemCount() == int(students + 250);
         }},
        {"a Key pick offers its values",
         [](RosterDlg& dlg) {
             PickSilently(dlg, dlg.m_comboKey, IDC_COMBO_KEY, "Name");
             // Six students give six names here, because "Bob" and "Bob " count as different and
             // the empty name is an item of its own.
             return dlg.m_nFilterMode == FILTER_NAME && dlg.m_comboValue.GetCount() == 6;
         }},
        {"a Value pick lists its students",
         [](RosterDlg& dlg) {
             PickSilently(dlg, dlg.m_comboKey, IDC_COMBO_KEY, "Country");
             if (!PostedEventsHandled())  // The box shows its new items from the next turn of the loop.
                 return false;
             PickSilently(dlg, dlg.m_comboValue, IDC_COMBO_VALUE, "France");
             return dlg.Numbers() == Texts{"1", "2", "3", "5"};
         }},
        {"Add opens the form",
         [](RosterDlg& dlg) {
             // Answers the form without accepting it, so that the case sees the form open and no
             // student is added.
             EditDialogAnswer answer({}, false);
             Command(dlg, IDC_BUTTON_ADD, BN_CLICKED);
             return answer.opened == 1 && answer.caption == QStringLiteral("Add Student Information");
         }},
        {"Edit changes the selected student",
         [](RosterDlg& dlg) {
             EditDialogAnswer answer({{IDC_EDIT_NAME, "Changed"}});
             // Edit works on the selected student, so the row has to be selected first. No 2 is
             // row 1, and column 1 holds the name.
             if (!dlg.ClickRow("2"))
                 return false;
             Command(dlg, IDC_BUTTON_EDIT, BN_CLICKED);
             return answer.opened == 1 && dlg.Row(1)[1] == "Changed";
         }},
        {"Delete removes the selected student",
         [students](RosterDlg& dlg) {
             if (!dlg.ClickRow("2"))
                 return false;
             Command(dlg, IDC_BUTTON_DELETE, BN_CLICKED);
             // With No 2 gone the later students move up by one, so row 1 now shows "Paris",
             // formerly No 3.
             return g_store.m_records.size() == students - 1 && dlg.Row(1)[1] == "Paris";
         }},
        {"Delete All removes every student",
         [](RosterDlg& dlg) {
             Command(dlg, IDC_BUTTON_DELETE_ALL, BN_CLICKED);
             return g_store.m_records.empty() && dlg.m_listStudents.GetItemCount() == 0;
         }},
        {"a heading's double click edits nothing",
         [](RosterDlg& dlg) {
             EditDialogAnswer answer({}, false);
             // Comes from the list's heading widget with id 0, not from the list itself. A row is
             // selected beforehand, so an edit would have a student to open. The posted events are
             // handled before counting, so that a form opened late would be noticed as well.
             NMHEADERA nm;
             nm.hdr = {dlg.View()->horizontalHeader(), 0, HDN_ITEMDBLCLICKA};
             return dlg.ClickRow("2") && Notify(dlg, nm.hdr) == 0 && PostedEventsHandled() && answer.opened == 0;
         }},
        {"a row's double click opens the form",
         [](RosterDlg& dlg) {
             EditDialogAnswer answer({}, false);
             // The notification names row 0, which is "Zed", while No 2 is selected. The form must
             // show "anna", so the edit follows the selection.
             return dlg.ClickRow("2") && NotifyFromList(dlg, NM_DBLCLK) == 0 && answer.opened == 1 &&
                    answer.shown.value(0) == QStringLiteral("anna");
         }},
        {"LVN_GETDISPINFOA gives a cell's text",
         [](RosterDlg& dlg) {
             // Starts with a text that no student has, so a handler that leaves the buffer alone
             // cannot pass. The window writes into this buffer, and cchTextMax tells it how much
             // room there is.
             char text[32] = "x";
             NMLVDISPINFOA info;
             info.hdr = {dlg.View(), IDC_LIST_STUDENTS, LVN_GETDISPINFOA};
             info.item.mask = LVIF_TEXT;
             // Rows count from 0, so row 3 is No 4, and subitem 1 is the Name column. The expected
             // text keeps the trailing blank of "Bob ".
             info.item.iItem = 3;
             info.item.iSubItem = 1;
             info.item.pszText = text;
             info.item.cchTextMax = sizeof text;
             Notify(dlg, info.hdr);
             return std::string(text) == "Bob ";
         }},
        {"the load failure is told",
         [](RosterDlg& dlg) {
             MessageBoxRecorder boxes;
             // Sent directly although the roster loaded well, so this covers the binding and the
             // wording. The path from a real failed load to the message is tested in
             // unreadableRosterIsReportedOnce.
             dlg.SendMessage(WM_QUILLMERE_LOAD_FAILURE);
             return boxes.boxes.size() == 1 && boxes.boxes[0].text.find("could not be read") != std::string::npos;
         }},
        {"Undo takes back the last change",
         [students](RosterDlg& dlg) {
             Command(dlg, IDC_BUTTON_DELETE_ALL, BN_CLICKED);
             // Makes sure that the deletion happened, since otherwise the full count after Undo
             // would prove nothing.
             if (!g_store.m_records.empty())
                 return false;
             // A menu command has no control behind it, so the high word and the second parameter
             // are both 0, unlike in Command.
             dlg.SendMessage(WM_COMMAND, IDM_UNDO, 0);
             return g_store.m_records.size() == students;
         }},
        {"Redo repeats it",
         [](RosterDlg& dlg) {
             Command(dlg, IDC_BUTTON_DELETE_ALL, BN_CLICKED);
             dlg.SendMessage(WM_COMMAND, IDM_UNDO, 0);
             dlg.SendMessage(WM_COMMAND, IDM_REDO, 0);
             return g_store.m_records.empty();
         }},
    };
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. A failed QVERIFY or QCOMPARE returns from its function at once, so the
// lines after it do not run.
class RosterWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithEveryStudentUnderAll_data()
    {
        QTest::addColumn<int>("records");
        QTest::newRow("empty roster") << 0;
        QTest::newRow("three students") << 3;
    }
    void startsWithEveryStudentUnderAll()
    {
        QFETCH(int, records);
        std::vector<StudentRecord> roster;
        // The GPAs 1.25, 2.25 and 3.25 are exact in binary, so their two-decimal texts do not
        // depend on rounding.
        for (int i = 0; i < records; ++i)
            roster.push_back(Student("Student " + std::to_string(i), 20 + i, "Rome", "Italy", 1.25 + i));
        const GlobalRoster loaded(roster);
        RosterDlg dlg;
        QVERIFY(Open(dlg));

        QCOMPARE(dlg.GetSafeHwnd()->windowTitle(), QStringLiteral("Quillmere - www.quillmere.example"));
        QCOMPARE(RosterDlg::Items(dlg.m_comboKey), (Texts{"All", "Name", "Age", "City", "Country", "GPA"}));
        QCOMPARE(dlg.m_comboKey.GetCurSel(), 0);
        QCOMPARE(dlg.Box(IDC_COMBO_KEY)->currentText(), QStringLiteral("All"));
        QCOMPARE(dlg.m_comboValue.GetCount(), 0);
        QCOMPARE(dlg.Box(IDC_COMBO_VALUE)->currentText(), QString());
        QCOMPARE(dlg.m_nFilterMode, int32_t(FILTER_ALL));
        QCOMPARE(dlg.m_listStudents.GetItemCount(), records);
        // Searching from -1 begins before the first row, and an answer of -1 means that no row is
        // selected.
        QCOMPARE(dlg.m_listStudents.GetNextItem(-1, LVNI_SELECTED), -1);
        if (records == 3) {
            QCOMPARE(dlg.Row(0), (Texts{"1", "Student 0", "20", "Rome", "Italy", "1.25"}));
            QCOMPARE(dlg.Column(0), (Texts{"1", "2", "3"}));
            QCOMPARE(dlg.Column(5), (Texts{"1.25", "2.25", "3.25"}));
        }
        // An empty roster offers no value under any key.
        if (records == 0) {
            // Index 0 is "All", so 1 to 5 cover the five keys that filter. Even the empty text
            // must not be offered, since no student holds it.
            for (int key = 1; key < 6; ++key) {
                QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), key));
                QCOMPARE(dlg.m_comboValue.GetCount(), 0);
                QCOMPARE(dlg.m_listStudents.GetItemCount(), 0);
            }
        }
        dlg.EndDialog(IDCANCEL);
    }

    void columnsHaveTheirHeadingsAndWidths()
    {
        const GlobalRoster loaded;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        const Texts headings{"No", "Name", "Age", "City", "Country", "GPA"};
        const int widths[] = {50, 80, 50, 70, 60, 50};
        QAbstractItemModel* model = dlg.m_listStudents.View()->model();
        QCOMPARE(model->columnCount(), 6);
        // Checks the model's headings and the widget's section widths in the same order, so moving
        // a column means changing both tables above.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), headings[i]);
            QCOMPARE(dlg.m_listStudents.View()->header()->sectionSize(i), widths[i]);
        }
        dlg.EndDialog(IDCANCEL);
    }

    void controlsStandWhereTheTemplatePutsThem()
    {
        const GlobalRoster loaded;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        // The template's numbers are dialog units, which depend on the font. Converting them with
        // the window's own units keeps the expected pixels right whatever font the platform gives.
        const qm::DialogUnits& u = dlg.Units();
        struct Place {
            int id, x, y, cx;
        };
        for (Place p : {Place{IDOK, 70, 160, 50}, Place{IDCANCEL, 165, 160, 50}, Place{IDC_COMBO_KEY, 40, 7, 78},
                        Place{IDC_COMBO_VALUE, 171, 7, 92}, Place{IDC_LIST_STUDENTS, 7, 33, 258},
                        Place{IDC_BUTTON_ADD, 268, 50, 50}, Place{IDC_BUTTON_DELETE_ALL, 267, 114, 50}}) {
            const QRect g = dlg.ControlWidget(p.id)->geometry();
            QCOMPARE(g.topLeft(), QPoint(u.toPixelsX(p.x), u.toPixelsY(p.y)));
            QCOMPARE(g.width(), u.toPixelsX(p.cx));
        }
        // The list is tall enough to show rows, and the buttons show their whole texts.
        QVERIFY(dlg.ControlWidget(IDC_LIST_STUDENTS)->height() == u.toPixelsY(121));
        for (int id :
             {IDOK, IDCANCEL, IDC_BUTTON_ADD, IDC_BUTTON_EDIT, IDC_BUTTON_DELETE, IDC_BUTTON_SIMULATE, IDC_BUTTON_DELETE_ALL}) {
            auto* b = qobject_cast<QPushButton*>(dlg.ControlWidget(id));
            QVERIFY(b);
            // The ampersand marks the mnemonic and is not drawn, so it is left out of the measured
            // width. The removal works on a copy, and the button keeps its text.
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text().remove('&')) < b->width(), qPrintable(b->text()));
        }
        // The tab order is the template order.
        const int order[] = {IDOK,           IDCANCEL,        IDC_COMBO_KEY,     IDC_COMBO_VALUE,     IDC_LIST_STUDENTS,
                             IDC_BUTTON_ADD, IDC_BUTTON_EDIT, IDC_BUTTON_DELETE, IDC_BUTTON_SIMULATE, IDC_BUTTON_DELETE_ALL};
        // Compares neighbouring pairs, so the last control is reached as a successor and its own
        // successor is not checked.
        for (size_t i = 0; i + 1 < std::size(order); ++i) {
            QWidget* from = dlg.ControlWidget(order[i]);
            QWidget* next = from->nextInFocusChain();
            // Qt's focus chain also holds widgets that take no focus, such as inner parts of a
            // list or a box. The Tab key passes over them, and so does this loop.
            while (next && next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            QCOMPARE(next, dlg.ControlWidget(order[i + 1]));
        }
        dlg.EndDialog(IDCANCEL);
    }

    void mnemonicsPressTheirButtons_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("id");
        QTest::newRow("Alt+A Add") << int(Qt::Key_A) << IDC_BUTTON_ADD;
        QTest::newRow("Alt+E Edit") << int(Qt::Key_E) << IDC_BUTTON_EDIT;
        QTest::newRow("Alt+D Delete") << int(Qt::Key_D) << IDC_BUTTON_DELETE;
        QTest::newRow("Alt+T Delete All") << int(Qt::Key_T) << IDC_BUTTON_DELETE_ALL;
        QTest::newRow("Alt+S Simulate") << int(Qt::Key_S) << IDC_BUTTON_SIMULATE;
    }
    void mnemonicsPressTheirButtons()
    {
        QFETCH(int, key);
        QFETCH(int, id);
        const GlobalRoster loaded;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QSignalSpy clicked(qobject_cast<QPushButton*>(dlg.ControlWidget(id)), &QPushButton::clicked);
        // Must be there before the key is pressed, because a modal form runs its own event loop
        // and the test would not go on until something closed it. The watcher's timer fires inside
        // that loop and ends the form with IDCANCEL.
        const WhenModalOpens closer([](QWidget*) {});  // Add and Edit open their dialog, which this closes.
        QTest::keyClick(dlg.GetSafeHwnd(), static_cast<Qt::Key>(key), Qt::AltModifier);
        // A mnemonic makes Qt animate the click: the button goes down, and the clicked signal
        // follows with its release a moment later. The count is therefore waited for.
        QTRY_COMPARE(clicked.count(), 1);
        dlg.EndDialog(IDCANCEL);
    }

    // Each message the window's table binds, sent as its control or the system sends it, has
    // its handler's effect.
    void eachBoundMessageHasItsHandlersEffect_data()
    {
        QTest::addColumn<int>("row");
        const std::vector<BoundMessage> rows = BoundMessages();
        // The row carries just the index, and the test fetches the function from a new table with
        // it.
        for (std::size_t i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << int(i);
    }
    void eachBoundMessageHasItsHandlersEffect()
    {
        QFETCH(int, row);
        // Loaded anew for each row, so a case that deletes or adds students does not disturb the
        // next one.
        const GlobalRoster loaded(MixedRoster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(BoundMessages()[std::size_t(row)].hasItsEffect(dlg));
        // The OK and Cancel cases end the dialog themselves, so it is ended here only while there
        // is still a window.
        if (dlg.GetSafeHwnd())
            dlg.EndDialog(IDCANCEL);
    }

    // Each key's Value items come in index order: bytes for texts, signed for ages, numbers for GPAs.
    void keyOffersItsValuesInOrder_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Texts>("values");
        QTest::newRow("All") << 0 << Texts{};
        // In byte order capitals come before small letters, so "Zed" stands before "anna", and a
        // text comes before its own extension, so "Bob" precedes "Bob ".
        QTest::newRow("Name") << 1 << Texts{"", "Bob", "Bob ", "Paris", "Zed", "anna"};
        // Sorted as texts, "100" would come before "23"; sorted as unsigned numbers, -5 would come
        // last. The two students aged 23 give one item.
        QTest::newRow("Age") << 2 << Texts{"-5", "0", "3", "23", "100"};
        QTest::newRow("City") << 3 << Texts{"", "Lyon", "Oslo", "Paris", "paris"};
        QTest::newRow("Country") << 4 << Texts{"", "France", "Norway"};
        // 2.281, 2.279, 2.28 and the generated GPA all print as 2.28, so six students give three
        // items.
        QTest::newRow("GPA: each shown text once") << 5 << Texts{"0.00", "2.28", "3.50"};
    }
    void keyOffersItsValuesInOrder()
    {
        QFETCH(int, key);
        QFETCH(Texts, values);
        const GlobalRoster loaded(MixedRoster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), key));
        // The array follows the order of the Key box, so the picked index selects the expected
        // mode: index 2 is "Age" and gives FILTER_AGE.
        QCOMPARE(dlg.m_nFilterMode,
                 int32_t(std::array{FILTER_ALL, FILTER_NAME, FILTER_AGE, FILTER_CITY, FILTER_COUNTRY, FILTER_GPA}[key]));
        QCOMPARE(RosterDlg::Items(dlg.m_comboValue), values);
        // A key pick offers values without choosing one, so the first item must not appear as if
        // the user had picked it.
        QCOMPARE(dlg.m_comboValue.GetCurSel(), -1);
        QCOMPARE(dlg.Box(IDC_COMBO_VALUE)->currentText(), QString());
        dlg.EndDialog(IDCANCEL);
    }

    // After a pick of another key with a value chosen, the box holds the new key's values and
    // nothing of the old one's, on screen as in the box; a name that fills its field is whole.
    void keySwitchLeavesOnlyTheNewKeysValues_data()
    {
        QTest::addColumn<QString>("firstKey");
        QTest::addColumn<QString>("nextKey");
        QTest::addColumn<Texts>("values");
        // As long as the whole field, with no room for a terminating zero. It sorts between
        // "Paris" and "Zed".
        const std::string full(kTextFieldSize, 'W');
        QTest::newRow("Name, then City") << "Name"
                                         << "City" << Texts{"", "Lyon", "Oslo", "Paris", "paris"};
        QTest::newRow("City, then Name") << "City"
                                         << "Name" << Texts{"", "Bob", "Bob ", "Paris", full, "Zed", "anna"};
        QTest::newRow("Name, then Age") << "Name"
                                        << "Age" << Texts{"-5", "0", "3", "23", "100"};
        // Picking the same key again must replace the items and not append them, so each name is
        // still expected once.
        QTest::newRow("Name, then Name") << "Name"
                                         << "Name" << Texts{"", "Bob", "Bob ", "Paris", full, "Zed", "anna"};
        QTest::newRow("Name, then All") << "Name"
                                        << "All" << Texts{};
    }
    void keySwitchLeavesOnlyTheNewKeysValues()
    {
        QFETCH(QString, firstKey);
        QFETCH(QString, nextKey);
        QFETCH(Texts, values);
        std::vector<StudentRecord> roster = MixedRoster();
        // Age 3, Oslo, Norway and 2.28 already occur in the mixed roster, so this student adds an
        // item under Name and leaves the other keys' lists as they were.
        StudentRecord full = Student("", 3, "Oslo", "Norway", 2.28);
        std::memset(full.szName, 'W', kTextFieldSize);  // It has no terminating zero.
        roster.push_back(full);
        const GlobalRoster loaded(roster);
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), firstKey));
        // Index 0 is the empty text under both Name and City, so index 1 chooses a visible value,
        // "Bob" or "Lyon", which the key switch then has to clear away.
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), 1));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), nextKey));
        QCOMPARE(RosterDlg::Items(dlg.m_comboValue), values);
        // The widget takes over its items on the next turn of the loop. Before that the control
        // and the screen could differ, and the checks below compare the widget on its own.
        QCoreApplication::processEvents();
        QComboBox* shown = dlg.Box(IDC_COMBO_VALUE);
        QCOMPARE(shown->count(), static_cast<int>(values.size()));
        for (int i = 0; i < shown->count(); ++i)
            QCOMPARE(shown->itemText(i).toStdString(), values[static_cast<std::size_t>(i)]);
        QCOMPARE(shown->currentIndex(), -1);
        QCOMPARE(dlg.m_comboValue.GetCurSel(), -1);
        dlg.EndDialog(IDCANCEL);
    }

    // A value pick lists the students holding it, in position order with their own numbers.
    void valueListsItsStudents_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<Texts>("numbers");
        QTest::newRow("City Paris, not paris") << "City"
                                               << "Paris" << Texts{"1", "5"};
        QTest::newRow("City paris") << "City"
                                    << "paris" << Texts{"2"};
        QTest::newRow("empty City") << "City"
                                    << "" << Texts{"6"};
        QTest::newRow("Name with a trailing blank") << "Name"
                                                    << "Bob " << Texts{"4"};
        QTest::newRow("empty Name") << "Name"
                                    << "" << Texts{"5"};
        QTest::newRow("Country") << "Country"
                                 << "France" << Texts{"1", "2", "3", "5"};
        QTest::newRow("negative Age") << "Age"
                                      << "-5" << Texts{"4"};
        QTest::newRow("Age 23") << "Age"
                                << "23" << Texts{"1", "5"};
        // 2.281 and 2.279 are different numbers, yet both are listed, because a pick matches the
        // GPA as it is shown.
        QTest::newRow("GPA 2.28: every GPA shown so") << "GPA"
                                                      << "2.28" << Texts{"2", "3", "4", "6"};
        QTest::newRow("GPA 3.50") << "GPA"
                                  << "3.50" << Texts{"1"};
        QTest::newRow("GPA 0.00") << "GPA"
                                  << "0.00" << Texts{"5"};
    }
    void valueListsItsStudents()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(Texts, numbers);
        const GlobalRoster loaded(MixedRoster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), key));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), value));
        QCOMPARE(dlg.Box(IDC_COMBO_VALUE)->currentText(), value);
        QCOMPARE(dlg.m_strValue.Bytes(), value.toStdString());  // The data exchange read it back like this.
        QCOMPARE(dlg.Column(0), numbers);
        QCOMPARE(dlg.m_listStudents.GetNextItem(-1, LVNI_SELECTED), -1);
        // Each row is its record's, not the row's.
        const int first = std::atoi(numbers.front().c_str());
        QCOMPARE(dlg.Row(0)[1], std::string(FieldText(g_store.m_records[first - 1].szName)));
        dlg.EndDialog(IDCANCEL);
    }

    void filteredNumbersSkipOthers()
    {
        std::vector<StudentRecord> roster;
        // Students 3, 7 and 12 live in Graz. Numbering the visible rows would give 1, 2, 3, so the
        // expected column shows that the numbers come from the roster positions.
        for (int i = 1; i <= 14; ++i)
            roster.push_back(Student("S", 20, i == 3 || i == 7 || i == 12 ? "Graz" : "Wien", "Austria", 2.0));
        const GlobalRoster loaded(roster);
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), QStringLiteral("City")));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), QStringLiteral("Graz")));
        QCOMPARE(dlg.Column(0), (Texts{"3", "7", "12"}));
        // Under "All" again there are no values, and every student shows.
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), QStringLiteral("All")));
        QCOMPARE(dlg.m_comboValue.GetCount(), 0);
        QCOMPARE(dlg.m_listStudents.GetItemCount(), 14);
        dlg.EndDialog(IDCANCEL);
    }

    // A key pick starts from no value: the previous key's value is not read under the new key.
    void keyPickStartsFromNoValue_data()
    {
        QTest::addColumn<QString>("firstKey");
        QTest::addColumn<QString>("firstValue");
        QTest::addColumn<QString>("nextKey");
        QTest::addColumn<Texts>("numbers");
        // The old text "3.50" read as an age would give 3 and list No 2. The empty value reads as
        // 0 and lists No 3, the student aged 0.
        QTest::newRow("GPA 3.50, then Age: the students aged 0, not 3") << "GPA"
                                                                        << "3.50"
                                                                        << "Age" << Texts{"3"};
        // A value left over from City would list No 3, whose name is "Paris". The empty value
        // lists No 5, whose name is empty.
        QTest::newRow("City Paris, then Name: the empty name, not Paris") << "City"
                                                                          << "Paris"
                                                                          << "Name" << Texts{"5"};
        // An empty value reads as the GPA 0.00, which No 5 has.
        QTest::newRow("Age 23, then GPA: those shown as 0.00") << "Age"
                                                               << "23"
                                                               << "GPA" << Texts{"5"};
    }
    void keyPickStartsFromNoValue()
    {
        QFETCH(QString, firstKey);
        QFETCH(QString, firstValue);
        QFETCH(QString, nextKey);
        QFETCH(Texts, numbers);
        const GlobalRoster loaded(MixedRoster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), firstKey));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), firstValue));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), nextKey));
        // The stored value and the box's selection are both checked, since the list is filtered by
        // the value that was read and the user sees the box.
        QCOMPARE(dlg.m_strValue, CString(""));
        QCOMPARE(dlg.m_comboValue.GetCurSel(), -1);
        QCOMPARE(dlg.Column(0), numbers);
        dlg.EndDialog(IDCANCEL);
    }

    void firstKeyPickListsTheEmptyValue()
    {
        const GlobalRoster loaded(MixedRoster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), QStringLiteral("Age")));
        QCOMPARE(dlg.Column(0), (Texts{"3"}));  // Only the student aged 0 shows.
        // Returns to "All" from the program, with no pick by the user. The visible box follows on
        // a later turn of the loop, so its text is waited for before the rest is compared.
        dlg.ResetFilter();
        QTRY_COMPARE(dlg.Box(IDC_COMBO_KEY)->currentText(), QStringLiteral("All"));
        QCOMPARE(dlg.m_comboValue.GetCount(), 0);
        QCOMPARE(dlg.m_listStudents.GetItemCount(), 6);
        dlg.EndDialog(IDCANCEL);
    }

    // "%d" and "%.2lf" give the same texts in every locale, and a GPA pick reads them back.
    void numbersIgnoreTheLocale()
    {
        // Set for a run under a locale with a decimal comma. The check makes sure that the locale
        // took effect, since otherwise the test would pass without having tried the comma.
        if (qEnvironmentVariableIsSet("QM_EXPECT_DECIMAL_COMMA")) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", 3.5);
            QCOMPARE(QByteArray(buf), QByteArray("3,50"));  // The locale really is in force.
        }
        // 3.456 is rounded to 3.46 when shown, and 1234567 and 1234.5 are long enough to reveal a
        // thousands separator if the locale added one.
        const GlobalRoster loaded(
            {Student("Ada", 1234567, "Bern", "Switzerland", 3.456), Student("Ben", -42, "Bern", "Switzerland", 1234.5)});
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QCOMPARE(dlg.Row(0), (Texts{"1", "Ada", "1234567", "Bern", "Switzerland", "3.46"}));
        QCOMPARE(dlg.Row(1), (Texts{"2", "Ben", "-42", "Bern", "Switzerland", "1234.50"}));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), QStringLiteral("GPA")));
        // Ordered as numbers: as texts, "1234.50" would come before "3.46".
        QCOMPARE(RosterDlg::Items(dlg.m_comboValue), (Texts{"3.46", "1234.50"}));
        // The pick has to read "3.46" with a point and still find the student whose stored GPA is
        // 3.456. Reading that expected a comma would stop after the 3 and find nobody.
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), QStringLiteral("3.46")));
        QCOMPARE(dlg.Column(0), (Texts{"1"}));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), QStringLiteral("Age")));
        QCOMPARE(RosterDlg::Items(dlg.m_comboValue), (Texts{"-42", "1234567"}));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), QStringLiteral("-42")));
        QCOMPARE(dlg.Column(0), (Texts{"2"}));
        dlg.EndDialog(IDCANCEL);
    }

    void unreadableRosterIsReportedOnce()
    {
        QTemporaryDir dir;
        // A folder stands where the roster file should be: it exists but cannot be read, also by root.
        const std::string path = dir.filePath(QStringLiteral("students.bin")).toStdString();
        QVERIFY(QDir().mkpath(QString::fromStdString(path)));
        // The failure is recorded in g_store while loading, before there is a window, and the
        // window reports it once it is open.
        LoadRosterFrom(path);
        QVERIFY(g_store.LoadFailure().Failed());
        // Set up before the window opens, so that the warning is recorded here and does not wait
        // for a user.
        MessageBoxRecorder boxes;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        // The warning arrives as a message of its own after start-up, so it may not be there yet
        // when Open returns.
        QTRY_COMPARE(boxes.boxes.size(), size_t(1));
        const qm::MessageBoxRequest& box = boxes.boxes.front();
        QCOMPARE(box.owner, dlg.GetSafeHwnd());
        QCOMPARE(box.caption, std::string(AfxGetAppName()));
        // The mask 0xF0 keeps the icon bits of the box type, so the buttons do not matter to this
        // comparison.
        QCOMPARE(box.type & 0xF0, UINT(MB_ICONWARNING));
        QVERIFY2(box.text.find(path) != std::string::npos, box.text.c_str());
        QVERIFY2(box.text.find(g_store.LoadFailure().reason) != std::string::npos, box.text.c_str());
        QVERIFY2(box.text.find("not be saved") != std::string::npos, box.text.c_str());
        // The failure is still recorded in the store at this point, so filling the list again
        // could bring the warning back. The count has to stay at one.
        dlg.RefreshList();
        QVERIFY(PostedEventsHandled());
        QCOMPARE(boxes.boxes.size(), size_t(1));
        dlg.EndDialog(IDCANCEL);
    }

    void readableRosterShowsNoWarning()
    {
        const GlobalRoster loaded(MixedRoster());
        MessageBoxRecorder boxes;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        // Gives a posted warning the chance to arrive, since counting at once would find none even
        // if one were on its way.
        QVERIFY(PostedEventsHandled());
        QCOMPARE(boxes.boxes.size(), size_t(0));
        dlg.EndDialog(IDCANCEL);
    }

    void systemMenuHasTheAboutEntryThenUndoAndRedo()
    {
        const GlobalRoster loaded;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        CMenu* menu = dlg.GetSystemMenu(FALSE);
        QVERIFY(menu);
        const auto& items = menu->Items();
        const auto about = std::find_if(items.begin(), items.end(), [](const CMenu::Item& item) {
            return !(item.flags & MF_SEPARATOR) && item.id == IDM_ABOUTBOX;
        });
        // Keeps the positions below inside the menu: two entries before About and three after it.
        // When About is missing, find_if returns the end, the distance to it is 0, and the test
        // stops here before anything is read.
        QVERIFY(about > items.begin() + 2 && items.end() - about >= 4);
        QCOMPARE((about - 1)->flags & MF_SEPARATOR, UINT(MF_SEPARATOR));
        QCOMPARE((about - 2)->id, UINT(SC_CLOSE));
        QCOMPARE(about->text, std::string("&About Quillmere..."));
        QCOMPARE((about + 1)->flags & MF_SEPARATOR, UINT(MF_SEPARATOR));
        QCOMPARE((about + 2)->id, UINT(IDM_UNDO));
        QCOMPARE((about + 3)->id, UINT(IDM_REDO));
        dlg.EndDialog(IDCANCEL);
    }

    void noAboutEntryWithoutItsString()
    {
        const GlobalRoster loaded;
        // Constructed before the string is emptied, so that the registration does not put the text
        // back when the second dialog is made.
        RosterDlg plain;  // It registers the resources.
        qm::RegisterString(IDS_ABOUTBOX, "");
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        const auto& items = dlg.GetSystemMenu(FALSE)->Items();
        // Put back because the registered strings outlive this test. The menu was built while the
        // window opened, so its entries still reflect the empty string.
        qm::RegisterString(IDS_ABOUTBOX, "&About Quillmere...");
        for (std::size_t i = 0; i < items.size(); ++i) {
            QVERIFY(items[i].flags & MF_SEPARATOR || items[i].id != IDM_ABOUTBOX);
            // The About entry's separator goes with it.
            if (i > 0)
                QVERIFY(!(items[i].flags & MF_SEPARATOR && items[i - 1].flags & MF_SEPARATOR));
        }
        // Undo and Redo keep their own separator, so they follow directly where the About group
        // would have stood.
        QCOMPARE(items[2].flags & MF_SEPARATOR, UINT(MF_SEPARATOR));
        QCOMPARE(items[3].id, UINT(IDM_UNDO));
        dlg.EndDialog(IDCANCEL);
    }

    void systemCommandsInTheAboutRangeOpenTheAboutBox_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<bool>("opensAbout");
        // The expected results are those of comparing id & 0xFFF0 with 16, since the low four bits
        // of a system command are reserved for the system. 15 gives 0, 16 and 31 give 16, and 32
        // stays 32. 0x10010 gives 0x10, because the mask drops the bits above the low word too.
        QTest::newRow("15") << 15u << false;
        QTest::newRow("16") << 16u << true;
        QTest::newRow("31") << 31u << true;
        QTest::newRow("32") << 32u << false;
        QTest::newRow("0x10010 (low word 16)") << 0x10010u << true;
    }
    void systemCommandsInTheAboutRangeOpenTheAboutBox()
    {
        QFETCH(uint, id);
        QFETCH(bool, opensAbout);
        const GlobalRoster loaded;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QString caption;
        // Returns nullptr when the command opened no dialog. The script then does not run, and the
        // caption is compared only for the ids that should open one.
        QWidget* opened =
            WithModal([&] { dlg.SendMessage(WM_SYSCOMMAND, id, 0); }, [&](QWidget* w) { caption = w->windowTitle(); });
        QCOMPARE(opened != nullptr, opensAbout);
        if (opensAbout)
            QCOMPARE(caption, QStringLiteral("About Quillmere"));
        QVERIFY(dlg.GetSafeHwnd()->isVisible());
        dlg.EndDialog(IDCANCEL);
    }

    void systemCloseGoesToTheDefaultProcessing()
    {
        const GlobalRoster loaded;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        // The close command ends the dialog itself, with the same result as Cancel, so no
        // EndDialog follows.
        QCOMPARE(dlg.GetModalResult(), IDCANCEL);
    }

    void aboutEntryFromTheMenuOpensTheAboutBox()
    {
        const GlobalRoster loaded;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QString caption;
        // The user opens the menu with Shift+F10 and picks the About entry.
        QMenu* menu = OpenSystemMenu(dlg);
        QVERIFY(menu);
        QAction* about = Action(menu, IDM_ABOUTBOX);
        QVERIFY(about);
        QCOMPARE(about->text(), QStringLiteral("&About Quillmere..."));
        // Return triggers the menu's active entry, so About is made active first.
        menu->setActiveAction(about);
        // Declared after the caption it writes to and before the key press that opens the box. The
        // box blocks inside that press or soon after it, and the watcher reads the title and
        // closes it.
        const WhenModalOpens closer([&](QWidget* w) { caption = w->windowTitle(); });
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(caption, QStringLiteral("About Quillmere"));
        QVERIFY(!QApplication::activeModalWidget());
        dlg.EndDialog(IDCANCEL);
    }

    void aboutBoxShowsNameVersionAndIcon_data()
    {
        QTest::addColumn<bool>("pressOk");
        QTest::newRow("OK") << true;
        QTest::newRow("Escape") << false;
    }
    void aboutBoxShowsNameVersionAndIcon()
    {
        QFETCH(bool, pressOk);
        CAboutDlg about;
        QStringList texts;
        bool hasIcon = false;
        // RunModal returns when the box has closed, so the function passed to it does the looking
        // and the closing while the box is open. The result then tells which way it was closed.
        const INT_PTR result = RunModal(about, [&] {
            QWidget* w = about.GetSafeHwnd();
            for (QLabel* l : w->findChildren<QLabel*>()) {
                // A label with a picture counts as the icon, and the others count as text. This
                // keeps the icon's empty text out of the two that are expected.
                if (!l->pixmap().isNull())
                    hasIcon = true;
                else
                    texts << l->text();
            }
            if (pressOk)
                QTest::mouseClick(about.ControlWidget(IDOK), Qt::LeftButton);
            else
                QTest::keyClick(w, Qt::Key_Escape);
        });
        QCOMPARE(result, INT_PTR(pressOk ? IDOK : IDCANCEL));
        QVERIFY(texts.contains(QStringLiteral("Quillmere Version 1.0")));
        QCOMPARE(texts.size(), 2);
        QVERIFY(hasIcon);
        // Opened again, it works the same.
        QCOMPARE(RunModal(about, [&] { about.EndDialog(IDOK); }), INT_PTR(IDOK));
    }

    void windowIconIsTheDragIcon()
    {
        const GlobalRoster loaded;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(dlg.m_hIcon);
        QCOMPARE(reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON)), dlg.m_hIcon);
        // Equal cache keys mean that both icons share the same image data, which is a stricter
        // test than looking alike.
        QCOMPARE(dlg.GetSafeHwnd()->windowIcon().cacheKey(), dlg.m_hIcon->icon.cacheKey());
        // Both slots hold it, so setting each again gives it back as the one before.
        QCOMPARE(dlg.SetIcon(dlg.m_hIcon, TRUE), dlg.m_hIcon);
        QCOMPARE(dlg.SetIcon(dlg.m_hIcon, FALSE), dlg.m_hIcon);
        dlg.EndDialog(IDCANCEL);
    }

    // The icon has images at 16, 32 and 48 px, each with a see-through background.
    void iconHasItsSizesWithTransparentCorners()
    {
        RosterDlg dlg;  // It loads the icon.
        // Loading the same resource again has to give the handle that the dialog already holds, so
        // handles can be compared directly.
        HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
        QVERIFY(icon);
        QCOMPARE(icon, dlg.m_hIcon);
        for (int size : {16, 32, 48}) {
            QVERIFY(icon->icon.availableSizes().contains(QSize(size, size)));
            const QImage image = icon->icon.pixmap(size, size).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            // The pixel at the bottom left stands for the background, and an alpha of 0 means
            // fully see-through.
            QCOMPARE(qAlpha(image.pixel(0, size - 1)), 0);
            // And it is a picture: more than a colour on a see-through ground.
            QSet<QRgb> colours;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    colours.insert(image.pixel(x, y));
            // The see-through background counts as one colour, so more than two means at least two
            // further colours in the picture.
            QVERIFY2(colours.size() > 2, qPrintable(QStringLiteral("%1 px: %2 colours").arg(size).arg(colours.size())));
        }
    }

    void minimisedPaintDrawsTheIconInTheMiddle_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // The position is (size - 32 + 1) / 2 for an icon of 32 pixels: (200 - 32 + 1) / 2 = 84
        // and (101 - 32 + 1) / 2 = 35.
        QTest::newRow("wide window") << 200 << 101 << 84 << 35;
        // 28 - 32 + 1 is -3, and integer division cuts towards zero, giving -1 where rounding down
        // would give -2. The height gives (31 - 32 + 1) / 2 = 0.
        QTest::newRow("narrower than the icon: -3 / 2 gives -1") << 28 << 31 << -1 << 0;
    }
    void minimisedPaintDrawsTheIconInTheMiddle()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, x);
        QFETCH(int, y);
        const GlobalRoster loaded;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        std::vector<std::pair<int, int>> drawn;
        // Stays in force until it is replaced, and it refers to locals of this test, so it has to
        // be removed before they go. Drawings of other icons are not counted.
        qm::SetDrawIconObserver([&](CWnd*, int dx, int dy, HICON h) {
            if (h == dlg.m_hIcon)
                drawn.push_back({dx, dy});
        });
        dlg.SendMessage(WM_PAINT);  // Not minimised, the dialog paints itself, with no icon.
        QCOMPARE(drawn.size(), size_t(0));
        // Sized before minimising, because the expected position is worked out from the client
        // area that the window reports while minimised.
        dlg.GetSafeHwnd()->setFixedSize(width, height);
        dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        QVERIFY(dlg.IsIconic());
        RECT rc;
        dlg.GetClientRect(&rc);
        // Confirms that the minimised window still reports the chosen width; without that the
        // expected position would not apply.
        QCOMPARE(rc.right - rc.left, width);
        dlg.SendMessage(WM_PAINT);
        qm::SetDrawIconObserver(nullptr);
        QCOMPARE(drawn.size(), size_t(1));
        QCOMPARE(drawn[0], std::make_pair(x, y));
        dlg.EndDialog(IDCANCEL);
    }

    // The whole window renders as a user sees it: not a blank rectangle.
    void rendersToAPicture()
    {
        const GlobalRoster loaded(MixedRoster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QTRY_COMPARE(dlg.View()->model()->rowCount(), int(MixedRoster().size()));  // It shows from the next turn of the loop.
        const QImage image = dlg.GetSafeHwnd()->grab().toImage();
        QVERIFY(!image.isNull());
        // The picture stays for a look after a failure where ctest keeps such things.
        const QByteArray kept = qgetenv("QUILLMERE_TEST_OUTPUT");
        // Falls back to the tests' temporary home when no output folder is given, so the picture
        // can be saved in either case.
        const QDir folder(kept.isEmpty() ? QString::fromStdString(TemporaryHome()) : QString::fromLocal8Bit(kept));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString file = folder.filePath(QStringLiteral("window.png"));
        QVERIFY(image.save(file));
        // The checks below read the saved file, so they also cover the picture that is kept for a
        // look.
        QImage back(file);
        QCOMPARE(back.size(), image.size());
        QMap<QRgb, int> colours;
        // Every second pixel in both directions is enough to count colours and takes a quarter of
        // the work.
        for (int y = 0; y < back.height(); y += 2)
            for (int x = 0; x < back.width(); x += 2)
                ++colours[back.pixel(x, y)];
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
        // The list's area holds text: dark pixels where the rows are.
        const QRect list = dlg.ControlWidget(IDC_LIST_STUDENTS)->geometry();
        int dark = 0;
        // Adds one for each pixel darker than grey level 100. An empty white list would give
        // almost none, while six rows of text give far more than the 200 asked for below.
        for (int y = list.top(); y < list.bottom(); ++y)
            for (int x = list.left(); x < list.right(); ++x)
                dark += qGray(back.pixel(x, y)) < 100;
        QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
        dlg.EndDialog(IDCANCEL);
    }
};

// Supplies a main function that creates the application object the widgets need and then runs the
// slots. The generated moc file is included after it because a class with Q_OBJECT is defined in
// this source file.
QTEST_MAIN(RosterWindowTest)
#include "RosterWindowTest.moc"
