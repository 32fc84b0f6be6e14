// CWnd: a wrapper that refers to one Qt widget, the window or a control. It does not own the
// widget (the dialog's window owns its controls; CDialog owns its window) and forgets it
// when the widget is destroyed.
#pragma once

#include "platform/CString.h"
#include "platform/MessageMap.h"
#include "platform/WinDefs.h"

#include <QPointer>
#include <QWidget>

class CMenu;

class CWnd : public CCmdTarget {
    DECLARE_MESSAGE_MAP()
public:
    CWnd() = default;
    explicit CWnd(HWND hWnd) : m_wnd(hWnd) {}
    ~CWnd() override = default;

    HWND GetSafeHwnd() const { return m_wnd.data(); }
    operator HWND() const { return m_wnd.data(); }
    BOOL Attach(HWND hWnd);
    HWND Detach();

    int GetDlgCtrlID() const;
    CWnd* GetParent() const;

    // Texts are bytes; see CString.h for how they meet the widget.
    void SetWindowText(LPCTSTR lpszString);
    void SetWindowText(const CString& s) { SetWindowText(s.GetString()); }
    void GetWindowText(CString& rString) const;
    CString GetWindowText() const;
    int GetWindowTextLength() const;

    // The control with this id in the dialog (nullptr when there is none). The wrapper is
    // owned by the dialog and has the class that fits the control (CButton, CEdit, CStatic,
    // CComboBox, CListCtrl), so a static_cast to that class is valid.
    CWnd* GetDlgItem(int nID) const;
    void GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);

    // Sends a message through the window's message table (and then its default processing).
    // A message to a control goes to the control's own processing (CB_*, LVM_*, EM_*, ...).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    BOOL IsIconic() const;
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL ShowWindow(int nCmdShow);
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();
    CWnd* SetFocus();
    BOOL DestroyWindow();

    // The window's own system menu (see DESIGN.md). FALSE: the window's copy, made on first
    // use with Minimize and Close. TRUE: reverts it to that default and returns nullptr.
    CMenu* GetSystemMenu(BOOL bRevert);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;

    // The platform's message box owned by this window (caption: the application's title).
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // Runs the default processing of the message being handled (the one that brought the
    // handler that calls it).
    LRESULT Default();

    // The focused control's wrapper among this window's controls, or nullptr.
    static CWnd* GetFocus();

protected:
    // The message's road: the message tables, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Default handlers, each handing the message to the default processing.
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnClose();

    QPointer<QWidget> m_wnd;

private:
    struct CurrentMessage {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    CurrentMessage m_current;
    friend class CDialog;
};

namespace qm {
// The C++ object that owns a dialog window (the CDialog), or nullptr for other widgets.
CWnd* WindowObjectOf(const QWidget* w);
}
