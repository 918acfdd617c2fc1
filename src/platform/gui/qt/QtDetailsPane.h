// CQtDetailsPane: the pane beside the tree that shows, whole, the text the program gives for the
// selected node. It is read-only plain text: the user may select and copy from it, and long
// content scrolls rather than being cut off. Whether it is shown is kept in the settings file, in
// section "Main Window" as Details, 0 or 1 (hidden when nothing usable is saved).
#pragma once

#include <QPlainTextEdit>

class CProfileStore;

class CQtDetailsPane final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CQtDetailsPane(QWidget* parent = nullptr);

    // Shows `text` whole, from its start; empty clears the pane.
    void ShowText(const QString& text);
};

// Whether the pane was last shown; false when nothing, or something else than 0 or 1, is saved.
bool LoadDetailsShown(const CProfileStore& store);
// Keeps whether the pane is shown; FALSE, and the file unchanged, when it cannot be written.
bool SaveDetailsShown(CProfileStore& store, bool shown);
