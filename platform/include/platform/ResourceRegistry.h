// These are the program's resources: dialog templates, string resources and icon resources. The
// ui supplies them as plain data and registers them once, before the first dialog is made:
//
//   static const qm::DialogTemplate kAbout{100, "About Quillmere", 235, 55, 8,
//       WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, {
//       {IDC_STATIC, qm::ControlKind::Icon,   "", 11, 17, 20, 20, 0, 128},
//       {IDC_STATIC, qm::ControlKind::Static, "Quillmere Version 1.0", 40, 10, 119, 8, SS_NOPREFIX | WS_GROUP},
//       {IDOK,       qm::ControlKind::DefPushButton, "OK", 178, 7, 50, 16, WS_GROUP | WS_TABSTOP}}};
//   qm::RegisterDialogTemplate(kAbout);
//   qm::RegisterString(101, "&About Quillmere...");
//   qm::RegisterIcon(128, ":/quillmere.ico");      // a Qt resource path the ui compiles in
//
// Or it registers them all at once from a static object: static qm::ResourceRegistration reg{[] { ... }};
// the tables are function-local statics, so registering during static initialisation is safe.
#pragma once

#include "platform/WinDefs.h"

#include <functional>
#include <string>
#include <vector>

namespace qm {

enum class ControlKind {
    PushButton,         // It is a BUTTON.
    DefPushButton,      // It is a BUTTON with BS_DEFPUSHBUTTON, which Enter presses.
    Edit,               // It is a single-line EDIT.
    Static,             // It is STATIC text; '&' marks a mnemonic unless the style has SS_NOPREFIX.
    Icon,               // It is a STATIC showing icon resource `resource`.
    ComboDropDownList,  // It is a COMBOBOX with CBS_DROPDOWNLIST; the height includes the dropped-down list.
    ListViewReport,     // It is a SysListView32 with LVS_REPORT.
};

// These are the edges of a resizable window (WS_THICKFRAME) that a control keeps its distance
// to as the window grows or shrinks. Anchored to both edges of an axis, it stretches; to
// neither, its centre keeps its place relative to the window's.
enum Anchor : unsigned {
    AnchorLeft = 1,
    AnchorTop = 2,
    AnchorRight = 4,
    AnchorBottom = 8,
    AnchorTopLeft = AnchorLeft | AnchorTop,
    AnchorAll = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom,
};

struct ControlTemplate {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Static;
    std::string text;                  // It is bytes, as every text of the platform is.
    int x = 0, y = 0, cx = 0, cy = 0;  // They are in dialog units.
    DWORD style = 0;                   // It holds WS_TABSTOP, WS_GROUP, WS_DISABLED, SS_NOPREFIX, BS_DEFPUSHBUTTON, ...
    UINT resource = 0;                 // It is the icon resource id of an Icon control.
    unsigned anchors = AnchorTopLeft;  // It holds Anchor bits.
};

struct DialogTemplate {
    UINT id = 0;
    std::string caption;
    int cx = 0, cy = 0;  // It is the client size in dialog units.
    int pointSize = 8;   // It is the font size, 8 being the desktop's own; the family is the desktop's.
    DWORD style = 0;     // It holds WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME, DS_MODALFRAME, ...
    DWORD exStyle = 0;
    std::vector<ControlTemplate> controls;  // They are in template order, which is the tab order.
};

// Registering again under the same id replaces the earlier entry.
void RegisterDialogTemplate(const DialogTemplate& t);
void RegisterString(UINT id, std::string text);
void RegisterIcon(UINT id, std::string qtResourcePath);
// Registers a further image of icon `id`, e.g. a large one for high-density screens.
void RegisterIconImage(UINT id, std::string qtResourcePath);

const DialogTemplate* FindDialogTemplate(UINT id);
const char* FindStringResource(UINT id);           // It returns nullptr when none is registered.
const std::string* FindIconResource(UINT id);      // It returns the Qt resource path, or nullptr.
std::vector<std::string> FindIconImages(UINT id);  // It returns its further images.

struct ResourceRegistration {
    explicit ResourceRegistration(const std::function<void()>& registerAll) { registerAll(); }
};

}  // namespace qm

// Returns the module handle of the program's resources (there is only the one module).
HINSTANCE AfxGetResourceHandle();
