// The print mode: loads a file into the tree view without a window on screen and writes the
// whole tree (or its first levels) as text. Returns the exit status: 0 after a successful load,
// 1 after a failed one (nothing on `out`; the message box's text on `err`, with the control
// characters of the file's name in it escaped as in a label). `path` is a name as
// CString::FromNameBytes gives it.
#pragma once

#include <cstdio>
#include <string>

#include "platform/framework/String.h"
#include "platform/framework/Wnd.h"
#include "platform/gui/headless/HeadlessUserInterface.h"
#include "shell/TarnquillDoc.h"

class CTarnquillView;

// How the print mode ends once the tree is written. Return gives every item and node back, as
// any window does, and returns the status. EndProcess, for the program's own run, ends the
// process with the status as soon as both outputs are flushed: the items, nodes and document go
// with the process, where giving back millions of them one by one would only add time to a
// script's wait.
enum class PrintModeEnd { Return, EndProcess };

int RunPrintMode(const CString& path, int maxDepth, std::FILE* out, std::FILE* err,
                 PrintModeEnd end = PrintModeEnd::Return);

// A message box's text as the terminal gets it: in UTF-8, and where it names the file in
// quotation marks, as the framework's file messages do, the name is written as the tree's labels
// are, control characters escaped, so that a name can neither forge lines nor drive the terminal.
std::string TerminalText(const CString& text, const CString& path);

// A file opened for the terminal: the tree view in a window of its own, as in the desktop window,
// so that the tree control's notifications reach it the same way, with no window on screen. Every
// box the window would show is an error: its text goes to `err` (as TerminalText gives it) and
// Reported() turns true, so that the print and find modes never take a part for the whole.
class CTerminalDocument {
public:
    CTerminalDocument(const CString& path, std::FILE* err);
    CTerminalDocument(const CTerminalDocument&) = delete;
    CTerminalDocument& operator=(const CTerminalDocument&) = delete;

    // Makes the windows and opens the file through the document's open hook (the framework's
    // open step, then the view's load) as the window does; false when it fails, with the reason
    // on `err`.
    bool Open();
    CTarnquillView& View() { return *m_view; }
    // Whether a box was shown; the address stays valid for the object's life.
    const bool& Reported() const { return m_reported; }

private:
    // Destroying the host while it is still attached lets the items that remain give their nodes
    // back through the usual notifications; it goes after the document, as a member declared
    // before it.
    struct HostGuard {
        CWnd& host;
        ~HostGuard() { host.DestroyWindow(); }
    };

    CString m_path;
    std::FILE* m_err;
    bool m_reported = false;
    CHeadlessUserInterface m_userInterface;
    CWnd m_host;
    HostGuard m_guard{m_host};
    CTarnquillView* m_view = nullptr;
    CTarnquillDoc m_document;
};
