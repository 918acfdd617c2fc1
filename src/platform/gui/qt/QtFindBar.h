// CQtFindBar: the find bar along the bottom of the window, as a browser has one: a text field,
// Next and Previous buttons, a Match case toggle, the answer of the last search, and a close
// button. It finds nothing itself: Enter and Next ask for the next match, Shift+Enter and Previous
// for the one before, and the window sends the program's commands, which read what the bar holds
// and answer in it. Escape in the bar, or its close button, hides it and gives the keyboard back
// to the window. Hidden until it is first opened; what was typed stays for the next time.
#pragma once

#include <QToolBar>

class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

class CQtFindBar final : public QToolBar {
    Q_OBJECT

public:
    explicit CQtFindBar(QWidget* parent = nullptr);

    // Shows the bar and puts the keyboard in its field, the text all selected.
    void Open();
    // Hides the bar; Closed follows.
    void Close();
    // True once the bar has been opened, even when closed again since.
    bool WasOpened() const { return m_opened; }
    // What is typed, and whether case must match.
    QString Text() const;
    bool MatchesCase() const;
    // Shows `text` as the bar's answer; empty clears it.
    void ShowStatus(const QString& text);

    QLineEdit* Field() const { return m_field; }
    QToolButton* NextButton() const { return m_next; }
    QToolButton* PreviousButton() const { return m_previous; }
    QCheckBox* MatchCaseBox() const { return m_matchCase; }
    QLabel* Status() const { return m_status; }
    QToolButton* CloseButton() const { return m_close; }

Q_SIGNALS:
    void NextRequested();
    void PreviousRequested();
    // The bar was closed by the user or by Close().
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_field;
    QToolButton* m_previous;
    QToolButton* m_next;
    QCheckBox* m_matchCase;
    QLabel* m_status;
    QToolButton* m_close;
    bool m_opened = false;
};
