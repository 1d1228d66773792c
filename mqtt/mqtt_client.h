// The connection to the MQTT broker, through libmosquitto. A thread of its
// own makes each connection (MQTT 5 unless the broker speaks only 3.1.1),
// makes it again after it ended (waiting longer after each that failed) and
// hands what happened to the bridge's thread as events, so the controller is
// only ever touched from that one thread. Stopping never waits for a
// connection being made: the thread first asks whether the broker's host
// answers at all, in a way a stop cuts short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "files/text_lines.h"
#include "mqtt/host_lookup.h"
#include "mqtt/protocol_choice.h"
#include "mqtt/stop_signal.h"

// The most a message to the bridge may hold: the bound of a schedule text,
// which is the longest thing any command carries.
inline constexpr std::size_t MessageRoom = TextFileRoom;

// The largest packet the broker may send the bridge, said under MQTT 5 as the
// CONNECT property Maximum Packet Size: a message one byte past the room (so
// that it still comes and is refused with a result saying why), under a topic
// of the longest MQTT allows (65,535 bytes after its 2-byte length), with the
// packet's fixed header (at most 5 bytes), its packet identifier (2) and 4 KiB
// for the properties a publisher may give it. The broker drops a larger
// message for this client, so the bridge never reads one.
inline constexpr std::size_t LargestPacket = MessageRoom + 1 + 2 + 65535 + 5 + 2 + 4096;

struct mosquitto;
struct mosquitto_message;

struct MqttEvent {
    enum class Kind { Connected, Disconnected, Message };
    Kind kind = Kind::Message;
    std::string topic;
    // At most MessageRoom + 1 bytes: one past the room is enough to refuse a
    // message, and the rest is never copied.
    std::string payload;
    bool retained = false;
    std::size_t length = 0;  // the whole message's, which may be past the room
};

struct MqttSettings {
    std::string host;
    int port = 1883;
    std::string clientId;
    std::string user;
    std::string password;
    std::string caFile;
    std::string willTopic;  // "offline" is left there, retained, when the bridge is lost
    MqttProtocol protocol = MqttProtocol::Automatic;
};

class MqttClient {
  public:
    MqttClient() = default;
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;
    ~MqttClient();

    // Starts connecting; the broker need not be there yet. False with the
    // reason when the settings cannot be used at all.
    bool Start(const MqttSettings& settings, std::string& error);
    // Leaves `finalTopic` at `finalPayload` (retained) and disconnects, waiting
    // a short while for the broker to have it.
    void Stop(const std::string& finalTopic, const std::string& finalPayload);
    // Disconnects leaving nothing: the will is not sent either.
    void Leave();

    // QoS 1. A message that cannot go out now (no connection) is dropped: the
    // bridge publishes all it holds again once connected.
    void Publish(const std::string& topic, const std::string& payload, bool retain);
    void Subscribe(const std::string& topic);

    // The next event, waiting at most `wait` for one.
    std::optional<MqttEvent> Next(std::chrono::milliseconds wait);
    bool Connected() const;

  private:
    // A client for one connection with `version`; nullptr with the reason
    // when the settings cannot be used.
    mosquitto* MakeHandle(MqttVersion version, std::string& error);
    // `address` is the broker's, which has just taken a TCP connection.
    int Connect(mosquitto* handle, MqttVersion version, const SocketAddress& address);
    void Supervise(mosquitto* first);
    void EndSupervisor();
    std::string BrokerName() const;

    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void OnPublish(mosquitto*, void* self, int mid);
    // With mutex_ held: the wait before the next connection; each one after
    // waits twice as long, up to ReopenLongest, until one is answered.
    std::chrono::seconds NextReopenWait();
    // With mutex_ held. True when the next connection is to use the other
    // version, which is logged.
    bool Took(ConnectionOutcome outcome);
    void Push(MqttEvent event);  // with mutex_ held
    // With mutex_ held: live_'s connection ended without Stop or Leave.
    void Ended(mosquitto* handle);

    MqttSettings settings_;
    bool initialized_ = false;
    bool started_ = false;
    std::thread supervisor_;
    // Raised with stopping_: ends the supervisor's wait for the broker's host.
    StopSignal stop_;

    // The connection Publish, Subscribe, Stop and Leave use; replaced by the
    // supervisor, never while one of them uses it.
    std::mutex handleMutex_;
    mosquitto* handle_ = nullptr;

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable arrived_;
    std::condition_variable reopen_;
    std::deque<MqttEvent> events_;
    bool connected_ = false;
    int lastPublished_ = -1;
    // The client whose callbacks count: one being replaced or stopped says
    // nothing more.
    mosquitto* live_ = nullptr;
    bool answered_ = false;        // live_'s connection was taken
    bool connackCame_ = false;     // live_'s connection had the broker's answer
    bool versionChanged_ = false;  // what came of live_'s connection changed the version
    ProtocolChoice choice_{MqttProtocol::Automatic};
    bool saidOtherVersion_ = false;
    bool reopenWanted_ = false;
    bool stopping_ = false;
    std::chrono::seconds reopenWait_{1};
};
