// The print mode: loads a file into the tree view without a window on screen and writes the
// whole tree (or its first levels) as text. Returns the exit status: 0 after a successful load,
// 1 after a failed one (nothing on `out`; the message box's text on `err`, with the control
// characters of the file's name in it escaped as in a label). `path` is a name as
// CString::FromNameBytes gives it.
#pragma once

#include <cstdio>

#include "platform/framework/String.h"

int RunPrintMode(const CString& path, int maxDepth, std::FILE* out, std::FILE* err);
