// These test CString at the widget boundary, the byte-limited edit, the list and combo stores
// and their publication, and the shell request.
#include "TestSupport.h"
#include "Typing.h"
#include "UrlCatcher.h"
#include "platform/ListModel.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QUrl>

#include <cstdio>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// The tiny dialog with its list and combo bound to members. A test sets cells first and the item
// count second, and the list then fetches each text through OnGetdispinfo.
class Dlg : public CDialog {
public:
    Dlg() : CDialog(kTemplateId) {}
    CListCtrl m_list;
    CComboBox m_combo;
    CString m_str;
    // The list's rows show these, a row's cells in column order; nothing is beyond them.
    std::vector<std::vector<std::string>> cells;

protected:
    // The DDX_Control lines tie the members to their controls, so m_list and m_combo are used only
    // after the dialog is open. DDX_CBString works both ways: UpdateData(TRUE) copies the selected
    // text to m_str, UpdateData(FALSE) selects by m_str.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 1020, m_list);
        DDX_Control(pDX, 1010, m_combo);
        DDX_CBString(pDX, 1010, m_str);
    }
    void OnGetdispinfo(NMHDR* p, LRESULT* r)
    {
        auto& item = reinterpret_cast<NMLVDISPINFOA*>(p)->item;
        const auto row = static_cast<std::size_t>(item.iItem), col = static_cast<std::size_t>(item.iSubItem);
        // A row or column outside cells answers with an empty text instead of indexing past the
        // vectors.
        const std::string text = row < cells.size() && col < cells[row].size() ? cells[row][col] : "";
        // The buffer belongs to the caller; snprintf cuts the text to cchTextMax and still ends it
        // with a null.
        std::snprintf(item.pszText, static_cast<std::size_t>(item.cchTextMax), "%s", text.c_str());
        *r = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Dlg, CDialog)
ON_NOTIFY(LVN_GETDISPINFOA, 1020, &Dlg::OnGetdispinfo)
END_MESSAGE_MAP()

QLineEdit* Edit(CDialog& d, int id)
{
    // The cast gives null for a widget that is not a QLineEdit. The callers use the result
    // unchecked, so id must be that of an edit, 1000 to 1002.
    return qobject_cast<QLineEdit*>(d.ControlWidget(id));
}

}  // namespace

class TestControls : public QObject {
    Q_OBJECT
private slots:
    // A dialog names its template only by id, so the templates are registered before the first one
    // is made.
    void initTestCase() { RegisterResources(); }

    void bytesToDisplay()
    {
        QCOMPARE(qm::BytesToDisplay("plain"), QStringLiteral("plain"));
        QCOMPARE(qm::BytesToDisplay("Zo\xC3\xAB"), QString::fromUtf8("Zo\xC3\xAB"));
        QCOMPARE(qm::BytesToDisplay("\xE9t\xE9"), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));  // It is Windows-1252.
        QCOMPARE(qm::BytesToDisplay("\x80"), QString(QChar(0x20AC)));
        QCOMPARE(qm::BytesToDisplay("\x81"), QString(QChar(0x81)));
        QCOMPARE(qm::BytesToDisplay("a\xC3\xA9\xE9"), QString::fromUtf8("a\xC3\xA9\xC3\xA9"));            // It is mixed.
        QCOMPARE(qm::BytesToDisplay("\xC0\xAF"), QString::fromUtf8("\xC3\x80\xC2\xAF"));                  // It is overlong.
        QCOMPARE(qm::BytesToDisplay("\xED\xA0\x80"), QString::fromUtf8("\xC3\xAD\xC2\xA0\xE2\x82\xAC"));  // It is a surrogate.
    }

    void unchangedTextKeepsItsBytes()
    {
        Dlg dlg;
        QVERIFY(Open(dlg));
        CWnd* edit = dlg.GetDlgItem(1000);
        QVERIFY(edit);
        const std::string cp1252 = "Andr\xE9 M\xFCller\x80";
        edit->SetWindowText(cp1252.c_str());
        QCOMPARE(Edit(dlg, 1000)->text(), QString::fromUtf8("Andr\xC3\xA9 M\xC3\xBCller\xE2\x82\xAC"));
        QCOMPARE(edit->GetWindowText().Bytes(), cp1252);  // The original bytes come back exactly.
        // The user changes it, and now the text goes back as UTF-8.
        Edit(dlg, 1000)->setFocus();
        Edit(dlg, 1000)->end(false);
        QTest::keyClicks(Edit(dlg, 1000), "x");
        QCOMPARE(edit->GetWindowText().Bytes(), std::string("Andr\xC3\xA9 M\xC3\xBCller\xE2\x82\xACx"));
        // Valid UTF-8 round-trips too, through DDX_Text.
        edit->SetWindowText("Zo\xC3\xAB");
        QCOMPARE(edit->GetWindowText(), CString("Zo\xC3\xAB"));
        // List cells and combo items keep their bytes.
        dlg.m_list.InsertColumn(0, "Name");
        dlg.cells = {{cp1252}};
        dlg.m_list.SetItemCount(1);
        QCOMPARE(dlg.m_list.GetItemText(0, 0).Bytes(), cp1252);
        QCoreApplication::processEvents();
        QCOMPARE(dlg.m_list.Model()->data(dlg.m_list.Model()->index(0, 0), Qt::DisplayRole).toString(),
                 qm::BytesToDisplay(cp1252));
        dlg.m_combo.AddString(cp1252.c_str());
        CString item;
        dlg.m_combo.GetLBText(0, item);
        QCOMPARE(item.Bytes(), cp1252);
        dlg.m_combo.SetCurSel(0);
        QVERIFY(dlg.UpdateData(TRUE));
        QCOMPARE(dlg.m_str.Bytes(), cp1252);  // DDX_CBString gives the selected item's text.
        dlg.m_combo.SetCurSel(-1);
        QVERIFY(dlg.UpdateData(TRUE));
        QCOMPARE(dlg.m_str, CString(""));
        // The caption keeps its bytes too.
        dlg.SetWindowText("Caf\xE9");
        QCOMPARE(dlg.GetSafeHwnd()->windowTitle(), QString::fromUtf8("Caf\xC3\xA9"));
        QCOMPARE(dlg.GetWindowText(), CString("Caf\xE9"));
        dlg.EndDialog(IDCANCEL);
    }

    void byteLimitedEdit()
    {
        Dlg dlg;
        QVERIFY(Open(dlg));
        auto* edit = static_cast<CEdit*>(dlg.GetDlgItem(1000));
        edit->SetLimitText(31);
        int beeps = 0;
        const qm::BeepHandler previous = qm::SetBeepHandler([&] { ++beeps; });
        QLineEdit* e = Edit(dlg, 1000);
        e->setFocus();
        QTest::keyClicks(e, QString(29, 'a'));
        QCOMPARE(e->text().size(), 29);
        Type(e, QString::fromUtf8("\xC3\xA9"));  // Two bytes make 31.
        QCOMPARE(e->text().toUtf8().size(), 31);
        QCOMPARE(beeps, 0);
        QTest::keyClicks(e, "b");  // A 32nd byte is refused, with a beep.
        QCOMPARE(e->text().toUtf8().size(), 31);
        QCOMPARE(beeps, 1);
        QTest::keyClick(e, Qt::Key_Backspace);  // That leaves 29 bytes.
        QCOMPARE(e->text().toUtf8().size(), 29);
        Type(e, QString::fromUtf8("\xE2\x82\xAC"));  // Three bytes would make 32, so it is refused, not split.
        QCOMPARE(e->text().toUtf8().size(), 29);
        QCOMPARE(beeps, 2);
        Type(e, QString::fromUtf8("\xC3\xBC"));  // Two bytes make 31.
        QCOMPARE(e->text().toUtf8().size(), 31);
        QCOMPARE(beeps, 2);

        // A paste takes the whole characters that fit, and beeps when it is cut.
        const auto paste = [&](const QString& into, int cursor, const QString& text) {
            edit->SetWindowText(into.toUtf8().constData());
            e->setCursorPosition(cursor);
            QGuiApplication::clipboard()->setText(text);
            e->paste();
            return e->text();
        };
        const QString cjk = QString::fromUtf8("\xE5\xAD\xA6");    // It takes 3 bytes.
        const QString accented = QString::fromUtf8("e\xCC\x81");  // An e and a combining accent take 3 bytes.
        beeps = 0;
        QCOMPARE(paste("", 0, QString(40, 'x')), QString(31, 'x'));
        QCOMPARE(beeps, 1);
        QCOMPARE(paste("", 0, cjk.repeated(11)), cjk.repeated(10));  // Of 33 bytes, 30 go in.
        QCOMPARE(beeps, 2);
        QCOMPARE(paste("", 0, accented.repeated(11)), accented.repeated(10));  // The bare e never goes in.
        QCOMPARE(paste(QString(29, 'a'), 10, "xyz"), QString(10, 'a') + "xy" + QString(19, 'a'));
        QCOMPARE(e->cursorPosition(), 12);
        QCOMPARE(paste(QString(30, 'a'), 30, cjk), QString(30, 'a'));  // Nothing fits, so it stays as it was.
        QCOMPARE(beeps, 5);
        QCOMPARE(paste("", 0, QString(31, 'y')), QString(31, 'y'));  // It all fits, so there is no beep.
        QCOMPARE(beeps, 5);
        // A paste over a selection makes room for itself.
        edit->SetWindowText(std::string(31, 'a').c_str());
        e->selectAll();
        e->paste();
        QCOMPARE(e->text(), QString(31, 'y'));
        QCOMPARE(beeps, 5);

        // The program's own text is not cut, and can still be shortened.
        edit->SetWindowText(std::string(40, 'z').c_str());
        QCOMPARE(e->text().size(), 40);
        QCOMPARE(beeps, 5);
        e->end(false);
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text().size(), 39);
        QTest::keyClicks(e, "q");
        QCOMPARE(e->text().size(), 39);
        qm::SetBeepHandler(previous);
        dlg.EndDialog(IDCANCEL);
    }

    void listPublicationAndSelection()
    {
        Dlg dlg;
        QVERIFY(Open(dlg));
        CListCtrl& list = dlg.m_list;
        const QAbstractItemModelTester modelCheck(list.View()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const char* heads[] = {"No", "Name", "Age", "City", "Country", "GPA"};
        const int widths[] = {50, 80, 50, 70, 60, 50};
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(list.InsertColumn(c, heads[c], LVCFMT_LEFT, -1, -1), c);
            list.SetColumnWidth(c, widths[c]);
        }
        for (int c = 0; c < 6; ++c)
            QCOMPARE(list.View()->header()->sectionSize(c), widths[c]);
        QCOMPARE(list.Model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Country"));
        QSignalSpy resets(list.Model(), &QAbstractItemModel::modelReset);
        auto fill = [&](int n) {
            dlg.cells.clear();
            for (int i = 0; i < n; ++i)
                dlg.cells.push_back(
                    {qm::FormatInt(i + 1), "name" + std::to_string(i), qm::FormatInt(20 + i), "City", "", "3.50"});
            list.DeleteAllItems();
            list.SetItemCount(n);
        };
        fill(5);
        QCOMPARE(list.GetItemCount(), 5);  // The list answers at once.
        QCOMPARE(resets.count(), 0);       // The view hears of it later, in one reset.
        QCOMPARE(list.View()->model()->rowCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(list.View()->model()->rowCount(), 5);
        QCOMPARE(list.GetItemText(3, 1), CString("name3"));
        QCOMPARE(list.GetItemText(3, 5), CString("3.50"));
        QCOMPARE(list.GetItemText(3, 4), CString(""));
        QCOMPARE(list.GetItemText(9, 0), CString(""));
        // Selection and GetNextItem follow.
        QVERIFY(list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
        QCOMPARE(list.GetNextItem(-1, LVNI_SELECTED), 3);
        QCOMPARE(list.GetNextItem(3, LVNI_SELECTED), -1);
        QCOMPARE(list.GetNextItem(-1, LVNI_ALL), 0);
        QVERIFY(list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED));  // The selection is single.
        QCOMPARE(list.GetNextItem(-1, LVNI_SELECTED), 4);
        QCOMPARE(list.View()->selectionModel()->selectedRows().size(), 1);
        QVERIFY(!list.SetItemState(5, LVIS_SELECTED, LVIS_SELECTED));  // There is no such row.
        // Deleting all leaves no rows and no selection (also before the event loop ran).
        resets.clear();
        fill(3);
        QCOMPARE(list.GetNextItem(-1, LVNI_SELECTED), -1);
        QCOMPARE(list.GetItemCount(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 1);
        QVERIFY(list.DeleteAllItems());
        QCOMPARE(list.GetItemCount(), 0);
        QCOMPARE(list.GetNextItem(-1, LVNI_SELECTED), -1);
        // The view has no sorting, no editing, and selects whole rows.
        QVERIFY(!list.View()->isSortingEnabled());
        QCOMPARE(list.View()->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list.View()->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list.View()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!list.View()->tabKeyNavigation());
        dlg.EndDialog(IDCANCEL);
    }

    void comboStore()
    {
        Dlg dlg;
        QVERIFY(Open(dlg));
        CComboBox& box = dlg.m_combo;
        auto* qbox = static_cast<QComboBox*>(dlg.ControlWidget(1010));
        const QAbstractItemModelTester modelCheck(qbox->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(box.GetCount(), 0);
        for (const char* s : {"All", "Name", "Age", "City", "Country", "GPA"})
            box.AddString(s);
        QCOMPARE(box.GetCount(), 6);
        QCOMPARE(box.GetCurSel(), -1);
        QCoreApplication::processEvents();
        QCOMPARE(qbox->currentIndex(), -1);  // Adding selects nothing.
        QCOMPARE(qbox->currentText(), QString());
        QCOMPARE(qbox->count(), 6);
        QCOMPARE(box.SetCurSel(0), 0);
        QCOMPARE(qbox->currentText(), QStringLiteral("All"));
        QCOMPARE(box.SetCurSel(6), CB_ERR);
        QCOMPARE(box.GetCurSel(), -1);
        box.SetCurSel(2);
        QCOMPARE(box.AddString("Extra"), 6);  // Adding keeps the selection.
        QCOMPARE(box.GetCurSel(), 2);
        CString s;
        box.GetLBText(2, s);
        QCOMPARE(s, CString("Age"));
        box.ResetContent();
        QCOMPARE(box.GetCurSel(), -1);
        QCOMPARE(box.GetCount(), 0);
        box.SendMessage(WM_CLEAR);
        QCoreApplication::processEvents();
        QCOMPARE(qbox->count(), 0);
        QCOMPARE(qbox->currentText(), QString());
        QCOMPARE(box.AddString("x"), 0);
        QCOMPARE(box.SetCurSel(0), 0);
        QCOMPARE(box.GetCurSel(), 0);
        box.ResetContent();
        QCOMPARE(box.GetCount(), 0);
        QCOMPARE(box.GetCurSel(), -1);
        // Many items are emptied at once.
        for (int i = 0; i < 200000; ++i)
            box.AddString(qm::FormatInt(i).c_str());
        QCOMPARE(box.GetCount(), 200000);
        QCoreApplication::processEvents();
        QCOMPARE(qbox->count(), 200000);
        box.GetLBText(199999, s);
        QCOMPARE(s, CString("199999"));
        box.ResetContent();
        QCOMPARE(box.GetCount(), 0);
        // DDX_CBString loading selects the first item that begins with the text.
        for (const char* t : {"Paris", "paris", "Rome"})
            box.AddString(t);
        dlg.m_str = "ro";
        dlg.UpdateData(FALSE);
        QCOMPARE(box.GetCurSel(), 2);
        dlg.EndDialog(IDCANCEL);
    }

    void shellOpen()
    {
        UrlCatcher catcher;
        HINSTANCE h = ShellExecuteA(nullptr, "open", "https://www.quillmere.example", nullptr, nullptr, SW_SHOWNORMAL);
        QVERIFY(qm::ShellSucceeded(h));
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0], QUrl("https://www.quillmere.example"));
        // A verb other than "open" must report failure and pass nothing on, so the catcher still
        // holds one URL.
        QVERIFY(!qm::ShellSucceeded(ShellExecuteA(nullptr, "print", "https://x.example", nullptr, nullptr, 1)));
        QCOMPARE(catcher.urls.size(), 1);
    }

    void appObject()
    {
        QVERIFY(AfxGetApp() == nullptr);  // Tests have none...
        {
            struct App : CWinApp {
                BOOL InitInstance() override
                {
                    ran = true;
                    return FALSE;
                }
                bool ran = false;
            } app;
            QCOMPARE(AfxGetApp(), static_cast<CWinApp*>(&app));
            QCOMPARE(qm::RunApplication(), 0);
            QVERIFY(app.ran);
            QCOMPARE(QString(app.m_pszAppName), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
            LRESULT r = 0;
            QVERIFY(app.OnWndMsg(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0, &r));  // ID_HELP goes to OnHelp.
            INITCOMMONCONTROLSEX icc;
            icc.dwICC = ICC_WIN95_CLASSES;
            QVERIFY(InitCommonControlsEx(&icc));
            AfxEnableControlContainer();
        }
        QVERIFY(AfxGetApp() == nullptr);  // ...and it unregisters at destruction.
    }
};

QTEST_MAIN(TestControls)
#include "tst_platform_controls.moc"
