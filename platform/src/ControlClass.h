// The dialog asks these things of a control kind (private to the layer). Each kind's room
// (Button.cpp, StaticText.cpp, IconStatic.cpp, Edit.cpp, ComboBox.cpp, ListCtrl.cpp) defines its
// class: it builds the Qt widget from the template entry, connects the widget's signals to the
// messages the dialog expects, names the wrapper GetDlgItem gives for the control, and says what
// the dialog's window does with it, so that the window never asks which kind a control is.
#pragma once

#include "platform/ResourceRegistry.h"
#include "platform/Wnd.h"

#include <QRect>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm::detail {

struct ControlClass {
    // Builds the widget, made a child of the window and placed; r is the template's rectangle in pixels.
    QWidget* (*build)(QWidget* window, const ControlTemplate& c, const QRect& r);
    std::unique_ptr<CWnd> (*wrap)(QWidget* widget);
    // On Enter in the window, it returns true when the control is the default button, which it then presses.
    bool (*pressIfDefault)(QWidget* widget) = nullptr;
    // The dialog calls it when it gives the control the first focus (an edit then selects its whole text).
    void (*focusedFirst)(QWidget* widget) = nullptr;
    // A right click on it opens the window's menu, as one on the background does.
    bool partOfBackground = false;
    // A screen reader names it by the static text on its left.
    bool namedByLabel = false;
};

template <class Wrapper> std::unique_ptr<CWnd> Wrap(QWidget* widget)
{
    return std::make_unique<Wrapper>(widget);
}

extern const ControlClass kButtonClass;
extern const ControlClass kStaticClass;
extern const ControlClass kIconClass;
extern const ControlClass kEditClass;
extern const ControlClass kComboBoxClass;
extern const ControlClass kListClass;

// A dialog's window keeps its controls like this, in template order.
struct Control {
    int id;
    ControlKind kind;
    const ControlClass* cls;
    DWORD style;
    QWidget* widget;
    std::unique_ptr<CWnd> wrapper;  // GetDlgItem gives this.
    unsigned anchors;               // The anchors are Anchor bits.
    QRect built;                    // The control stands here in the window at the template's size.
};

// Hands each static's mnemonic to the tab stop that follows it in template order (both lists
// in that order); a static with no tab stop after it shows its text without the mnemonic.
void LinkMnemonicsToNextTabStops(const std::vector<Control>& controls, const std::vector<ControlTemplate>& templates);
// A screen reader names a control by the label a sighted user reads on its left: the text
// of the nearest static to its left on the same line, without its colon. The label also
// becomes its buddy, the relation through which Linux screen readers name a combo box.
void NameControlsByTheirLabels(const std::vector<Control>& controls);

// A tab stop takes the focus from the keyboard and a click; another control only from a click.
void SetTabStop(QWidget* control, DWORD style);
// Sends a control's notification: the message goes through the table of the object that owns
// the control's window; nothing happens once the window has no owner.
void NotifyOwner(QWidget* control, UINT message, WPARAM wParam, LPARAM lParam);
// Returns the text an owner gave back in a display-info notification (copied into buffer):
// written into the control's own room (ownSize bytes, its zero not trusted), or at a pointer of
// its own.
std::string_view OwnersText(const char* given, const char* own, std::size_t ownSize, std::string& buffer);

}  // namespace qm::detail
