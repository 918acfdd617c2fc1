// CQtFileDialog: the desktop's file dialog for a request of the framework. It offers the kinds of
// XML file first, then the template's own type when it names one, then all files. An Open dialog
// with no name to start from starts in the folder of the file the window shows, else in the
// folder of the last file a dialog was answered with (kept in the settings file as "Last Folder"
// in section "File Dialog"), else in the current folder.
#pragma once

#include <QFileDialog>

#include "platform/framework/UserInterface.h"

class CProfileStore;

class CQtFileDialog final : public QFileDialog {
    Q_OBJECT

public:
    // `settings` may be null: then no folder is remembered.
    CQtFileDialog(const FileDialogRequest& request, QWidget* owner, CProfileStore* settings);

    // After an accepted run: true with the file chosen, which is also remembered as the last
    // folder; false when none was chosen.
    bool TakeAnswer(CString& path);

private:
    CProfileStore* m_settings;
};

// The filters of the dialog for `request`, separated by ";;", "All files (*)" last.
QString FileDialogFilter(const FileDialogRequest& request);
// The folder an Open dialog without a starting name starts in, as said above; empty for the
// current folder.
QString OpenDialogFolder(HWND owner, const CProfileStore* settings);
