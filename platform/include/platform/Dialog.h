// CDialog is a dialog built from a registered template (ResourceRegistry.h), laid out in dialog units.
//
//   class CMyDlg : public CDialog {
//   public:
//       CMyDlg() : CDialog(129) {}
//   protected:
//       void DoDataExchange(CDataExchange* pDX) override;
//       BOOL OnInitDialog() override;
//       void OnBnClickedOk();
//       DECLARE_MESSAGE_MAP()
//   };
//
// DoModal builds the window and its controls (tab order = template order), runs
// OnInitDialog, opens the window centred over its owner (the parent given, else the
// application's main window, else the screen) and runs its own event loop until EndDialog.
// Enter presses the default button (WM_COMMAND from its id); Escape gives WM_COMMAND IDCANCEL;
// the close box gives WM_SYSCOMMAND SC_CLOSE, whose default processing is WM_CLOSE and then
// WM_COMMAND IDCANCEL. CDialog's own table binds IDOK to OnOK and IDCANCEL to OnCancel, so a
// derived table's entry for those ids wins. Every paint of the window is routed to WM_PAINT.
//
// The dialog's default processing carries out the system commands (SC_MINIMIZE, and SC_CLOSE
// as WM_CLOSE, which is Cancel unless the Cancel button is disabled), paints the window,
// erases the background for WM_ICONERASEBKGND, sets the window icon for WM_SETICON and gives
// no drag icon for WM_QUERYDRAGICON.
//
// A template with WS_THICKFRAME makes a window the user may resize (and maximise, with
// WS_MAXIMIZEBOX): it opens at the template's size, or smaller where the screen's free area
// is smaller, and each control keeps to the edges its template entry anchors it to (Anchor in
// ResourceRegistry.h); the window never gets so small that controls would meet. DoModal sends
// WM_DESTROY while the window still stands, once the loop it ran has ended.
#pragma once

#include "platform/DataExchange.h"
#include "platform/ResourceRegistry.h"
#include "platform/Wnd.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace qm {
class DialogWindow;

// A font's base units turn dialog units into pixels by the Windows rule.
struct DialogUnits {
    int baseX = 0;  // The average width of "A".."Z" and "a".."z" goes here, rounded as Windows rounds it.
    int baseY = 0;  // The font's height goes here.
    int toPixelsX(int dlu) const;
    int toPixelsY(int dlu) const;
    // Scales a width a template gives in pixels (a list's columns): those pixels were chosen
    // for the standard dialog font, so they grow and shrink with the base units as the dialog
    // does.
    int scalePixelsX(int pixels) const;
    // Goes back: it returns the pixels for the standard font that scalePixelsX makes these of.
    int standardPixelsX(int pixels) const;
};
DialogUnits DialogUnitsForFont(const QFont& font);
// Returns where a window's frame of `frame` margins around its `client` size goes so that the
// frame is centred over `over` and stays inside `available` (title bar last, so it stays
// reachable).
QPoint CentredFrameOrigin(QRect over, QSize client, QMargins frame, QRect available);
// A program remembers where a resizable window stands between runs with this.
struct WindowPlacement {
    QSize size;  // The client area has this size when not maximised.
    // The frame's top-left corner on the desktop goes here when not maximised; there is none where
    // the platform places windows itself (Wayland).
    std::optional<QPoint> frameOrigin;
    bool maximised = false;
};

// Returns the font a template's dialog uses: the desktop's font at the desktop's size for a
// template of the standard 8 points, in proportion for another size.
QFont DialogFont(int pointSize);
}  // namespace qm

class CMenu;

class CDialog : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Takes a template given directly (tests).
    explicit CDialog(const qm::DialogTemplate& tpl, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Creates the dialog modeless: it builds the window, runs OnInitDialog and shows it when
    // the template has WS_VISIBLE. EndDialog then hides it; GetModalResult tells the id.
    virtual BOOL Create(CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);
    int GetModalResult() const { return m_nModalResult; }
    BOOL IsRunningModal() const { return m_inModalLoop; }

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    const qm::DialogUnits& Units() const { return m_units; }

    CWnd* GetDlgItem(int nID) const override;
    // Returns the Qt widget of the control with this id (the first, in template order), or nullptr.
    QWidget* ControlWidget(int nID) const;

    // Returns the window's own system menu: a right click on the background, the Menu key,
    // Shift+F10 and Alt+Space open it as a popup, and choosing an entry sends WM_SYSCOMMAND
    // with its id through the table (a window manager lets no program add to its own title-bar
    // menu). With FALSE it returns the window's copy, made on first use with Minimize and
    // Close; with TRUE it reverts it to that default and returns nullptr.
    CMenu* GetSystemMenu(BOOL bRevert);

    // These get and set a resizable dialog's place. When it is set before the window is shown
    // (in OnInitDialog), the window opens there, inside the screen's free area; where the
    // platform places windows itself (Wayland), the origin is left to it.
    qm::WindowPlacement GetWindowPlacement() const;
    // Places the window before it is first shown: its frame goes just below the other window's
    // frame, else above it, else to its right or left, wherever the screen's free area holds
    // it; where none does (or the platform places windows itself), it opens as it would.
    void PlaceBeside(const CWnd& other);
    void SetWindowPlacement(const qm::WindowPlacement& placement);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();

    CWnd* m_pParentWnd;

private:
    bool BuildWindow(CWnd* pParentWnd);
    void DestroyDialogWindow();
    void RunInitDialog();
    QWidget* FindOwner(CWnd* pParentWnd) const;

    qm::DialogTemplate m_template;
    bool m_haveTemplate = false;
    qm::DialogUnits m_units;
    QPointer<qm::DialogWindow> m_window;
    int m_nModalResult = -1;
    bool m_inModalLoop = false;
    bool m_ended = false;
};
