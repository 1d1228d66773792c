// The connection to the MQTT broker, through libmosquitto. Its own thread
// keeps the connection, reconnects after a broker restart (waiting longer
// after each failed try) and hands what happened to the bridge's thread as
// events, so the controller is only ever touched from that one thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "files/text_lines.h"

// The most a message to the bridge may hold: the bound of a schedule text,
// which is the longest thing any command carries.
inline constexpr std::size_t MessageRoom = TextFileRoom;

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
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void OnPublish(mosquitto*, void* self, int mid);
    void Push(MqttEvent event);

    mosquitto* handle_ = nullptr;
    bool started_ = false;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<MqttEvent> events_;
    bool connected_ = false;
    int lastPublished_ = -1;
};
