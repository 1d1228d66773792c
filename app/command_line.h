// What `mivra` does with its command line before anything else: the program
// itself takes no arguments but the desktop session's "-session ID", with which
// a session manager starts it again; --help and --version answer and end it.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct CommandLineAnswer {
    // Set when the program ends here: --help, --version or a word it does not know.
    std::optional<int> exitStatus;
    // The desktop session's id for this program, from "-session ID"; empty without.
    std::string sessionId;
};

// Answers --help or --version on `out`, or names a word it does not know on
// `err`, with the exit status; with no words, or only "-session ID", the
// program runs. Nothing here touches a file or the display.
CommandLineAnswer AnswerCommandLine(std::span<const std::string_view> words, std::FILE* out,
                                    std::FILE* err);
