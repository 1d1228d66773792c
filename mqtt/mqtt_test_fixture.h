// What the bridge's end-to-end tests run: a real mosquitto broker on a free
// loopback port, mivra-mqtt itself, and a listening MQTT client that keeps
// every message it sees.
#pragma once

#include <mosquitto.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/child_process.h"

namespace mqtttest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline bool CanConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A port nobody listens on now: the kernel's choice for a socket bound to 0.
inline int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A child process with its standard output and error in a file.
class Child {
  public:
    Child() = default;
    Child(const std::vector<std::string>& args, const fs::path& output) { Start(args, output); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // False when it could not be started, with Failure() saying why.
    bool Start(const std::vector<std::string>& args, const fs::path& output) {
        ChildSetup setup;
        setup.args = args;
        setup.searchPath = true;
        setup.outputFile = output;
        return process_.Start(setup);
    }
    const std::string& Failure() const { return process_.Failure(); }
    // `signal` (SIGTERM unless told), then the exit status (128 + signal when a
    // signal ended it).
    int Stop(int signal = SIGTERM) { return process_.Stop(signal, 10s); }
    bool Running() const { return process_.Running(); }
    pid_t Pid() const { return process_.Pid(); }
    // The exit status once the process ended by itself within `timeout`.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout) {
        return process_.WaitExit(timeout);
    }

  private:
    ChildProcess process_;
};

inline bool HaveMosquitto() {
    return std::system("command -v mosquitto >/dev/null 2>&1") == 0;
}

// mosquitto on 127.0.0.1, anonymous, without persistence: a restart forgets
// every retained message, as a broker replaced in place does.
class Broker {
  public:
    explicit Broker(const fs::path& folder) : folder_(folder), port_(FreeLoopbackPort()) {
        std::ofstream(folder_ / "mosquitto.conf")
            << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\n";
        Start();
    }
    void Start() {
        process_.Start({"mosquitto", "-c", (folder_ / "mosquitto.conf").string()},
                       folder_ / "mosquitto.log");
        WaitUntil([&] { return CanConnect(port_); }, 5s);
    }
    void Stop() { process_.Stop(); }
    int Port() const { return port_; }

  private:
    fs::path folder_;
    int port_;
    Child process_;
};

struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::system_clock::time_point when;  // when it arrived here
};

// An MQTT client that subscribes to everything and keeps what it sees.
class Listener {
  public:
    explicit Listener(int port, const std::string& subscription = "#") {
        mosquitto_lib_init();
        handle_ = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(
            handle_, [](mosquitto*, void* self, const mosquitto_message* m) {
                auto* me = static_cast<Listener*>(self);
                std::string payload(static_cast<const char*>(m->payload),
                                    static_cast<std::size_t>(m->payloadlen));
                const std::lock_guard lock(me->mutex_);
                me->messages_.push_back(
                    {m->topic, payload, m->retain, std::chrono::system_clock::now()});
            });
        mosquitto_connect(handle_, "127.0.0.1", port, 30);
        mosquitto_subscribe(handle_, nullptr, subscription.c_str(), 1);
        mosquitto_loop_start(handle_);
    }
    ~Listener() {
        mosquitto_disconnect(handle_);
        mosquitto_loop_stop(handle_, false);
        mosquitto_destroy(handle_);
    }
    void Publish(const std::string& topic, const std::string& payload, bool retain = false) {
        mosquitto_publish(handle_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), 1, retain);
    }
    std::vector<Message> Messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<Message> On(const std::string& topic) const {
        std::vector<Message> on;
        for (const Message& m : Messages())
            if (m.topic == topic) on.push_back(m);
        return on;
    }
    std::optional<std::string> Last(const std::string& topic) const {
        const std::vector<Message> on = On(topic);
        if (on.empty()) return std::nullopt;
        return on.back().payload;
    }
    // Waits until the last message on `topic` is `payload`.
    bool WaitFor(const std::string& topic, const std::string& payload,
                 std::chrono::milliseconds timeout = 10s) const {
        return WaitUntil([&] { return Last(topic) == payload; }, timeout);
    }
    std::size_t Count() const {
        const std::lock_guard lock(mutex_);
        return messages_.size();
    }

  private:
    mosquitto* handle_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

inline std::string BridgeProgram() {
    const char* path = std::getenv("MIVRA_MQTT");
    return path ? path : "mivra-mqtt";
}

}  // namespace mqtttest
