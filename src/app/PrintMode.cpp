/*
 * Shows a file's tree as text on `out` by loading it into an ordinary tree view and walking that
 * view's items. RunPrintMode guards PrintTree against running out of memory; PrintTree opens a
 * CTerminalDocument and gives its root item to a CTreePrinter. Both work from one flag: a message
 * box sets m_reported, which makes Open fail during the load and stops the printer during a later
 * fill.
 */
#include "app/PrintMode.h"

#include <cstdlib>
#include <new>

#include "app/TreePrinter.h"
#include "platform/framework/FrameWnd.h"
#include "platform/win/Unicode.h"
#include "shell/TarnquillView.h"

namespace {

// Stopped adds no message of its own, because the box that stopped the print has already been
// written to `err` by the listener.
int Status(CTreePrinter::Outcome outcome, std::FILE* err)
{
    switch (outcome) {
    case CTreePrinter::Outcome::Written: return 0;
    case CTreePrinter::Outcome::Stopped: return 1;
    case CTreePrinter::Outcome::OutputFailed: break;
    }
    std::fputs("tarnquill: could not write the tree to standard output.\n", err);
    return 1;
}

int PrintTree(const CString& path, int maxDepth, std::FILE* out, std::FILE* err, PrintModeEnd end)
{
    CTerminalDocument document(path, err);
    if (!document.Open()) return 1;

    // The printer gets the address of the flag rather than its value, so a box raised while an
    // item is being expanded ends the walk.
    CTreePrinter printer(document.View().GetTreeCtrl(), maxDepth, out, &document.Reported());
    const bool endProcess = end == PrintModeEnd::EndProcess;
    const int status =
        Status(printer.PrintAndConsume(document.View().GetTreeCtrl().GetRootItem(),
                                       endProcess ? CTreePrinter::Root::Keep : CTreePrinter::Root::Delete),
               err);
    if (endProcess) {
        // The printer has flushed `out` and said how it went; only the messages may be waiting.
        std::fflush(err);
        std::_Exit(status);
    }
    return status;
}

}  // namespace

std::string TerminalText(const CString& text, const CString& path)
{
    const std::u16string quoted = u"\u201C" + path.Str() + u"\u201D";
    std::string out;
    std::u16string_view rest = text.View();
    // The cut leaves both quotation marks in place and replaces only the name between them. With a
    // two-letter name the quoted form has 4 units; found at 5, it copies units up to and including
    // 5, appends the escaped name and drops 5 + 4 - 1 = 8 units, so the rest begins with the
    // closing mark.
    for (std::size_t at; (at = rest.find(quoted)) != std::u16string_view::npos;) {
        AppendUtf16AsUtf8(rest.substr(0, at + 1), out);
        CTreePrinter::AppendEscapedLabel(path.View(), out);
        rest.remove_prefix(at + quoted.size() - 1);
    }
    AppendUtf16AsUtf8(rest, out);
    return out;
}

CTerminalDocument::CTerminalDocument(const CString& path, std::FILE* err) : m_path(path), m_err(err)
{
    m_userInterface.SetMessageBoxListener([this](const MessageBoxRecord& box) {
        m_reported = true;
        const std::string text = TerminalText(box.text, m_path);
        std::fprintf(m_err, "%s\n", text.c_str());
        std::fflush(m_err);
    });
}

bool CTerminalDocument::Open()
{
    const RECT area{0, 0, 640, 480};
    if (!m_host.CreateEx(0, nullptr, u"Tarnquill", WS_OVERLAPPED, area, nullptr, 0)) {
        std::fprintf(m_err, "tarnquill: could not make the view's window.\n");
        return false;
    }
    m_view = static_cast<CTarnquillView*>(RUNTIME_CLASS(CTarnquillView)->CreateObject());
    if (!m_view || !m_view->CreateEx(0, nullptr, u"", AFX_WS_DEFAULT_VIEW, area, &m_host, AFX_IDW_PANE_FIRST)) {
        std::fprintf(m_err, "tarnquill: could not make the tree view.\n");
        return false;
    }
    m_document.AddView(m_view);
    // A box can have been shown although the open step returned true, so the flag is checked as
    // well.
    return m_document.OnOpenDocument(m_path) && !m_reported;
}

int RunPrintMode(const CString& path, int maxDepth, std::FILE* out, std::FILE* err, PrintModeEnd end)
{
    // Memory that runs out outside any window's message (where the framework reports it) ends
    // the print here, with what was written so far in whole lines.
    try {
        return PrintTree(path, maxDepth, out, err, end);
    } catch (const std::bad_alloc&) {
        std::fflush(out);
        std::fputs("tarnquill: there is not enough memory to show the whole tree.\n", err);
        return 1;
    }
}
