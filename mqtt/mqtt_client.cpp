#include "mqtt/mqtt_client.h"

#include <mosquitto.h>

#include <algorithm>

#include "mqtt/daemon_log.h"

namespace {

constexpr int Qos = 1;
constexpr int KeepAliveSeconds = 30;
// Reconnecting after a lost broker: 1 s, then twice as long each time, at most 30 s.
constexpr unsigned ReconnectFirst = 1;
constexpr unsigned ReconnectLongest = 30;

}  // namespace

MqttClient::~MqttClient() {
    if (handle_ != nullptr) {
        if (started_) {
            mosquitto_disconnect(handle_);
            mosquitto_loop_stop(handle_, true);
        }
        mosquitto_destroy(handle_);
        mosquitto_lib_cleanup();
    }
}

bool MqttClient::Start(const MqttSettings& s, std::string& error) {
    mosquitto_lib_init();
    handle_ = mosquitto_new(s.clientId.c_str(), true, this);
    if (handle_ == nullptr) return error = "cannot make an MQTT client", false;
    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Small packets go out at once: a state or an acknowledgement held back
    // for the one before it to be acknowledged costs up to 40 ms.
    mosquitto_int_option(handle_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(handle_, OnConnect);
    mosquitto_disconnect_callback_set(handle_, OnDisconnect);
    mosquitto_message_callback_set(handle_, OnMessage);
    mosquitto_publish_callback_set(handle_, OnPublish);
    mosquitto_reconnect_delay_set(handle_, ReconnectFirst, ReconnectLongest, true);
    const std::string offline = "offline";
    int rc = mosquitto_will_set(handle_, s.willTopic.c_str(), static_cast<int>(offline.size()),
                                offline.data(), Qos, true);
    if (rc != MOSQ_ERR_SUCCESS)
        return error = std::string("will: ") + mosquitto_strerror(rc), false;
    if (!s.user.empty()) {
        rc = mosquitto_username_pw_set(handle_, s.user.c_str(),
                                       s.password.empty() ? nullptr : s.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS)
            return error = std::string("user: ") + mosquitto_strerror(rc), false;
    }
    if (!s.caFile.empty()) {
        rc = mosquitto_tls_set(handle_, s.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return error = "CA file " + s.caFile + ": " + mosquitto_strerror(rc), false;
    }
    rc = mosquitto_loop_start(handle_);
    if (rc != MOSQ_ERR_SUCCESS)
        return error = std::string("MQTT thread: ") + mosquitto_strerror(rc), false;
    started_ = true;
    // A broker that is not there yet is tried again by the client's thread.
    rc = mosquitto_connect_async(handle_, s.host.c_str(), s.port, KeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS)
        LogLine(LogLevel::Warning, "broker " + s.host + ":" + std::to_string(s.port) +
                                       " not reached (" + mosquitto_strerror(rc) +
                                       "); trying again");
    return true;
}

void MqttClient::Stop(const std::string& finalTopic, const std::string& finalPayload) {
    if (handle_ == nullptr || !started_) return;
    if (Connected()) {
        int mid = 0;
        const int rc = mosquitto_publish(handle_, &mid, finalTopic.c_str(),
                                         static_cast<int>(finalPayload.size()), finalPayload.data(),
                                         Qos, true);
        if (rc == MOSQ_ERR_SUCCESS) {
            std::unique_lock lock(mutex_);
            arrived_.wait_for(lock, std::chrono::seconds(2),
                              [&] { return lastPublished_ == mid || !connected_; });
        }
    }
    mosquitto_disconnect(handle_);
    mosquitto_loop_stop(handle_, false);
    started_ = false;
}

void MqttClient::Leave() {
    if (handle_ == nullptr || !started_) return;
    mosquitto_disconnect(handle_);
    mosquitto_loop_stop(handle_, false);
    started_ = false;
}

void MqttClient::Publish(const std::string& topic, const std::string& payload, bool retain) {
    LogLine(LogLevel::Debug, "sent " + topic + (retain ? " (retained)" : "") + ": " + payload);
    const int rc = mosquitto_publish(handle_, nullptr, topic.c_str(),
                                     static_cast<int>(payload.size()), payload.data(), Qos, retain);
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN)
        LogLine(LogLevel::Warning, "cannot publish " + topic + ": " + mosquitto_strerror(rc));
}

void MqttClient::Subscribe(const std::string& topic) {
    const int rc = mosquitto_subscribe(handle_, nullptr, topic.c_str(), Qos);
    if (rc != MOSQ_ERR_SUCCESS)
        LogLine(LogLevel::Warning, "cannot subscribe to " + topic + ": " + mosquitto_strerror(rc));
}

std::optional<MqttEvent> MqttClient::Next(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, wait, [&] { return !events_.empty(); })) return std::nullopt;
    MqttEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

bool MqttClient::Connected() const {
    const std::lock_guard lock(mutex_);
    return connected_;
}

void MqttClient::Push(MqttEvent event) {
    {
        const std::lock_guard lock(mutex_);
        if (event.kind == MqttEvent::Kind::Connected) connected_ = true;
        if (event.kind == MqttEvent::Kind::Disconnected) connected_ = false;
        events_.push_back(std::move(event));
    }
    arrived_.notify_all();
}

void MqttClient::OnConnect(mosquitto*, void* self, int rc) {
    if (rc != 0) {
        LogLine(LogLevel::Warning,
                std::string("broker refused the connection: ") + mosquitto_connack_string(rc));
        return;
    }
    static_cast<MqttClient*>(self)->Push({MqttEvent::Kind::Connected, "", "", false, 0});
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int) {
    static_cast<MqttClient*>(self)->Push({MqttEvent::Kind::Disconnected, "", "", false, 0});
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    const std::size_t length = m->payloadlen > 0 ? static_cast<std::size_t>(m->payloadlen) : 0;
    std::string payload;
    if (length > 0)
        payload.assign(static_cast<const char*>(m->payload), std::min(length, MessageRoom + 1));
    static_cast<MqttClient*>(self)->Push(
        {MqttEvent::Kind::Message, m->topic, std::move(payload), m->retain, length});
}

void MqttClient::OnPublish(mosquitto*, void* self, int mid) {
    auto* client = static_cast<MqttClient*>(self);
    {
        const std::lock_guard lock(client->mutex_);
        client->lastPublished_ = mid;
    }
    client->arrived_.notify_all();
}
