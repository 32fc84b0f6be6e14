/*
 * Works out where the controls of a resizable window go and how small that window may become.
 * AnchoredRect turns a control's built rectangle and the window's growth into its new place;
 * LayOutAnchored applies it to the real widgets, while SmallestAnchoredSize tries it on shrinking
 * sizes until Fits refuses one. Everything starts from the template's geometry and not from the
 * current one, so rounding does not add up over repeated resizes.
 */
#include "Anchoring.h"

#include <QWidget>

#include <algorithm>
#include <climits>

namespace qm::detail {

namespace {

// Grows one axis: the start and length of a control, anchored to the near edge, the far edge,
// both or neither.
void Grow(int& start, int& length, bool nearEdge, bool farEdge, int growth)
{
    // A control anchored to the near edge alone stays put. One anchored to neither moves by half
    // the growth, rounded towards zero: 20 moves it by 10, -5 by -2.
    if (nearEdge && farEdge)
        length += growth;
    else if (farEdge)
        start += growth;
    else if (!nearEdge)
        start += growth / 2;
}

// Tells how far apart two rectangles stand: the widest gap between them along either axis; it
// is zero or less where they touch or overlap.
int Separation(const QRect& a, const QRect& b)
{
    // Edges are left plus width, because QRect::right() is one less. Spans 0 to 50 and 60 to 90 in
    // one row give 10.
    return std::max({b.left() - (a.left() + a.width()), a.left() - (b.left() + b.width()), b.top() - (a.top() + a.height()),
                     a.top() - (b.top() + b.height())});
}

struct Margins {
    int left = INT_MAX, top = INT_MAX, right = INT_MAX, bottom = INT_MAX;
};

bool Fits(const std::vector<Control>& controls, QSize templateSize, QSize growth, const Margins& margins, int gap)
{
    const QSize size = templateSize + growth;
    std::vector<QRect> placed;
    placed.reserve(controls.size());
    for (const Control& c : controls) {
        const QRect r = AnchoredRect(c.built, c.anchors, growth);
        // A control built smaller than its hint only has to keep its built size.
        const QSize needed = c.widget->minimumSizeHint().boundedTo(c.built.size());
        const bool stretchedX = (c.anchors & AnchorLeft) && (c.anchors & AnchorRight);
        const bool stretchedY = (c.anchors & AnchorTop) && (c.anchors & AnchorBottom);
        if ((stretchedX && r.width() < needed.width()) || (stretchedY && r.height() < needed.height()))
            return false;
        if (r.left() < margins.left || r.top() < margins.top || r.left() + r.width() > size.width() - margins.right ||
            r.top() + r.height() > size.height() - margins.bottom)
            return false;
        placed.push_back(r);
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            // Pairs that touch or overlap in the template are not checked. With a gap of 6,
            // controls built 20 apart may close to 6, and those built 4 apart must stay at 4.
            const int before = Separation(controls[i].built, controls[j].built);
            if (before > 0 && Separation(placed[i], placed[j]) < std::min(before, gap))
                return false;
        }
    }
    return true;
}

}  // namespace

QRect AnchoredRect(const QRect& built, unsigned anchors, QSize growth)
{
    int x = built.x(), y = built.y(), w = built.width(), h = built.height();
    Grow(x, w, anchors & AnchorLeft, anchors & AnchorRight, growth.width());
    Grow(y, h, anchors & AnchorTop, anchors & AnchorBottom, growth.height());
    return {x, y, std::max(w, 0), std::max(h, 0)};
}

QSize SmallestAnchoredSize(const std::vector<Control>& controls, QSize templateSize, int gap)
{
    Margins margins;
    for (const Control& c : controls) {
        const QRect& r = c.built;
        margins.left = std::min(margins.left, r.left());
        margins.top = std::min(margins.top, r.top());
        margins.right = std::min(margins.right, templateSize.width() - (r.left() + r.width()));
        margins.bottom = std::min(margins.bottom, templateSize.height() - (r.top() + r.height()));
    }
    margins.left = std::max(margins.left, 0);
    margins.top = std::max(margins.top, 0);
    margins.right = std::max(margins.right, 0);
    margins.bottom = std::max(margins.bottom, 0);
    // The height comes first, then the width at that height: a window that is larger either way
    // only moves its controls further apart.
    QSize growth(0, 0);
    // This shrinks by one pixel until the next step fails or the height is 1, so the result never
    // exceeds the template.
    while (growth.height() > -templateSize.height() + 1 &&
           Fits(controls, templateSize, QSize(0, growth.height() - 1), margins, gap))
        growth.rheight() -= 1;
    while (growth.width() > -templateSize.width() + 1 &&
           Fits(controls, templateSize, QSize(growth.width() - 1, growth.height()), margins, gap))
        growth.rwidth() -= 1;
    return templateSize + growth;
}

void LayOutAnchored(const std::vector<Control>& controls, QSize templateSize, QSize size)
{
    const QSize growth = size - templateSize;
    for (const Control& c : controls)
        c.widget->setGeometry(AnchoredRect(c.built, c.anchors, growth));
}

}  // namespace qm::detail
