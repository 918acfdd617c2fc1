// CTarnquillApp: the application. Its start-up hook sets up the settings and the recent-file
// list, adds the one document template, carries out the command line and shows the main window.
#pragma once

#include "platform/framework/WinApp.h"

class CTarnquillApp : public CWinApp {
public:
    CTarnquillApp();
    ~CTarnquillApp() override = default;

    BOOL InitInstance() override;

    // Shows the About box.
    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};
