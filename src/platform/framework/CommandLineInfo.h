// CCommandLineInfo: what the command line asks the framework to do at start-up. The program takes
// its own options out first; what is left is at most one file name.
#pragma once

#include <vector>

#include "platform/framework/String.h"

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FileNothing };

    virtual ~CCommandLineInfo() = default;

    // One argument: `parameter` is its text, without the leading '-' when `isFlag`. Flags are
    // ignored, and so is an empty name. The first file name makes the command FileOpen; later
    // ones are ignored, since a single-document application opens one file.
    virtual void ParseParam(const WCHAR* parameter, BOOL isFlag, BOOL isLast);

    ShellCommand m_nShellCommand = FileNew;
    CString m_strFileName;
};

// Feeds `info` the arguments after the program's name (argv[0]), converted as file names are
// (CString::FromNameBytes: UTF-8, with every other byte kept). An argument that begins with '-'
// is a flag, up to a "--", after which every argument is a name. Null entries are skipped.
void ParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv);
// The same over arguments already converted; arguments[0] is the program's name.
void ParseCommandLine(CCommandLineInfo& info, const std::vector<CString>& arguments);
