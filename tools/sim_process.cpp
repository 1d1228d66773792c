/*
 * Starts the simulator with its output on a pipe, takes the pty path from the first line it
 * prints, and keeps the child and an optional temporary directory until destruction. The
 * constructor returns only after that line has arrived, so the path is known from then on. State
 * and log are read from disk on each call, so each result reflects the file at that moment.
 */
#include "sim_process.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sim_state_text.h"

namespace cp290sim {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kPathPrefix = "cp290-sim: ";

// A given path wins over the environment variable, and a variable set to an empty string is
// treated like one that is not set.
std::string simulatorPath(const std::string& given) {
    if (!given.empty()) return given;
    const char* fromEnv = std::getenv("MIVRA_SIM");
    if (fromEnv == nullptr || *fromEnv == '\0') {
        throw std::runtime_error("SimProcess: MIVRA_SIM is not set and no simulator path given");
    }
    return fromEnv;
}

std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/cp290-sim-XXXXXX";
    // mkdtemp replaces the X characters in place, so afterwards the pattern holds the name of the
    // new directory.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("SimProcess: cannot create a temporary directory: " +
                                 std::string(std::strerror(errno)));
    }
    return pattern;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("SimProcess: cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads stdout until the first line is complete, EOF, or the deadline.
std::optional<std::string> readFirstLine(int fd, Clock::time_point deadline) {
    std::string text;
    while (text.find('\n') == std::string::npos) {
        // The time left is worked out anew on each pass, so output trickling in piece by piece
        // can't stretch the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;  // closed before a whole line: let the caller report it
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // Text that arrived after the first newline in the same read is dropped.
    return text.substr(0, text.find('\n'));
}

}  // namespace

namespace {

SimProcess::Options withArgs(std::vector<std::string> args) {
    SimProcess::Options options;
    options.args = std::move(args);
    return options;
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> args) : SimProcess(withArgs(std::move(args))) {}

SimProcess::SimProcess(Options options) {
    try {
        start(options);
    } catch (...) {
        // The destructor won't run after a throw here, so the cleanup is repeated. The child is
        // stopped before its directory is removed, as it may still be writing there.
        child_.Stop();
        if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_);
        throw;
    }
}

SimProcess::~SimProcess() {
    child_.Stop();
    // The overload taking an error code reports failure without throwing a filesystem error, which
    // must not escape a destructor.
    std::error_code ignored;
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_, ignored);
}

void SimProcess::start(const Options& options) {
    const std::string program = simulatorPath(options.simPath);
    // The program itself comes first, as argv[0] by convention, followed by the caller's arguments
    // and then the file options.
    std::vector<std::string> args{program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    // State file and log share one directory, created only when at least one is wanted; an empty
    // tempDir_ tells the cleanup there is nothing to remove.
    if (options.stateFile || options.logFile) tempDir_ = makeTempDir();
    if (options.stateFile) {
        statePath_ = tempDir_ + "/state.txt";
        args.insert(args.end(), {"--state-file", statePath_});
    }
    if (options.logFile) {
        logPath_ = tempDir_ + "/sim.log";
        args.insert(args.end(), {"--log", logPath_});
    }
    ChildSetup setup;
    setup.args = args;
    setup.pipeOutput = true;
    // Take the simulator down with the test if the test dies without cleaning up.
    setup.endWithParent = true;
    if (!child_.Start(setup)) throw std::runtime_error("SimProcess: " + child_.Failure());
    const auto line = readFirstLine(child_.OutputFd(), Clock::now() + options.startTimeout);
    child_.CloseOutputs();

    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. No value means the time ran out; an incomplete line means the output closed early.
    if (!line || line->rfind(kPathPrefix, 0) != 0) {
        std::string why = line && !line->empty()
                              ? "printed \"" + *line + "\" instead of its pty path"
                              : "did not print its pty path within " +
                                    std::to_string(options.startTimeout.count()) + " ms";
        // A short wait lets a simulator that is just quitting add its exit code to the message.
        if (const auto code = waitForExit(std::chrono::milliseconds(200))) {
            why += " and exited with code " + std::to_string(*code);
        }
        throw std::runtime_error("SimProcess: " + program + " " + why);
    }
    // "cp290-sim: /dev/pts/3" loses its 11-character prefix and leaves "/dev/pts/3".
    ptyPath_ = line->substr(kPathPrefix.size());
}

const std::string& SimProcess::statePath() const {
    if (statePath_.empty()) throw std::logic_error("SimProcess started without a state file");
    return statePath_;
}

std::string SimProcess::stateText() const {
    return readWholeFile(statePath());
}

SimState SimProcess::state() const {
    return parseState(stateText());
}

const std::string& SimProcess::logPath() const {
    if (logPath_.empty()) throw std::logic_error("SimProcess started without a log file");
    return logPath_;
}

std::string SimProcess::logText() const {
    return readWholeFile(logPath());
}

std::optional<int> SimProcess::waitForExit(std::chrono::milliseconds timeout) {
    return child_.WaitExit(timeout);
}

// The temporary directory stays until destruction, so the state and log can still be read after
// stopping.
int SimProcess::stop() {
    return child_.Stop(SIGTERM, std::chrono::seconds(5));
}

}  // namespace cp290sim
