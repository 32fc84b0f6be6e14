// CListCtrl is a report-view list (ListModel.h) in a table view with one fixed row height, so
// that a row is found by arithmetic and nothing is kept or laid out per row (Qt's table view
// keeps its hidden row header, 8 bytes a row). It has single selection of whole rows, no
// sorting and no editing. A double click anywhere in the rows area sends WM_NOTIFY/NM_DBLCLK
// from the list's id; a double click on a column heading sends WM_NOTIFY/HDN_ITEMDBLCLICKA from
// control id 0, and a click on one WM_NOTIFY/LVN_COLUMNCLICK from the list's id (a double click
// is one click: its second press clicks nothing). A right click on a row selects it and sends
// WM_NOTIFY/NM_RCLICK from the list's id, ptAction in the list's own coordinates; one below the
// rows is the window's. Every list is an owner-data list (LVS_OWNERDATA, the one kind the
// program has): it holds only its row count (SetItemCount) and asks its dialog for a cell's
// text with WM_NOTIFY/LVN_GETDISPINFOA whenever it needs it. It understands LVM_GETNEXTITEM and
// LVM_SETITEMCOUNT.
#pragma once

#include "platform/Wnd.h"

#include <QPersistentModelIndex>
#include <QTableView>

#include <string>
#include <string_view>
#include <utility>

namespace qm {
class ListModel;

class ListView final : public QTableView {
    Q_OBJECT
public:
    // The id is the control id its notifications name.
    ListView(QWidget* parent, int id);
    ListModel* listModel() const { return m_model; }
    QHeaderView* header() const { return horizontalHeader(); }

    // These place the rows by arithmetic, each as the table view with its row header would
    // place them (ListRows.cpp).
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void reset() override;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    int verticalOffset() const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int rows() const;
    int rowHeight() const;
    int rowY(int row) const;  // Returns the top of the row in the viewport.
    int rowAt(int y) const;   // Returns -1 where no row is.
    // Returns the row a page up or down from current goes to.
    int pageRow(const QModelIndex& current, bool down) const;
    void paintCells(QPaintEvent* e);
    void notify(UINT code, int item, int subItem, QPoint pos);
    // Returns the dialog's text for a cell (LVN_GETDISPINFOA).
    std::string_view cellText(int row, int col, std::string& buffer);
    void updateRowHeight();
    ListModel* m_model;
    int m_id;
    QPersistentModelIndex m_hover;  // The cell under the mouse goes here.
    bool m_inGeometries = false;
    bool m_secondPressOfDoubleClick = false;  // A heading's double click sets it until its release.
    std::pair<int, Qt::SortOrder> m_markBeforeDoubleClick{-1, Qt::AscendingOrder};
};
}  // namespace qm

class CListCtrl : public CWnd {
public:
    using CWnd::CWnd;

    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    // The width is in pixels for the standard dialog font: the column grows and shrinks with the dialog's font.
    BOOL SetColumnWidth(int nCol, int cx);
    int GetColumnWidth(int nCol) const;  // The width comes back as SetColumnWidth takes it, or 0 for no such column.
    // Widens the column, when it is narrower, until a cell shows the text whole.
    void FitColumnToText(int nCol, LPCTSTR lpszText);
    BOOL DeleteAllItems();
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemCount() const;
    BOOL SetItemCount(int nItems);                 // The rows are 0 .. nItems-1, with no selection.
    int GetNextItem(int nItem, int nFlags) const;  // It takes LVNI_ALL, LVNI_SELECTED or LVNI_FOCUSED.
    // With LVIS_SELECTED / LVIS_FOCUSED in nMask, it selects (or deselects) and focuses the row.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    // Scrolls the row into view.
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    // When another window lies over the row, this scrolls the row to a part of the list that
    // window leaves free, or, where none is, moves that window off the row.
    void KeepItemClearOf(int nItem, const CWnd& other);
    // These get the row at the top of the list's view, and scroll the list to put the row there.
    int GetTopIndex() const;
    void SetTopIndex(int nItem);
    // Makes the heading of nCol show that the rows are sorted by it, ascending or descending,
    // and the list's and the heading's accessible names say so; nCol -1 means sorted by none.
    void SetSortIndicator(int nCol, bool bAscending);

    qm::ListView* View() const;
    qm::ListModel* Model() const;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // A list of a million rows is filled through millions of calls, so the view is looked up
    // once per widget, not on every call.
    mutable const QWidget* m_viewOf = nullptr;
    mutable qm::ListView* m_view = nullptr;
};
