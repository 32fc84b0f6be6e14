#include "platform/ComboBox.h"

#include "platform/ComboModel.h"

#include <QComboBox>

#include <cstring>

namespace {
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (prefix.size() > s.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}
}  // namespace

qm::ComboModel* CComboBox::Model() const {
    auto* box = qobject_cast<QComboBox*>(m_wnd);
    return box ? qobject_cast<qm::ComboModel*>(box->model()) : nullptr;
}

int CComboBox::GetCount() const {
    auto* m = Model();
    return m ? m->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* m = Model();
    return m ? m->currentSelection() : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect) {
    auto* m = Model();
    if (!m) return CB_ERR;
    return m->setSelection(nSelect) ? nSelect : CB_ERR;
}

int CComboBox::AddString(LPCTSTR s) {
    auto* m = Model();
    return m ? m->add(s ? s : "") : CB_ERR;
}

int CComboBox::InsertString(int nIndex, LPCTSTR s) {
    auto* m = Model();
    if (!m) return CB_ERR;
    if (nIndex > m->count()) return CB_ERR;
    return m->insert(nIndex < 0 ? m->count() : nIndex, s ? s : "");
}

int CComboBox::DeleteString(UINT nIndex) {
    auto* m = Model();
    if (!m || !m->remove(static_cast<int>(nIndex))) return CB_ERR;
    return m->count();
}

void CComboBox::ResetContent() {
    if (auto* m = Model()) m->clear();
}

void CComboBox::Clear() {
    if (auto* m = Model()) m->setSelection(-1);
}

int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const {
    auto* m = Model();
    if (!m || nIndex < 0 || nIndex >= m->count()) return CB_ERR;
    const std::string_view s = m->item(nIndex);
    if (lpszText) {
        std::memcpy(lpszText, s.data(), s.size());
        lpszText[s.size()] = '\0';
    }
    return static_cast<int>(s.size());
}

void CComboBox::GetLBText(int nIndex, CString& r) const {
    auto* m = Model();
    if (!m || nIndex < 0 || nIndex >= m->count()) {
        r.Empty();
        return;
    }
    r = CString(m->item(nIndex));
}

int CComboBox::GetLBTextLen(int nIndex) const {
    auto* m = Model();
    if (!m || nIndex < 0 || nIndex >= m->count()) return CB_ERR;
    return static_cast<int>(m->item(nIndex).size());
}

int CComboBox::FindString(int nStartAfter, LPCTSTR s) const {
    auto* m = Model();
    if (!m || m->count() == 0) return CB_ERR;
    const std::string_view prefix = s ? s : "";
    const int n = m->count();
    int start = (nStartAfter < 0 || nStartAfter >= n) ? 0 : nStartAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (StartsWithNoCase(m->item(i), prefix)) return i;
    }
    return CB_ERR;
}

int CComboBox::FindStringExact(int nIndexStart, LPCTSTR s) const {
    auto* m = Model();
    if (!m || m->count() == 0) return CB_ERR;
    const std::string_view text = s ? s : "";
    const int n = m->count();
    int start = (nIndexStart < 0 || nIndexStart >= n) ? 0 : nIndexStart + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (EqualsNoCase(m->item(i), text)) return i;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int nStartAfter, LPCTSTR s) {
    const int i = FindString(nStartAfter, s);
    if (i == CB_ERR) return CB_ERR;
    SetCurSel(i);
    return i;
}

namespace qm::detail {

LRESULT ComboDefProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    if (!qobject_cast<QComboBox*>(w)) return 0;
    CComboBox box(w);
    *handled = true;
    switch (message) {
    case CB_GETCOUNT: return box.GetCount();
    case CB_GETCURSEL: return box.GetCurSel();
    case CB_SETCURSEL: return box.SetCurSel(static_cast<int>(wParam));
    case CB_ADDSTRING: return box.AddString(reinterpret_cast<LPCTSTR>(lParam));
    case CB_INSERTSTRING: return box.InsertString(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
    case CB_DELETESTRING: return box.DeleteString(static_cast<UINT>(wParam));
    case CB_RESETCONTENT: box.ResetContent(); return 0;
    case CB_GETLBTEXT: return box.GetLBText(static_cast<int>(wParam), reinterpret_cast<LPTSTR>(lParam));
    case CB_GETLBTEXTLEN: return box.GetLBTextLen(static_cast<int>(wParam));
    case CB_FINDSTRING: return box.FindString(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
    case CB_FINDSTRINGEXACT: return box.FindStringExact(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
    case CB_SELECTSTRING: return box.SelectString(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
    case WM_CLEAR: box.Clear(); return 0;
    default:
        *handled = false;
        return 0;
    }
}

}  // namespace qm::detail
