/*
 * Moves values between a dialog's controls and variables: with m_bSaveAndValidate true it reads
 * and checks the controls, with false it fills them. A function that exchanges a value prepares
 * its control first, which records the id that a later Fail focuses; a range check therefore has
 * to follow its own field's exchange directly. Fail leaves by throwing DataExchangeFailure, which
 * CDialog::UpdateData turns into FALSE, so the fields after the failing one are not exchanged.
 */
#include "platform/DataExchange.h"

#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/NumberText.h"

#include <optional>
#include <string_view>

namespace {
constexpr char kPromptParseInt[] = "Please enter an integer.";
constexpr char kPromptParseReal[] = "Please enter a number.";
constexpr char kPromptParseIntRange[] = "Please enter an integer between %1 and %2.";
constexpr char kPromptParseRealRange[] = "Please enter a number between %1 and %2.";

// Replaces %1 and %2 in the prompt.
std::string FormatPrompt(std::string_view prompt, std::string_view a1, std::string_view a2)
{
    std::string out;
    for (size_t i = 0; i < prompt.size(); ++i) {
        // A % not followed by 1 or 2 is copied as it stands, and the inserted texts are not
        // searched for further marks.
        if (prompt[i] == '%' && i + 1 < prompt.size() && (prompt[i + 1] == '1' || prompt[i + 1] == '2')) {
            out.append(prompt[i + 1] == '1' ? a1 : a2);
            ++i;
        } else {
            out += prompt[i];
        }
    }
    return out;
}

// A number is the whole of its field but for white space around it: "3,5", "20abc" or
// "20.9" read as far as they go would store a number the user never typed.
template <class Number>
std::optional<Number> ReadNumber(const CString& text, std::optional<Number> (*scan)(std::string_view, std::size_t*))
{
    const std::string_view bytes(text.Bytes());
    std::size_t end = 0;
    const std::optional<Number> v = scan(bytes, &end);
    // The scan reports in end where the number stopped: in "42 " that is 2, and the space left
    // over passes.
    if (!v || !qm::IsWhiteSpace(bytes.substr(end)))
        return std::nullopt;
    return v;
}

void Prompt(CDataExchange* pDX, const std::string& text)
{
    if (pDX->m_pDlgWnd)
        pDX->m_pDlgWnd->MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

CDataExchange::CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    m_idLastControl = nIDC;
    m_bEditLastControl = FALSE;
    return m_pDlgWnd ? m_pDlgWnd->ControlWidget(nIDC) : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    // This is set after PrepareCtrl, which clears it; in the other order Fail would not select the
    // field's text.
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail()
{
    // While the controls are being filled the focus stays where it is, and the exception alone
    // ends the exchange.
    if (m_bSaveAndValidate && m_pDlgWnd) {
        if (CWnd* c = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
            c->GetSafeHwnd()->setFocus(Qt::OtherFocusReason);
            // The range 0 to -1 selects the whole text, so that the user's next typing replaces
            // the wrong entry.
            if (m_bEditLastControl)
                c->SendMessage(EM_SETSEL, 0, -1);
        }
    }
    throw qm::DataExchangeFailure{};
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // UpdateData runs the same exchange many times in both directions; once the member is
    // attached, later passes leave it alone.
    if (rControl.GetSafeHwnd())
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    rControl.Attach(h);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h)
        return;
    CComboBox box(h);
    if (pDX->m_bSaveAndValidate) {
        const int sel = box.GetCurSel();
        if (sel >= 0)
            box.GetLBText(sel, value);
        else
            value.Empty();
    } else {
        // This selects the first item that begins with the text; when none matches, nothing is selected.
        box.SelectString(-1, value.GetString());
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h)
        return;
    CEdit edit(h);
    if (pDX->m_bSaveAndValidate)
        value = edit.GetWindowText();
    else
        edit.SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate) {
        const CString text = CEdit(h).GetWindowText();
        const auto v = ReadNumber<int>(text, &qm::ScanInt);
        if (!v) {
            // The prompt comes before Fail, which throws; the focus thus goes to the field after
            // the message box has closed.
            Prompt(pDX, kPromptParseInt);
            pDX->Fail();
        }
        // Fail does not return, so v holds a number here. After a failed read the caller's
        // variable keeps its old value.
        value = *v;
    } else {
        CEdit(h).SetWindowText(qm::FormatInt(value));
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h)
        return;
    if (pDX->m_bSaveAndValidate) {
        const CString text = CEdit(h).GetWindowText();
        const auto v = ReadNumber<double>(text, &qm::ScanDouble);
        if (!v) {
            Prompt(pDX, kPromptParseReal);
            pDX->Fail();
        }
        value = *v;
    } else {
        CEdit(h).SetWindowText(qm::FormatG(value, 15));
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    // Both limits are allowed values. A value that DDX_Text has just read is already in the
    // variable, and a failed check does not put the old one back.
    if (value < minVal || value > maxVal) {
        Prompt(pDX, FormatPrompt(kPromptParseIntRange, qm::FormatInt(minVal), qm::FormatInt(maxVal)));
        pDX->Fail();
    }
}

void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    if (value < minVal || value > maxVal) {
        Prompt(pDX, FormatPrompt(kPromptParseRealRange, qm::FormatG(minVal, 15), qm::FormatG(maxVal, 15)));
        pDX->Fail();
    }
}
