#include "app/command_line.h"

#include <cerrno>
#include <cstring>

#ifndef MIVRA_VERSION
#error "MIVRA_VERSION comes from the project's version in CMake"
#endif

namespace {

constexpr const char* HelpText =
    "Usage: mivra [--help | --version]\n"
    "\n"
    "Runs an X10 CP290 controller on a serial line from a window: switches and\n"
    "dims modules, programs its timer events, keeps them in timer files (*.tmr),\n"
    "sets and reads its clock and base house code.\n"
    "\n"
    "Started without arguments, it opens its window and uses mivra.ini (the\n"
    "settings), mivra.log (the activity log, emptied at every start) and\n"
    "untitled.tmr (the timer file at start) in the current folder.\n"
    "\n"
    "  --help       this text\n"
    "  --version    the program's version\n"
    "  -session ID  how a desktop session starts it again (given by the session)\n"
    "\n"
    "Help > Help index in the program explains the rest; mivractl(1) does the\n"
    "same from a command line.\n";

// A text that could not be written (a full disk, a closed pipe) ends the
// program with status 1 and says so.
int Written(std::FILE* out, std::FILE* err) {
    if (std::fflush(out) == 0 && std::ferror(out) == 0) return 0;
    std::fprintf(err, "mivra: cannot write the answer: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const std::string_view> words, std::FILE* out,
                                    std::FILE* err) {
    if (words.empty()) return {};
    const std::string_view word = words.front();
    if (word == "--help" || word == "-h") {
        std::fputs(HelpText, out);
        return {Written(out, err), {}};
    }
    if (word == "--version") {
        std::fprintf(out, "mivra %s\n", MIVRA_VERSION);
        return {Written(out, err), {}};
    }
    if (word == "-session" && words.size() == 2 && !words[1].empty()) {
        // The session manager's restart command. An id it does not know (an
        // earlier version's "ID_KEY") makes the program a new client of it.
        return {std::nullopt, std::string(words[1])};
    }
    if (word == "-session") {
        std::fprintf(err, "mivra: option \"-session\" takes one session id (try mivra --help)\n");
        return {2, {}};
    }
    std::fprintf(err, "mivra: %s \"%.*s\" (mivra takes no arguments; try mivra --help)\n",
                 word.starts_with("-") ? "unknown option" : "unexpected argument",
                 static_cast<int>(word.size()), word.data());
    return {2, {}};
}
