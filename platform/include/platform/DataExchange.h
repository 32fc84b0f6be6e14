// Dialog data exchange: DoDataExchange(CDataExchange*) moves values between the dialog's
// members and its controls. Showing (UpdateData(FALSE)) and reading (UpdateData(TRUE))
// follow the program's rules: numbers are written and read without the C library's locale. A reading
// failure shows one message box owned by the dialog, puts the focus on the failing edit
// with its whole text selected, and ends the exchange (UpdateData returns FALSE).
#pragma once

#include "platform/CString.h"
#include "platform/WinDefs.h"

class CDialog;
class CWnd;

class CDataExchange {
public:
    CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    HWND PrepareCtrl(int nIDC);      // It returns the control with this id, or nullptr when there is none.
    HWND PrepareEditCtrl(int nIDC);  // It does the same, and remembers the edit to go back to.
    [[noreturn]] void Fail();        // It puts the focus (and selects all) on the last edit, and ends the exchange.
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal);

namespace qm {
// CDataExchange::Fail throws this, and UpdateData catches it.
struct DataExchangeFailure {};
}  // namespace qm
