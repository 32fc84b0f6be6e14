// The window's views of the records (the kept sort order, the Value box's items, the find
// bar's folded texts) follow every command, its Undo and its Redo from the one change the
// roster tells: after each step they agree with views made afresh from the records.
#include "RosterWindowDriver.h"

#include "RosterSort.h"

#include <cctype>
#include <string>

namespace {

class ViewsDlg : public RosterDlg {
public:
    using CQuillmereDlg::FindStudent;
    using CQuillmereDlg::OnRedo;
    using CQuillmereDlg::OnUndo;
    using CQuillmereDlg::SortBy;
};

std::vector<StudentRecord> FourStudents()
{
    return {Student("Ann", 20, "Pune", "India", 3.5), Student("Bob", 21, "Paris", "France", 2.0),
            Student("Cid", 22, "Pune", "India", 4.0), Student("Dee", 23, "Oslo", "Norway", 3.0)};
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Returns the records the list ought to show, in the order a fresh sort by Name, descending, gives.
PositionList ExpectedRows(const ViewsDlg& dlg)
{
    PositionList shown;
    const std::string value = dlg.m_strValue.Bytes();
    for (std::size_t p = 0; p < g_store.m_records.size(); ++p)
        if (dlg.m_nFilterMode == FILTER_ALL || FieldText(g_store.m_records[p].szCity) == value)
            shown.push_back(static_cast<int32_t>(p));
    RosterSort fresh(g_store.m_records);
    fresh.Click(RosterSort::kName);
    fresh.Click(RosterSort::kName);
    return fresh.Arrange(&shown);
}

// Tells whether a row the list shows holds the text in a name, city or country (all ASCII here).
bool AnyRowHolds(const PositionList& rows, const std::string& text)
{
    for (const int32_t p : rows) {
        const StudentRecord& r = g_store.m_records[static_cast<std::size_t>(p)];
        for (const auto* field : {&r.szName, &r.szCity, &r.szCountry})
            if (Lower(FieldText(*field)).find(Lower(text)) != std::string::npos)
                return true;
    }
    return false;
}

}  // namespace

class ViewsFollowTest : public QObject {
    Q_OBJECT

    // Checks the views as fresh ones would be; itemsAtPick holds the Value box's items when City was picked.
    static void CheckViews(ViewsDlg& dlg, const Texts& itemsAtPick, const char* step)
    {
        QCoreApplication::processEvents();
        const PositionList rows = ExpectedRows(dlg);
        Texts numbers;
        for (const int32_t p : rows)
            numbers.push_back(std::to_string(p + 1));
        QVERIFY2(dlg.Numbers() == numbers, step);
        // Delete All and Simulate show everyone afresh; the others keep the key and its items.
        QVERIFY2(RosterDlg::Items(dlg.m_comboValue) == (dlg.m_nFilterMode == FILTER_ALL ? Texts{} : itemsAtPick), step);
        for (const char* text : {"Zoe", "Abe", "Cid", "Ann", "Pune"}) {
            const bool found = dlg.FindStudent(text, FindStep::Typed).found;
            QVERIFY2(found == AnyRowHolds(rows, text), (std::string(step) + ", finding " + text).c_str());
            if (found)
                QVERIFY2(AnyRowHolds({std::stoi(dlg.SelectedNumber()) - 1}, text),
                         (std::string(step) + ", found " + text).c_str());
        }
    }

private slots:
    void theViewsFollowEachStep_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command : {"Add", "Edit", "Edit city", "Delete", "Delete All", "Simulate"})
            QTest::newRow(command) << QString(command);
    }
    void theViewsFollowEachStep()
    {
        QFETCH(QString, command);
        const GlobalRoster roster(FourStudents());
        ViewsDlg dlg;
        QVERIFY(Open(dlg));
        dlg.SortBy(RosterSort::kName);
        dlg.SortBy(RosterSort::kName);  // It sorts descending.
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), "City"));
        const Texts items = RosterDlg::Items(dlg.m_comboValue);
        QCOMPARE(items, (Texts{"Oslo", "Paris", "Pune"}));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), "Pune"));
        QCOMPARE(dlg.Column(1), (Texts{"Cid", "Ann"}));
        CheckViews(dlg, items, "before");

        // Ann, record 1, is the first in Pune: the City items read "Pune" from her record.
        const auto selectAnn = [&] {
            QCoreApplication::processEvents();
            dlg.m_listStudents.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            QCOMPARE(dlg.SelectedNumber(), std::string("1"));
        };
        if (command == "Add") {
            const EditDialogAnswer answer({{IDC_EDIT_NAME, "Abe"}, {IDC_EDIT_CITY, "Pune"}});
            Press(dlg, IDC_BUTTON_ADD);
        } else if (command == "Edit") {
            selectAnn();
            const EditDialogAnswer answer({{IDC_EDIT_NAME, "Zoe"}});
            Press(dlg, IDC_BUTTON_EDIT);
        } else if (command == "Edit city") {
            selectAnn();
            const EditDialogAnswer answer({{IDC_EDIT_CITY, "Rome"}});
            Press(dlg, IDC_BUTTON_EDIT);
        } else if (command == "Delete") {
            selectAnn();
            Press(dlg, IDC_BUTTON_DELETE);
        } else if (command == "Delete All") {
            Press(dlg, IDC_BUTTON_DELETE_ALL);
        } else {
            Press(dlg, IDC_BUTTON_SIMULATE);
        }
        CheckViews(dlg, items, "after the command");
        dlg.OnUndo();
        CheckViews(dlg, items, "after its Undo");
        dlg.OnRedo();
        CheckViews(dlg, items, "after its Redo");
        dlg.OnUndo();
        CheckViews(dlg, items, "after the second Undo");
        dlg.EndDialog(IDCANCEL);
    }
};

QTEST_MAIN(ViewsFollowTest)
#include "ViewsFollowTest.moc"
