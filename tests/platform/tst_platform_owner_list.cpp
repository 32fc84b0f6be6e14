// The list holds only a row count, asks its dialog for each cell it shows or is asked for,
// and behaves to its model's users as any Qt model must.
#include "TestSupport.h"

#include "platform/ListModel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

using namespace testsupport;

namespace {

// The dialog makes up the cell texts: "r<row>c<col>", or its own long text for column 2.
class OwnerDlg : public CDialog {
public:
    OwnerDlg() : CDialog(kTemplateId) {}
    CListCtrl m_list;
    int asked = 0;
    std::string longText = std::string(300, 'y');

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1020, m_list); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        for (int c = 0; c < 3; ++c)
            m_list.InsertColumn(c, "H", LVCFMT_LEFT, 40, -1);
        return TRUE;
    }
    void OnGetdispinfo(NMHDR* pNMHDR, LRESULT* pResult)
    {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
        ++asked;
        if (info->item.iSubItem == 2) {
            info->item.pszText = longText.data();  // The dialog points at its own text, not the list's buffer.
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

    void rowsComeFromTheCountAndTextsFromTheDialog()
    {
        OwnerDlg dlg;
        QVERIFY(Open(dlg));
        CListCtrl& list = dlg.m_list;
        const QAbstractItemModelTester modelCheck(list.View()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(list.Model(), &QAbstractItemModel::modelReset);

        QVERIFY(list.SetItemCount(100'000));
        QCOMPARE(list.GetItemCount(), 100'000);         // The count is there at once.
        QCOMPARE(list.View()->model()->rowCount(), 0);  // The view hears of it in one reset.
        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(list.View()->model()->rowCount(), 100'000);

        QCOMPARE(list.GetItemText(70'000, 1), CString("r70000c1"));
        QCOMPARE(list.View()->model()->data(list.Model()->index(5, 0)).toString(), QStringLiteral("r5c0"));
        QCOMPARE(list.GetItemText(3, 2).GetLength(), 300);  // The dialog's own text comes back whole.
        const int askedBefore = dlg.asked;
        QCOMPARE(list.GetItemText(100'000, 0), CString());  // There is no such row, so nothing is asked.
        QCOMPARE(dlg.asked, askedBefore);

        // A new count is a new list, with nothing selected.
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

    // The list finds its rows by arithmetic; they stand where Qt's table view with a row header
    // puts them, in a viewport of the same size: the same cells' rectangles, cells under a
    // point, scroll bar ranges and steps, rows the keys go to and scrolls into view.
    void rowsStandWhereTheTableViewPutsThem()
    {
        OwnerDlg dlg;
        QVERIFY(Open(dlg));
        CListCtrl& list = dlg.m_list;
        for (int c = 0; c < 3; ++c)
            list.SetColumnWidth(c, 160);  // Together the columns are wider than the list.
        QVERIFY(list.SetItemCount(100'000));
        QCoreApplication::processEvents();
        qm::ListView* view = list.View();
        QTableView table;
        table.setModel(view->model());
        table.setFont(view->font());
        table.setFrameShape(view->frameShape());
        table.setShowGrid(false);
        table.setWordWrap(false);
        table.setTabKeyNavigation(false);
        table.setSelectionMode(QAbstractItemView::SingleSelection);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        table.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        table.setCornerButtonEnabled(false);
        table.verticalHeader()->hide();
        table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table.verticalHeader()->setMinimumSectionSize(1);
        table.verticalHeader()->setDefaultSectionSize(view->visualRect(view->model()->index(0, 0)).height());
        for (int c = 0; c < 3; ++c)
            table.setColumnWidth(c, view->columnWidth(c));
        table.resize(view->size());
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCoreApplication::processEvents();
        QCOMPARE(table.viewport()->geometry(), view->viewport()->geometry());
        for (auto bar : {&QAbstractScrollArea::verticalScrollBar, &QAbstractScrollArea::horizontalScrollBar}) {
            QCOMPARE((view->*bar)()->maximum(), (table.*bar)()->maximum());
            QCOMPARE((view->*bar)()->pageStep(), (table.*bar)()->pageStep());
            QCOMPARE((view->*bar)()->singleStep(), (table.*bar)()->singleStep());
        }

        const auto same = [&](const char* where) {
            QVERIFY2(view->verticalScrollBar()->value() == table.verticalScrollBar()->value(), where);
            QVERIFY2(view->horizontalScrollBar()->value() == table.horizontalScrollBar()->value(), where);
            QVERIFY2(view->currentIndex().row() == table.currentIndex().row(), where);
            const int top = view->verticalScrollBar()->value();
            for (int row = std::max(0, top - 1); row < std::min(100'000, top + 40); ++row)
                for (int col = 0; col < 3; ++col) {
                    const QModelIndex index = view->model()->index(row, col);
                    QVERIFY2(view->visualRect(index) == table.visualRect(index), where);
                }
            for (int y = -2; y < view->viewport()->height() + 30; y += 3)
                for (int x : {0, 100, 170, 400}) {
                    QVERIFY2(view->indexAt(QPoint(x, y)) == table.indexAt(QPoint(x, y)), where);
                }
        };
        same("at the top");
        for (int value : {1234, 99'000, view->verticalScrollBar()->maximum()}) {
            view->verticalScrollBar()->setValue(value);
            table.verticalScrollBar()->setValue(value);
            same("scrolled");
        }
        view->horizontalScrollBar()->setValue(90);
        table.horizontalScrollBar()->setValue(90);
        same("scrolled across");

        // Keys move from a row in the middle.
        for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(view), static_cast<QAbstractItemView*>(&table)})
            v->setCurrentIndex(v->model()->index(50'000, 1));
        for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_PageUp,
                            Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Up}) {
            QTest::keyClick(view, key);
            QTest::keyClick(&table, key);
            same("after a key");
        }
        // Rows are scrolled into view, each way, from out of sight above and below and from in sight.
        using Hint = QAbstractItemView::ScrollHint;
        for (Hint hint : {Hint::EnsureVisible, Hint::PositionAtTop, Hint::PositionAtBottom, Hint::PositionAtCenter})
            for (int row : {0, 3, 50'010, 50'000, 99'999, 70'000}) {
                for (int col : {0, 2}) {
                    const QModelIndex index = view->model()->index(row, col);
                    view->scrollTo(index, hint);
                    table.scrollTo(index, hint);
                    same("scrolled to a row");
                }
            }
        // A click selects the row under it.
        const QPoint point(30, view->visualRect(view->model()->index(table.verticalScrollBar()->value() + 2, 0)).center().y());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, point);
        same("clicked");
        QCOMPARE(view->selectionModel()->selectedRows(), table.selectionModel()->selectedRows());
        QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
        dlg.EndDialog(IDCANCEL);
    }
};

QTEST_MAIN(TestOwnerList)
#include "tst_platform_owner_list.moc"
