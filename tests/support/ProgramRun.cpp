/*
 * Forks a child, points its standard output and error at two files in a temporary folder, and
 * reads the files back once the child has ended. Since files take the output, the parent can wait
 * first and read afterwards without a full pipe stalling the child.
 */
#include "support/ProgramRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& arguments)
{
    TempDir capture;
    const std::string outPath = (capture.Path() / "out").string();
    const std::string errPath = (capture.Path() / "err").string();
    std::vector<std::string> words{binary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // execv needs the closing null. The pointers reach into words, which must not change from here
    // on.
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProgramRun run;
    int raw = 0;
    // A child ended by a signal fails WIFEXITED and keeps status -1.
    if (child < 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw)) return run;
    run.status = WEXITSTATUS(raw);
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
}
