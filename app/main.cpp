// Mivra: runs the X10 CP290 powerline controller over a serial line.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"

int main(int argc, char** argv) {
    // Answered before any window, setting or file exists.
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    const CommandLineAnswer answer = AnswerCommandLine(words, stdout, stderr);
    if (answer.exitStatus) return *answer.exitStatus;
    return RunMivra(answer.sessionId);
}
