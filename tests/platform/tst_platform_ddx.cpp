// These test data exchange: the reading and showing rules of the Add/Edit form, the four messages,
// the failure's focus and selection, and locale independence (this test also runs under de_DE.UTF-8).
#include "TestSupport.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace testsupport;

namespace {

// Runs a dialog's data exchange against edit fields and compares the members, the field texts and
// the message boxes that result. UpdateData(TRUE) carries the texts into the members through
// DoDataExchange, and UpdateData(FALSE) carries the members back into the fields. The slots
// readAge, readGpa and showValues run once for each row of their _data partners, with a new dialog
// each time, so no row sees another's state. The templates are registered in initTestCase, which
// Qt Test runs before the other slots.
class ExchangeDlg : public CDialog {
public:
    ExchangeDlg() : CDialog(kTemplateId) {}
    CString m_strName;
    int m_nAge = 0;
    double m_dGPA = 0.0;
    int exchanges = 0;

protected:
    // The order matters: a failing step ends the exchange, so a bad age leaves m_dGPA unread while
    // m_strName is already stored. Each range check follows its own read, so a number out of range
    // is in the member by the time it is refused: 101 gives the range message and m_nAge is 101.
    void DoDataExchange(CDataExchange* pDX) override
    {
        ++exchanges;
        DDX_Text(pDX, 1000, m_strName);
        DDX_Text(pDX, 1001, m_nAge);
        DDV_MinMaxInt(pDX, m_nAge, 0, 100);
        DDX_Text(pDX, 1002, m_dGPA);
        DDV_MinMaxDouble(pDX, m_dGPA, 0.0, 5.0);
    }
};

// The cast gives null for a control that is not a QLineEdit, such as the combo 1010, so callers
// pass 1000, 1001 or 1002.
QLineEdit* Edit(CDialog& d, int id)
{
    return qobject_cast<QLineEdit*>(d.ControlWidget(id));
}

// The first two messages are for text that is no number, the other two for a number outside its
// limits. The limits in the wording must agree with those DoDataExchange passes to the range
// checks.
const char* const kInt = "Please enter an integer.";
const char* const kReal = "Please enter a number.";
const char* const kIntRange = "Please enter an integer between 0 and 100.";
const char* const kRealRange = "Please enter a number between 0 and 5.";

}  // namespace

class TestDataExchange : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterResources();
        if (qEnvironmentVariable("QM_EXPECT_DECIMAL_COMMA") == QLatin1String("1")) {
            // The C library's locale is the environment's, so this makes sure it really is a comma one.
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", 3.5);
            QCOMPARE(QByteArray(buf), QByteArray("3,50"));
            // Under a decimal comma atof stops at the point and returns 3. The rows of readGpa
            // expect " 3.5 " to give 3.5 all the same, so the exchange can't rest on the C
            // library's locale.
            QCOMPARE(std::atof("3.5"), 3.0);
        }
    }

    // The whole text must be one decimal integer. Blanks or tabs around it and a leading sign are
    // accepted; letters, a point, a comma, an exponent or a hex prefix after the digits make it no
    // integer at all, so 20.9 is refused, not cut to 20.
    void readAge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");  // Empty means accepted.
        // This is the member after the exchange: the 7 that readAge sets beforehand if the text is
        // no integer, otherwise the number read, even when the range check refuses it.
        QTest::addColumn<int>("value");
        QTest::newRow("100") << "100"
                             << "" << 100;
        QTest::newRow("0") << "0"
                           << "" << 0;
        QTest::newRow("101") << "101" << kIntRange << 101;
        QTest::newRow("-1") << "-1" << kIntRange << -1;
        QTest::newRow("abc") << "abc" << kInt << 7;
        QTest::newRow("empty") << "" << kInt << 7;
        QTest::newRow("blanks") << "   " << kInt << 7;
        QTest::newRow("sign only") << "+" << kInt << 7;
        QTest::newRow("42years") << "42years" << kInt << 7;
        QTest::newRow("12abc") << "12abc" << kInt << 7;
        QTest::newRow("20.9") << "20.9" << kInt << 7;
        QTest::newRow(" 20 ") << " 20 "
                              << "" << 20;
        QTest::newRow("8 tab") << "8\t"
                               << "" << 8;
        QTest::newRow(" +7") << " +7"
                             << "" << 7;
        QTest::newRow("tab 8") << "\t8"
                               << "" << 8;
        QTest::newRow("nan") << "nan" << kInt << 7;
        QTest::newRow("inf") << "inf" << kInt << 7;
        QTest::newRow("1e0") << "1e0" << kInt << 7;
        QTest::newRow("0x10") << "0x10" << kInt << 7;
        QTest::newRow("3,5") << "3,5" << kInt << 7;
        // Too many digits still make an integer, held at the nearest int limit. The message is
        // therefore the one for the range, and the value doesn't wrap round into 0 to 100.
        QTest::newRow("70 digits saturate high") << QString(70, QChar('9')) << kIntRange << INT_MAX;
        QTest::newRow("beyond int saturates low") << "-99999999999" << kIntRange << INT_MIN;
        // This is one more than INT_MAX, the smallest integer that has to be held at the upper
        // limit.
        QTest::newRow("2147483648") << "2147483648" << kIntRange << INT_MAX;
        // The texts here and in the next row are 64 and 63 characters long, and the digit comes
        // last, so a read that stopped short of the end would find only blanks and refuse them.
        QTest::newRow("63 blanks then digit") << QString(63, ' ') + "5"
                                              << "" << 5;
        QTest::newRow("62 blanks then digit") << QString(62, ' ') + "5"
                                              << "" << 5;
    }
    void readAge()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, value);
        ExchangeDlg dlg;
        QVERIFY(dlg.Create());
        MessageBoxRecorder boxes;
        dlg.m_nAge = 7;
        Edit(dlg, 1001)->setText(text);
        // The GPA is valid, so a message can come only from the age.
        Edit(dlg, 1002)->setText("1");
        const BOOL ok = dlg.UpdateData(TRUE);
        QCOMPARE(ok, message.isEmpty() ? TRUE : FALSE);
        if (message.isEmpty()) {
            QCOMPARE(boxes.boxes.size(), size_t(0));
        } else {
            QCOMPARE(boxes.boxes.size(), size_t(1));
            QCOMPARE(QString::fromStdString(boxes.boxes[0].text), message);
        }
        // The member is checked after failures too: "abc" must leave the 7 alone, while "-1" must
        // store -1.
        QCOMPARE(dlg.m_nAge, value);
        dlg.EndDialog(IDCANCEL);
    }

    // A real may lack digits on one side of the point, but not on both, and an exponent needs
    // digits of its own: "4." is 4 and "1e" is refused. The names nan and inf and hex numbers are
    // refused as well. Refused text leaves the 2.5 that readGpa sets beforehand.
    void readGpa_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("value");
        QTest::newRow("5") << "5"
                           << "" << 5.0;
        QTest::newRow("0") << "0"
                           << "" << 0.0;
        QTest::newRow("5.01") << "5.01" << kRealRange << 5.01;
        QTest::newRow("-0.5") << "-0.5" << kRealRange << -0.5;
        QTest::newRow("abc") << "abc" << kReal << 2.5;
        QTest::newRow("empty") << "" << kReal << 2.5;
        QTest::newRow("3,5") << "3,5" << kReal << 2.5;
        QTest::newRow("4.5xyz") << "4.5xyz" << kReal << 2.5;
        QTest::newRow(" 3.5 ") << " 3.5 "
                               << "" << 3.5;
        QTest::newRow("4.5 points") << "4.5 points" << kReal << 2.5;
        QTest::newRow(" +2.25") << " +2.25"
                                << "" << 2.25;
        QTest::newRow(".5") << ".5"
                            << "" << 0.5;
        QTest::newRow("4.") << "4."
                            << "" << 4.0;
        QTest::newRow("point only") << "." << kReal << 2.5;
        QTest::newRow("1e0") << "1e0"
                             << "" << 1.0;
        QTest::newRow("1e") << "1e" << kReal << 2.5;
        QTest::newRow("25E-1") << "25E-1"
                               << "" << 2.5;
        QTest::newRow("nan") << "nan" << kReal << 2.5;
        QTest::newRow("inf") << "inf" << kReal << 2.5;
        QTest::newRow("-inf") << "-inf" << kReal << 2.5;
        QTest::newRow("0x10") << "0x10" << kReal << 2.5;
        // An overflowing number is still a number: it becomes infinity and fails the range,
        // whereas the word "inf" is refused as no number.
        QTest::newRow("1e999") << "1e999" << kRealRange << qInf();
        // Two characters, 67 zeros and the 1 make 70. The 1 stands at the 68th decimal place,
        // hence 1e-68; losing the last character would give 0.
        QTest::newRow("70 characters") << "0." + QString(67, '0') + "1"
                                       << "" << 1e-68;
        QTest::newRow("399 blanks then digit") << QString(399, ' ') + "1"
                                               << "" << 1.0;
        QTest::newRow("398 blanks then digit") << QString(398, ' ') + "1"
                                               << "" << 1.0;
    }
    void readGpa()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(double, value);
        ExchangeDlg dlg;
        QVERIFY(dlg.Create());
        MessageBoxRecorder boxes;
        dlg.m_dGPA = 2.5;
        // The age is exchanged first, so it must pass, or the exchange would end before it reached
        // the GPA.
        Edit(dlg, 1001)->setText("20");
        Edit(dlg, 1002)->setText(text);
        const BOOL ok = dlg.UpdateData(TRUE);
        QCOMPARE(ok, message.isEmpty() ? TRUE : FALSE);
        QCOMPARE(boxes.boxes.size(), message.isEmpty() ? size_t(0) : size_t(1));
        if (!message.isEmpty())
            QCOMPARE(QString::fromStdString(boxes.boxes[0].text), message);
        // QCOMPARE allows doubles a relative difference only, so even 1e-68 is told apart from 0.
        QCOMPARE(dlg.m_dGPA, value);
        dlg.EndDialog(IDCANCEL);
    }

    void showValues_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<double>("gpa");
        QTest::addColumn<QString>("ageText");
        QTest::addColumn<QString>("gpaText");
        QTest::newRow("zeros") << 0 << 0.0 << "0"
                               << "0";
        QTest::newRow("3.456") << 23 << 3.456 << "23"
                               << "3.456";
        QTest::newRow("5") << 150 << 5.0 << "150"
                           << "5";
        QTest::newRow("3.5") << -4 << 3.5 << "-4"
                             << "3.5";
        // The binary sum is slightly more than 0.3. Fifteen significant digits round the excess
        // away, as they do for the 2.28 below, and leave fifteen threes for 1/3.
        QTest::newRow("0.1+0.2") << 1 << 0.1 + 0.2 << "1"
                                 << "0.3";
        QTest::newRow("1e20") << INT_MIN << 1e20 << "-2147483648"
                              << "1e+20";
        QTest::newRow("2.28 generated") << 2 << 28 / 100.0 + 2.0 << "2"
                                        << "2.28";
        QTest::newRow("1/3") << 2 << 1.0 / 3 << "2"
                             << "0.333333333333333";
    }
    void showValues()
    {
        QFETCH(int, age);
        QFETCH(double, gpa);
        QFETCH(QString, ageText);
        QFETCH(QString, gpaText);
        ExchangeDlg dlg;
        QVERIFY(dlg.Create());  // The base OnInitDialog shows the members, '0' and '0'.
        QCOMPARE(Edit(dlg, 1001)->text(), QStringLiteral("0"));
        QCOMPARE(Edit(dlg, 1002)->text(), QStringLiteral("0"));
        MessageBoxRecorder boxes;
        dlg.m_nAge = age;
        dlg.m_dGPA = gpa;
        // DoDataExchange calls the range checks in this direction too, and they must let ages such
        // as 150 and -4 and a GPA of 1e20 pass.
        QVERIFY(dlg.UpdateData(FALSE));  // Out-of-range values are shown without a word.
        QCOMPARE(boxes.boxes.size(), size_t(0));
        QCOMPARE(Edit(dlg, 1001)->text(), ageText);
        QCOMPARE(Edit(dlg, 1002)->text(), gpaText);
        dlg.EndDialog(IDCANCEL);
    }

    void failureShowsOneMessageAndSelectsTheField()
    {
        ExchangeDlg dlg;
        QVERIFY(Open(dlg));
        MessageBoxRecorder boxes;
        Edit(dlg, 1000)->setText("Ann");
        Edit(dlg, 1001)->setText("abc");
        // Both numbers are bad, so a single message shows that the exchange stopped at the first.
        Edit(dlg, 1002)->setText("xyz");
        dlg.m_strName = "before";
        QVERIFY(!dlg.UpdateData(TRUE));
        QCOMPARE(boxes.boxes.size(), size_t(1));  // Only the age is reported.
        QCOMPARE(boxes.boxes[0].text, std::string(kInt));
        QCOMPARE(boxes.boxes[0].owner, dlg.GetSafeHwnd());
        QCOMPARE(boxes.boxes[0].caption, std::string(AfxGetAppName()));
        // The mask keeps the icon bits of the type and drops the button bits, so only the icon is
        // compared.
        QCOMPARE(boxes.boxes[0].type & 0xF0u, MB_ICONEXCLAMATION);
        QCOMPARE(dlg.m_strName, CString("Ann"));  // The steps before the failing one ran.
        // The focus may arrive only once events are processed, so this retries while the event
        // loop runs.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit(dlg, 1001)));
        QCOMPARE(Edit(dlg, 1001)->selectedText(), QStringLiteral("abc"));

        // The second number fails its range.
        Edit(dlg, 1001)->setText("30");
        Edit(dlg, 1002)->setText("7.5");
        QVERIFY(!dlg.UpdateData(TRUE));
        QCOMPARE(boxes.boxes.size(), size_t(2));
        QCOMPARE(boxes.boxes[1].text, std::string(kRealRange));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit(dlg, 1002)));
        QCOMPARE(Edit(dlg, 1002)->selectedText(), QStringLiteral("7.5"));

        // The base OnOK ends only after the exchange passed.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // The result is -1 while the dialog has not ended. The 7.5 still in the field fails again,
        // which opens the third box.
        QCOMPARE(dlg.GetModalResult(), -1);
        QCOMPARE(boxes.boxes.size(), size_t(3));
        Edit(dlg, 1002)->setText("4.5");
        // Now 30 and 4.5 both pass, so OnOK ends the dialog itself and no EndDialog call follows.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        QCOMPARE(dlg.GetModalResult(), IDOK);
        QCOMPARE(dlg.m_nAge, 30);
        QCOMPARE(dlg.m_dGPA, 4.5);
    }

    void theRealMessageBox()
    {
        // Without the seam, a warning box with OK is owned by the dialog and captioned with the title.
        ExchangeDlg dlg;
        QVERIFY(Open(dlg));
        // An empty field is no integer, so the age fails with the same message as the "empty" row
        // of readAge.
        Edit(dlg, 1001)->setText("");
        RealMessageBoxAnswer box;  // It answers the box that UpdateData opens.
        QVERIFY(!dlg.UpdateData(TRUE));
        QCOMPARE(box.text, QString(kInt));
        QCOMPARE(box.title, QString::fromUtf8(AfxGetAppName()));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.parent, dlg.GetSafeHwnd());
        QCOMPARE(QString::fromUtf8(AfxGetAppName()), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
        dlg.EndDialog(IDCANCEL);
    }

    void numberTextIsLocaleFree()
    {
        QCOMPARE(qm::FormatInt(-42), std::string("-42"));
        QCOMPARE(qm::FormatInt(0), std::string("0"));
        QCOMPARE(qm::FormatG(3.456), std::string("3.456"));
        // Fixed notation reaches down to 0.0001; the next power of ten switches to an exponent of
        // at least two digits. Large numbers switch when they need more than fifteen digits.
        QCOMPARE(qm::FormatG(0.0001), std::string("0.0001"));
        QCOMPARE(qm::FormatG(0.00001), std::string("1e-05"));
        QCOMPARE(qm::FormatG(123456789012345678.0), std::string("1.23456789012346e+17"));
        char buf[8];
        // The return value is the full length, 9, although the 8 bytes hold only seven digits and
        // the terminating null. A result not below the buffer's size thus tells that the text was
        // cut.
        QCOMPARE(qm::FormatInt(buf, sizeof buf, 123456789), 9);
        QCOMPARE(QByteArray(buf), QByteArray("1234567"));

        // Unlike the dialog's fields, these functions read the number at the front and ignore what
        // follows, and give 0 when there is none. So "3,5" is 3 here but an error in the form.
        QCOMPARE(qm::CAtoi("  -12abc"), -12);
        QCOMPARE(qm::CAtoi("abc"), 0);
        QCOMPARE(qm::CAtoi("23"), 23);
        QCOMPARE(qm::CAtof("3.50"), 3.5);
        QCOMPARE(qm::CAtof("2.28"), 2.28);
        QCOMPARE(qm::CAtof("3,5"), 3.0);
        QCOMPARE(qm::CAtof("x"), 0.0);
        QCOMPARE(qm::CAtof("inf"), qInf());  // The grammar of atof is wider than the dialog's.
        QVERIFY(qIsNaN(qm::CAtof("nan")));
        QCOMPARE(qm::CAtof("0x10"), 16.0);
        // ScanInt takes the 0 and stops at the x, where CAtof above reads the same text as hex 16.
        QCOMPARE(qm::ScanInt("0x10"), std::optional<int>(0));
        // ScanDouble returns an empty result for "inf", in line with the refusal in readGpa.
        QVERIFY(!qm::ScanDouble("inf"));
    }
};

QTEST_MAIN(TestDataExchange)
#include "tst_platform_ddx.moc"
