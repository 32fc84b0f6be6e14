// This lays out the controls of a resizable window (private to the layer): each keeps its
// distance to the edges it is anchored to, so a window that grows gives its room to the
// controls that stretch.
#pragma once

#include "ControlClass.h"

#include <QRect>
#include <QSize>

#include <vector>

namespace qm::detail {

// Returns where a control that stands at `built` in a window of the template's size goes when
// the window is `growth` larger (smaller where negative).
QRect AnchoredRect(const QRect& built, unsigned anchors, QSize growth);

// Returns the smallest window in which no two controls come nearer each other than `gap` (or
// than they stand at the template's size, where that is nearer), none comes nearer an edge than
// the nearest does at the template's size, and a stretched control keeps the size it needs to
// be used.
QSize SmallestAnchoredSize(const std::vector<Control>& controls, QSize templateSize, int gap);

// Places every control for a window of `size`.
void LayOutAnchored(const std::vector<Control>& controls, QSize templateSize, QSize size);

}  // namespace qm::detail
