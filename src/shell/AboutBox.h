// CAboutBox: the About box, on dialog template 100, centred when it comes up.
#pragma once

#include "platform/framework/Dialog.h"

class CAboutBox : public CDialog {
public:
    CAboutBox();
    ~CAboutBox() override = default;

    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
