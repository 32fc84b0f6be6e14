// The About box shows the program's name, version and icon.
#pragma once

#include "ResourceIds.h"

#include "platform/Platform.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
