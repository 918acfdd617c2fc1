// CQtDialog: a framework dialog window and its controls shown as a QDialog. Static controls
// become labels (or the icon they name), placed where the template puts them and widened to
// what their text needs; the OK button stands in the dialog's button box. A button sends its
// command to the dialog window; the dialog closes when the framework ends it.
#pragma once

#include <QDialog>

#include "platform/win/WinUser.h"

class CQtDialog final : public QDialog {
    Q_OBJECT

public:
    CQtDialog(HWND dialog, QWidget* parent);

    // The framework ended the dialog with `result`.
    void Finish(int result) { QDialog::done(result); }

    // Pressing OK or Escape (or closing the window) asks the framework, which then ends it.
    void accept() override;
    void reject() override;

private:
    void Build();

    HWND m_dialog;
};
