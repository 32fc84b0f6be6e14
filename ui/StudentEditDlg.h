// The Add/Edit dialog shows one student's five values, checks them at OK and only then writes
// them into the caller's record.
#pragma once

#include "ResourceIds.h"

#include "platform/Platform.h"

#include "StudentRecord.h"

class CStudentEditDlg : public CDialog {
public:
    static constexpr BYTE kModeAdd = 0;
    static constexpr BYTE kModeEdit = 1;

    // The record stays the caller's and must outlive the dialog; mode 1 edits, any other adds.
    CStudentEditDlg(StudentRecord* pRecord, BYTE nMode);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnBnClickedOk();

    StudentRecord* m_pRecord;
    BYTE m_nMode;
    CString m_strName;
    int m_nAge;
    CString m_strCity;
    CString m_strCountry;
    double m_dGPA;

    DECLARE_MESSAGE_MAP()
};
