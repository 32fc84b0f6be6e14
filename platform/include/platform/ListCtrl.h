// CListCtrl: a report-view list over a compact row store (ListModel.h) in a QTreeView with
// uniform row heights: single selection of whole rows, no sorting, no editing. A double
// click anywhere in the rows area sends WM_NOTIFY/NM_DBLCLK from the list's id; a double
// click on a column heading sends WM_NOTIFY/HDN_ITEMDBLCLICKA from control id 0. It
// understands LVM_GETNEXTITEM.
#pragma once

#include "platform/Wnd.h"

#include <QTreeView>

namespace qm {
class ListModel;

class ListView final : public QTreeView {
    Q_OBJECT
public:
    // id: the control id its notifications name
    ListView(QWidget* parent, int id);
    ListModel* listModel() const { return m_model; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void notify(UINT code, int item, int subItem, QPoint pos);
    ListModel* m_model;
    int m_id;
};
}  // namespace qm

class CListCtrl : public CWnd {
public:
    using CWnd::CWnd;

    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT,
                     int nWidth = -1, int nSubItem = -1);
    BOOL SetColumnWidth(int nCol, int cx);  // pixels
    int GetColumnWidth(int nCol) const;
    BOOL DeleteAllItems();
    int InsertItem(int nItem, LPCTSTR lpszItem);  // the new item's index, or -1
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemCount() const;
    int GetNextItem(int nItem, int nFlags) const;  // LVNI_ALL, LVNI_SELECTED, LVNI_FOCUSED
    // LVIS_SELECTED / LVIS_FOCUSED in nMask: select (or deselect) and focus the row.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);

    qm::ListView* View() const;
    qm::ListModel* Model() const;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // A list of a million rows is filled through millions of calls: look the view up
    // once per widget, not on every call.
    mutable const QWidget* m_viewOf = nullptr;
    mutable qm::ListView* m_view = nullptr;
};
