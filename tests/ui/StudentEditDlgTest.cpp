// These test the Add/Edit dialog, driven as a user drives it under the offscreen platform: what
// each input gives, the messages and where the focus goes, what reaches the record and what
// not.
#include "StudentEditDlg.h"

#include "Dialogs.h"
#include "MessageBoxRecorder.h"
#include "Students.h"
#include "Typing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// EditDlg makes the dialog's widgets reachable by control id.
class EditDlg : public CStudentEditDlg {
public:
    using CStudentEditDlg::CStudentEditDlg;
    // The cast gives null when the id has no line edit, and the tests use the result unchecked, so
    // an id must belong to a field that exists.
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(ControlWidget(id)); }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(ControlWidget(id)); }
    // The dialog window is asked for its own focus widget, which does not depend on the window
    // being the active one. The result is null once the window is gone.
    QWidget* Focused() const { return GetSafeHwnd() ? GetSafeHwnd()->focusWidget() : nullptr; }
    // The result is 0 when none of the listed controls has the focus, so 0 must never be expected
    // as a real field.
    int FocusedId() const
    {
        for (int id : {IDOK, IDCANCEL, IDC_EDIT_NAME, IDC_EDIT_AGE, IDC_EDIT_CITY, IDC_EDIT_COUNTRY, IDC_EDIT_GPA})
            if (Focused() && Focused() == ControlWidget(id))
                return id;
        return 0;
    }
    // An empty field passes, because there is nothing in it to select.
    bool WholeTextSelected(int id) const
    {
        const QLineEdit* e = Edit(id);
        return e->selectedText() == e->text() && (e->text().isEmpty() || e->selectionStart() == 0);
    }
};

// Makes a record as a file may hold it: reserved bytes set, leftovers behind each terminator.
StudentRecord StoredRecord()
{
    // Filling every byte with a value other than zero makes any stray write show up when the raw
    // bytes are compared.
    StudentRecord r;
    std::memset(&r, 0x5A, sizeof r);
    r.nReserved = 0x12345678;
    // The lengths leave out the zero that closes each literal: "Bob", its zero and "leftover" are
    // 3 + 1 + 8 = 12 bytes. The text therefore ends at the inner zero, and what lies behind it is
    // leftovers.
    std::memcpy(r.szName, "Bob\0leftover", 12);
    std::memcpy(r.szCity, "Pune\0old city", 13);
    std::memcpy(r.szCountry, "India\0old", 9);
    r.nAge = 150;  // The age lies outside the range, and files may hold it.
    // Three decimals show whether the dialog keeps the whole value or rounds it to two.
    r.dGPA = 3.456;
    return r;
}

// The comparison covers the whole structure, with its reserved fields and the leftovers behind the
// texts, which a comparison field by field could miss.
QByteArray Bytes(const StudentRecord& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

// The texts are set in one go without key events; the tests about typing send keys instead.
void Fill(EditDlg& dlg, const QString& name, const QString& age, const QString& city, const QString& country, const QString& gpa)
{
    dlg.Edit(IDC_EDIT_NAME)->setText(name);
    dlg.Edit(IDC_EDIT_AGE)->setText(age);
    dlg.Edit(IDC_EDIT_CITY)->setText(city);
    dlg.Edit(IDC_EDIT_COUNTRY)->setText(country);
    dlg.Edit(IDC_EDIT_GPA)->setText(gpa);
}

// The first two messages are for text that is not a number at all, and the last two for a number
// outside its bounds. The tests compare them word for word.
const char kInt[] = "Please enter an integer.";
const char kReal[] = "Please enter a number.";
const char kIntRange[] = "Please enter an integer between 0 and 100.";
const char kRealRange[] = "Please enter a number between 0 and 5.";

}  // namespace

// Most tests follow one pattern: RunModal runs the dialog and calls the closure while it is open,
// the closure acts as the user and stores what it sees, and the checks come after RunModal has
// returned. A QCOMPARE inside the closure would return only from the closure, so the values are
// carried out in variables. Each closure must end the dialog, by OK, Cancel, Escape or closing it.
class StudentEditDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When the variable is set, the run is meant to happen under a locale with a decimal
        // comma. This first makes sure that the locale is in force; otherwise all the rows below
        // could pass without having tested anything about it.
        if (qEnvironmentVariableIsSet("QM_EXPECT_DECIMAL_COMMA")) {
            // The C library's locale uses a decimal comma, and the dialog must not care.
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", 3.5);
            QCOMPARE(QByteArray(buf), QByteArray("3,50"));
        }
    }

    void inputs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("gpa");
        QTest::addColumn<QString>("message");  // Empty means accepted.
        QTest::addColumn<int>("focus");        // This field gets the focus after the message.
        // The two wanted values are compared only in rows that are accepted, so refused rows carry
        // zeros as fillers.
        QTest::addColumn<int>("wantAge");
        QTest::addColumn<double>("wantGpa");

        const QString name = "Ann", city = "Pune";
        const int none = 0;
        // Both upper bounds belong to the range, and the next row shows the same for the lower
        // ones.
        QTest::newRow("age 100, GPA 5") << name << "100" << city << "5"
                                        << "" << none << 100 << 5.0;
        QTest::newRow("age 0, GPA 0") << name << "0" << city << "0"
                                      << "" << none << 0 << 0.0;
        // This is the first whole number past the upper bound, and the next row has the first one
        // below the lower bound.
        QTest::newRow("age 101") << name << "101" << city << "3" << kIntRange << IDC_EDIT_AGE << 0 << 0.0;
        QTest::newRow("age -1") << name << "-1" << city << "3" << kIntRange << IDC_EDIT_AGE << 0 << 0.0;
        QTest::newRow("GPA 5.01") << name << "20" << city << "5.01" << kRealRange << IDC_EDIT_GPA << 0 << 0.0;
        QTest::newRow("GPA -0.5") << name << "20" << city << "-0.5" << kRealRange << IDC_EDIT_GPA << 0 << 0.0;
        QTest::newRow("age abc") << name << "abc" << city << "3" << kInt << IDC_EDIT_AGE << 0 << 0.0;
        // An empty field is not taken as 0, which would be a valid age.
        QTest::newRow("age empty") << name << "" << city << "3" << kInt << IDC_EDIT_AGE << 0 << 0.0;
        QTest::newRow("age blanks") << name << "   " << city << "3" << kInt << IDC_EDIT_AGE << 0 << 0.0;
        QTest::newRow("GPA empty") << name << "20" << city << "" << kReal << IDC_EDIT_GPA << 0 << 0.0;
        // A number is all of its field but for white space around it.
        QTest::newRow("age 42years") << name << "42years" << city << "3" << kInt << IDC_EDIT_AGE << 0 << 0.0;
        QTest::newRow("age 20abc") << name << "20abc" << city << "3" << kInt << IDC_EDIT_AGE << 0 << 0.0;
        // A fraction is refused and not cut down to 20.
        QTest::newRow("age 20.9") << name << "20.9" << city << "3" << kInt << IDC_EDIT_AGE << 0 << 0.0;
        QTest::newRow("age '20 years'") << name << "20 years" << city << "3" << kInt << IDC_EDIT_AGE << 0 << 0.0;
        QTest::newRow("age ' 20 '") << name << " 20 " << city << "3"
                                    << "" << none << 20 << 3.0;
        // A comma is never a decimal sign here, whatever the locale says, and the number is not
        // cut off at it to give 3.
        QTest::newRow("GPA 3,5") << name << "20" << city << "3,5" << kReal << IDC_EDIT_GPA << 0 << 0.0;
        QTest::newRow("GPA 4.5xyz") << name << "20" << city << "4.5xyz" << kReal << IDC_EDIT_GPA << 0 << 0.0;
        QTest::newRow("GPA 4.5 points") << name << "20" << city << "4.5 points" << kReal << IDC_EDIT_GPA << 0 << 0.0;
        // An exponent without digits leaves the "e" over, so the field is not wholly a number.
        QTest::newRow("GPA 1e") << name << "20" << city << "1e" << kReal << IDC_EDIT_GPA << 0 << 0.0;
        QTest::newRow("GPA 3.5") << name << "20" << city << "3.5"
                                 << "" << none << 20 << 3.5;
        QTest::newRow("GPA '\t3.5\t'") << name << "20" << city << "\t3.5\t"
                                       << "" << none << 20 << 3.5;
        QTest::newRow("age ' +7'") << name << " +7" << city << "3"
                                   << "" << none << 7 << 3.0;
        // NaN compares false with both bounds, so a check that only asks whether the value lies
        // below 0 or above 5 would let it through. It has to be refused as text that is no number,
        // and infinity gets the same message instead of the one about the range.
        QTest::newRow("GPA nan") << name << "20" << city << "nan" << kReal << IDC_EDIT_GPA << 0 << 0.0;
        QTest::newRow("GPA inf") << name << "20" << city << "inf" << kReal << IDC_EDIT_GPA << 0 << 0.0;
        QTest::newRow("age nan") << name << "nan" << city << "3" << kInt << IDC_EDIT_AGE << 0 << 0.0;
        QTest::newRow("GPA 1e0") << name << "20" << city << "1e0"
                                 << "" << none << 20 << 1.0;
        QTest::newRow("GPA 25e-1") << name << "20" << city << "25e-1"
                                   << "" << none << 20 << 2.5;
        QTest::newRow("GPA .5") << name << "20" << city << ".5"
                                << "" << none << 20 << 0.5;
        // The C function strtod would read this as 2, which lies in the range, so hexadecimal has
        // to be refused by its form.
        QTest::newRow("GPA hex 0x2") << name << "20" << city << "0x2" << kReal << IDC_EDIT_GPA << 0 << 0.0;
        QTest::newRow("GPA 2.28 is the nearest double") << name << "20" << city << "2.28"
                                                        << "" << none << 20 << 2.28;
        // Beyond 32 bits the value saturates, so it cannot wrap round into the range.
        QTest::newRow("age 2^32 + 100") << name << "4294967396" << city << "3" << kIntRange << IDC_EDIT_AGE << 0 << 0.0;
        // The lowest 32 bits of this number are 5, so cutting it down to an int would make it a
        // valid age.
        QTest::newRow("age -(2^32) + 5") << name << "-4294967291" << city << "3" << kIntRange << IDC_EDIT_AGE << 0 << 0.0;
        // The whole field is read, however long, so a number is never cut short.
        QTest::newRow("age after 63 blanks") << name << QString(63, ' ') + "5" << city << "3"
                                             << "" << none << 5 << 3.0;
        // The field is 66 characters long. Reading only the first 63 would leave "12", a valid
        // age, in place of 12345.
        QTest::newRow("age 12345 across 63")
            << name << QString(61, ' ') + "12345" << city << "3" << kIntRange << IDC_EDIT_AGE << 0 << 0.0;
        // The GPA field is 400 characters long here, and the digit that counts is the last one.
        QTest::newRow("GPA after 399 blanks") << name << "20" << city << QString(399, ' ') + "4"
                                              << "" << none << 20 << 4.0;
        // A text field has 32 bytes, so 31 is the longest name that still leaves room for its
        // closing zero.
        QTest::newRow("31-byte name") << QString(31, 'N') << "20" << city << "3"
                                      << "" << none << 20 << 3.0;
        // The checks run in a fixed order and stop at the first failure, so the age is reported
        // and the GPA is not.
        QTest::newRow("age and GPA wrong: the age") << name << "abc" << city << "9" << kInt << IDC_EDIT_AGE << 0 << 0.0;
        // The range of the age is checked before the GPA is looked at, so the empty GPA is not
        // what the user hears about.
        QTest::newRow("age range and GPA wrong: the age") << name << "200" << city << "" << kIntRange << IDC_EDIT_AGE << 0 << 0.0;
    }

    void inputs()
    {
        QFETCH(QString, name);
        QFETCH(QString, age);
        QFETCH(QString, city);
        QFETCH(QString, gpa);
        QFETCH(QString, message);
        QFETCH(int, focus);
        QFETCH(int, wantAge);
        QFETCH(double, wantGpa);

        MessageBoxRecorder recorder;
        // The stored record starts with an age of 150 and a GPA of 3.456, which no row expects, so
        // the values found after an accepted row must have come from the fields.
        StudentRecord record = StoredRecord();
        const StudentRecord before = record;
        EditDlg dlg(&record, 1);
        // The value of -1 stands for never reached, which no id and no answer of FocusedId equals.
        int focusAfter = -1;
        bool selectedAfter = false;
        QByteArray recordWhileOpen;
        QWidget* window = nullptr;
        const INT_PTR result = RunModal(dlg, [&] {
            // The pointer is taken while the window exists, and later it is only compared with the
            // owner of the box, not used to reach the window.
            window = dlg.GetSafeHwnd();
            Fill(dlg, name, age, city, "India", gpa);
            QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
            // A modal result of -1 means that the dialog has not been ended. If OK was accepted
            // the closure stops here, because there is no failure to look at and no need to
            // cancel.
            if (!dlg.IsRunningModal() || dlg.GetModalResult() != -1)
                return;
            focusAfter = dlg.FocusedId();
            selectedAfter = focusAfter > 0 && dlg.WholeTextSelected(focusAfter);
            // The bytes are taken before Cancel is pressed, so this shows that the failing OK
            // itself wrote nothing, and not merely that Cancel left the record alone.
            recordWhileOpen = Bytes(record);
            QTest::mouseClick(dlg.Button(IDCANCEL), Qt::LeftButton);
        });

        // An accepted row must show no box, end with OK and put all five fields into the record.
        if (message.isEmpty()) {
            QCOMPARE(recorder.boxes.size(), size_t(0));
            QCOMPARE(result, INT_PTR(IDOK));
            QCOMPARE(QString::fromUtf8(FieldText(record.szName)), name);
            QCOMPARE(record.nAge, wantAge);
            QCOMPARE(record.dGPA, wantGpa);
            QCOMPARE(QString::fromUtf8(FieldText(record.szCity)), city);
            QCOMPARE(QByteArray(record.szCountry), QByteArray("India"));
            return;
        }
        QCOMPARE(recorder.boxes.size(), size_t(1));  // Only the first failure is told.
        const ShownBox& box = recorder.boxes.front();
        QCOMPARE(QString::fromStdString(box.text), message);
        QCOMPARE(box.caption, std::string(AfxGetAppName()));
        QCOMPARE(box.type, UINT(MB_OK | MB_ICONEXCLAMATION));
        QCOMPARE(box.owner, window);
        QCOMPARE(focusAfter, focus);
        // The whole text of the field is selected, so the user can type a new value straight over
        // the wrong one.
        QVERIFY(selectedAfter);
        QCOMPARE(recordWhileOpen, Bytes(before));  // Nothing is written while a check fails.
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(Bytes(record), Bytes(before));
    }

    // The other tests record the message in place of showing it. This one lets the real box open,
    // to check its icon, buttons and parent.
    void theMessageIsARealWarningBoxOwnedByTheDialog()
    {
        StudentRecord record{};
        EditDlg dlg(&record, 0);
        int focusAfter = 0;
        std::optional<RealMessageBoxAnswer> box;
        const INT_PTR result = RunModal(dlg, [&] {
            dlg.Edit(IDC_EDIT_AGE)->setText("101");
            // The helper must exist before the click, since the click does not return until the
            // box has been answered. It is made only here, when the dialog is already open.
            box.emplace();
            QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);  // It returns once the box was answered.
            focusAfter = dlg.FocusedId();
            QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_Escape);
        });
        QVERIFY(box);
        QCOMPARE(box->text, QString(kIntRange));
        QCOMPARE(box->title, QString::fromUtf8(AfxGetAppName()));
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(box->parent != nullptr);
        QCOMPARE(focusAfter, IDC_EDIT_AGE);
        QCOMPARE(result, INT_PTR(IDCANCEL));
        // The 101 was refused and the dialog then cancelled, so the record still has its zero.
        QCOMPARE(record.nAge, 0);
    }

    // A record of zeros shows empty texts, but its two numbers appear as "0" and not as empty
    // fields.
    void addModeOpensOnAZeroRecordWithFocusOnOk()
    {
        StudentRecord record{};
        EditDlg dlg(&record, 0);
        QString caption;
        QStringList shown;
        int focusAtOpen = 0;
        const INT_PTR result = RunModal(dlg, [&] {
            caption = dlg.GetSafeHwnd()->windowTitle();
            for (int id : {IDC_EDIT_NAME, IDC_EDIT_AGE, IDC_EDIT_CITY, IDC_EDIT_COUNTRY, IDC_EDIT_GPA})
                shown << dlg.Edit(id)->text();
            focusAtOpen = dlg.FocusedId();
            dlg.GetSafeHwnd()->close();  // The close box does this.
        });
        QCOMPARE(caption, QString("Add Student Information"));
        QCOMPARE(shown, QStringList({"", "0", "", "", "0"}));
        QCOMPARE(focusAtOpen, IDOK);
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(Bytes(record), Bytes(StudentRecord{}));
    }

    // Only the mode 1 gives the editing caption; a value such as 7 is treated like 0.
    void anyModeButOneAdds()
    {
        StudentRecord record{};
        EditDlg dlg(&record, 7);
        QString caption;
        RunModal(dlg, [&] {
            caption = dlg.GetSafeHwnd()->windowTitle();
            QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_Escape);
        });
        QCOMPARE(caption, QString("Add Student Information"));
    }

    void tabOrderRunsFromOkThroughTheFieldsAndBack()
    {
        StudentRecord record{};
        EditDlg dlg(&record, 0);
        QList<int> order;
        RunModal(dlg, [&] {
            // There are seven stops, so the eighth reading must be OK again, which shows that the
            // order wraps round.
            for (int i = 0; i < 8; ++i) {
                order << dlg.FocusedId();
                // Tab goes to the control that has the focus at that moment, as a real key press
                // would.
                QTest::keyClick(dlg.Focused(), Qt::Key_Tab);
            }
            QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_Escape);
        });
        QCOMPARE(order,
                 QList<int>({IDOK, IDCANCEL, IDC_EDIT_NAME, IDC_EDIT_AGE, IDC_EDIT_CITY, IDC_EDIT_COUNTRY, IDC_EDIT_GPA, IDOK}));
    }

    // The city and country are left empty here and the record is still accepted, so these two
    // texts are not required.
    void enterInAFieldActsAsOk()
    {
        MessageBoxRecorder recorder;
        StudentRecord record{};
        EditDlg dlg(&record, 0);
        const INT_PTR result = RunModal(dlg, [&] {
            QLineEdit* name = dlg.Edit(IDC_EDIT_NAME);
            name->setFocus();
            QTest::keyClicks(name, "Zoe");
            QLineEdit* age = dlg.Edit(IDC_EDIT_AGE);
            age->setFocus();
            // The field starts with "0", so its text is selected first and the typed digits
            // replace it.
            age->selectAll();
            QTest::keyClicks(age, "19");
            QLineEdit* gpa = dlg.Edit(IDC_EDIT_GPA);
            gpa->setFocus();
            gpa->selectAll();
            QTest::keyClicks(gpa, "3.25");
            QTest::keyClick(gpa, Qt::Key_Return);
        });
        QCOMPARE(recorder.boxes.size(), size_t(0));
        QCOMPARE(result, INT_PTR(IDOK));
        QCOMPARE(QByteArray(record.szName), QByteArray("Zoe"));
        QCOMPARE(record.nAge, 19);
        QCOMPARE(record.dGPA, 3.25);
    }

    void enterOnAFailingValueKeepsTheDialogOpen()
    {
        MessageBoxRecorder recorder;
        StudentRecord record{};
        EditDlg dlg(&record, 0);
        bool stillOpen = false;
        const INT_PTR result = RunModal(dlg, [&] {
            dlg.Edit(IDC_EDIT_GPA)->setText("7");
            // Enter is pressed in the name field although the GPA is wrong, so the checks cover
            // the whole form and not only the field that has the focus. The age is still 0, which
            // is valid, so the GPA is the first failure.
            QTest::keyClick(dlg.Edit(IDC_EDIT_NAME), Qt::Key_Return);
            stillOpen = dlg.IsRunningModal() && dlg.GetModalResult() == -1;
            // Escape goes to whichever control has the focus after the message.
            QTest::keyClick(dlg.Focused(), Qt::Key_Escape);
        });
        QVERIFY(stillOpen);
        QCOMPARE(recorder.boxes.size(), size_t(1));
        QCOMPARE(recorder.boxes[0].text, std::string(kRealRange));
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(Bytes(record), Bytes(StudentRecord{}));
    }

    void editModeShowsTheRecordAndChangesOnlyItsFiveFields()
    {
        MessageBoxRecorder recorder;
        StudentRecord record = StoredRecord();
        SetField(record.szReserved1, "reserved one");
        // In UTF-8 the byte C9 needs a continuation byte after it, and "n" is none, so the text is
        // invalid there. The field shows it as U+00C9. Writing that back as UTF-8 would give two
        // bytes, C3 89, in place of the one.
        record.szCountry[0] = '\xC9';  // Windows-1252 "É", not UTF-8, must come back as it was.
        const StudentRecord before = record;
        EditDlg dlg(&record, 1);
        QString caption;
        QStringList shown;
        // The count starts at a number that cannot come about by chance, so a zero later shows
        // that the closure really read it.
        size_t boxesAtOpen = 99;
        QString firstMessage;
        const INT_PTR result = RunModal(dlg, [&] {
            caption = dlg.GetSafeHwnd()->windowTitle();
            for (int id : {IDC_EDIT_NAME, IDC_EDIT_AGE, IDC_EDIT_CITY, IDC_EDIT_COUNTRY, IDC_EDIT_GPA})
                shown << dlg.Edit(id)->text();
            boxesAtOpen = recorder.boxes.size();
            // The age of 150 from the file is only refused at OK.
            QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
            if (!recorder.boxes.empty())
                firstMessage = QString::fromStdString(recorder.boxes[0].text);
            dlg.Edit(IDC_EDIT_AGE)->setText("20");
            QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
        });
        QCOMPARE(caption, QString("Edit Student Information"));
        QCOMPARE(shown, QStringList({"Bob", "150", "Pune", QString(QChar(0xC9)) + "ndia", "3.456"}));
        QCOMPARE(boxesAtOpen, size_t(0));
        QCOMPARE(firstMessage, QString(kIntRange));
        QCOMPARE(result, INT_PTR(IDOK));
        // Only the age differs. The leftovers behind the texts, the reserved bytes and the byte C9
        // must all survive, so a text that was not changed may not be written anew, and 3.456 must
        // come back from its text as the same double.
        StudentRecord expected = before;
        expected.nAge = 20;
        QCOMPARE(Bytes(record), Bytes(expected));
    }

    void aNewTextGoesInWithItsZeroAndTouchesNothingElse()
    {
        MessageBoxRecorder recorder;
        StudentRecord record = StoredRecord();
        // The stored age of 150 would be refused at OK, so it is first brought into the range.
        record.nAge = 30;
        const StudentRecord before = record;
        EditDlg dlg(&record, 1);
        const INT_PTR result = RunModal(dlg, [&] {
            dlg.Edit(IDC_EDIT_NAME)->setText("Al");
            dlg.Edit(IDC_EDIT_CITY)->setText(QString::fromUtf8("K\xC3\xB6ln"));
            dlg.Edit(IDC_EDIT_GPA)->setText("4");
            QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
        });
        QCOMPARE(result, INT_PTR(IDOK));
        StudentRecord expected = before;
        // Three bytes are the two letters and their zero. Over "Bob" and its zero this leaves
        // "Al", two zeros and then "leftover" just as it was.
        std::memcpy(expected.szName, "Al", 3);
        // The "ö" takes two bytes in UTF-8, so the text and its zero are six. They cover "Pune",
        // its zero and the "o" of the leftovers, and "ld city" stays.
        std::memcpy(expected.szCity, "K\xC3\xB6ln", 6);
        expected.dGPA = 4.0;
        QCOMPARE(Bytes(record), Bytes(expected));
    }

    void cancelAfterAFailedOkLeavesTheRecordAsItWas()
    {
        // The name and age pass and are read before the GPA fails, and none of it may reach the record.
        MessageBoxRecorder recorder;
        StudentRecord record = StoredRecord();
        record.nAge = 30;
        const StudentRecord before = record;
        EditDlg dlg(&record, 1);
        const INT_PTR result = RunModal(dlg, [&] {
            // Every field is changed, and only the GPA of 5.5 is out of range, so a record filled
            // field by field during the checks would show here.
            Fill(dlg, "Changed", "44", "Elsewhere", "Nowhere", "5.5");
            QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
            QTest::mouseClick(dlg.Button(IDCANCEL), Qt::LeftButton);
        });
        QCOMPARE(recorder.boxes.size(), size_t(1));
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(Bytes(record), Bytes(before));
    }

    // Escape must cancel even when it is pressed inside a field whose text has been changed, and
    // no question or write may come of it.
    void escapeCancelsAfterChanges()
    {
        StudentRecord record = StoredRecord();
        const StudentRecord before = record;
        EditDlg dlg(&record, 1);
        const INT_PTR result = RunModal(dlg, [&] {
            Fill(dlg, "X", "20", "Y", "Z", "1");
            QTest::keyClick(dlg.Edit(IDC_EDIT_CITY), Qt::Key_Escape);
        });
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(Bytes(record), Bytes(before));
    }

    // The limit is counted in bytes of UTF-8 and not in characters, because it comes from the 32
    // bytes of the record's field.
    void typingStopsAt31BytesWithoutSplittingACharacter()
    {
        MessageBoxRecorder recorder;
        StudentRecord record{};
        EditDlg dlg(&record, 0);
        QString afterWide, afterNarrow, afterMore, cityAfterEuro, pasted;
        const INT_PTR result = RunModal(dlg, [&] {
            QLineEdit* name = dlg.Edit(IDC_EDIT_NAME);
            name->setFocus();
            // The 29 letters leave two bytes free, which is just enough for one more character of
            // two bytes.
            QTest::keyClicks(name, QString(29, 'a'));
            Type(name, QString(QChar(0xE9)) + QChar(0xE9));  // They take 2 bytes each, so one fits.
            afterWide = name->text();
            QTest::keyClicks(name, "b");  // Nothing is left for it.
            afterNarrow = name->text();
            // Backspace removes the two-byte character and so frees two bytes, which "b" and "c"
            // then fill up to 31.
            QTest::keyClick(name, Qt::Key_Backspace);
            QTest::keyClicks(name, "bcd");  // The "d" would be the 32nd byte.
            afterMore = name->text();

            QLineEdit* city = dlg.Edit(IDC_EDIT_CITY);
            city->setFocus();
            QTest::keyClicks(city, QString(29, 'c'));
            Type(city, QString(QChar(0x20AC)));  // It takes 3 bytes, and 32 would not fit.
            cityAfterEuro = city->text();

            QLineEdit* country = dlg.Edit(IDC_EDIT_COUNTRY);
            // Of the 40 letters pasted, the first 31 are kept, and the paste is not refused as a
            // whole.
            QApplication::clipboard()->setText(QString(40, 'p'));
            country->setFocus();
            country->paste();  // The text is too long, so what fits is taken.
            pasted = country->text();
            QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
        });
        QCOMPARE(afterWide, QString(29, 'a') + QChar(0xE9));
        QCOMPARE(afterNarrow, afterWide);
        QCOMPARE(afterMore, QString(29, 'a') + "bc");
        QCOMPARE(cityAfterEuro, QString(29, 'c'));
        QCOMPARE(pasted, QString(31, 'p'));
        QCOMPARE(recorder.boxes.size(), size_t(0));
        QCOMPARE(result, INT_PTR(IDOK));
        QCOMPARE(QByteArray(record.szName), QByteArray(29, 'a') + "bc");
        QCOMPARE(QByteArray(record.szCountry), QByteArray(31, 'p'));
    }

    void aFieldWithoutItsZeroIsShownWholeAndRefusedUntilShortened()
    {
        MessageBoxRecorder recorder;
        StudentRecord record = StoredRecord();
        record.nAge = 20;
        // Reading this field must stop at its size. Looking for a zero would run on into whatever
        // follows it in the record.
        std::memset(record.szCity, 'C', sizeof record.szCity);  // It takes 32 bytes, with no terminator.
        // The reserved text is set to something recognisable, so the comparison of bytes at the
        // end shows whether it was left alone.
        SetField(record.szReserved2, "must stay");
        const StudentRecord before = record;
        EditDlg dlg(&record, 1);
        QString shown;
        QString message;
        int focusAfter = 0;
        bool selected = false;
        const INT_PTR result = RunModal(dlg, [&] {
            // All 32 letters are shown although typing stops at 31, so opening the dialog does not
            // shorten what the file held.
            shown = dlg.Edit(IDC_EDIT_CITY)->text();
            QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
            if (!recorder.boxes.empty())
                message = QString::fromStdString(recorder.boxes[0].text);
            focusAfter = dlg.FocusedId();
            selected = dlg.WholeTextSelected(IDC_EDIT_CITY);
            QLineEdit* city = dlg.Edit(IDC_EDIT_CITY);
            // The refusal left the whole text selected, and Backspace alone would delete all of
            // it. End clears the selection and puts the cursor last, so only one letter goes.
            QTest::keyClick(city, Qt::Key_End);
            QTest::keyClick(city, Qt::Key_Backspace);
            QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
        });
        QCOMPARE(shown, QString(32, 'C'));
        QCOMPARE(message, QString("The city can hold at most 31 bytes; this one has 32."));
        QCOMPARE(focusAfter, IDC_EDIT_CITY);
        QVERIFY(selected);
        QCOMPARE(recorder.boxes.size(), size_t(1));
        QCOMPARE(result, INT_PTR(IDOK));
        StudentRecord expected = before;
        // After one letter is removed, 31 remain, and the last byte of the field becomes the
        // closing zero that was not there before.
        std::memset(expected.szCity, 'C', 31);
        expected.szCity[31] = '\0';
        QCOMPARE(Bytes(record), Bytes(expected));
    }
};

QTEST_MAIN(StudentEditDlgTest)
#include "StudentEditDlgTest.moc"
