// CQtChangeBar: the strip above the tree that says the shown file has changed on disk, or is no
// longer there. It offers Reload while there is a file to reload, and a close button; it never
// reloads by itself and is no modal box: the tree stays usable while it is shown.
#pragma once

#include <QFrame>

#include "platform/gui/qt/QtFileWatch.h"

class QLabel;
class QPushButton;
class QToolButton;

class CQtChangeBar final : public QFrame {
    Q_OBJECT

public:
    explicit CQtChangeBar(QWidget* parent = nullptr);

    // Shows what became of `fileName` (as shown to the user): Changed or Missing; Unchanged hides
    // the bar.
    void ShowState(const QString& fileName, CQtFileWatch::FileState state);

    QLabel* Message() const { return m_message; }
    QPushButton* ReloadButton() const { return m_reload; }
    QToolButton* CloseButton() const { return m_close; }

Q_SIGNALS:
    void ReloadClicked();
    // The close button was pressed; the bar has hidden itself.
    void Dismissed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyPalette();

    QLabel* m_icon;
    QLabel* m_message;
    QPushButton* m_reload;
    QToolButton* m_close;
    bool m_applyingPalette = false;
};
