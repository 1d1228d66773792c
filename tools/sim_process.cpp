#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "sim_state_text.h"

namespace cp290sim {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kPathPrefix = "cp290-sim: ";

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

int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads stdout until the first line is complete, EOF, or the deadline.
std::optional<std::string> readFirstLine(int fd, Clock::time_point deadline) {
    std::string text;
    while (text.find('\n') == std::string::npos) {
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
        if (pid_ > 0 && !exitCode_) stop();
        if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_);
        throw;
    }
}

SimProcess::~SimProcess() {
    if (pid_ > 0 && !exitCode_) stop();
    std::error_code ignored;
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_, ignored);
}

void SimProcess::start(const Options& options) {
    const std::string program = simulatorPath(options.simPath);
    std::vector<std::string> args{program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    if (options.stateFile || options.logFile) tempDir_ = makeTempDir();
    if (options.stateFile) {
        statePath_ = tempDir_ + "/state.txt";
        args.insert(args.end(), {"--state-file", statePath_});
    }
    if (options.logFile) {
        logPath_ = tempDir_ + "/sim.log";
        args.insert(args.end(), {"--log", logPath_});
    }
    // Built before fork: the child may only make async-signal-safe calls.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("SimProcess: pipe failed");
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        ::close(out[0]);
        ::close(out[1]);
        throw std::runtime_error("SimProcess: fork failed");
    }
    if (pid_ == 0) {
        // Take the simulator down with the test if the test dies without cleaning up.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    const auto line = readFirstLine(out[0], Clock::now() + options.startTimeout);
    ::close(out[0]);

    if (!line || line->rfind(kPathPrefix, 0) != 0) {
        std::string why = line && !line->empty()
                              ? "printed \"" + *line + "\" instead of its pty path"
                              : "did not print its pty path within " +
                                    std::to_string(options.startTimeout.count()) + " ms";
        if (const auto code = waitForExit(std::chrono::milliseconds(200))) {
            why += " and exited with code " + std::to_string(*code);
        }
        throw std::runtime_error("SimProcess: " + program + " " + why);
    }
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

std::optional<int> SimProcess::reap(bool block) {
    if (exitCode_) return exitCode_;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == pid_) exitCode_ = exitCodeOf(status);
    return exitCode_;
}

std::optional<int> SimProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!reap(false)) {
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitCode_;
}

int SimProcess::stop() {
    if (exitCode_) return *exitCode_;
    ::kill(pid_, SIGTERM);
    if (const auto code = waitForExit(std::chrono::seconds(5))) return *code;
    ::kill(pid_, SIGKILL);
    return *reap(true);
}

}  // namespace cp290sim
