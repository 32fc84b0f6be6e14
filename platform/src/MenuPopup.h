// This shows a CMenu as a Qt popup (private to the layer): the system menu and a program's popups.
#pragma once

#include "platform/SystemMenu.h"

#include <functional>

class QMenu;
class QWidget;

namespace qm::detail {

// Makes the menu's entries a popup of `parent`; choosing one calls `chosen` with its id once
// the popup has gone, while `parent` still lives.
QMenu* MenuPopup(const CMenu& menu, QWidget* parent, std::function<void(UINT id)> chosen);

}  // namespace qm::detail
