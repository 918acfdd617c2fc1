/*
 * Turns the program's arguments into a start-up request. The argc overload converts the raw bytes
 * and hands over to the other, whose loop tells flags from names and passes each to the virtual
 * ParseParam, which keeps the first name.
 */
#include "platform/framework/CommandLineInfo.h"

void CCommandLineInfo::ParseParam(const WCHAR* parameter, BOOL isFlag, BOOL isLast)
{
    if (isFlag || !parameter || !*parameter || !m_strFileName.IsEmpty()) return;
    m_strFileName = parameter;
    m_nShellCommand = FileOpen;
}

void ParseCommandLine(CCommandLineInfo& info, const std::vector<CString>& arguments)
{
    bool flagsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const CString& argument = arguments[i];
        const BOOL isLast = i + 1 == arguments.size() ? TRUE : FALSE;
        // Only the first "--" is swallowed: "-x -- -y" gives the flag x, then the name -y.
        if (!flagsEnded && argument == u"--") {
            flagsEnded = true;
            continue;
        }
        const bool isFlag = !flagsEnded && !argument.IsEmpty() && argument.GetString()[0] == u'-';
        info.ParseParam(isFlag ? argument.GetString() + 1 : argument.GetString(), isFlag ? TRUE : FALSE, isLast);
    }
}

void ParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv)
{
    if (!argv || argc < 2) return;
    std::vector<CString> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    // Entry 0 keeps its place even when null, since the loop over the converted list starts at 1.
    for (int i = 0; i < argc; ++i)
        if (argv[i] || i == 0) arguments.push_back(argv[i] ? CString::FromNameBytes(argv[i]) : CString());
    ParseCommandLine(info, arguments);
}
