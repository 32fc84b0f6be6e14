/*
 * Describes the program's dialogs as data and registers them, with a menu string and the icon, in
 * the platform's registry. EnsureResources is the way in: its first call runs RegisterAll, which
 * builds each template and hands it over, and later calls do nothing. The dialogs' constructors
 * call it before they pass their template id to CDialog. The web page's address comes from a build
 * macro, and its short form goes into the roster window's caption.
 */
#include "ProgramResources.h"

#include "ResourceIds.h"

#include "platform/ResourceRegistry.h"

#include <string_view>

#ifndef QUILLMERE_WEB_PAGE
#error "QUILLMERE_WEB_PAGE must name the maker's web page"
#endif

namespace quillmere {
namespace {

using K = qm::ControlKind;

// The About, roster and edit dialogs share this style. The find bar spells out its own without
// WS_VISIBLE, because CFindDlg::Open places the bar first and shows it afterwards.
constexpr DWORD kModalPopup = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kButton = WS_TABSTOP;
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
constexpr DWORD kEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
// The roster window adds CBS_OWNERDATA to this for its Value box, which then asks for each text as
// it is shown; the Key box holds its own strings.
constexpr DWORD kDropDownList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The layout keeps a margin of 7 units at the right: the OK button ends at 178 + 50 = 228 of 235.
qm::DialogTemplate AboutTemplate()
{
    return {IDD_ABOUTBOX,
            "About Quillmere",
            235,
            55,
            8,
            kModalPopup,
            0,
            {
                {IDC_STATIC, K::Icon, "", 11, 17, 20, 20, 0, IDR_MAINFRAME},
                {IDC_STATIC, K::Static, "Quillmere Version 1.0", 40, 10, 119, 8, SS_NOPREFIX | WS_GROUP},
                {IDC_STATIC, K::Static, "Your student roster, in one file.", 40, 25, 119, 8, SS_NOPREFIX | WS_GROUP},
                {IDOK, K::DefPushButton, "OK", 178, 7, 50, 16, WS_GROUP | WS_TABSTOP},
            }};
}

// The positions leave a margin of 7 units: the buttons at the right end at 268 + 50 = 318 of 325,
// and OK and Cancel at 160 + 16 = 176 of 183. The list uses LVS_OWNERDATA, so it keeps a row count
// and asks the window for each cell's text.
qm::DialogTemplate RosterTemplate()
{
    // The list takes the room of a larger window; the buttons beside it keep to the right
    // edge, OK and Cancel to the bottom (centred under the list), Key and Value to the top.
    constexpr unsigned kRightTop = qm::AnchorRight | qm::AnchorTop;
    // With no left or right anchor beside it, this is what keeps OK and Cancel centred when the
    // window widens.
    constexpr unsigned kBottom = qm::AnchorBottom;
    return {IDD_QUILLMERE_DIALOG,
            "Quillmere - " + WebPageShown(),
            325,
            183,
            8,
            kModalPopup | WS_THICKFRAME | WS_MAXIMIZEBOX,
            WS_EX_APPWINDOW,
            {
                {IDOK, K::DefPushButton, "OK", 70, 160, 50, 16, kButton, 0, kBottom},
                {IDCANCEL, K::PushButton, "Cancel", 165, 160, 50, 16, kButton, 0, kBottom},
                {IDC_COMBO_KEY, K::ComboDropDownList, "", 40, 7, 78, 68, kDropDownList},
                {IDC_COMBO_VALUE, K::ComboDropDownList, "", 171, 7, 92, 66, kDropDownList | CBS_OWNERDATA},
                {IDC_LIST_STUDENTS, K::ListViewReport, "Students", 7, 33, 258, 121,
                 LVS_REPORT | LVS_SINGLESEL | LVS_ALIGNLEFT | LVS_OWNERDATA | WS_BORDER | WS_TABSTOP, 0, qm::AnchorAll},
                {IDC_STATIC, K::Static, "Key:", 13, 9, 16, 8, kLabel},
                {IDC_STATIC, K::Static, "Value:", 135, 10, 21, 8, kLabel},
                // The window says things that need no answer on this line.
                {IDC_STATIC_NOTE, K::Static, "", 7, 23, 258, 8, SS_LEFT, 0, qm::AnchorLeft | qm::AnchorRight | qm::AnchorTop},
                {IDC_BUTTON_ADD, K::PushButton, "&Add", 268, 50, 50, 16, kButton, 0, kRightTop},
                {IDC_BUTTON_EDIT, K::PushButton, "&Edit", 268, 70, 50, 16, kButton, 0, kRightTop},
                {IDC_BUTTON_DELETE, K::PushButton, "&Delete", 268, 93, 50, 16, kButton, 0, kRightTop},
                {IDC_BUTTON_SIMULATE, K::PushButton, "&Simulate", 268, 136, 50, 16, kButton, 0, kRightTop},
                {IDC_BUTTON_DELETE_ALL, K::PushButton, "Dele&te All", 267, 114, 50, 16, kButton, 0, kRightTop},
            }};
}

// One template serves both adding and editing. The labels sit 1 to 3 units lower than their edit
// boxes, so that the text in the two lines up; a new field needs the same offset and room above
// the buttons at 121.
qm::DialogTemplate StudentEditTemplate()
{
    return {IDD_STUDENT_EDIT,
            "Add / Edit Student Information",
            155,
            142,
            8,
            kModalPopup,
            0,
            {
                {IDOK, K::DefPushButton, "OK", 17, 121, 50, 14, kButton},
                {IDCANCEL, K::PushButton, "Cancel", 86, 121, 50, 14, kButton},
                {IDC_STATIC, K::Static, "Name:", 12, 20, 22, 8, SS_LEFT},
                {IDC_STATIC, K::Static, "Age:", 12, 38, 16, 8, SS_LEFT},
                {IDC_STATIC, K::Static, "City:", 11, 56, 16, 8, SS_LEFT},
                {IDC_STATIC, K::Static, "Country:", 12, 73, 30, 8, SS_LEFT},
                {IDC_STATIC, K::Static, "GPA:", 12, 93, 17, 8, SS_LEFT},
                {IDC_EDIT_NAME, K::Edit, "", 51, 17, 61, 14, kEdit},
                {IDC_EDIT_AGE, K::Edit, "", 51, 36, 33, 14, kEdit},
                {IDC_EDIT_CITY, K::Edit, "", 51, 54, 61, 14, kEdit},
                {IDC_EDIT_COUNTRY, K::Edit, "", 51, 72, 61, 14, kEdit},
                {IDC_EDIT_GPA, K::Edit, "", 51, 90, 33, 14, kEdit},
            }};
}

// Next is the default button, so Enter finds the next row. Close carries IDCANCEL and so reaches
// CFindDlg::OnCancel, which hides the bar and keeps its text.
qm::DialogTemplate FindTemplate()
{
    return {IDD_FIND,
            "Find a Student",
            230,
            48,
            8,
            WS_POPUP | WS_CAPTION | WS_SYSMENU,
            0,
            {
                {IDC_STATIC, K::Static, "&Find:", 7, 9, 22, 8, kLabel},
                {IDC_FIND_TEXT, K::Edit, "", 32, 7, 108, 14, kEdit},
                {IDC_FIND_NEXT, K::DefPushButton, "&Next", 146, 7, 36, 14, kButton},
                {IDC_FIND_PREVIOUS, K::PushButton, "&Previous", 186, 7, 38, 14, kButton},
                {IDC_FIND_STATUS, K::Static, "", 7, 28, 216, 8, SS_LEFT | SS_NOPREFIX},
                {IDCANCEL, K::PushButton, "Close", 186, 26, 38, 14, kButton},
            }};
}

// The icon is registered under IDR_MAINFRAME before the larger images are added to the same id.
void RegisterAll()
{
    qm::RegisterDialogTemplate(AboutTemplate());
    qm::RegisterDialogTemplate(RosterTemplate());
    qm::RegisterDialogTemplate(StudentEditTemplate());
    qm::RegisterDialogTemplate(FindTemplate());
    qm::RegisterString(IDS_ABOUTBOX, "&About Quillmere...");
    qm::RegisterIcon(IDR_MAINFRAME, ":/quillmere.ico");
    // The larger images stay sharp on high-density screens, where 32 px are drawn with 64 or more.
    for (const char* image : {":/quillmere-64.png", ":/quillmere-128.png", ":/quillmere-256.png"})
        qm::RegisterIconImage(IDR_MAINFRAME, image);
}

}  // namespace

// The address is returned whole, with its scheme, unlike the form in the caption.
std::string WebPageAddress()
{
    return QUILLMERE_WEB_PAGE;
}

std::string WebPageShown()
{
    std::string_view address = QUILLMERE_WEB_PAGE;
    // With a five-letter scheme, find returns 5 and 5 + 3 = 8 characters are dropped. An address
    // without "://" is kept whole.
    if (auto scheme = address.find("://"); scheme != std::string_view::npos)
        address.remove_prefix(scheme + 3);
    return std::string(address);
}

void EnsureResources()
{
    // A static local is initialised once, even when several threads arrive together, so the
    // registration cannot run twice. The returned value exists just to give the static something
    // to hold.
    static const bool registered = [] {
        RegisterAll();
        return true;
    }();
    (void)registered;
}

}  // namespace quillmere
