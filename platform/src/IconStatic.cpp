// The Icon control is a static that shows an icon resource at the icon size, whatever the
// template's rectangle says (its wrapper is CStatic).
#include "platform/Icon.h"
#include "platform/StaticText.h"

#include "ControlClass.h"

#include <QLabel>

namespace {

QWidget* BuildIcon(QWidget* window, const qm::ControlTemplate& c, const QRect& r)
{
    auto* l = new QLabel(window);
    l->setFocusPolicy(Qt::NoFocus);
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // It gets as many pixels as the screen has for the icon size, so it is sharp on high-density screens.
    if (HICON h = AfxLoadIcon(c.resource))
        l->setPixmap(h->icon.pixmap(QSize(cx, cy), window->devicePixelRatioF()));
    l->setGeometry(r.x(), r.y(), cx, cy);
    return l;
}

}  // namespace

const qm::detail::ControlClass qm::detail::kIconClass{.build = &BuildIcon, .wrap = &Wrap<CStatic>, .partOfBackground = true};
