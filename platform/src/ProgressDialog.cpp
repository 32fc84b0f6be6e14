/*
 * Shows the progress of work that runs on the GUI thread, handling events at each report so that
 * the dialog repaints and a Cancel gets through. SetProgress tells the work whether to go on.
 * BeginLastStep closes the part that can be cancelled, after which SetProgress returns true
 * whatever happens. An application-wide event filter holds back input to the owner's window until
 * the dialog object is destroyed.
 */
#include "platform/ProgressDialog.h"

#include "platform/CString.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace {
constexpr int kSteps = 1000;

// Keeps the user's input from the owner's window while the work runs, before the dialog shows
// itself as much as after: an Escape there would otherwise close the window in the middle.
class InputGuard final : public QObject {
public:
    // The flag is held by reference, so the filter sees at once when BeginLastStep clears it.
    InputGuard(QWidget* window, QProgressDialog* dialog, const bool& cancellable)
        : m_window(window), m_dialog(dialog), m_cancellable(cancellable)
    {
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!o->isWidgetType())
            return false;
        QWidget* const target = static_cast<QWidget*>(o)->window();
        const bool inDialog = target == m_dialog;
        // The filter sits on the application and sees every widget's events; those of windows
        // other than the owner's and the dialog pass untouched.
        if (target != m_window && !inDialog)
            return false;
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                if (m_cancellable)
                    m_dialog->cancel();
                // Escape is swallowed in both windows even when it can no longer cancel. Other
                // keys reach the dialog, so its button still works from the keyboard.
                return true;
            }
            return !inDialog;
        case QEvent::Close:
            if (inDialog && m_cancellable)
                m_dialog->cancel();
            // Neither window closes by this event; for the dialog it becomes a cancel while that
            // is allowed.
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu: return !inDialog;
        default: return false;
        }
    }

private:
    QWidget* m_window;
    QProgressDialog* m_dialog;
    const bool& m_cancellable;
};
}  // namespace

CProgressDialog::CProgressDialog(CWnd* owner, const char* text)
    : m_dialog(std::make_unique<QProgressDialog>(qm::BytesToDisplay(text), QStringLiteral("Cancel"), 0, kSteps,
                                                 owner ? owner->GetSafeHwnd() : nullptr))
{
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(400);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // The first value starts the dialog's clock, from which it judges whether the work will
    // outlast the 400 milliseconds.
    m_dialog->setValue(0);
    if (QWidget* window = owner && owner->GetSafeHwnd() ? owner->GetSafeHwnd()->window() : nullptr) {
        m_inputGuard = std::make_unique<InputGuard>(window, m_dialog.get(), m_cancellable);
        qApp->installEventFilter(m_inputGuard.get());
    }
}

CProgressDialog::~CProgressDialog()
{
    // What the user typed meanwhile is still queued, and it goes nowhere.
    QCoreApplication::processEvents();
    // The guard must outlast the event handling above, since it is what swallows the queued input.
    m_inputGuard.reset();  // This takes its filter away.
}

bool CProgressDialog::SetProgress(double fraction)
{
    // The fraction is clamped and scaled to 0 to 999: 0.5 gives 499 and 1.0 gives 999, one short
    // of the maximum.
    m_dialog->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * (kSteps - 1)));
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled() || !m_cancellable;
}

bool CProgressDialog::BeginLastStep(const char* text, bool show)
{
    QCoreApplication::processEvents();  // This takes an Escape or a Cancel that came last.
    // On false nothing has changed and the last step must not begin; past this point a cancel has
    // no effect.
    if (m_dialog->wasCanceled())
        return false;
    m_cancellable = false;
    m_dialog->setLabelText(qm::BytesToDisplay(text));
    if (auto* cancel = m_dialog->findChild<QPushButton*>())
        cancel->setEnabled(false);
    m_dialog->setValue(kSteps - 1);
    if (show)
        m_dialog->show();
    QCoreApplication::processEvents();
    // This paints at once, without waiting for an event loop that the last step may not run.
    if (m_dialog->isVisible())
        m_dialog->repaint();
    return true;
}
