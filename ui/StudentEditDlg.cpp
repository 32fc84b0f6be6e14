#include "StudentEditDlg.h"

#include "ProgramResources.h"

#include <cstring>
#include <string>

namespace {

// A record's text field holds this many bytes before its terminating zero.
constexpr int kMaxTextBytes = static_cast<int>(kTextFieldSize) - 1;

// The edits stop typing and pasting at the limit, but a text read from a file without its
// terminating zero can still be longer, so it is refused like any other invalid value.
void DDV_MaxBytes(CDataExchange* pDX, const CString& value, const char* field)
{
    if (!pDX->m_bSaveAndValidate || value.GetLength() <= kMaxTextBytes)
        return;
    const std::string text = std::string("The ") + field + " can hold at most " + qm::FormatInt(kMaxTextBytes) +
                             " bytes; this one has " + qm::FormatInt(value.GetLength()) + ".";
    pDX->m_pDlgWnd->MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Only a text that passed DDV_MaxBytes comes here, so the text and its zero fit.
void CopyText(char (&field)[kTextFieldSize], const CString& text)
{
    std::memcpy(field, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CStudentEditDlg, CDialog)
ON_BN_CLICKED(IDOK, &CStudentEditDlg::OnBnClickedOk)
END_MESSAGE_MAP()

CStudentEditDlg::CStudentEditDlg(StudentRecord* pRecord, BYTE nMode)
    : CDialog((quillmere::EnsureResources(), IDD_STUDENT_EDIT)), m_pRecord(pRecord), m_nMode(nMode), m_nAge(0), m_dGPA(0.0)
{
}

void CStudentEditDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_NAME, m_strName);
    DDV_MaxBytes(pDX, m_strName, "name");
    DDX_Text(pDX, IDC_EDIT_AGE, m_nAge);
    DDV_MinMaxInt(pDX, m_nAge, 0, 100);
    DDX_Text(pDX, IDC_EDIT_CITY, m_strCity);
    DDV_MaxBytes(pDX, m_strCity, "city");
    DDX_Text(pDX, IDC_EDIT_COUNTRY, m_strCountry);
    DDV_MaxBytes(pDX, m_strCountry, "country");
    DDX_Text(pDX, IDC_EDIT_GPA, m_dGPA);
    DDV_MinMaxDouble(pDX, m_dGPA, 0.0, 5.0);
}

BOOL CStudentEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    m_strName = CString(FieldText(m_pRecord->szName));
    m_nAge = m_pRecord->nAge;
    m_dGPA = m_pRecord->dGPA;
    m_strCity = CString(FieldText(m_pRecord->szCity));
    m_strCountry = CString(FieldText(m_pRecord->szCountry));

    SetWindowText(m_nMode == kModeEdit ? "Edit Student Information" : "Add Student Information");

    // Typing and pasting stop at what the record can hold, never inside a character.
    for (int id : {IDC_EDIT_NAME, IDC_EDIT_CITY, IDC_EDIT_COUNTRY})
        if (auto* edit = static_cast<CEdit*>(GetDlgItem(id)))
            edit->SetLimitText(kMaxTextBytes);

    UpdateData(FALSE);
    return TRUE;
}

void CStudentEditDlg::OnBnClickedOk()
{
    if (!UpdateData(TRUE))
        return;

    CopyText(m_pRecord->szName, m_strName);
    m_pRecord->nAge = m_nAge;
    m_pRecord->dGPA = m_dGPA;
    CopyText(m_pRecord->szCity, m_strCity);
    CopyText(m_pRecord->szCountry, m_strCountry);

    CDialog::OnOK();
}
