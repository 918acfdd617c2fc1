// The real program run as a script runs it: a child process with exactly these argument bytes,
// its standard output and standard error kept whole.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;  // the exit status; -1 when the program could not be run or did not exit
    std::string out;
    std::string err;
};

// Runs `binary` with `arguments` and waits for it to end.
ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& arguments);
