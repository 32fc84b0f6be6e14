// The roster window's commands: the buttons and the double click in the list.
#include "QuillmereDlg.h"

void CQuillmereDlg::OnBnClickedOk()
{
    OnCancel();
}

void CQuillmereDlg::OnBnClickedCancel()
{
    OnCancel();
}

void CQuillmereDlg::OnBnClickedSimulate() {}

void CQuillmereDlg::OnBnClickedAdd() {}

void CQuillmereDlg::OnBnClickedEdit() {}

void CQuillmereDlg::OnBnClickedDelete() {}

void CQuillmereDlg::OnBnClickedDeleteAll() {}

void CQuillmereDlg::OnHdnItemdblclickList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
}

void CQuillmereDlg::OnNMDblclkList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
}
