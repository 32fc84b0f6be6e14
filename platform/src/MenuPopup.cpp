/*
 * Builds a QMenu from a CMenu item by item. Text, enabled state and check mark are read once,
 * during the call, so a later change to the CMenu does not show in a popup already built.
 */
#include "MenuPopup.h"

#include "platform/CString.h"

#include <QMenu>
#include <QMetaObject>
#include <QPointer>

namespace qm::detail {

QMenu* MenuPopup(const CMenu& menu, QWidget* parent, std::function<void(UINT id)> chosen)
{
    auto* popup = new QMenu(parent);
    for (const CMenu::Item& item : menu.Items()) {
        if (item.flags & MF_SEPARATOR) {
            popup->addSeparator();
            continue;
        }
        QAction* a = popup->addAction(BytesToDisplay(item.text));
        a->setData(item.id);
        a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        // An item that can be checked but is not gets a checkable action too, shown unticked.
        if (item.checkable || (item.flags & MF_CHECKED)) {
            a->setCheckable(true);
            a->setChecked(item.flags & MF_CHECKED);
        }
        const UINT id = item.id;
        // The parent is the context of both the connection and the queued call, so once it is
        // destroyed a choice still waiting is dropped.
        QObject::connect(a, &QAction::triggered, parent, [parent, id, chosen] {
            // The command goes after the popup has gone, as a menu's command arrives.
            QMetaObject::invokeMethod(
                parent, [id, chosen] { chosen(id); }, Qt::QueuedConnection);
        });
    }
    return popup;
}

}  // namespace qm::detail
