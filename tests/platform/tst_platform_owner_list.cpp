// The list holds only a row count, asks its dialog for each cell it shows or is asked for,
// and behaves to its model's users as any Qt model must.
#include "TestSupport.h"

#include "platform/ListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>


using namespace testsupport;

namespace {

// Cell texts the dialog makes up: "r<row>c<col>", or its own long text for column 2.
class OwnerDlg : public CDialog {
public:
    OwnerDlg() : CDialog(kTemplateId) {}
    CListCtrl m_list;
    int asked = 0;
    std::string longText = std::string(300, 'y');

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1020, m_list); }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (int c = 0; c < 3; ++c) m_list.InsertColumn(c, "H", LVCFMT_LEFT, 40, -1);
        return TRUE;
    }
    void OnGetdispinfo(NMHDR* pNMHDR, LRESULT* pResult) {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
        ++asked;
        if (info->item.iSubItem == 2) {
            info->item.pszText = longText.data();  // its own text, not the list's buffer
        } else {
            const std::string text = "r" + std::to_string(info->item.iItem) + "c" + std::to_string(info->item.iSubItem);
            std::snprintf(info->item.pszText, static_cast<std::size_t>(info->item.cchTextMax), "%s", text.c_str());
        }
        *pResult = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnerDlg, CDialog)
    ON_NOTIFY(LVN_GETDISPINFOA, 1020, &OwnerDlg::OnGetdispinfo)
END_MESSAGE_MAP()

}  // namespace

class TestOwnerList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterResources(); }

    void rowsComeFromTheCountAndTextsFromTheDialog() {
        OwnerDlg dlg;
        QVERIFY(Open(dlg));
        CListCtrl& list = dlg.m_list;
        const QAbstractItemModelTester modelCheck(list.View()->model(),
                                                  QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(list.Model(), &QAbstractItemModel::modelReset);

        QVERIFY(list.SetItemCount(100'000));
        QCOMPARE(list.GetItemCount(), 100'000);       // at once
        QCOMPARE(list.View()->model()->rowCount(), 0);  // the view hears of it in one reset
        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(list.View()->model()->rowCount(), 100'000);

        QCOMPARE(list.GetItemText(70'000, 1), CString("r70000c1"));
        QCOMPARE(list.View()->model()->data(list.Model()->index(5, 0)).toString(), QStringLiteral("r5c0"));
        QCOMPARE(list.GetItemText(3, 2).GetLength(), 300);  // the dialog's own text, whole
        const int askedBefore = dlg.asked;
        QCOMPARE(list.GetItemText(100'000, 0), CString());  // no such row: nothing asked
        QCOMPARE(dlg.asked, askedBefore);

        // a new count is a new list: nothing selected
        QVERIFY(list.SetItemState(4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
        QCOMPARE(list.GetNextItem(-1, LVNI_SELECTED), 4);
        QCOMPARE(list.SendMessage(LVM_SETITEMCOUNT, 10), LRESULT(TRUE));
        QCOMPARE(list.GetNextItem(-1, LVNI_SELECTED), -1);
        QCOMPARE(list.GetItemCount(), 10);
        QCOMPARE(list.GetItemText(9, 0), CString("r9c0"));
        QVERIFY(list.DeleteAllItems());
        QCOMPARE(list.GetItemCount(), 0);
        dlg.EndDialog(IDCANCEL);
    }
};

QTEST_MAIN(TestOwnerList)
#include "tst_platform_owner_list.moc"
