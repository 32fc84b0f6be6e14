#include "platform/Button.h"

#include "ControlClass.h"

#include <QPushButton>
#include <QShortcutEvent>

namespace {

// Qt animates a button pressed by its mnemonic and clicks it 100 ms later; a dialog's button
// on the desktop this layer follows is clicked at once, and a command bound to it should not
// wait for an animation.
class PushButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* e) override
    {
        // The button's only shortcut is its mnemonic. Two buttons with one mnemonic are an
        // ambiguous shortcut: Qt then moves the focus between them, which stays as it is.
        if (e->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(e)->isAmbiguous()) {
            if (isEnabled())
                click();
            return true;
        }
        return QPushButton::event(e);
    }
};

QWidget* BuildButton(QWidget* window, const qm::ControlTemplate& c, const QRect& r)
{
    auto* b = new PushButton(window);
    CButton(b).SetWindowText(c.text);
    b->setAutoDefault(true);
    if (c.kind == qm::ControlKind::DefPushButton || (c.style & BS_DEFPUSHBUTTON))
        b->setDefault(true);
    qm::detail::SetTabStop(b, c.style);
    b->setGeometry(r);
    const auto id = static_cast<unsigned>(c.id);
    QObject::connect(b, &QPushButton::clicked, b, [b, id] {
        qm::detail::NotifyOwner(b, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
    });
    return b;
}

bool PressIfDefault(QWidget* widget)
{
    auto* b = static_cast<QPushButton*>(widget);
    if (!b->isDefault() || !b->isVisible())
        return false;
    if (b->isEnabled())
        b->click();
    return true;
}

}  // namespace

const qm::detail::ControlClass qm::detail::kButtonClass{
    .build = &BuildButton, .wrap = &Wrap<CButton>, .pressIfDefault = &PressIfDefault};

QString CButton::WidgetText() const
{
    auto* b = qobject_cast<const QAbstractButton*>(m_wnd.data());
    return b ? b->text() : CWnd::WidgetText();
}

void CButton::ShowWidgetText(const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(m_wnd.data()))
        b->setText(text);
    else
        CWnd::ShowWidgetText(text);
}
