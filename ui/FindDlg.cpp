/*
 * Sends the typed text to the finder callback and shows the outcome on a status line. Typing, the
 * buttons and the keys end in Step, which reads the text, calls m_find and hands its result to
 * ShowResult. The count comes separately through ShowCount, so ShowStatus joins the two halves,
 * m_count and m_note, whenever either changes.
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
    // The window is created at the first Open; later calls find it there and show it again.
    if (!GetSafeHwnd() && !Create(m_owner))
        return;
    if (!m_placed && m_owner) {
        // The bar goes clear of the list, where the screen has room, so a row it finds is never under it.
        PlaceBeside(*m_owner);
        m_placed = true;
    }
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
    if (!text)
        return;
    const std::string typed = text->GetWindowText().Bytes();
    // Both halves are cleared before m_find runs, because the finder may call ShowCount before it
    // returns, and that count must survive.
    m_count.clear();
    m_note.clear();
    m_lastStep = step;
    if (typed.empty())
        ShowStatus();
    else
        ShowResult(m_find(typed, step));
}

void CFindDlg::ShowResult(const FindResult& result)
{
    if (result.pending)
        m_note = "Searching…";
    else if (!result.found)
        m_note = "Not found: no name, city or country holds this text.";
    else if (result.wrapped)
        m_note = m_lastStep == FindStep::Previous ? "Passed the start; continued from the bottom"
                                                  : "Passed the end; continued from the top";
    else
        m_note.clear();
    ShowStatus();
}

void CFindDlg::ShowCount(int index, int total)
{
    m_count = qm::FormatInt(index) + " of " + qm::FormatInt(total);
    ShowStatus();
}

void CFindDlg::ShowStatus()
{
    // The dash appears when both halves are present; otherwise one of them is empty and joining
    // them gives the other alone.
    if (CWnd* status = GetDlgItem(IDC_FIND_STATUS))
        status->SetWindowText((m_count.empty() || m_note.empty() ? m_count + m_note : m_count + " — " + m_note).c_str());
}

void CFindDlg::OnCancel()
{
    ShowWindow(SW_HIDE);  // The bar stays for the next Open, with its text.
    if (m_owner) {
        m_owner->ShowWindow(SW_SHOW);
        m_find("", FindStep::Closed);
    }
}
