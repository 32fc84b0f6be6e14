#include "platform/Wnd.h"

#include "DialogWindow.h"
#include "platform/App.h"
#include "platform/Dialog.h"
#include "platform/MessageBox.h"

#include <QVariant>

namespace {
// A widget keeps what SetWindowText last gave it under these names: the bytes and the text shown for them.
const char* const kOrigBytes = "_qm_origBytes";
const char* const kShownText = "_qm_shownText";
}  // namespace

namespace qm {
// Every notification (an owner-data box's every item) asks this, so it is a cast, not a lookup by name.
CWnd* WindowObjectOf(const QWidget* w)
{
    const auto* window = qobject_cast<const DialogWindow*>(w);
    return window ? window->dialog() : nullptr;
}
}  // namespace qm

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

BOOL CWnd::Attach(HWND hWnd)
{
    m_wnd = hWnd;
    return hWnd != nullptr;
}

QString CWnd::WidgetText() const
{
    return m_wnd->isWindow() ? m_wnd->windowTitle() : QString();
}

void CWnd::ShowWidgetText(const QString& text)
{
    if (m_wnd->isWindow())
        m_wnd->setWindowTitle(text);
}

void CWnd::SetWindowText(const CString& s)
{
    if (!m_wnd)
        return;
    const std::string& bytes = s.Bytes();
    const QString shown = qm::BytesToDisplay(bytes);
    ShowWidgetText(shown);
    // A widget that did not take the text as it was shown (it refused part of it) is no
    // longer described by the original bytes.
    const bool taken = WidgetText() == shown;
    m_wnd->setProperty(kOrigBytes, taken ? QVariant(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))) : QVariant());
    m_wnd->setProperty(kShownText, taken ? QVariant(shown) : QVariant());
}

CString CWnd::GetWindowText() const
{
    if (!m_wnd)
        return CString();
    const QString now = WidgetText();
    const QVariant shown = m_wnd->property(kShownText);
    if (shown.isValid() && shown.toString() == now) {
        const QByteArray orig = m_wnd->property(kOrigBytes).toByteArray();
        return CString(std::string_view(orig.constData(), static_cast<size_t>(orig.size())));
    }
    return CString(qm::DisplayToBytes(now));
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    // A wrapper of a dialog's window asks the dialog.
    CWnd* owner = qm::WindowObjectOf(m_wnd);
    return owner && owner != this ? owner->GetDlgItem(nID) : nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Any wrapper of a dialog's window reaches the dialog's tables; a control has no owner
    // object, so its wrapper's own class answers.
    CWnd* target = qm::WindowObjectOf(m_wnd);
    if (!target)
        target = this;
    return target->WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    QWidget* w = m_wnd;
    if (!qm::WindowObjectOf(w))
        return FALSE;
    // The widget is the context, so a window destroyed before the loop runs drops the message.
    QMetaObject::invokeMethod(
        w,
        [w, message, wParam, lParam] {
            if (CWnd* owner = qm::WindowObjectOf(w))
                owner->SendMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Default() runs the default processing of the message being handled, also when a handler
    // sends other messages before it calls Default().
    const CurrentMessage saved = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    m_current = saved;
    return result;
}

LRESULT CWnd::Default()
{
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

void CWnd::OnSysCommand(UINT nID, LPARAM lParam)
{
    DefWindowProc(WM_SYSCOMMAND, nID, lParam);
}
void CWnd::OnPaint()
{
    Default();
}

void CWnd::GetClientRect(LPRECT r) const
{
    if (!r)
        return;
    *r = RECT{};
    if (m_wnd)
        *r = RECT{0, 0, m_wnd->width(), m_wnd->height()};
}

void CWnd::ClientToScreen(POINT* p) const
{
    if (!p || !m_wnd)
        return;
    const QPoint global = m_wnd->mapToGlobal(QPoint(p->x, p->y));
    *p = POINT{global.x(), global.y()};
}

BOOL CWnd::IsIconic() const
{
    return m_wnd && m_wnd->isMinimized();
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_wnd)
        return FALSE;
    const bool wasVisible = m_wnd->isVisible();
    if (nCmdShow == SW_HIDE) {
        m_wnd->hide();
    } else {
        m_wnd->show();
        m_wnd->raise();
        m_wnd->activateWindow();
    }
    return wasVisible;
}

void CWnd::SetFocus()
{
    if (m_wnd)
        m_wnd->setFocus(Qt::OtherFocusReason);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

int CWnd::AskBetween(LPCTSTR text, LPCTSTR yes, LPCTSTR no, UINT nType)
{
    return qm::ShowMessageBox(m_wnd ? m_wnd->window() : nullptr, text ? text : "", AfxGetAppName(), nType | MB_YESNO,
                              yes ? yes : "", no ? no : "");
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT nType)
{
    return qm::ShowMessageBox(m_wnd ? m_wnd->window() : nullptr, text ? text : "", caption ? caption : AfxGetAppName(), nType);
}
