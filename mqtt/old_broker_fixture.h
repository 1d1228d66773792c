// A broker of MQTT 3.1.1 only, as older and some hosted brokers are, on a
// free loopback port: a CONNECT of any other version is refused with the
// answer 3.1.1 gives ("unacceptable protocol version", a CONNACK of two
// bytes) or by closing the connection unanswered, and a 3.1.1 connection is
// taken. It serves one client at a time, keeps what that client sends and
// sends it what a test says; it routes nothing between clients.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mqtt/loopback_listener_fixture.h"

namespace mqtttest {

// One thread runs Serve and, through it, Talk and the reads; tests call the public methods from
// theirs. mutex_ guards the records of what came in, while writing_ guards client_ and keeps a
// test's Send from mixing with an answer.
class OldBroker {
  public:
    enum class Refusal { Connack, Close };

    // Started in the body, when every member is built: in the initializer list the thread would
    // run before the mutexes declared after it exist.
    explicit OldBroker(Refusal refusal) : refusal_(refusal) {
        thread_ = std::thread([this] { Serve(); });
    }
    OldBroker(const OldBroker&) = delete;
    OldBroker& operator=(const OldBroker&) = delete;
    // A thread waiting for input sees stop_ within about 50 ms, and it has to be joined before the
    // members it uses go.
    ~OldBroker() {
        stop_ = true;
        thread_.join();
    }

    int Port() const { return listener_.Port(); }
    // The protocol level of each CONNECT, in order (5 for MQTT 5, 4 for 3.1.1).
    std::vector<int> Levels() const {
        const std::lock_guard lock(mutex_);
        return levels_;
    }
    std::vector<std::pair<std::string, std::string>> Published() const {
        const std::lock_guard lock(mutex_);
        return published_;
    }
    bool WasPublished(const std::string& topic, const std::string& payload) const {
        // Published gives a copy, so the lock is not held while comparing.
        for (const auto& [t, p] : Published())
            if (t == topic && p == payload) return true;
        return false;
    }
    std::vector<std::string> Subscribed() const {
        const std::lock_guard lock(mutex_);
        return subscribed_;
    }
    // A message at QoS 0 to the client connected now; false when none is.
    bool Send(const std::string& topic, const std::string& payload) {
        std::string body = Text(topic) + payload;
        // Type 3 (PUBLISH) with no flags. At QoS 0 there is no packet identifier, so the payload
        // follows the topic directly.
        return Write(Packet(0x30, body));
    }

  private:
    // A text as MQTT writes it, behind its length in two bytes, high byte first: 300 bytes give
    // 0x01 0x2C. Holds for texts up to 65,535 bytes.
    static std::string Text(const std::string& text) {
        return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size())} +
               text;
    }
    static std::string Packet(std::uint8_t type, const std::string& body) {
        std::string packet(1, static_cast<char>(type));
        std::size_t length = body.size();
        // The length goes seven bits to a byte, lowest first, with the top bit saying that more
        // follow: 200 becomes 0xC8 0x01. The test comes at the end so that an empty body still
        // gets its one zero byte.
        do {
            std::uint8_t byte = length % 128;
            length /= 128;
            if (length > 0) byte |= 0x80;
            packet += static_cast<char>(byte);
        } while (length > 0);
        return packet + body;
    }

    bool Write(const std::string& bytes) {
        // Held over the send as well, so that Serve cannot withdraw and close the socket in the
        // middle of it.
        const std::lock_guard lock(writing_);
        if (client_ < 0) return false;
        // MSG_NOSIGNAL makes a client that has gone a false result instead of a SIGPIPE that ends
        // the test program. A send cut short counts as failed too.
        return ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    // Waits for `fd` to be readable, giving up when the broker is stopped.
    bool Readable(int fd) const {
        pollfd p{fd, POLLIN, 0};
        while (!stop_) {
            // A hang-up or an error also counts as readable; the recv or accept that follows finds
            // out which. The short timeout is there to look at stop_ again.
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }
    bool ReadExactly(int fd, std::string& into, std::size_t count) const {
        into.resize(count);
        // TCP may deliver a packet in pieces, so this reads on until count bytes are there. A
        // count of 0 succeeds without touching the socket, as for the empty body of a PINGREQ.
        for (std::size_t done = 0; done < count;) {
            if (!Readable(fd)) return false;
            const ssize_t got = ::recv(fd, into.data() + done, count - done, 0);
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }
    // One packet: its first byte and its body.
    std::optional<std::pair<std::uint8_t, std::string>> ReadPacket(int fd) const {
        std::string byte;
        if (!ReadExactly(fd, byte, 1)) return std::nullopt;
        const auto type = static_cast<std::uint8_t>(byte[0]);
        std::size_t length = 0;
        // At most four length bytes, the most MQTT allows. 0xC8 0x01 gives 72 + (1 << 7) = 200,
        // the reverse of Packet.
        for (int shift = 0; shift < 28; shift += 7) {
            std::string next;
            if (!ReadExactly(fd, next, 1)) return std::nullopt;
            const auto b = static_cast<std::uint8_t>(next[0]);
            length |= static_cast<std::size_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) break;
        }
        std::string body;
        if (!ReadExactly(fd, body, length)) return std::nullopt;
        return std::make_pair(type, body);
    }
    static std::size_t TwoBytes(const std::string& body, std::size_t at) {
        // Made unsigned first, or a byte from 0x80 up could turn negative and spoil the sum. The
        // caller sees to it that both bytes are there.
        return (static_cast<std::uint8_t>(body[at]) << 8) | static_cast<std::uint8_t>(body[at + 1]);
    }

    void Serve() {
        while (!stop_) {
            if (!Readable(listener_.Fd())) break;
            const int fd = ::accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Talk(fd);
            {
                // Withdrawn before the close, so Send cannot write to a descriptor number the
                // system has since given to something else.
                const std::lock_guard lock(writing_);
                client_ = -1;
            }
            ::close(fd);
        }
    }

    void Talk(int fd) {
        const auto connect = ReadPacket(fd);
        // A 3.1.1 or MQTT 5 CONNECT begins with the name "MQTT" behind its two-byte length, six
        // bytes in all, which puts the level at index 6.
        if (!connect || (connect->first >> 4) != 1 || connect->second.size() < 7) return;
        const int level = static_cast<std::uint8_t>(connect->second[6]);
        {
            // Noted before the level is judged, so refused connections show in Levels too.
            const std::lock_guard lock(mutex_);
            levels_.push_back(level);
        }
        if (level != 4) {
            if (refusal_ == Refusal::Connack)
                ::send(fd, "\x20\x02\x00\x01", 4, MSG_NOSIGNAL);  // unacceptable protocol version
            return;
        }
        {
            // Only a connection that is taken becomes client_; during a refused one Send returns
            // false. Write needs it set for the CONNACK below.
            const std::lock_guard lock(writing_);
            client_ = fd;
        }
        // The length is given because the text holds a zero byte, at which a plain literal would
        // end.
        Write(std::string("\x20\x02\x00\x00", 4));
        while (const auto packet = ReadPacket(fd)) {
            const auto& [type, body] = *packet;
            // PINGREQ and DISCONNECT have no body. The other packets handled here start with two
            // bytes that are read below, so a shorter one is skipped.
            if (body.size() < 2 && (type >> 4) != 12 && (type >> 4) != 14) continue;
            switch (type >> 4) {
                case 3: {  // PUBLISH
                    const std::size_t topicLength = TwoBytes(body, 0);
                    const int qos = (type >> 1) & 3;
                    // A packet identifier stands between topic and payload above QoS 0: with a
                    // topic of 5 bytes at QoS 1 the payload starts at 2 + 5 + 2 = 9.
                    const std::size_t payloadAt = 2 + topicLength + (qos > 0 ? 2 : 0);
                    {
                        const std::lock_guard lock(mutex_);
                        published_.emplace_back(body.substr(2, topicLength),
                                                body.substr(payloadAt));
                    }
                    // The PUBACK carries the message's own identifier, by which the client knows
                    // what was delivered.
                    if (qos == 1) Write(Packet(0x40, body.substr(2 + topicLength, 2)));
                    break;
                }
                case 8: {  // SUBSCRIBE: each filter granted QoS 1
                    std::string granted;
                    // After the packet identifier, each filter is a two-byte length, its text and
                    // one byte of options: "a/b" at 2 puts the next at 8.
                    for (std::size_t at = 2; at + 2 <= body.size();) {
                        const std::size_t length = TwoBytes(body, at);
                        const std::lock_guard lock(mutex_);
                        subscribed_.push_back(body.substr(at + 2, length));
                        at += 2 + length + 1;
                        granted += '\x01';
                    }
                    Write(Packet(0x90, body.substr(0, 2) + granted));
                    break;
                }
                case 10:  // UNSUBSCRIBE
                    // Only acknowledged: subscribed_ keeps the filter, so Subscribed tells what
                    // was ever asked for.
                    Write(Packet(0xB0, body.substr(0, 2)));
                    break;
                case 12:  // PINGREQ
                    Write(Packet(0xD0, ""));
                    break;
                case 14:  // DISCONNECT
                    return;
                default:
                    break;
            }
        }
    }

    Refusal refusal_;
    LoopbackListener listener_{4};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex writing_;
    int client_ = -1;
    mutable std::mutex mutex_;
    std::vector<int> levels_;
    std::vector<std::pair<std::string, std::string>> published_;
    std::vector<std::string> subscribed_;
};

}  // namespace mqtttest
