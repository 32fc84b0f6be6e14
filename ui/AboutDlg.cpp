/*
 * Registers the dialog templates before the base constructor receives the About box's template id.
 */
#include "AboutDlg.h"

#include "ProgramResources.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog((quillmere::EnsureResources(), IDD_ABOUTBOX), nullptr) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}
