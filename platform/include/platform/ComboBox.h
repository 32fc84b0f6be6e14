// CComboBox is a drop-down list box without sorting, over a compact item store (ComboModel.h)
// that takes a million items. A user's pick sends WM_COMMAND/CBN_SELCHANGE to the dialog; the
// program's own SetCurSel, AddString, SetItemCount and ResetContent send nothing. With no item
// selected, the box shows no text. It understands WM_CLEAR (clears the selection). A box made
// with CBS_OWNERDATA holds only its item count (SetItemCount) and asks its dialog for an item's
// text with WM_NOTIFY/CBEN_GETDISPINFOA whenever it needs it (to show it, for GetLBText,
// FindString, the keys that pick by first letter, screen readers); AddString and InitStorage
// give CB_ERR there.
#pragma once

#include "platform/Wnd.h"

namespace qm {
class ComboModel;
}  // namespace qm

class CComboBox : public CWnd {
public:
    using CWnd::CWnd;

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);         // -1 clears; it gives CB_ERR when out of range.
    int AddString(LPCTSTR lpszString);  // Returns the index, CB_ERR, or CB_ERRSPACE when full.
    void ResetContent();                // It clears every item at once, and the selection.
    int SetItemCount(int nItems);       // With owner data the items are 0 .. nItems-1, none selected; else it gives CB_ERR.
    // Makes room for nItems more items of nBytes of text in all, ahead of adding them.
    int InitStorage(int nItems, UINT nBytes);  // Returns the items there is room for, or CB_ERRSPACE.
    void Clear();                              // It clears the selection, so no text shows.
    void GetLBText(int nIndex, CString& rString) const;
    // Returns the first item after nStartAfter whose text begins with the given one (ASCII
    // case-insensitive), wrapping around.
    int FindString(int nStartAfter, LPCTSTR lpszString) const;
    int SelectString(int nStartAfter, LPCTSTR lpszString);

    qm::ComboModel* Model() const;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QString WidgetText() const override;

private:
    // A Value box of a million items is filled through a million calls, so the model is looked
    // up once per widget, not on every call.
    mutable const QWidget* m_modelOf = nullptr;
    mutable qm::ComboModel* m_model = nullptr;
};
