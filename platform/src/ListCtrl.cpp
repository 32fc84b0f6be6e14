#include "platform/ListCtrl.h"

#include "ControlClass.h"
#include "DialogWindow.h"
#include "platform/Dialog.h"
#include "platform/ListModel.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qm {
namespace {
// Cells have no focus frame of their own: the list draws one around the whole current row.
class RowFocusDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell(option);
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};
}  // namespace

ListView::ListView(QWidget* parent, int id)
    : QTableView(parent),
      m_model(new ListModel([this](int row, int col, std::string& buffer) { return cellText(row, col, buffer); }, this)), m_id(id)
{
    setModel(m_model);
    setItemDelegate(new RowFocusDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);  // Tab leaves the list, as it leaves any control.
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The row header keeps only the row height: it knows of no rows, so it keeps nothing per row.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setModel(nullptr);
    rows->setMinimumSectionSize(1);
    // The corner button goes too, which the table view hides along with its row header.
    if (auto* corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        corner->hide();
    updateRowHeight();
    QHeaderView* h = horizontalHeader();
    h->setStretchLastSection(false);
    h->setSectionsMovable(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSortIndicatorShown(false);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A column is never sized to its contents (a double click on a divider would do that), and
    // a heading selects nothing.
    disconnect(h, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    disconnect(h, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(h, &QHeaderView::sectionEntered, this, nullptr);
    disconnect(rows, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    h->viewport()->installEventFilter(this);
    h->installEventFilter(this);
    connect(h, &QHeaderView::sectionClicked, this, [this](int section) {
        // The release of a double click's second press is no second click. The heading flipped
        // its sort mark before it told the click, so the mark is put back.
        if (std::exchange(m_secondPressOfDoubleClick, false)) {
            header()->setSortIndicator(m_markBeforeDoubleClick.first, m_markBeforeDoubleClick.second);
            return;
        }
        notify(LVN_COLUMNCLICK, -1, section, {});
    });
}

// Makes every row as high as the first would be: the view then finds a row by arithmetic and
// never measures one it does not show.
void ListView::updateRowHeight()
{
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.features |= QStyleOptionViewItem::HasDisplay;
    opt.text = QStringLiteral("Xg");
    const int h = style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), this).height();
    verticalHeader()->setDefaultSectionSize(std::max(h, fontMetrics().height()));
}

void ListView::paintEvent(QPaintEvent* e)
{
    paintCells(e);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || m_model->columns() == 0)
        return;
    const QRect row =
        visualRect(m_model->index(current.row(), 0)).united(visualRect(m_model->index(current.row(), m_model->columns() - 1)));
    if (!row.intersects(e->rect()))
        return;
    QPainter painter(viewport());
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = row;
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.backgroundColor =
        palette().color(selectionModel()->isRowSelected(current.row(), {}) ? QPalette::Highlight : QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void ListView::changeEvent(QEvent* e)
{
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        updateRowHeight();
}

void ListView::focusInEvent(QFocusEvent* e)
{
    // Qt makes the first row current, unselected, when the list takes the focus: a key would
    // then move on from a row the user never chose, and with one row do nothing at all.
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(e);
    if (!hadCurrent && currentIndex().isValid() && !selectionModel()->hasSelection())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

QModelIndex ListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    // In a list of rows, Home and End go to the first and last row, and Left and Right scroll.
    const int count = m_model->rowCount();
    // With no current row, a key that moves starts at the first row (End at the last).
    if (!currentIndex().isValid() && count > 0 && action != MoveLeft && action != MoveRight)
        return m_model->index(action == MoveEnd ? count - 1 : 0, 0);
    switch (action) {
    case MoveHome: return count > 0 ? m_model->index(0, 0) : QModelIndex();
    case MoveEnd: return count > 0 ? m_model->index(count - 1, 0) : QModelIndex();
    case MoveLeft:
    case MoveRight: {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (action == MoveRight ? 1 : -1) * bar->singleStep());
        return currentIndex();
    }
    case MoveUp:
    case MovePrevious: return m_model->index(std::max(0, currentIndex().row() - 1), currentIndex().column());
    case MoveDown:
    case MoveNext: return m_model->index(std::min(count - 1, currentIndex().row() + 1), currentIndex().column());
    case MovePageUp: return m_model->index(pageRow(currentIndex(), false), currentIndex().column());
    case MovePageDown: return m_model->index(pageRow(currentIndex(), true), currentIndex().column());
    }
    return {};
}

std::string_view ListView::cellText(int row, int col, std::string& buffer)
{
    char text[264] = {};
    NMLVDISPINFOA info;
    info.hdr.hwndFrom = this;
    info.hdr.idFrom = static_cast<UINT_PTR>(m_id);
    info.hdr.code = LVN_GETDISPINFOA;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = col;
    info.item.pszText = text;
    info.item.cchTextMax = static_cast<int>(sizeof text);
    detail::NotifyOwner(this, WM_NOTIFY, static_cast<WPARAM>(m_id), reinterpret_cast<LPARAM>(&info));
    return detail::OwnersText(info.item.pszText, text, sizeof text, buffer);
}

void ListView::notify(UINT code, int item, int subItem, QPoint pos)
{
    if (code == HDN_ITEMDBLCLICKA) {
        NMHEADERA nm;
        nm.hdr.hwndFrom = header();
        nm.hdr.idFrom = 0;  // The header's own id is 0.
        nm.hdr.code = code;
        nm.iItem = item;
        nm.iButton = 0;
        detail::NotifyOwner(this, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
        return;
    }
    if (code == LVN_COLUMNCLICK) {
        NMLISTVIEW nm;
        nm.hdr.hwndFrom = this;
        nm.hdr.idFrom = static_cast<UINT_PTR>(m_id);
        nm.hdr.code = code;
        nm.iSubItem = subItem;
        detail::NotifyOwner(this, WM_NOTIFY, static_cast<WPARAM>(m_id), reinterpret_cast<LPARAM>(&nm));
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

void ListView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The view selects (and would activate) first; then comes the notification, anywhere in the rows area.
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    const QModelIndex idx = indexAt(p);
    notify(NM_DBLCLK, idx.isValid() ? idx.row() : -1, idx.isValid() ? idx.column() : 0, p);
}

void ListView::contextMenuEvent(QContextMenuEvent* e)
{
    const QModelIndex idx = e->reason() == QContextMenuEvent::Mouse ? indexAt(e->pos()) : QModelIndex();
    if (!idx.isValid()) {
        e->ignore();
        return;
    }
    // The row the menu is for is the selected one, as a left click would make it.
    selectionModel()->setCurrentIndex(m_model->index(idx.row(), 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    e->accept();
    notify(NM_RCLICK, idx.row(), idx.column(), viewport()->mapTo(this, e->pos()));
}

bool ListView::eventFilter(QObject* o, QEvent* e)
{
    QHeaderView* h = header();
    if ((o == h || o == h->viewport()) && e->type() == QEvent::MouseButtonPress)
        m_secondPressOfDoubleClick = false;
    if ((o == h || o == h->viewport()) && e->type() == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            // The press before this event was the double click's second, so its release clicks nothing.
            m_secondPressOfDoubleClick = true;
            m_markBeforeDoubleClick = {h->sortIndicatorSection(), h->sortIndicatorOrder()};
            const int x = me->position().toPoint().x();
            const int section = h->logicalIndexAt(x);
            // A double click on a divider is not one on a heading.
            bool onDivider = false;
            if (section >= 0) {
                const int left = h->sectionViewportPosition(section);
                const int right = left + h->sectionSize(section);
                const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, h);
                onDivider = (x - left < grip && section > 0) || right - x < grip;
            }
            if (section >= 0 && !onDivider)
                notify(HDN_ITEMDBLCLICKA, section, 0, me->position().toPoint());
            return true;  // Nothing else happens: no sorting, no sizing to contents.
        }
    }
    return QTableView::eventFilter(o, e);
}

}  // namespace qm

namespace {
QWidget* BuildList(QWidget* window, const qm::ControlTemplate& c, const QRect& r)
{
    auto* lv = new qm::ListView(window, c.id);
    // A list shows no text of its own: its text is the name a screen reader gives it.
    if (!c.text.empty())
        lv->setAccessibleName(qm::BytesToDisplay(c.text));
    lv->setFrameShape((c.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    qm::detail::SetTabStop(lv, c.style);
    lv->setGeometry(r);
    return lv;
}
}  // namespace

const qm::detail::ControlClass qm::detail::kListClass{
    .build = &BuildList, .wrap = &qm::detail::Wrap<CListCtrl>, .namedByLabel = true};

qm::ListView* CListCtrl::View() const
{
    const QWidget* w = m_wnd.data();
    if (w != m_viewOf) {
        m_viewOf = w;
        m_view = qobject_cast<qm::ListView*>(m_wnd.data());
    }
    return m_view;
}

qm::ListModel* CListCtrl::Model() const
{
    auto* v = View();
    return v ? v->listModel() : nullptr;
}

namespace {
const CDialog* DialogOf(const QWidget* view)
{
    return dynamic_cast<const CDialog*>(qm::WindowObjectOf(view->window()));
}
// Scales pixels given for the standard font to the font the list's dialog uses.
int ScaledWidth(const QWidget* view, int pixels)
{
    const CDialog* dialog = DialogOf(view);
    return dialog ? dialog->Units().scalePixelsX(pixels) : pixels;
}
}  // namespace

int CListCtrl::InsertColumn(int nCol, LPCTSTR heading, int nFormat, int nWidth, int)
{
    auto* v = View();
    if (!v)
        return -1;
    const int col = v->listModel()->insertColumn(nCol, heading ? heading : "", nFormat);
    if (col >= 0 && nWidth >= 0)
        v->header()->resizeSection(col, ScaledWidth(v, nWidth));
    return col;
}

void CListCtrl::FitColumnToText(int nCol, LPCTSTR lpszText)
{
    auto* v = View();
    if (!v || nCol < 0 || nCol >= v->listModel()->columns() || !lpszText)
        return;
    // A cell's text keeps this margin on either side (QStyledItemDelegate), and is cut short
    // with "…" where it is wider than what is left.
    const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
    const QFontMetricsF fm(v->font());
    const int needed = static_cast<int>(std::ceil(fm.horizontalAdvance(qm::BytesToDisplay(lpszText)))) + 2 * margin;
    if (v->header()->sectionSize(nCol) < needed)
        v->header()->resizeSection(nCol, needed);
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
    auto* v = View();
    if (!v || nCol < 0 || nCol >= v->listModel()->columns())
        return FALSE;
    if (cx < 0)
        return FALSE;
    cx = ScaledWidth(v, cx);
    v->header()->resizeSection(nCol, cx);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    auto* v = View();
    if (!v || nCol < 0 || nCol >= v->listModel()->columns())
        return 0;
    const int pixels = v->header()->sectionSize(nCol);
    const CDialog* dialog = DialogOf(v);
    return dialog ? dialog->Units().standardPixelsX(pixels) : pixels;
}

BOOL CListCtrl::DeleteAllItems()
{
    auto* m = Model();
    if (!m)
        return FALSE;
    m->setItemCount(0);
    return TRUE;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    auto* m = Model();
    return m ? CString(m->text(nItem, nSubItem)) : CString();
}

int CListCtrl::GetItemCount() const
{
    auto* m = Model();
    return m ? m->rows() : 0;
}

BOOL CListCtrl::SetItemCount(int nItems)
{
    auto* m = Model();
    if (!m)
        return FALSE;
    m->setItemCount(nItems);
    return TRUE;
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    auto* v = View();
    if (!v)
        return -1;
    qm::ListModel* m = v->listModel();
    m->publish();  // The selection the user sees belongs to the published rows.
    const int count = m->rows();
    int row = -1;
    if (nFlags & LVNI_SELECTED) {
        const QModelIndexList sel = v->selectionModel()->selectedRows();
        row = sel.isEmpty() ? -1 : sel.first().row();
        if (row >= 0 && (nFlags & LVNI_FOCUSED) && v->currentIndex().row() != row)
            row = -1;
    } else if (nFlags & LVNI_FOCUSED) {
        row = v->currentIndex().isValid() ? v->currentIndex().row() : -1;
    } else {
        row = nItem + 1 < count ? nItem + 1 : -1;
        return row;
    }
    return row > nItem && row < count ? row : -1;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    auto* v = View();
    if (!v)
        return FALSE;
    qm::ListModel* m = v->listModel();
    m->publish();
    if (nItem < -1 || nItem >= m->rows())
        return FALSE;
    QItemSelectionModel* sm = v->selectionModel();
    if (nItem == -1) {
        if ((nMask & LVIS_SELECTED) && !(nState & LVIS_SELECTED))
            sm->clearSelection();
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

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK)
{
    auto* v = View();
    if (!v)
        return FALSE;
    qm::ListModel* m = v->listModel();
    m->publish();
    if (nItem < 0 || nItem >= m->rows())
        return FALSE;
    const QModelIndex idx = m->index(nItem, 0);
    if (bPartialOK && v->viewport()->rect().intersects(v->visualRect(idx)))
        return TRUE;
    v->doItemsLayout();  // The scroll range must know of rows published just now.
    v->scrollTo(idx, QAbstractItemView::EnsureVisible);
    return TRUE;
}

void CListCtrl::KeepItemClearOf(int nItem, const CWnd& other)
{
    auto* v = View();
    QWidget* cover = other.GetSafeHwnd() ? other.GetSafeHwnd()->window() : nullptr;
    if (!v || !cover || !cover->isVisible() || cover == v->window())
        return;
    qm::ListModel* m = v->listModel();
    m->publish();
    if (nItem < 0 || nItem >= m->rows())
        return;
    QWidget* viewport = v->viewport();
    const auto rowOnScreen = [&] {
        const QRect r = v->visualRect(m->index(nItem, 0));
        return QRect(viewport->mapToGlobal(QPoint(0, r.top())), QSize(viewport->width(), r.height()));
    };
    const QRect covered = cover->frameGeometry();
    if (!rowOnScreen().intersects(covered))
        return;
    // The part of the list above the window comes first, then the part below it.
    const QRect list(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const int rowHeight = std::max(1, v->verticalHeader()->defaultSectionSize());
    const std::pair<int, int> bands[] = {{list.top(), std::min(list.bottom(), covered.top() - 1)},
                                         {std::max(list.top(), covered.bottom() + 1), list.bottom()}};
    QScrollBar* bar = v->verticalScrollBar();
    for (const auto& [top, bottom] : bands) {
        const int height = bottom - top + 1;
        if (height < rowHeight)
            continue;
        // The row's top goes in the middle of the band, as near as scrolling by rows comes.
        const int rowsAbove = (top - list.top() + (height - rowHeight) / 2) / rowHeight;
        bar->setValue(std::clamp(nItem - rowsAbove, bar->minimum(), bar->maximum()));
        if (!rowOnScreen().intersects(covered))
            return;
    }
    qm::MoveFrameClearOf(cover, rowOnScreen());
}

int CListCtrl::GetTopIndex() const
{
    auto* v = View();
    return v ? v->verticalScrollBar()->value() : 0;
}

void CListCtrl::SetTopIndex(int nItem)
{
    if (auto* v = View()) {
        v->listModel()->publish();
        v->verticalScrollBar()->setValue(nItem);
    }
}

void CListCtrl::SetSortIndicator(int nCol, bool bAscending)
{
    auto* v = View();
    if (!v)
        return;
    QHeaderView* h = v->header();
    qm::ListModel* m = v->listModel();
    // This property keeps the list's own name, from before any sort was added to it.
    const char* const kPlainName = "qm_unsorted_name";
    if (!v->property(kPlainName).isValid())
        v->setProperty(kPlainName, v->accessibleName());
    const QString plainName = v->property(kPlainName).toString();
    if (nCol < 0 || nCol >= m->columns()) {
        m->setSortColumn(-1, true);
        h->setSortIndicatorShown(false);
        h->setSortIndicator(-1, Qt::AscendingOrder);
        v->setAccessibleName(plainName);
        return;
    }
    m->setSortColumn(nCol, bAscending);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(nCol, bAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    const QString heading = m->headerData(nCol, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString sort =
        QStringLiteral("sorted by %1, %2").arg(heading, bAscending ? QStringLiteral("ascending") : QStringLiteral("descending"));
    v->setAccessibleName(plainName.isEmpty() ? sort : plainName + QStringLiteral(", ") + sort);
}

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LVM_GETNEXTITEM)
        return GetNextItem(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
    if (message == LVM_SETITEMCOUNT)
        return SetItemCount(static_cast<int>(wParam));
    return CWnd::DefWindowProc(message, wParam, lParam);
}
