// The find mode, the scripting twin of the find bar: loads a file into the tree view without a
// window on screen, as the print mode does, and writes the location path of every match of
// `text`, one per line in document order, by the find bar's rules (case-insensitive unless
// `matchCase`). An attribute whose name and value both match is written once. Returns the exit
// status: 0 with at least one match, 1 with none; 1 after a failed load too, with nothing on
// `out` and the message box's text on `err`, as the print mode writes it.
#pragma once

#include <cstdio>
#include <string>

#include "platform/framework/String.h"

int RunFindMode(const std::string& text, bool matchCase, const CString& path, std::FILE* out, std::FILE* err);
