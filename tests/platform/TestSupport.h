// The platform tests share a tiny dialog template and a test icon.
#pragma once

#include "Dialogs.h"
#include "MessageBoxRecorder.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

namespace testsupport {

// Builds two dialog templates in memory and registers them, with an icon and a string, so that
// tests can create dialogs by number. The second template is the first one's result with a new id
// and one more style bit, so a change to the controls in TinyTemplate reaches both. A test calls
// RegisterResources before it creates a dialog from either id.
inline constexpr UINT kTemplateId = 9001;
// The same template comes with an owner-data combo box (CBS_OWNERDATA) as 1010.
inline constexpr UINT kOwnerDataComboTemplateId = 9002;
inline constexpr UINT kIconId = 128;

inline qm::DialogTemplate TinyTemplate()
{
    using K = qm::ControlKind;
    qm::DialogTemplate t;
    t.id = kTemplateId;
    t.caption = "Tiny";
    t.cx = 240;
    t.cy = 150;
    t.pointSize = 8;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    // Tests find controls by these ids. The two labels and the icon share IDC_STATIC, so that id
    // doesn't tell them apart.
    t.controls = {
        {IDOK, K::DefPushButton, "OK", 10, 128, 50, 14, WS_TABSTOP},
        {IDCANCEL, K::PushButton, "Cancel", 70, 128, 50, 14, WS_TABSTOP},
        {3, K::PushButton, "&Add", 130, 128, 50, 14, WS_TABSTOP},
        {IDC_STATIC, K::Static, "&Name:", 10, 10, 30, 8, 0},
        {1000, K::Edit, "", 50, 8, 60, 14, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
        {1001, K::Edit, "", 50, 26, 60, 14, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
        {1002, K::Edit, "", 50, 44, 60, 14, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_STATIC, K::Static, "R&D", 120, 10, 40, 8, SS_NOPREFIX | WS_GROUP},
        {1010, K::ComboDropDownList, "", 120, 26, 80, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {1020, K::ListViewReport, "", 10, 62, 220, 60, LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA | WS_BORDER | WS_TABSTOP},
        {IDC_STATIC, K::Icon, "", 210, 6, 20, 20, 0, kIconId},
    };
    return t;
}

inline qm::DialogTemplate OwnerDataComboTemplate()
{
    qm::DialogTemplate t = TinyTemplate();
    t.id = kOwnerDataComboTemplateId;
    // The loop takes references, so the style changes in t itself. If 1010 were renumbered in
    // TinyTemplate, nothing here would match and the two templates would differ in their ids
    // alone.
    for (qm::ControlTemplate& c : t.controls)
        if (c.id == 1010)
            c.style |= CBS_OWNERDATA;
    return t;
}

// Registers the template, a string and an icon (a PNG written to a temporary directory).
inline void RegisterResources()
{
    // Being static, the directory outlasts the call and is removed at program exit, so the
    // registered path stays valid meanwhile. A second call finds the PNG and doesn't write it
    // again.
    static QTemporaryDir dir;
    const QString png = dir.path() + QStringLiteral("/icon.png");
    if (!QFile::exists(png)) {
        QImage img(32, 32, QImage::Format_ARGB32);
        img.fill(QColor(200, 30, 30));
        img.save(png);
    }
    qm::RegisterIcon(kIconId, png.toStdString());
    qm::RegisterString(101, "&About Tiny...");
    qm::RegisterDialogTemplate(TinyTemplate());
    qm::RegisterDialogTemplate(OwnerDataComboTemplate());
}

}  // namespace testsupport
