#include "platform/Wnd.h"

#include "DialogWindow.h"
#include "platform/ComboBox.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Icon.h"
#include "platform/ListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/App.h"

#include <QApplication>
#include <QWindow>

#include <cstring>

namespace qm {
CWnd* WindowObjectOf(const QWidget* w) {
    if (auto* dw = qobject_cast<const DialogWindow*>(w)) return dw->dialog();
    return nullptr;
}
}  // namespace qm

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

BOOL CWnd::Attach(HWND hWnd) {
    m_wnd = hWnd;
    return hWnd != nullptr;
}

HWND CWnd::Detach() {
    HWND h = m_wnd.data();
    m_wnd = nullptr;
    return h;
}

int CWnd::GetDlgCtrlID() const {
    if (!m_wnd) return 0;
    if (auto* dw = qobject_cast<qm::DialogWindow*>(m_wnd->window())) {
        for (const auto& c : dw->controls)
            if (c.widget == m_wnd) return c.id;
    }
    return 0;
}

CWnd* CWnd::GetParent() const {
    if (!m_wnd) return nullptr;
    QWidget* p = m_wnd->isWindow() ? m_wnd->parentWidget() : m_wnd->window();
    return p ? qm::WindowObjectOf(p->window()) : nullptr;
}

void CWnd::SetWindowText(LPCTSTR s) { qm::SetWidgetText(m_wnd, s ? s : ""); }

void CWnd::GetWindowText(CString& r) const { r = qm::GetWidgetText(m_wnd); }

CString CWnd::GetWindowText() const { return qm::GetWidgetText(m_wnd); }

int CWnd::GetWindowTextLength() const { return qm::GetWidgetText(m_wnd).GetLength(); }

CWnd* CWnd::GetDlgItem(int nID) const {
    if (auto* d = dynamic_cast<CDialog*>(qm::WindowObjectOf(m_wnd))) return d->ControlWrapper(nID);
    return nullptr;
}

void CWnd::GetDlgItemText(int nID, CString& r) const {
    CWnd* c = GetDlgItem(nID);
    r = c ? c->GetWindowText() : CString();
}

void CWnd::SetDlgItemText(int nID, LPCTSTR s) {
    if (CWnd* c = GetDlgItem(nID)) c->SetWindowText(s);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* target = qm::WindowObjectOf(m_wnd);
    if (!target) target = this;
    return target->WindowProc(message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* c = GetDlgItem(nID);
    return c ? c->SendMessage(message, wParam, lParam) : 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const CurrentMessage saved = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    m_current = saved;
    return result;
}

LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = m_wnd;
    if (!w) return 0;
    bool handled = false;
    LRESULT r = qm::detail::ListDefProc(w, message, wParam, lParam, &handled);
    if (!handled) r = qm::detail::ComboDefProc(w, message, wParam, lParam, &handled);
    if (!handled) r = qm::detail::EditDefProc(w, message, wParam, lParam, &handled);
    if (handled) return r;

    switch (message) {
    case WM_SETTEXT:
        qm::SetWidgetText(w, lParam ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case WM_GETTEXTLENGTH:
        return qm::GetWidgetText(w).GetLength();
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        const CString s = qm::GetWidgetText(w);
        const size_t n = std::min<size_t>(static_cast<size_t>(s.GetLength()), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), s.GetString(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    default:
        break;
    }

    auto* dw = qobject_cast<qm::DialogWindow*>(w);
    if (!dw) return 0;
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: dw->showMinimized(); return 0;
        case SC_MAXIMIZE: return 0;  // dialogs do not maximise
        case SC_RESTORE: dw->showNormal(); return 0;
        case SC_CLOSE: return SendMessage(WM_CLOSE, 0, 0);
        default: return 0;
        }
    case WM_CLOSE: {
        // a dialog's Close is its Cancel, unless its Cancel button is disabled
        CDialog* dlg = dw->dialog();
        QWidget* cancel = dlg ? dlg->ControlWidget(IDCANCEL) : nullptr;
        if (cancel && !cancel->isEnabled()) return 0;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_PAINT:
        dw->defaultPaint();
        return 0;
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
        if (auto* dc = reinterpret_cast<CDC*>(wParam)) dc->EraseBackground();
        return 1;
    case WM_SETICON:
        return reinterpret_cast<LRESULT>(dw->setIcon(reinterpret_cast<HICON>(lParam), wParam == ICON_BIG));
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(dw->icon(wParam == ICON_BIG));
    case WM_QUERYDRAGICON:
        return 0;
    default:
        return 0;
    }
}

void CWnd::OnSysCommand(UINT nID, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, nID, lParam); }
void CWnd::OnPaint() { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnClose() { Default(); }

void CWnd::GetClientRect(LPRECT r) const {
    if (!r) return;
    *r = RECT{};
    if (m_wnd) *r = RECT{0, 0, m_wnd->width(), m_wnd->height()};
}

void CWnd::GetWindowRect(LPRECT r) const {
    if (!r) return;
    *r = RECT{};
    if (!m_wnd) return;
    const QRect g = m_wnd->isWindow() ? m_wnd->frameGeometry()
                                      : QRect(m_wnd->mapToGlobal(QPoint(0, 0)), m_wnd->size());
    *r = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

BOOL CWnd::IsIconic() const { return m_wnd && m_wnd->isMinimized(); }
BOOL CWnd::IsWindowVisible() const { return m_wnd && m_wnd->isVisible(); }
BOOL CWnd::IsWindowEnabled() const { return m_wnd && m_wnd->isEnabled(); }

BOOL CWnd::EnableWindow(BOOL bEnable) {
    if (!m_wnd) return FALSE;
    const BOOL wasDisabled = !m_wnd->isEnabled();
    m_wnd->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    if (!m_wnd) return FALSE;
    const BOOL wasVisible = m_wnd->isVisible();
    switch (nCmdShow) {
    case SW_HIDE: m_wnd->hide(); break;
    case SW_MINIMIZE: m_wnd->showMinimized(); break;
    case SW_RESTORE: m_wnd->showNormal(); break;
    default: m_wnd->show(); break;
    }
    return wasVisible;
}

void CWnd::Invalidate(BOOL) {
    if (m_wnd) m_wnd->update();
}

void CWnd::UpdateWindow() {
    if (m_wnd) m_wnd->repaint();
}

CWnd* CWnd::SetFocus() {
    CWnd* previous = GetFocus();
    if (m_wnd) m_wnd->setFocus(Qt::OtherFocusReason);
    return previous;
}

CWnd* CWnd::GetFocus() {
    QWidget* f = QApplication::focusWidget();
    if (!f) return nullptr;
    auto* d = dynamic_cast<CDialog*>(qm::WindowObjectOf(f->window()));
    if (!d) return nullptr;
    for (const auto& c : d->Window()->controls) {
        if (c.widget == f || c.widget->isAncestorOf(f)) return d->ControlWrapper(c.id);
    }
    return nullptr;
}

BOOL CWnd::DestroyWindow() {
    if (auto* d = dynamic_cast<CDialog*>(qm::WindowObjectOf(m_wnd))) {
        d->DestroyDialogWindow();
        return TRUE;
    }
    if (!m_wnd) return FALSE;
    delete m_wnd.data();
    return TRUE;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) {
    auto* dw = qobject_cast<qm::DialogWindow*>(m_wnd);
    if (!dw) return nullptr;
    if (bRevert) {
        dw->revertSystemMenu();
        return nullptr;
    }
    return dw->systemMenu();
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                               reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    auto* dw = qobject_cast<qm::DialogWindow*>(m_wnd);
    return dw ? dw->icon(bBigIcon != FALSE) : nullptr;
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT nType) {
    return qm::ShowMessageBox(m_wnd ? m_wnd->window() : nullptr, text ? text : "",
                              caption ? caption : AfxGetAppName(), nType);
}
