/*
 * Builds dialogs from templates and runs them, modal or modeless. BuildWindow turns the template's
 * dialog units into pixels by the font's measures and creates the controls in template order;
 * RunInitDialog then lets the class fill them before the window is shown. The window's events come
 * back as messages, and OnOK and OnCancel finish through EndDialog, which stores the result and
 * closes or hides the window. DoModal deletes the window before it returns, while one made by
 * Create stays until the next build or the destructor.
 */
#include "platform/Dialog.h"

#include "Anchoring.h"
#include "ControlClass.h"
#include "DialogWindow.h"
#include "platform/App.h"
#include "platform/Icon.h"

#include <QApplication>
#include <QFontMetrics>

namespace qm {

namespace {
// MulDiv works as Windows' does: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    // Half the divisor is added before the division cuts off the fraction: 5 * 7 / 4 gives (35 +
    // 2) / 4 = 9 for 8.75, and -35 gives -9. The divisor must be positive.
    const long long q = p >= 0 ? (p + c / 2) / c : (p - c / 2) / c;
    return static_cast<int>(q);
}

// Each control kind finds its room here.
struct KindClass {
    ControlKind kind;
    const detail::ControlClass* cls;
};
const KindClass kKindClasses[] = {
    {ControlKind::PushButton, &detail::kButtonClass},   {ControlKind::DefPushButton, &detail::kButtonClass},
    {ControlKind::Edit, &detail::kEditClass},           {ControlKind::Static, &detail::kStaticClass},
    {ControlKind::Icon, &detail::kIconClass},           {ControlKind::ComboDropDownList, &detail::kComboBoxClass},
    {ControlKind::ListViewReport, &detail::kListClass},
};

const detail::ControlClass& ClassOf(ControlKind kind)
{
    for (const KindClass& k : kKindClasses)
        if (k.kind == kind)
            return *k.cls;
    return detail::kStaticClass;  // Every kind is in the table.
}

}  // namespace

int DialogUnits::toPixelsX(int dlu) const
{
    // Four horizontal units make one baseX: with baseX 7, 50 units are 350 / 4 = 87.5, which
    // becomes 88 pixels. Vertically eight units make one baseY.
    return MulDiv(dlu, baseX, 4);
}
int DialogUnits::toPixelsY(int dlu) const
{
    return MulDiv(dlu, baseY, 8);
}

// The standard dialog font, the desktop's default (DejaVu Sans) at 8 points and 96 dpi, has this
// horizontal base unit; the templates' pixel widths were chosen for it.
constexpr int kStandardBaseX = 7;
int DialogUnits::scalePixelsX(int pixels) const
{
    return baseX > 0 ? MulDiv(pixels, baseX, kStandardBaseX) : pixels;
}

int DialogUnits::standardPixelsX(int pixels) const
{
    // This undoes scalePixelsX up to rounding: with baseX 9, 70 standard pixels scale to 90, and
    // 90 come back as 70. The test on baseX also keeps a zero from being the divisor.
    return baseX > 0 ? MulDiv(pixels, kStandardBaseX, baseX) : pixels;
}

DialogUnits DialogUnitsForFont(const QFont& font)
{
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits u;
    // The string has 52 letters, so width / 26 is twice the average width, and adding 1 before
    // halving rounds it: 364 pixels give 14, then 15 / 2 = 7.
    u.baseX = (width / 26 + 1) / 2;
    u.baseY = fm.height();
    return u;
}

// The templates' shell font is 8 points on the desktop it was made for.
constexpr int kShellFontPoints = 8;

QFont DialogFont(int pointSize)
{
    // The application's font is the desktop's, at the size the user chose for it (the
    // platform theme sets it, as it does for message boxes).
    QFont f = QApplication::font();
    if (pointSize > 0 && pointSize != kShellFontPoints) {
        // Qt reports -1 for the point size of a font set in pixels, and the other way round, so
        // the unit in use is the one scaled. A 10 point desktop font becomes 12.5 points for a
        // template of 10.
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * pointSize / kShellFontPoints);
        else if (f.pixelSize() > 0)
            f.setPixelSize(f.pixelSize() * pointSize / kShellFontPoints);
    }
    return f;
}

void detail::SetTabStop(QWidget* control, DWORD style)
{
    control->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
}

void detail::NotifyOwner(QWidget* control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd* owner = WindowObjectOf(control->window()))
        owner->SendMessage(message, wParam, lParam);
}

std::string_view detail::OwnersText(const char* given, const char* own, std::size_t ownSize, std::string& buffer)
{
    if (!given)
        return {};
    // Text in the control's own room may fill it without a zero, so the search stops at ownSize -
    // 1, and ownSize must be at least 1. Text at another pointer has to end in a zero.
    const std::size_t n = given == own ? strnlen(own, ownSize - 1) : std::strlen(given);
    buffer.assign(given, n);
    return buffer;
}

}  // namespace qm

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd)
{
    // The template is copied into the dialog. An id that is not found leaves m_haveTemplate false,
    // and then DoModal returns -1 and Create returns FALSE.
    if (const qm::DialogTemplate* t = qm::FindDialogTemplate(nIDTemplate)) {
        m_template = *t;
        m_haveTemplate = true;
    }
}

CDialog::CDialog(const qm::DialogTemplate& tpl, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_template(tpl), m_haveTemplate(true)
{
}

CDialog::~CDialog()
{
    DestroyDialogWindow();
}

QWidget* CDialog::FindOwner(CWnd* pParentWnd) const
{
    if (pParentWnd && pParentWnd->GetSafeHwnd())
        return pParentWnd->GetSafeHwnd()->window();
    if (CWinApp* app = AfxGetApp()) {
        // A dialog can itself be the main window, and it must not become its own owner. A main
        // window that is not visible is passed over too.
        if (app->m_pMainWnd && app->m_pMainWnd != this && app->m_pMainWnd->GetSafeHwnd() &&
            app->m_pMainWnd->GetSafeHwnd()->isVisible())
            return app->m_pMainWnd->GetSafeHwnd()->window();
    }
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return nullptr;
}

bool CDialog::BuildWindow(CWnd* pParentWnd)
{
    if (!m_haveTemplate)
        return false;
    // A second build deletes the earlier window with its controls, so widgets and wrappers fetched
    // from it are no longer valid.
    DestroyDialogWindow();
    const qm::DialogTemplate& t = m_template;

    auto* w = new qm::DialogWindow(this, FindOwner(pParentWnd));
    m_window = w;
    m_wnd = w;
    const QFont font = qm::DialogFont(t.pointSize);
    w->setFont(font);
    m_units = qm::DialogUnitsForFont(font);

    // CustomizeWindowHint turns off Qt's default title bar buttons, so the window asks just for
    // what the template's style names. The minimise and maximise boxes count only together with
    // WS_SYSMENU.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (t.style & WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((t.style & WS_SYSMENU) && (t.style & WS_MINIMIZEBOX))
        flags |= Qt::WindowMinimizeButtonHint;
    const bool resizable = t.style & WS_THICKFRAME;
    if (resizable) {
        // A resizable dialog is a window of its own that the window manager lets the user size and maximise.
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Window;
        if ((t.style & WS_SYSMENU) && (t.style & WS_MAXIMIZEBOX))
            flags |= Qt::WindowMaximizeButtonHint;
    }
    w->setWindowFlags(flags);
    const QSize templateSize(m_units.toPixelsX(t.cx), m_units.toPixelsY(t.cy));
    w->setFixedSize(templateSize);
    w->setSizeGripEnabled(false);
    SetWindowText(t.caption);

    QWidget* previousFocusable = nullptr;
    for (const qm::ControlTemplate& c : t.controls) {
        const QRect r(m_units.toPixelsX(c.x), m_units.toPixelsY(c.y), m_units.toPixelsX(c.cx), m_units.toPixelsY(c.cy));
        const qm::detail::ControlClass& cls = qm::ClassOf(c.kind);
        QWidget* widget = cls.build(w, c, r);
        widget->setObjectName(QStringLiteral("qm_control_%1").arg(c.id));
        if (c.style & WS_DISABLED)
            widget->setEnabled(false);
        // The tab order is the template order.
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previousFocusable)
                QWidget::setTabOrder(previousFocusable, widget);
            previousFocusable = widget;
        }
        // The widget's own geometry is recorded rather than r, since the kind's build does the
        // placing and the later layout starts from where the control really stands.
        w->controls.push_back({c.id, c.kind, &cls, c.style, widget, cls.wrap(widget), c.anchors, widget->geometry()});
    }
    // This has to wait for the loop, as the smallest size is worked out from the finished
    // controls. It also lifts the fixed size set above.
    if (resizable)
        w->makeResizable(templateSize, qm::detail::SmallestAnchoredSize(w->controls, templateSize, m_units.toPixelsX(2)));
    qm::detail::LinkMnemonicsToNextTabStops(w->controls, t.controls);
    qm::detail::NameControlsByTheirLabels(w->controls);
    return true;
}

void CDialog::DestroyDialogWindow()
{
    if (m_window) {
        qm::DialogWindow* w = m_window.data();
        w->detach();
        w->allowClose();
        m_window = nullptr;
        delete w;
    }
    m_wnd = nullptr;
}

void CDialog::RunInitDialog()
{
    // A FALSE from OnInitDialog means that the class has set the focus itself. It may also have
    // called EndDialog, and then no control needs the focus.
    const BOOL focusDefault = OnInitDialog();
    if (focusDefault && m_window && !m_ended) {
        for (const auto& c : m_window->controls) {
            // The window is not shown yet, so isVisible() would be false for all controls;
            // isHidden() tells just whether this one was hidden on purpose.
            if ((c.style & WS_TABSTOP) && c.widget->isEnabled() && !c.widget->isHidden()) {
                c.widget->setFocus(Qt::TabFocusReason);
                if (c.cls->focusedFirst)
                    c.cls->focusedFirst(c.widget);
                break;
            }
        }
    }
}
INT_PTR CDialog::DoModal()
{
    m_ended = false;
    // The result stays -1 until EndDialog sets one, so a caller gets -1 both when no window could
    // be built and when the loop ended without EndDialog.
    m_nModalResult = -1;
    if (!BuildWindow(m_pParentWnd))
        return -1;
    RunInitDialog();
    // When OnInitDialog has already ended the dialog, the loop is skipped and the window does not
    // appear, but the result it gave is still returned.
    if (!m_ended && m_window) {
        m_inModalLoop = true;
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->placeCentred();
        m_window->exec();
        m_inModalLoop = false;
        // Code run inside exec() may have destroyed the window, so it is tested again. WM_DESTROY
        // goes out before the deletion, while its handler can still reach the controls.
        if (m_window)
            SendMessage(WM_DESTROY, 0, 0);
    }
    const int result = m_nModalResult;
    DestroyDialogWindow();
    return result;
}

BOOL CDialog::Create(CWnd* pParentWnd)
{
    m_ended = false;
    m_nModalResult = -1;
    if (!BuildWindow(pParentWnd ? pParentWnd : m_pParentWnd))
        return FALSE;
    RunInitDialog();
    // Without WS_VISIBLE the window is built but stays hidden until the caller shows it. Create
    // returns TRUE in that case, and also when OnInitDialog ended the dialog.
    if (!m_ended && m_window && (m_template.style & WS_VISIBLE)) {
        m_window->placeCentred();
        m_window->show();
    }
    return TRUE;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    // RunInitDialog, DoModal and Create test this flag, which is how an EndDialog during
    // OnInitDialog keeps the window from being shown.
    m_ended = true;
    if (!m_window)
        return;
    m_window->allowClose();
    // In the modal loop done() makes exec() return. A modeless window is just hidden, so the
    // handler that called EndDialog can still use the controls.
    if (m_inModalLoop)
        m_window->done(nResult);
    else
        m_window->hide();
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const qm::DataExchangeFailure&) {
        // Fields exchanged before the failing one keep their new values, so after FALSE the
        // members can be a mix of new and old.
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // After a failed check the dialog stays open, with the focus in the field that Fail chose.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnPaint()
{
    CWnd::OnPaint();
}

QWidget* CDialog::ControlWidget(int nID) const
{
    if (!m_window)
        return nullptr;
    // When two controls share an id, the first in template order is found, here and in GetDlgItem.
    for (const auto& c : m_window->controls)
        if (c.id == nID)
            return c.widget;
    return nullptr;
}

CWnd* CDialog::GetDlgItem(int nID) const
{
    if (!m_window)
        return nullptr;
    for (const auto& c : m_window->controls)
        if (c.id == nID)
            return c.wrapper.get();
    return nullptr;
}

CMenu* CDialog::GetSystemMenu(BOOL bRevert)
{
    if (!m_window)
        return nullptr;
    // A revert hands back no menu; the caller asks again with FALSE to get one.
    if (bRevert) {
        m_window->revertSystemMenu();
        return nullptr;
    }
    return m_window->systemMenu();
}

qm::WindowPlacement CDialog::GetWindowPlacement() const
{
    qm::WindowPlacement placement;
    const qm::DialogWindow* w = m_window;
    if (!w)
        return placement;
    placement.maximised = w->isMaximized();
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    // A maximised window reports the place it will return to. The frame's corner lies as far from
    // that client area as it does now: with the client at (110,130), the frame at (100,100) and
    // the normal client at (210,230), the origin is (200,200).
    const QRect normal = placement.maximised && w->normalGeometry().isValid() ? w->normalGeometry() : client;
    placement.size = normal.size();
    // A platform that places windows itself (Wayland) tells no program where they are.
    if (qm::CanPlaceWindows())
        placement.frameOrigin = normal.topLeft() - (client.topLeft() - frame.topLeft());
    return placement;
}

void CDialog::PlaceBeside(const CWnd& other)
{
    if (m_window && other.GetSafeHwnd())
        qm::PlaceFrameBeside(m_window, other.GetSafeHwnd()->window());
}

void CDialog::SetWindowPlacement(const qm::WindowPlacement& placement)
{
    qm::DialogWindow* w = m_window;
    if (!w || !w->resizable())
        return;
    // An invalid size leaves the window as it is, and one below the minimum is raised to it.
    if (placement.size.isValid())
        w->resize(placement.size.expandedTo(w->minimumSize()));
    if (placement.frameOrigin)
        w->placeAt(*placement.frameOrigin);
    // Maximising comes last, so that the size and place set above are what the window returns to
    // when restored.
    if (placement.maximised)
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    qm::DialogWindow* w = m_window;
    if (!w)
        return 0;
    switch (message) {
    case WM_SYSCOMMAND:
        // On Windows the low four bits of a system command are the system's own, so they are
        // masked off before the comparison. A command id the program added to the menu ends in the
        // default case unless the class handles it first.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: w->showMinimized(); return 0;
        // Going through WM_CLOSE gives the dialog's class a chance to handle the closing itself
        // before it becomes a Cancel.
        case SC_CLOSE: return SendMessage(WM_CLOSE, 0, 0);
        default: return 0;
        }
    case WM_CLOSE: {
        // A dialog's Close is its Cancel, unless its Cancel button is disabled.
        QWidget* cancel = ControlWidget(IDCANCEL);
        if (cancel && !cancel->isEnabled())
            return 0;
        // A dialog without a Cancel button still gets the command, with a null lParam, so the
        // close box works there too.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_PAINT: w->defaultPaint(); return 0;
    case WM_ICONERASEBKGND:
        // The message carries the CDC pointer in wParam, and the 1 returned says that the
        // background is erased.
        if (auto* dc = reinterpret_cast<CDC*>(wParam))
            dc->EraseBackground();
        return 1;
    case WM_SETICON: return reinterpret_cast<LRESULT>(w->setIcon(reinterpret_cast<HICON>(lParam), wParam == ICON_BIG));
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
