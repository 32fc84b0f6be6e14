#include "platform/DataExchange.h"

#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/NumberText.h"

#include <QLineEdit>

CDataExchange::CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    m_idLastControl = nIDC;
    m_bEditLastControl = FALSE;
    return m_pDlgWnd ? m_pDlgWnd->ControlWidget(nIDC) : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_pDlgWnd) {
        if (QWidget* w = m_pDlgWnd->ControlWidget(m_idLastControl)) {
            w->setFocus(Qt::OtherFocusReason);
            if (m_bEditLastControl)
                if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
        }
    }
    throw qm::DataExchangeFailure{};
}

namespace qm {
std::string FormatPrompt(std::string_view prompt, std::string_view a1, std::string_view a2) {
    std::string out;
    for (size_t i = 0; i < prompt.size(); ++i) {
        if (prompt[i] == '%' && i + 1 < prompt.size() && (prompt[i + 1] == '1' || prompt[i + 1] == '2')) {
            out.append(prompt[i + 1] == '1' ? a1 : a2);
            ++i;
        } else {
            out += prompt[i];
        }
    }
    return out;
}
}  // namespace qm

namespace {
void Prompt(CDataExchange* pDX, const std::string& text) {
    if (pDX->m_pDlgWnd) pDX->m_pDlgWnd->MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.GetSafeHwnd()) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    rControl.Attach(h);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h) return;
    CComboBox box(h);
    if (pDX->m_bSaveAndValidate) {
        const int sel = box.GetCurSel();
        if (sel >= 0) box.GetLBText(sel, value);
        else value.Empty();
    } else {
        // select the first item that begins with the text; none matches: nothing selected
        box.SelectString(-1, value.GetString());
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) value = qm::GetWidgetText(h);
    else qm::SetWidgetText(h, value.Bytes());
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) {
        const CString text = qm::GetWidgetText(h);
        const auto v = qm::ScanInt(std::string_view(text.Bytes()).substr(0, 63));
        if (!v) {
            Prompt(pDX, qm::kPromptParseInt);
            pDX->Fail();
        }
        value = *v;
    } else {
        qm::SetWidgetText(h, qm::FormatInt(value));
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) {
        const CString text = qm::GetWidgetText(h);
        const auto v = qm::ScanDouble(std::string_view(text.Bytes()).substr(0, 399));
        if (!v) {
            Prompt(pDX, qm::kPromptParseReal);
            pDX->Fail();
        }
        value = *v;
    } else {
        qm::SetWidgetText(h, qm::FormatG(value, 15));
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (!pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) {
        Prompt(pDX, qm::FormatPrompt(qm::kPromptParseIntRange, qm::FormatInt(minVal), qm::FormatInt(maxVal)));
        pDX->Fail();
    }
}

void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal) {
    if (!pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) {
        Prompt(pDX, qm::FormatPrompt(qm::kPromptParseRealRange, qm::FormatG(minVal, 15), qm::FormatG(maxVal, 15)));
        pDX->Fail();
    }
}

void DDV_MaxChars(CDataExchange* pDX, CString const& value, int nBytes) {
    if (!pDX->m_bSaveAndValidate) return;
    if (value.GetLength() > nBytes) {
        Prompt(pDX, qm::FormatPrompt(qm::kPromptParseMaxChars, qm::FormatInt(nBytes)));
        pDX->Fail();
    }
}
