/*
 * Gives a dialog's window keyboard shortcuts, each sending its command to the dialog as
 * WM_COMMAND.
 */
#include "platform/Accelerators.h"

#include "DialogWindow.h"
#include "platform/Dialog.h"

#include <QKeySequence>
#include <QShortcut>

namespace qm {

void AddAccelerators(CDialog& dialog, std::initializer_list<Accelerator> accelerators)
{
    auto* window = qobject_cast<DialogWindow*>(dialog.GetSafeHwnd());
    // Without a window nothing is added, and the caller isn't told.
    if (!window)
        return;
    for (const Accelerator& a : accelerators) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(a.keys), QKeySequence::PortableText), window);
        shortcut->setContext(Qt::WindowShortcut);
        const UINT command = a.command;
        QObject::connect(shortcut, &QShortcut::activated, window, [window, command] {
            // Looked up at each press, as the dialog may have let go of its window; the high word
            // 0 equals BN_CLICKED.
            if (CDialog* d = window->dialog())
                d->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
        });
    }
}

}  // namespace qm
