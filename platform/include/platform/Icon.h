// Icons and painting work like this: an icon handle is a shared Qt icon, loaded once per resource
// id and never freed; CPaintDC paints on a window; DrawIcon draws an icon at its normal size.
#pragma once

#include "platform/WinDefs.h"

#include <QIcon>

#include <functional>
#include <memory>

class CWnd;
class QPainter;
class QImage;

struct HICON__ {
    UINT id = 0;
    QIcon icon;
};

// Loads the icon resource by id (MAKEINTRESOURCE(id) for the name); it returns nullptr when
// none is registered or the image cannot be read. The same id gives the same handle.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HICON AfxLoadIcon(UINT nIDResource);

int GetSystemMetrics(int nIndex);  // SM_CXICON and SM_CYICON give 32.

class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    HDC GetSafeHdc() { return this; }
    operator HDC() { return this; }

    BOOL DrawIcon(int x, int y, HICON hIcon);
    // Fills the window's client area with its background.
    void EraseBackground();

protected:
    std::unique_ptr<QPainter> m_painter;
    CWnd* m_wnd = nullptr;
};

// This paints on a window. Inside the window's paint event it paints on the window; outside one
// (a WM_PAINT sent by a test) it paints on an image of the client area that the window keeps
// (qm::LastOffscreenPaint).
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
};

namespace qm {
// Returns the image that the last CPaintDC outside a paint event painted for this window.
QImage LastOffscreenPaint(CWnd* wnd);
// Tests set this observer, and every DrawIcon calls it with the window, position and handle.
using DrawIconObserver = std::function<void(CWnd* wnd, int x, int y, HICON icon)>;
void SetDrawIconObserver(DrawIconObserver observer);
}  // namespace qm
