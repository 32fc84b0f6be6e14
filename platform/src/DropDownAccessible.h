// A screen reader learns of a drop-down list box through this (private to the layer): its name is
// its label's ("Key"), its value the item it shows ("All"), read through the text interface as Orca
// reads a combo box's text. Qt's own names a box on Linux by its value.
#pragma once

class QComboBox;

namespace qm::detail {

// Makes every QComboBox of the program answer as above (once; later calls do nothing).
void InstallDropDownAccessible();

}  // namespace qm::detail
