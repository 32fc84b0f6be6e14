// These test Undo and Redo in the roster window: the keys, the system menu's entries with their
// texts and greying, and what each brings back in the file and the list. The roster file is
// real, in a temporary folder.
#include "MessageBoxRecorder.h"
#include "RosterWindowDriver.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

#include <sys/stat.h>

namespace {

// Two of the four are in Pune, at positions 0 and 2. Under the City filter they become rows 0 and
// 1, and the expected rows and counts below rest on that.
std::vector<StudentRecord> FourStudents()
{
    return {Student("Ann", 20, "Pune", "India", 3.5), Student("Bob", 21, "Paris", "France", 2.0),
            Student("Cid", 22, "Pune", "India", 4.0), Student("Dee", 23, "Oslo", "Norway", 3.0)};
}

void SelectRow(RosterDlg& dlg, int row)
{
    // Events still queued from an earlier command are handled first, so they cannot disturb the
    // selection made next.
    QCoreApplication::processEvents();
    // The row is a row of the list as shown, not a position in the roster: with the list filtered
    // to Pune, row 1 is Cid and not Bob.
    dlg.m_listStudents.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Answers the Add/Edit dialog with a new name and OK.
void RunEditDialog(const std::function<void()>& start, const char* name)
{
    // Must exist before start() runs, because the dialog is opened from within it, and stays alive
    // until start() has returned.
    const EditDialogAnswer answer({{IDC_EDIT_NAME, name}});
    start();
}

// The comparisons that build one inline wrap it in parentheses, because the preprocessor would
// otherwise split the macro's arguments at the comma inside the braces.
struct MenuEntry {
    std::string text;
    bool greyed;
    bool operator==(const MenuEntry&) const = default;
};

MenuEntry Entry(RosterDlg& dlg, UINT id)
{
    // Reads the text and the flags from the system menu without opening it. An id that is not
    // there gives "(none)", which matches no expected text and so names the problem in the
    // failure.
    for (const CMenu::Item& item : dlg.GetSystemMenu(FALSE)->Items())
        if (item.id == id && !(item.flags & MF_SEPARATOR))
            return {item.text, (item.flags & MF_GRAYED) != 0};
    return {"(none)", false};
}

// AltKeys differs from Keys only for Redo, Ctrl+Y instead of Ctrl+Shift+Z. Undo has one key and
// treats both alike.
enum class Way { Keys, AltKeys, Menu };

}  // namespace

// Lets Qt carry a Way in a test's data column. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Way)

class UndoTest : public QObject {
    Q_OBJECT

    // Without a window manager the offscreen platform does not give the window its
    // activation back after a drop-down or a dialog has closed, as a desktop does.
    static void Activate(RosterDlg& dlg)
    {
        QWindow* window = dlg.GetSafeHwnd()->windowHandle();
        window->requestActivate();
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; }));
    }
    static void Undo(RosterDlg& dlg, Way way)
    {
        if (way == Way::Menu)
            return Choose(dlg, IDM_UNDO);
        Activate(dlg);
        QTest::keyClick(dlg.m_listStudents.View(), Qt::Key_Z, Qt::ControlModifier);
    }
    static void Redo(RosterDlg& dlg, Way way)
    {
        if (way == Way::Menu)
            return Choose(dlg, IDM_REDO);
        Activate(dlg);
        if (way == Way::AltKeys)
            return QTest::keyClick(dlg.m_listStudents.View(), Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(dlg.m_listStudents.View(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    static void Choose(RosterDlg& dlg, UINT id)
    {
        Activate(dlg);
        QMenu* menu = OpenSystemMenu(dlg);
        QVERIFY(menu);
        QAction* action = Action(menu, id);
        QVERIFY(action);
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !menu->isVisible(); }));
        QCoreApplication::processEvents();  // The command arrives after the menu has gone.
    }

private slots:
    void eachCommandIsUndoneAndRedone_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Way>("way");
        for (const char* command : {"Add", "Edit", "Delete", "Delete All", "Simulate"}) {
            QTest::addRow("%s, keys", command) << QString(command) << Way::Keys;
            QTest::addRow("%s, Ctrl+Y", command) << QString(command) << Way::AltKeys;
            QTest::addRow("%s, menu", command) << QString(command) << Way::Menu;
        }
    }
    void eachCommandIsUndoneAndRedone()
    {
        QFETCH(QString, command);
        QFETCH(Way, way);
        const GlobalRoster roster(FourStudents());
        const std::string before = roster.ReadFile();
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), "City"));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), "Pune"));

        int shownAfter = 0;  // The list shows this many rows after the command.
        if (command == "Add") {
            RunEditDialog([&] { Press(dlg, IDC_BUTTON_ADD); }, "Fay");
            shownAfter = 2;  // The new student has no city.
        } else if (command == "Edit") {
            SelectRow(dlg, 1);  // Row 1 is Cid.
            RunEditDialog([&] { Press(dlg, IDC_BUTTON_EDIT); }, "Cy");
            shownAfter = 2;
        } else if (command == "Delete") {
            SelectRow(dlg, 0);  // Row 0 is Ann.
            Press(dlg, IDC_BUTTON_DELETE);
            shownAfter = 1;
        } else if (command == "Delete All") {
            Press(dlg, IDC_BUTTON_DELETE_ALL);
        } else {
            Press(dlg, IDC_BUTTON_SIMULATE);
            shownAfter = 254;
        }
        const std::string after = roster.ReadFile();
        QVERIFY(after != before);
        QCOMPARE(dlg.m_listStudents.GetItemCount(), shownAfter);
        // Add, Edit and Delete keep the filter; Delete All and Simulate show everyone.
        const bool keepsFilter = command == "Add" || command == "Edit" || command == "Delete";
        QCOMPARE(Entry(dlg, IDM_UNDO), (MenuEntry{"&Undo " + command.toStdString() + "\tCtrl+Z", false}));

        Undo(dlg, way);
        QVERIFY(roster.ReadFile() == before);
        QCOMPARE(dlg.m_nFilterMode, keepsFilter ? FILTER_CITY : FILTER_ALL);
        QCOMPARE(dlg.Column(1),
                 keepsFilter ? std::vector<std::string>({"Ann", "Cid"}) : std::vector<std::string>({"Ann", "Bob", "Cid", "Dee"}));
        QCOMPARE(Entry(dlg, IDM_UNDO), (MenuEntry{"&Undo\tCtrl+Z", true}));
        QCOMPARE(Entry(dlg, IDM_REDO), (MenuEntry{"&Redo " + command.toStdString() + "\tCtrl+Shift+Z", false}));

        Redo(dlg, way);
        QVERIFY(roster.ReadFile() == after);
        QCOMPARE(dlg.m_listStudents.GetItemCount(), keepsFilter ? shownAfter : static_cast<int>(g_store.m_records.size()));
        QCOMPARE(Entry(dlg, IDM_REDO), (MenuEntry{"&Redo\tCtrl+Shift+Z", true}));
        dlg.EndDialog(IDCANCEL);
    }

    void theMenuNamesTheNextStepsAndGreysWhatCannotBeDone()
    {
        const GlobalRoster roster(FourStudents());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QMenu* menu = OpenSystemMenu(dlg);
        QVERIFY(menu);
        QAction* undo = Action(menu, IDM_UNDO);
        QAction* redo = Action(menu, IDM_REDO);
        QVERIFY(undo && redo);
        QCOMPARE(undo->text(), QString("&Undo\tCtrl+Z"));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        const QList<QAction*> actions = menu->actions();
        QVERIFY(actions.indexOf(undo) > actions.indexOf(Action(menu, IDM_ABOUTBOX)));  // It comes after About.
        menu->close();

        Press(dlg, IDC_BUTTON_DELETE_ALL);
        Press(dlg, IDC_BUTTON_SIMULATE);
        menu = OpenSystemMenu(dlg);
        QVERIFY(menu);
        QCOMPARE(Action(menu, IDM_UNDO)->text(), QString("&Undo Simulate\tCtrl+Z"));
        QVERIFY(Action(menu, IDM_UNDO)->isEnabled());
        QVERIFY(!Action(menu, IDM_REDO)->isEnabled());
        menu->close();

        Undo(dlg, Way::Keys);
        QCOMPARE(Entry(dlg, IDM_UNDO), (MenuEntry{"&Undo Delete All\tCtrl+Z", false}));
        QCOMPARE(Entry(dlg, IDM_REDO), (MenuEntry{"&Redo Simulate\tCtrl+Shift+Z", false}));
        Undo(dlg, Way::Keys);
        QCOMPARE(g_store.m_records.size(), std::size_t(4));
        // A greyed entry does nothing, and neither does its key.
        QCOMPARE(Entry(dlg, IDM_UNDO), (MenuEntry{"&Undo\tCtrl+Z", true}));
        Undo(dlg, Way::Keys);
        QCOMPARE(g_store.m_records.size(), std::size_t(4));
        QCOMPARE(Entry(dlg, IDM_REDO), (MenuEntry{"&Redo Delete All\tCtrl+Shift+Z", false}));
        dlg.EndDialog(IDCANCEL);
    }

    void manyStepsUndoBackToTheFirstFile()
    {
        const GlobalRoster roster(FourStudents());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        std::vector<std::string> files{roster.ReadFile()};
        for (int i = 0; i < 10; ++i) {
            if (i % 3 == 0)
                Press(dlg, IDC_BUTTON_SIMULATE);
            SelectRow(dlg, i);
            Press(dlg, IDC_BUTTON_DELETE);
            files.push_back(roster.ReadFile());
        }
        Press(dlg, IDC_BUTTON_DELETE_ALL);
        while (Entry(dlg, IDM_UNDO).greyed == false)
            Undo(dlg, Way::Keys);
        QVERIFY(roster.ReadFile() == files.front());
        for (int i = 0; i < 14; ++i)  // The history holds 10 deletes and 4 Simulates.
            Redo(dlg, Way::AltKeys);
        QVERIFY(roster.ReadFile() == files.back());
        dlg.EndDialog(IDCANCEL);
    }

    // The form works on its own copy of a student at a position: nothing may move the roster
    // under it while it is open.
    void theKeysDoNothingWhileTheFormIsOpen()
    {
        const GlobalRoster roster(FourStudents());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        SelectRow(dlg, 0);
        // Leaves a step to undo, so Ctrl+Z would have something to act on if it got through to the
        // roster.
        Press(dlg, IDC_BUTTON_DELETE);
        const std::string deleted = roster.ReadFile();
        SelectRow(dlg, 2);
        bool pressed = false;
        {
            const WhenModalOpens form([&](QWidget* w) {
                // A form that never becomes active leaves pressed false, and the check below then
                // fails instead of passing without a key having been sent.
                if (!QTest::qWaitForWindowActive(w))
                    return;
                QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
                QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
                pressed = true;
            });
            Press(dlg, IDC_BUTTON_EDIT);
        }
        QVERIFY(pressed);
        QVERIFY(roster.ReadFile() == deleted);
        QCOMPARE(g_store.m_records.size(), std::size_t(3));
        QCOMPARE(Entry(dlg, IDM_UNDO), (MenuEntry{"&Undo Delete\tCtrl+Z", false}));
        dlg.EndDialog(IDCANCEL);
    }

    // A file without write bits, which the store itself refuses to replace (the kernel would
    // let root), stops the saves here.
    void anUndoThatCannotBeSavedIsToldAsAnyChange()
    {
        const GlobalRoster roster(FourStudents());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        SelectRow(dlg, 1);
        Press(dlg, IDC_BUTTON_DELETE);
        const std::string deleted = roster.ReadFile();
        QCOMPARE(::chmod(roster.Path().c_str(), 0444), 0);
        MessageBoxRecorder boxes;
        Undo(dlg, Way::Keys);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        const QString text = QString::fromStdString(boxes.boxes[0].text);
        QVERIFY2(text.contains("could not be saved") && text.contains("next change"), qPrintable(text));
        QVERIFY(roster.ReadFile() == deleted);
        QCOMPARE(dlg.Column(1), std::vector<std::string>({"Ann", "Bob", "Cid", "Dee"}));  // The window keeps the roster.
        dlg.EndDialog(IDCANCEL);
    }
};

// As the class with Q_OBJECT is defined in this source file, moc's output is included after it.
QTEST_MAIN(UndoTest)
#include "UndoTest.moc"
