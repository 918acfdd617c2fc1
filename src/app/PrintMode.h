// The print mode: loads a file into the tree view without a window on screen and writes the
// whole tree (or its first levels) as text. Returns the exit status: 0 after a successful load,
// 1 after a failed one (nothing on `out`; the message box's text on `err`, with the control
// characters of the file's name in it escaped as in a label). `path` is a name as
// CString::FromNameBytes gives it.
#pragma once

#include <cstdio>
#include <string>

#include "platform/framework/String.h"

int RunPrintMode(const CString& path, int maxDepth, std::FILE* out, std::FILE* err);

// A message box's text as the terminal gets it: in UTF-8, and where it names the file in
// quotation marks, as the framework's file messages do, the name is written as the tree's labels
// are, control characters escaped, so that a name can neither forge lines nor drive the terminal.
std::string TerminalText(const CString& text, const CString& path);
