/*
 * Turns Qt's events for a dialog's window into messages for its CDialog, and places window frames
 * on the screen. The close box, the system menu, Enter and Escape go to m_dialog as WM_SYSCOMMAND
 * or WM_COMMAND, so the dialog object decides whether the window closes; without m_dialog, closing
 * and painting fall back to Qt. Placement reckons with whole frames, whose margins are not known
 * before the window is shown: placeCentred works with a guess, and placeAgainOnceFrameKnown
 * repeats it when the real margins differ.
 */
#include "DialogWindow.h"

#include "Anchoring.h"
#include "MenuPopup.h"

#include "platform/CString.h"
#include "platform/Dialog.h"
#include "platform/Icon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <algorithm>

namespace qm {

DialogWindow::DialogWindow(CDialog* dialog, QWidget* owner) : QDialog(owner), m_dialog(dialog)
{
    auto* altSpace = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    // With the window as its context the shortcut works whichever control has the focus.
    altSpace->setContext(Qt::WindowShortcut);
    connect(altSpace, &QShortcut::activated, this, [this] { showSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

DialogWindow::~DialogWindow() = default;

CMenu* DialogWindow::systemMenu()
{
    // The menu is made at the first request and then kept, so that items the program appends to it
    // are still there the next time.
    if (!m_sysMenu) {
        m_sysMenu = std::make_unique<CMenu>();
        m_sysMenu->ResetToSystemDefault();
    }
    return m_sysMenu.get();
}

void DialogWindow::showSystemMenu(QPoint globalPos)
{
    // A second request while the popup is open is ignored; going on would delete the menu the user
    // is looking at.
    if (m_popup && m_popup->isVisible())
        return;
    // The popup is built anew each time, as the program may have appended to the menu since.
    delete m_popup;
    m_popup = detail::MenuPopup(*systemMenu(), this, [this](UINT id) {
        // The test is made when an item is chosen, as the dialog object may have gone since the
        // popup was built.
        if (m_dialog)
            m_dialog->SendMessage(WM_SYSCOMMAND, id, 0);
    });
    m_popup->setObjectName(QStringLiteral("qm_systemMenu"));
    m_popup->popup(globalPos);
}

namespace {
// Returns the frame's top-left corner, moved so that the frame stays inside `available`: the
// left and top edges last, so that the title bar stays reachable.
QPoint KeptInside(QPoint at, QSize outer, QRect available)
{
    if (!available.isValid())
        return at;
    // On a screen from 0 to 1919 a frame 400 wide wanted at 1700 moves to 1920 - 400 = 1520. One
    // 2000 wide would get -80, and the outer max brings it back to 0.
    at.setX(std::max(std::min(at.x(), available.right() + 1 - outer.width()), available.left()));
    at.setY(std::max(std::min(at.y(), available.bottom() + 1 - outer.height()), available.top()));
    return at;
}

QMargins FrameMarginsOf(const QWidget* w)
{
    // Null margins stand for "not known yet", and the callers then look for a guess elsewhere.
    if (!w || !w->isVisible() || !w->windowHandle())
        return {};
    return w->windowHandle()->frameMargins();
}
}  // namespace

QPoint CentredFrameOrigin(QRect over, QSize client, QMargins frame, QRect available)
{
    const QSize outer = client.grownBy(frame);
    // Over an owner at x 100 and 1000 wide, a client of 380 with margins of 10 on both sides is
    // 400 wide outside and starts at 100 + 600 / 2 = 400.
    const QPoint at(over.x() + (over.width() - outer.width()) / 2, over.y() + (over.height() - outer.height()) / 2);
    return KeptInside(at, outer, available);
}

bool CanPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QMargins PlaceFrame(QWidget* window, std::optional<QPoint> origin)
{
    // An owner that is not visible counts as none, and the window is then centred on the screen's
    // available area.
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    // Before it is shown a window's frame is unknown, so the owner's is the best guess.
    QMargins frame = FrameMarginsOf(window);
    if (frame.isNull())
        frame = FrameMarginsOf(owner);
    if (frame.isNull()) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!(frame = FrameMarginsOf(top)).isNull())
                break;
    }
    QScreen* screen = owner ? owner->screen() : window->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // A window of fixed size has equal minimum and maximum and is left alone. For the others the
    // minimum is lowered first, since resize() does not go below it.
    if (available.isValid() && window->minimumSize() != window->maximumSize()) {
        const QSize room = available.size().shrunkBy(frame);
        if (!room.isEmpty()) {
            window->setMinimumSize(window->minimumSize().boundedTo(room));
            window->resize(window->size().boundedTo(room));
        }
    }
    const QRect over = owner ? owner->frameGeometry() : available;
    const QPoint at = origin ? KeptInside(*origin, window->size().grownBy(frame), available)
                             : CentredFrameOrigin(over, window->size(), frame, available);
    // A native window whose frame is not known yet would take a widget's move() for its client
    // area, so it is told the frame's place instead.
    QWindow* native = window->windowHandle();
    if (native && window->testAttribute(Qt::WA_WState_Created) && FrameMarginsOf(window).isNull())
        native->setFramePosition(at);
    else
        window->move(at);
    // The caller keeps the margins used here, to compare them with the real ones later.
    return frame;
}

namespace {
QMargins FrameGuess(const QWidget* window)
{
    QMargins frame = FrameMarginsOf(window);
    if (frame.isNull() && window->parentWidget())
        frame = FrameMarginsOf(window->parentWidget()->window());
    if (frame.isNull()) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!(frame = FrameMarginsOf(top)).isNull())
                break;
    }
    return frame;
}

void MoveFrameTo(QWidget* window, QPoint at)
{
    QWindow* native = window->windowHandle();
    if (native && window->testAttribute(Qt::WA_WState_Created) && FrameMarginsOf(window).isNull())
        native->setFramePosition(at);
    else
        window->move(at);
}
}  // namespace

bool PlaceFrameBeside(QWidget* window, const QWidget* other)
{
    if (!CanPlaceWindows() || !other || !other->isVisible())
        return false;
    const QRect around = other->frameGeometry();
    const QSize outer = window->size().grownBy(FrameGuess(window));
    QScreen* screen = other->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const int centreX = around.center().x() - outer.width() / 2;
    const int centreY = around.center().y() - outer.height() / 2;
    // The order is the preference: below, above, right, left. QRect's bottom() and right() are the
    // last pixels inside, so adding 1 makes the frames touch without overlapping.
    const QPoint candidates[] = {{centreX, around.bottom() + 1},
                                 {centreX, around.top() - outer.height()},
                                 {around.right() + 1, centreY},
                                 {around.left() - outer.width(), centreY}};
    for (std::size_t i = 0; i < std::size(candidates); ++i) {
        // Along the other's edge the frame may slide to stay on the screen, but not away from it.
        const QPoint at = candidates[i];
        const QPoint kept = KeptInside(at, outer, available);
        // The first two places may slide sideways and the last two up or down. A shift in the
        // other direction would push the frame over the other window, so that place is given up.
        const bool besideStill = i < 2 ? kept.y() == at.y() : kept.x() == at.x();
        // An unknown screen gives a null rectangle, which contains nothing, so the window then
        // stays where it is and the result is false.
        if (besideStill && available.contains(QRect(kept, outer))) {
            MoveFrameTo(window, kept);
            return true;
        }
    }
    return false;
}

bool MoveFrameClearOf(QWidget* window, const QRect& keepClear)
{
    if (!CanPlaceWindows())
        return false;
    const QRect frame = window->frameGeometry();
    QScreen* screen = window->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // The place below is tried first, then the one above, with x unchanged: to clear rows 300 to
    // 399 a frame 200 high goes to y 400 or else to y 100. Where neither fits, the window is not
    // moved.
    for (const int y : {keepClear.bottom() + 1, keepClear.top() - frame.height()}) {
        const QRect moved(QPoint(frame.x(), y), frame.size());
        if (!available.isValid() || available.contains(moved)) {
            window->move(moved.topLeft());
            return true;
        }
    }
    return false;
}

void DialogWindow::placeCentred()
{
    // The flag is cleared first, because PlaceFrame can cause move events that lead to
    // placeAgainOnceFrameKnown, which must not start another placing inside this one.
    m_placing = false;
    m_frameGuess = PlaceFrame(this, CanPlaceWindows() ? m_wantedOrigin : std::nullopt);
    // A second placing is prepared just for a window not shown yet. When that second one runs the
    // window is visible, so the flag stays false and the placing does not go on repeating.
    m_placing = !isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

void DialogWindow::makeResizable(QSize templateSize, QSize smallest)
{
    // The size is stored before resize(), as resizeEvent lays the controls out against it.
    m_templateSize = templateSize;
    setMinimumSize(smallest);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(templateSize);
}

void DialogWindow::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (resizable())
        detail::LayOutAnchored(controls, m_templateSize, size());
}

void DialogWindow::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    placeAgainOnceFrameKnown();
}

void DialogWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeAgainOnceFrameKnown();
}

void DialogWindow::placeAgainOnceFrameKnown()
{
    // Both the move and the show event come here, since the margins may become known at either;
    // while they are null the flag stays set for the next event.
    if (!m_placing || !isVisible())
        return;
    const QMargins real = FrameMarginsOf(this);
    if (real.isNull())
        return;
    m_placing = false;
    if (real != m_frameGuess)
        placeCentred();
}

HICON DialogWindow::setIcon(HICON icon, bool big)
{
    HICON& slot = big ? m_bigIcon : m_smallIcon;
    HICON previous = slot;
    slot = icon;
    // Qt is given one icon for the window: the big one when there is one, else the small one.
    // Taking the big one away brings the small one back.
    HICON shown = m_bigIcon ? m_bigIcon : m_smallIcon;
    setWindowIcon(shown ? shown->icon : QIcon());
    return previous;
}

void DialogWindow::defaultPaint()
{
    // Qt lets a widget be painted just during its paint event, so outside one this does nothing.
    if (m_paintEvent)
        QDialog::paintEvent(m_paintEvent);
}

void DialogWindow::paintEvent(QPaintEvent* e)
{
    if (!m_dialog) {
        QDialog::paintEvent(e);
        return;
    }
    // The event is kept for the time of the message: an unhandled WM_PAINT ends in
    // CDialog::DefWindowProc, which calls defaultPaint, and that needs the event. Afterwards the
    // pointer would dangle, so it is cleared.
    m_paintEvent = e;
    m_dialog->SendMessage(WM_PAINT, 0, 0);
    m_paintEvent = nullptr;
}

void DialogWindow::closeEvent(QCloseEvent* e)
{
    if (m_allowClose || !m_dialog) {
        e->accept();
        return;
    }
    // The close box gives the system's Close command, as on Windows.
    e->ignore();
    // By default this goes on through WM_CLOSE and IDCANCEL to OnCancel, whose EndDialog allows
    // the closing. A handler that stops on the way leaves the window open.
    m_dialog->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWindow::keyPressEvent(QKeyEvent* e)
{
    // The Enter key of the number pad carries KeypadModifier; without removing it that key would
    // not count as a plain Enter.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        showSystemMenu(mapToGlobal(QPoint(0, 0)));
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Enter presses the default button; without one it is IDOK, as on Windows.
        for (const detail::Control& c : controls) {
            // A kind that cannot be a default button has no such function. The first control that
            // reports it was pressed ends the search, so IDOK is not sent as well.
            if (c.cls->pressIfDefault && c.cls->pressIfDefault(c.widget)) {
                e->accept();
                return;
            }
        }
        e->accept();
        if (m_dialog)
            m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
    }
    QDialog::keyPressEvent(e);  // Escape calls reject().
}

bool DialogWindow::partOfBackground(const QWidget* child) const
{
    for (const detail::Control& c : controls)
        if (c.widget == child || c.widget->isAncestorOf(child))
            return c.cls->partOfBackground;
    return false;
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* e)
{
    // The menu key has no useful mouse position, so any other reason opens the menu at the
    // window's top left corner.
    if (e->reason() == QContextMenuEvent::Mouse) {
        // A right click on a control is the control's (an edit has its own menu), unless the
        // control is part of the background.
        QWidget* child = childAt(e->pos());
        if (child && !partOfBackground(child)) {
            e->ignore();
            return;
        }
        showSystemMenu(e->globalPos());
    } else {
        showSystemMenu(mapToGlobal(QPoint(0, 0)));
    }
    e->accept();
}

void DialogWindow::reject()
{
    // The window stays open until the dialog's OnCancel calls EndDialog. That closes it through
    // done(), which does not come back here, so the command is not sent twice.
    if (m_dialog)
        m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    else
        QDialog::reject();
}

void DialogWindow::accept()
{
    // Qt's own accept is replaced in the same way, so that OnOK can check the fields and refuse to
    // close.
    if (m_dialog)
        m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    else
        QDialog::accept();
}

}  // namespace qm
