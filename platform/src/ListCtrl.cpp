#include "platform/ListCtrl.h"

#include "ControlClass.h"
#include "platform/ListModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>


namespace qm {

ListView::ListView(QWidget* parent, int id) : QTreeView(parent), m_model(new ListModel(this)), m_id(id) {
    setModel(m_model);
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* h = header();
    h->setStretchLastSection(false);
    h->setSectionsMovable(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSortIndicatorShown(false);
    h->setSectionsClickable(true);
    // never size a column to its contents (a double click on a divider would)
    disconnect(h, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    h->viewport()->installEventFilter(this);
    h->installEventFilter(this);
}

void ListView::notify(UINT code, int item, int subItem, QPoint pos) {
    if (code == HDN_ITEMDBLCLICKA) {
        NMHEADERA nm;
        nm.hdr.hwndFrom = header();
        nm.hdr.idFrom = 0;  // the header's own id
        nm.hdr.code = code;
        nm.iItem = item;
        nm.iButton = 0;
        detail::NotifyOwner(this, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
        return;
    }
    NMITEMACTIVATE nm;
    nm.hdr.hwndFrom = this;
    nm.hdr.idFrom = static_cast<UINT_PTR>(m_id);
    nm.hdr.code = code;
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = POINT{pos.x(), pos.y()};
    detail::NotifyOwner(this, WM_NOTIFY, static_cast<WPARAM>(m_id), reinterpret_cast<LPARAM>(&nm));
}

void ListView::mouseDoubleClickEvent(QMouseEvent* e) {
    // the view selects (and would activate) first; then the notification, anywhere in the rows area
    QTreeView::mouseDoubleClickEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    const QModelIndex idx = indexAt(p);
    notify(NM_DBLCLK, idx.isValid() ? idx.row() : -1, idx.isValid() ? idx.column() : 0, p);
}

bool ListView::eventFilter(QObject* o, QEvent* e) {
    QHeaderView* h = header();
    if ((o == h || o == h->viewport()) && e->type() == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            const int x = me->position().toPoint().x();
            const int section = h->logicalIndexAt(x);
            // a double click on a divider is not one on a heading
            bool onDivider = false;
            if (section >= 0) {
                const int left = h->sectionViewportPosition(section);
                const int right = left + h->sectionSize(section);
                const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, h);
                onDivider = (x - left < grip && section > 0) || right - x < grip;
            }
            if (section >= 0 && !onDivider) notify(HDN_ITEMDBLCLICKA, section, 0, me->position().toPoint());
            return true;  // nothing else: no sorting, no sizing to contents
        }
    }
    return QTreeView::eventFilter(o, e);
}

}  // namespace qm

namespace {
QWidget* BuildList(QWidget* window, const qm::ControlTemplate& c, const QRect& r) {
    auto* lv = new qm::ListView(window, c.id);
    lv->setFrameShape((c.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    qm::detail::SetTabStop(lv, c.style);
    lv->setGeometry(r);
    return lv;
}
}  // namespace

const qm::detail::ControlClass qm::detail::kListClass{&BuildList, &qm::detail::Wrap<CListCtrl>};

qm::ListView* CListCtrl::View() const {
    const QWidget* w = m_wnd.data();
    if (w != m_viewOf) {
        m_viewOf = w;
        m_view = qobject_cast<qm::ListView*>(m_wnd.data());
    }
    return m_view;
}

qm::ListModel* CListCtrl::Model() const {
    auto* v = View();
    return v ? v->listModel() : nullptr;
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR heading, int nFormat, int nWidth, int) {
    auto* v = View();
    if (!v) return -1;
    const int col = v->listModel()->insertColumn(nCol, heading ? heading : "", nFormat);
    if (col >= 0 && nWidth >= 0) v->header()->resizeSection(col, nWidth);
    return col;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    auto* v = View();
    if (!v || nCol < 0 || nCol >= v->listModel()->columns()) return FALSE;
    if (cx < 0) return FALSE;
    v->header()->resizeSection(nCol, cx);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int nCol) const {
    auto* v = View();
    return v ? v->header()->sectionSize(nCol) : 0;
}

BOOL CListCtrl::DeleteAllItems() {
    auto* m = Model();
    if (!m) return FALSE;
    m->deleteAll();
    return TRUE;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR text) {
    auto* m = Model();
    if (!m) return -1;
    return m->insertRow(nItem, text ? text : "");
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR text) {
    auto* m = Model();
    return m && m->setText(nItem, nSubItem, text ? text : "");
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    auto* m = Model();
    return m ? CString(m->text(nItem, nSubItem)) : CString();
}

int CListCtrl::GetItemCount() const {
    auto* m = Model();
    return m ? m->rows() : 0;
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    auto* v = View();
    if (!v) return -1;
    qm::ListModel* m = v->listModel();
    m->publish();  // the selection the user sees belongs to the published rows
    const int count = m->rows();
    int row = -1;
    if (nFlags & LVNI_SELECTED) {
        const QModelIndexList sel = v->selectionModel()->selectedRows();
        row = sel.isEmpty() ? -1 : sel.first().row();
        if (row >= 0 && (nFlags & LVNI_FOCUSED) && v->currentIndex().row() != row) row = -1;
    } else if (nFlags & LVNI_FOCUSED) {
        row = v->currentIndex().isValid() ? v->currentIndex().row() : -1;
    } else {
        row = nItem + 1 < count ? nItem + 1 : -1;
        return row;
    }
    return row > nItem && row < count ? row : -1;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    auto* v = View();
    if (!v) return FALSE;
    qm::ListModel* m = v->listModel();
    m->publish();
    if (nItem < -1 || nItem >= m->rows()) return FALSE;
    QItemSelectionModel* sm = v->selectionModel();
    if (nItem == -1) {
        if ((nMask & LVIS_SELECTED) && !(nState & LVIS_SELECTED)) sm->clearSelection();
        return TRUE;
    }
    const QModelIndex idx = m->index(nItem, 0);
    if (nMask & LVIS_SELECTED) {
        if (nState & LVIS_SELECTED)
            sm->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            sm->select(idx, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    if ((nMask & LVIS_FOCUSED) && (nState & LVIS_FOCUSED))
        sm->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    return TRUE;
}

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == LVM_GETNEXTITEM)
        return GetNextItem(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
    return CWnd::DefWindowProc(message, wParam, lParam);
}
