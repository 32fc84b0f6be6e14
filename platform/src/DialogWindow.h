// A CDialog shows this Qt window (private to the layer): it holds the controls, the system menu and
// the icons, and turns Qt's paint, close and key events into the dialog's messages.
#pragma once

#include "ControlClass.h"
#include "platform/SystemMenu.h"
#include "platform/WinDefs.h"

#include <QDialog>
#include <QImage>
#include <QMargins>
#include <QMenu>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class CDialog;

namespace qm {

class DialogWindow final : public QDialog {
    Q_OBJECT
public:
    DialogWindow(CDialog* dialog, QWidget* owner);
    ~DialogWindow() override;

    CDialog* dialog() const { return m_dialog; }
    void detach() { m_dialog = nullptr; }

    std::vector<detail::Control> controls;  // The controls follow template order.

    CMenu* systemMenu();  // The menu is made on first use.
    void revertSystemMenu() { m_sysMenu.reset(); }
    void showSystemMenu(QPoint globalPos);

    HICON setIcon(HICON icon, bool big);

    bool inPaint() const { return m_paintEvent != nullptr; }
    void defaultPaint();
    QImage& offscreen() { return m_offscreen; }

    void allowClose() { m_allowClose = true; }

    // Centres the frame, title bar included, over the owner's frame (or the screen's free
    // area), before the window is shown, and once more when the window manager has told the
    // frame's real size, if it differs from the guess. A resizable window goes where it was
    // asked to (placeAt) where the platform lets a program place its windows, and is made small
    // enough to fit the screen's free area, frame included.
    void placeCentred();

    // Lets the user resize the window: its controls keep to their anchored edges, and it is
    // never made smaller than `smallest`.
    void makeResizable(QSize templateSize, QSize smallest);
    bool resizable() const { return m_templateSize.isValid(); }
    // Sets where the frame's top-left corner goes when the window is placed.
    void placeAt(QPoint frameOrigin) { m_wantedOrigin = frameOrigin; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

public:
    void reject() override;
    void accept() override;

private:
    CDialog* m_dialog;
    std::unique_ptr<CMenu> m_sysMenu;
    QPointer<QMenu> m_popup;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    QPaintEvent* m_paintEvent = nullptr;
    QImage m_offscreen;
    bool m_allowClose = false;
    void placeAgainOnceFrameKnown();
    // Tells whether a right click on this child of the window is one on the background.
    bool partOfBackground(const QWidget* child) const;
    bool m_placing = false;  // The flag stays set until the real frame is known.
    QMargins m_frameGuess;
    QSize m_templateSize;  // Only a resizable window sets it.
    std::optional<QPoint> m_wantedOrigin;
};

// Moves a window that is about to be shown so that its frame is centred over its owner's frame
// (or the screen's free area), or stands at `origin` where one is given, inside the screen's
// free area either way; a resizable window first shrinks until its frame fits that area. It
// returns the frame margins it assumed.
QMargins PlaceFrame(QWidget* window, std::optional<QPoint> origin = std::nullopt);

// Tells whether a program may place its own windows (X11 lets it, Wayland does not).
bool CanPlaceWindows();

// Moves a window that is about to be shown so that its frame stands just below `other`'s frame,
// else above it, else to its right or left: the first place where the screen's free area holds
// the whole frame. It returns false when none does (or the platform places windows itself).
bool PlaceFrameBeside(QWidget* window, const QWidget* other);

// Moves a shown window so that its frame stands clear of `keepClear` (a rectangle on the
// desktop): just below it, else just above it, on the screen's free area. It returns false when
// neither fits (or the platform places windows itself).
bool MoveFrameClearOf(QWidget* window, const QRect& keepClear);

}  // namespace qm
