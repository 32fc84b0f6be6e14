/*
 * Runs the find window and leaves the search itself to the callback its owner passes in. Typing,
 * the buttons and the accelerators all end in Step, which reads the text, calls the callback and
 * shows whether a row was found. Closing only hides the window, so the callback and the text
 * outlast it.
 */
#include "FindDlg.h"

#include "ProgramResources.h"

BEGIN_MESSAGE_MAP(CFindDlg, CDialog)
ON_EN_CHANGE(IDC_FIND_TEXT, &CFindDlg::OnEnChangeText)
ON_BN_CLICKED(IDC_FIND_NEXT, &CFindDlg::OnNext)
ON_BN_CLICKED(IDC_FIND_PREVIOUS, &CFindDlg::OnPrevious)
ON_COMMAND(IDM_FIND_NEXT, &CFindDlg::OnNext)
ON_COMMAND(IDM_FIND_PREVIOUS, &CFindDlg::OnPrevious)
END_MESSAGE_MAP()

CFindDlg::CFindDlg(CWnd* owner, Finder find)
    : CDialog((quillmere::EnsureResources(), IDD_FIND), owner), m_owner(owner), m_find(std::move(find))
{
}

BOOL CFindDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    qm::AddAccelerators(*this, {{"F3", IDM_FIND_NEXT}, {"Shift+F3", IDM_FIND_PREVIOUS}});
    return TRUE;
}

void CFindDlg::Open()
{
    // The window is created on the first Open and reused after that; when Create fails, the next
    // Open tries again.
    if (!GetSafeHwnd() && !Create(m_owner))
        return;
    ShowWindow(SW_SHOW);
    if (CWnd* text = GetDlgItem(IDC_FIND_TEXT)) {
        text->SetFocus();
        text->SendMessage(EM_SETSEL, 0, -1);
    }
}

void CFindDlg::OnEnChangeText()
{
    Step(FindStep::Typed);
}

void CFindDlg::Step(FindStep step)
{
    CWnd* text = GetDlgItem(IDC_FIND_TEXT);
    CWnd* status = GetDlgItem(IDC_FIND_STATUS);
    if (!text || !status)
        return;
    const std::string typed = text->GetWindowText().Bytes();
    // Empty text is no search: the status is cleared and the callback is not asked.
    if (typed.empty()) {
        status->SetWindowText("");
        return;
    }
    const bool found = m_find(typed, step);
    status->SetWindowText(found ? "" : "Not found: no name, city or country holds this text.");
}

void CFindDlg::OnCancel()
{
    ShowWindow(SW_HIDE);  // kept for the next Open, with its text
    if (m_owner) {
        m_owner->ShowWindow(SW_SHOW);
        m_find("", FindStep::Closed);
    }
}
