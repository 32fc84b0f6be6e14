// The program's resources are dialog templates, string resources and icon resources. The ui
// supplies them as plain data and registers them once, before the first dialog is made:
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
    PushButton,         // Windows calls it a BUTTON.
    DefPushButton,      // Windows calls it a BUTTON with BS_DEFPUSHBUTTON, which Enter presses.
    Edit,               // Windows calls it a single-line EDIT.
    Static,             // Windows calls it STATIC text; '&' marks a mnemonic unless the style has SS_NOPREFIX.
    Icon,               // Windows calls it a STATIC that shows icon resource `resource`.
    ComboDropDownList,  // Windows calls it a COMBOBOX with CBS_DROPDOWNLIST; the height includes the dropped-down list.
    ListViewReport,     // Windows calls it a SysListView32 with LVS_REPORT.
};

// A control keeps its distance to these edges of a resizable window (WS_THICKFRAME) as the window
// grows or shrinks. Anchored to both edges of an axis, it stretches; to neither, its centre keeps
// its place relative to the window's.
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
    std::string text;                  // The text keeps bytes, as every text of the platform does.
    int x = 0, y = 0, cx = 0, cy = 0;  // Place and size count dialog units.
    DWORD style = 0;                   // The style takes WS_TABSTOP, WS_GROUP, WS_DISABLED, SS_NOPREFIX, BS_DEFPUSHBUTTON, ...
    UINT resource = 0;                 // An Icon control shows the icon resource of this id.
    unsigned anchors = AnchorTopLeft;  // The anchors are Anchor bits.
};

struct DialogTemplate {
    UINT id = 0;
    std::string caption;
    int cx = 0, cy = 0;  // The client size counts dialog units.
    int pointSize = 8;   // The font takes this size, 8 being the desktop's own; the family is the desktop's.
    DWORD style = 0;  // The style takes WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME, DS_MODALFRAME, ...
    DWORD exStyle = 0;
    std::vector<ControlTemplate> controls;  // The controls follow template order, which is the tab order.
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
