// CComboBox: a drop-down list box without sorting, over a compact item store (ComboModel.h)
// that takes a million items. A user's pick sends WM_COMMAND/CBN_SELCHANGE to the dialog;
// the program's own SetCurSel, AddString and DeleteString send nothing. With
// no item selected, the box shows no text. It understands WM_CLEAR (clears the selection).
#pragma once

#include "platform/Wnd.h"

#include <QComboBox>

namespace qm {
class ComboModel;

// The box of a drop-down list: its list opens below it, as many items high as the template's
// dropped-down height holds, with a scroll bar for the rest.
class DropDownList final : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget* parent);
    void setListHeight(int pixels) { m_listHeight = pixels; }  // below the closed box
    void showPopup() override;

private:
    int m_listHeight = 0;
};
}  // namespace qm

class CComboBox : public CWnd {
public:
    using CWnd::CWnd;

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);            // -1 clears; CB_ERR when out of range
    int AddString(LPCTSTR lpszString);     // the index, or CB_ERR
    int DeleteString(UINT nIndex);         // the count left, or CB_ERR
    void Clear();                          // clears the selection, so no text shows
    void GetLBText(int nIndex, CString& rString) const;
    // The first item after nStartAfter whose text begins
    // with the given one (ASCII case-insensitive), wrapping around.
    int FindString(int nStartAfter, LPCTSTR lpszString) const;
    int SelectString(int nStartAfter, LPCTSTR lpszString);

    qm::ComboModel* Model() const;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QString WidgetText() const override;
};
