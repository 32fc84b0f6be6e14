// CWnd is a wrapper that refers to one Qt widget, the window or a control. It does not own the
// widget (the dialog's window owns its controls; CDialog owns its window) and forgets it when
// the widget is destroyed.
//
// A message sent to a wrapper of a window runs the message table of the object that owns the
// window (the CDialog), then that object's default processing. A message sent to a control's
// wrapper runs the default processing of the wrapper's class: each control class (CEdit,
// CComboBox, CListCtrl, ...) overrides DefWindowProc for the messages it understands.
#pragma once

#include "platform/CString.h"
#include "platform/MessageMap.h"
#include "platform/WinDefs.h"

#include <QPointer>
#include <QWidget>

class CWnd : public CCmdTarget {
    DECLARE_MESSAGE_MAP()
public:
    CWnd() = default;
    explicit CWnd(HWND hWnd) : m_wnd(hWnd) {}
    ~CWnd() override = default;

    HWND GetSafeHwnd() const { return m_wnd.data(); }
    operator HWND() const { return m_wnd.data(); }
    BOOL Attach(HWND hWnd);

    // Texts are bytes; see CString.h for how they meet the widget. As long as the widget still
    // shows the text it was given, reading gives back exactly the bytes it was given.
    void SetWindowText(LPCTSTR lpszString) { SetWindowText(CString(lpszString)); }
    void SetWindowText(const CString& s);
    void GetWindowText(CString& rString) const { rString = GetWindowText(); }
    CString GetWindowText() const;

    // Returns the control with this id in the dialog (nullptr when there is none). The wrapper
    // is owned by the dialog and has the class that fits the control (CButton, CEdit, CStatic,
    // CComboBox, CListCtrl), so a static_cast to that class is valid.
    virtual CWnd* GetDlgItem(int nID) const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for the window's table, to be handled when the event loop next runs;
    // it is dropped when the window is gone by then. It returns FALSE when no object owns the
    // window.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    void GetClientRect(LPRECT lpRect) const;
    // Turns a point of the window's own into the desktop's coordinates.
    void ClientToScreen(POINT* lpPoint) const;
    BOOL IsIconic() const;
    // SW_SHOW also brings a window to the front and makes it the active one; SW_HIDE hides it.
    BOOL ShowWindow(int nCmdShow);
    void SetFocus();

    HICON SetIcon(HICON hIcon, BOOL bBigIcon);

    // Shows the platform's message box owned by this window (caption: the application's title).
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
    // Shows a Yes/No box whose two buttons say what each does, and returns IDYES or IDNO.
    int AskBetween(LPCTSTR lpszText, LPCTSTR lpszYes, LPCTSTR lpszNo, UINT nType = MB_YESNO);

    // Runs the default processing of the message being handled (the one that brought the
    // handler that calls it).
    LRESULT Default();

protected:
    // A message goes through the message tables, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // A widget's text is read and shown through these; a window shows its title, and each control
    // class shows its own kind of text.
    virtual QString WidgetText() const;
    virtual void ShowWidgetText(const QString& text);

    // These default handlers each hand the message to the default processing.
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();

    QPointer<QWidget> m_wnd;

private:
    struct CurrentMessage {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    CurrentMessage m_current;
};

namespace qm {
// Returns the C++ object that owns a window (the CDialog, until it lets go of its window), or
// nullptr for other widgets.
CWnd* WindowObjectOf(const QWidget* w);
}  // namespace qm
