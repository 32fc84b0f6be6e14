// These handle dialogs in tests: opened modeless and active, or run modally. A failed check
// inside a dialog's own event loop only leaves the check, so every modal helper here ends the
// dialog on every path: a test never hangs on one.
#pragma once

#include "platform/Platform.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

// Opens the dialog modeless and waits until it is active, so keys and picks reach it.
inline bool Open(CDialog& dlg)
{
    if (!dlg.Create())
        return false;
    QWidget* w = dlg.GetSafeHwnd();
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// A modal run that the script left open returns this.
inline constexpr INT_PTR kAbandoned = -5;

// Runs `dlg` modally; `script` acts once its window is open and active.
inline INT_PTR RunModal(CDialog& dlg, const std::function<void()>& script)
{
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w == dlg.GetSafeHwnd() && QTest::qWaitForWindowActive(w))
            script();
        if (dlg.IsRunningModal() && dlg.GetModalResult() == -1)
            dlg.EndDialog(static_cast<int>(kAbandoned));
    });
    return dlg.DoModal();
}

// While it lives, watches for a modal dialog of the layer that `matches` to open (that
// something else opens: a command, a menu entry), hands it to `script`, and ends it with
// `closeWith` if the script left it open. Only the first such dialog is handled. Keep it in
// the test's scope, so that it cannot catch a later test's dialog. A script that types waits
// for the window to be active itself.
class WhenModalOpens {
public:
    using Script = std::function<void(QWidget*)>;
    explicit WhenModalOpens(Script script, int closeWith = IDCANCEL, std::function<bool(QWidget*)> matches = {})
        : m_script(std::move(script)), m_matches(std::move(matches)), m_closeWith(closeWith)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Look(); });
        m_poll.start(0);  // The first look comes as soon as the dialog's loop runs.
    }
    // Returns the dialog's window that was handled, or nullptr.
    QWidget* Seen() const { return m_seen; }

private:
    void Look()
    {
        m_poll.setInterval(5);
        QWidget* w = QApplication::activeModalWidget();
        auto* dlg = w ? dynamic_cast<CDialog*>(qm::WindowObjectOf(w)) : nullptr;
        if (!dlg || !dlg->IsRunningModal() || (m_matches && !m_matches(w)))
            return;
        m_poll.stop();
        m_seen = w;
        m_script(w);
        if (dlg->IsRunningModal() && dlg->GetModalResult() == -1)
            dlg->EndDialog(m_closeWith);
    }

    Script m_script;
    std::function<bool(QWidget*)> m_matches;
    int m_closeWith;
    QWidget* m_seen = nullptr;
    QTimer m_poll;
};

// Does `start` (which opens a modal dialog and returns once it has closed) and hands the dialog
// to `script`. It returns the dialog's window, or nullptr when none opened.
inline QWidget* WithModal(const std::function<void()>& start, const WhenModalOpens::Script& script, int closeWith = IDCANCEL)
{
    const WhenModalOpens watcher(script, closeWith);
    start();
    return watcher.Seen();
}
