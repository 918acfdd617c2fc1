/*
 * Centres the About dialog once the base class has initialised it.
 */
#include "shell/AboutBox.h"

#include "res/Resource.h"

BEGIN_MESSAGE_MAP(CAboutBox, CDialog)
END_MESSAGE_MAP()

CAboutBox::CAboutBox() : CDialog(IDD_ABOUTBOX, nullptr) {}

BOOL CAboutBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    return TRUE;
}
