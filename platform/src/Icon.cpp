/*
 * Loads icons by resource number and paints them, along with a window's background, through device
 * contexts. AfxLoadIcon() keeps what it loads in a map, so the same number gives the same handle
 * each time. CPaintDC chooses where painting goes, the widget itself or a dialog window's
 * offscreen image, and DrawIcon() and EraseBackground() then use the painter it made.
 */
#include "platform/Icon.h"

#include "DialogWindow.h"
#include "platform/ResourceRegistry.h"
#include "platform/Wnd.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <map>

namespace qm {
namespace {
DrawIconObserver& Observer()
{
    static DrawIconObserver o;
    return o;
}
}  // namespace

void SetDrawIconObserver(DrawIconObserver observer)
{
    Observer() = std::move(observer);
}

QImage LastOffscreenPaint(CWnd* wnd)
{
    // A null wnd, or a window that is not a DialogWindow, gives a null image.
    auto* dw = wnd ? qobject_cast<DialogWindow*>(wnd->GetSafeHwnd()) : nullptr;
    return dw ? dw->offscreen() : QImage();
}
}  // namespace qm

namespace {
// Qt's ICO reader ignores the AND mask of 24-bit images and shows them on a black square;
// the file's other images have the same picture with a correct mask, so those are used.
QIcon ReadIcon(const QString& path)
{
    QIcon all, masked;
    QImageReader reader(path);
    // The count can be 0 when the format does not tell it, so one read is tried anyway.
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        // The reader already stands at the first image, so a format that cannot jump still yields
        // that one.
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const bool unmasked = reader.imageFormat() == QImage::Format_RGB32;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        all.addPixmap(QPixmap::fromImage(image));
        if (!unmasked)
            masked.addPixmap(QPixmap::fromImage(image));
    }
    // When no image came with a usable mask, the full set is better than no icon.
    return masked.isNull() ? all : masked;
}
}  // namespace

HICON AfxLoadIcon(UINT id)
{
    static std::map<UINT, HICON__*> loaded;  // Icons are shared: loaded once, never freed.
    auto it = loaded.find(id);
    if (it != loaded.end())
        return it->second;
    const std::string* path = qm::FindIconResource(id);
    // Failures are not stored, so a later call with the same number looks again.
    if (!path)
        return nullptr;
    QIcon icon = ReadIcon(QString::fromStdString(*path));
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return nullptr;
    // These files add further sizes to the same icon, from which Qt picks one when a pixmap is
    // asked for.
    for (const std::string& image : qm::FindIconImages(id))
        icon.addFile(QString::fromStdString(image));
    auto* h = new HICON__{id, icon};
    loaded.emplace(id, h);
    return h;
}

HICON LoadIconA(HINSTANCE, LPCSTR name)
{
    const auto v = reinterpret_cast<std::uintptr_t>(name);
    // Windows passes a resource number in place of the pointer, in its low 16 bits; a larger value
    // is the address of a real string.
    if (v > 0xFFFF)
        return nullptr;  // Icons are known by number only.
    return AfxLoadIcon(static_cast<UINT>(v));
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
    }
}

CDC::~CDC() = default;

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    if (!hIcon)
        return FALSE;
    // The observer is told before the painter is checked, so it also hears of calls that then
    // return FALSE for want of one.
    if (auto& o = qm::Observer())
        o(m_wnd, x, y, hIcon);
    if (!m_painter)
        return FALSE;
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    const qreal dpr = m_painter->device() ? m_painter->device()->devicePixelRatioF() : 1.0;
    // The size is in logical pixels: at a ratio of 2, a 32 by 32 icon is asked for with 64 by 64
    // device pixels and stays sharp.
    m_painter->drawPixmap(QRect(x, y, cx, cy), hIcon->icon.pixmap(QSize(cx, cy), dpr));
    return TRUE;
}

void CDC::EraseBackground()
{
    if (!m_painter || !m_wnd || !m_wnd->GetSafeHwnd())
        return;
    QWidget* w = m_wnd->GetSafeHwnd();
    m_painter->fillRect(w->rect(), w->palette().brush(w->backgroundRole()));
}

CPaintDC::CPaintDC(CWnd* pWnd)
{
    m_wnd = pWnd;
    QWidget* w = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    if (!w)
        return;
    auto* dw = qobject_cast<qm::DialogWindow*>(w);
    // Qt lets a painter work on a widget only during its paint event, hence the image.
    if (dw && !dw->inPaint()) {
        // Outside a paint event, it paints on the window's image of its client area.
        QImage& img = dw->offscreen();
        const qreal dpr = w->devicePixelRatioF();
        // At a ratio of 1.5, a window of 200 by 100 gets an image of 300 by 150. Setting the ratio
        // on the image lets callers go on drawing in window coordinates.
        img = QImage(w->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        // A new QImage holds undefined pixels until it is filled.
        img.fill(Qt::transparent);
        m_painter = std::make_unique<QPainter>(&img);
        return;
    }
    m_painter = std::make_unique<QPainter>(w);
}

CPaintDC::~CPaintDC()
{
    if (m_painter)
        m_painter->end();
}
