#include "mqtt/mqtt_client.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>

#include "mqtt/daemon_log.h"
#include "mqtt/host_probe.h"

namespace {

constexpr int Qos = 1;
constexpr int KeepAliveSeconds = 30;
// The next connection after one ended: 1 s, then twice as long after each
// that failed or was never taken, at most 30 s.
constexpr std::chrono::seconds ReopenFirst{1};
constexpr std::chrono::seconds ReopenLongest{30};
// How long the broker's host has to take a TCP connection before the attempt
// counts as failed: a host on the network answers in milliseconds.
constexpr std::chrono::seconds ProbeTimeout{10};

// A client whose connection ended: its thread ends (or has ended) and is
// joined.
void EndHandle(mosquitto* handle) {
    mosquitto_disconnect(handle);
    mosquitto_loop_stop(handle, false);
    mosquitto_destroy(handle);
}

bool VersionRefused(MqttVersion version, int rc) {
    return version == MqttVersion::V5 ? rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION
                                      : rc == CONNACK_REFUSED_PROTOCOL_VERSION;
}

std::string RefusalText(MqttVersion version, int rc) {
    return version == MqttVersion::V5 ? mosquitto_reason_string(rc) : mosquitto_connack_string(rc);
}

}  // namespace

MqttClient::~MqttClient() {
    EndSupervisor();
    if (handle_ != nullptr) {
        if (started_) {
            mosquitto_disconnect(handle_);
            mosquitto_loop_stop(handle_, true);
        }
        mosquitto_destroy(handle_);
    }
    if (initialized_) mosquitto_lib_cleanup();
}

std::string MqttClient::BrokerName() const {
    return settings_.host + ":" + std::to_string(settings_.port);
}

mosquitto* MqttClient::MakeHandle(MqttVersion version, std::string& error) {
    const MqttSettings& s = settings_;
    mosquitto* handle = mosquitto_new(s.clientId.c_str(), true, this);
    if (handle == nullptr) return error = "cannot make an MQTT client", nullptr;
    const auto fail = [&](const std::string& what, int rc) -> mosquitto* {
        error = what + mosquitto_strerror(rc);
        mosquitto_destroy(handle);
        return nullptr;
    };
    // A clean start, and under MQTT 5 no session expiry interval (0): the
    // broker keeps nothing of a connection after it, as a clean session under
    // 3.1.1. The bridge subscribes again on each connection.
    mosquitto_int_option(handle, MOSQ_OPT_PROTOCOL_VERSION,
                         version == MqttVersion::V5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    // Small packets go out at once: a state or an acknowledgement held back
    // for the one before it to be acknowledged costs up to 40 ms.
    mosquitto_int_option(handle, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(handle, OnConnect);
    mosquitto_disconnect_callback_set(handle, OnDisconnect);
    mosquitto_message_callback_set(handle, OnMessage);
    mosquitto_publish_callback_set(handle, OnPublish);
    const std::string offline = "offline";
    int rc = mosquitto_will_set(handle, s.willTopic.c_str(), static_cast<int>(offline.size()),
                                offline.data(), Qos, true);
    if (rc != MOSQ_ERR_SUCCESS) return fail("will: ", rc);
    if (!s.user.empty()) {
        rc = mosquitto_username_pw_set(handle, s.user.c_str(),
                                       s.password.empty() ? nullptr : s.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) return fail("user: ", rc);
    }
    if (!s.caFile.empty()) {
        rc = mosquitto_tls_set(handle, s.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) return fail("CA file " + s.caFile + ": ", rc);
    }
    return handle;
}

// Blocks until the TCP connection is made or refused; the broker's answer
// comes to OnConnect once the client's thread runs. The host has just
// answered, so this is a round trip, not a wait for a host that is off.
// Without TLS the address that answered is handed on as numbers: nothing is
// looked up again, and no other address of the name is tried. TLS checks the
// broker's certificate against the name, so the name is handed on (looked up
// again, as it was a moment ago) and the any-address of the family that
// answered as the local one to bind to, which keeps libmosquitto to the
// addresses of that family.
int MqttClient::Connect(mosquitto* handle, MqttVersion version, const SocketAddress& address) {
    const bool tls = !settings_.caFile.empty();
    const std::string host = tls ? settings_.host : NumericHost(address);
    const char* bind = nullptr;
    if (tls) bind = address.storage.ss_family == AF_INET6 ? "::" : "0.0.0.0";
    if (version == MqttVersion::V311)
        return mosquitto_connect_bind(handle, host.c_str(), settings_.port, KeepAliveSeconds, bind);
    mosquitto_property* properties = nullptr;
    int rc = mosquitto_property_add_int32(&properties, MQTT_PROP_MAXIMUM_PACKET_SIZE,
                                          static_cast<std::uint32_t>(LargestPacket));
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_connect_bind_v5(handle, host.c_str(), settings_.port, KeepAliveSeconds, bind,
                                       properties);
    mosquitto_property_free_all(&properties);
    return rc;
}

bool MqttClient::Start(const MqttSettings& s, std::string& error) {
    settings_ = s;
    if (!stop_.Open(error)) return false;
    mosquitto_lib_init();
    initialized_ = true;
    MqttVersion first{};
    {
        const std::lock_guard lock(mutex_);
        choice_ = ProtocolChoice(s.protocol);
        first = choice_.Version();
    }
    mosquitto* handle = MakeHandle(first, error);
    if (handle == nullptr) return false;
    started_ = true;
    supervisor_ = std::thread(&MqttClient::Supervise, this, handle);
    return true;
}

// Makes each connection, and the next once it ended. libmosquitto's thread
// would connect again on its own, but always with the version it began with,
// and it ends for good after some failures (a broker refusing the version
// among them): so the callbacks end it, and a new client connects here.
// Connecting blocks this thread, never the bridge's, and only once the
// broker's host took a TCP connection: the wait for a host that is off ends
// at a stop.
void MqttClient::Supervise(mosquitto* handle) {
    bool saidUnreached = false;
    std::chrono::seconds wait{0};
    for (;;) {
        MqttVersion version{};
        {
            std::unique_lock lock(mutex_);
            if (reopen_.wait_for(lock, wait, [&] { return stopping_; })) break;
            version = choice_.Version();
        }
        const HostProbe probe = ProbeHost(settings_.host, settings_.port, stop_.Fd(), ProbeTimeout);
        if (probe.end == HostProbe::End::Stopped) break;
        std::string error = probe.error;
        if (probe.end == HostProbe::End::Failed && error.empty()) error = "no answer";
        if (probe.end == HostProbe::End::Reached && handle == nullptr)
            handle = MakeHandle(version, error);
        if (probe.end == HostProbe::End::Reached && handle != nullptr) {
            {
                const std::lock_guard lock(mutex_);
                live_ = handle;
                answered_ = connackCame_ = versionChanged_ = false;
            }
            int rc = Connect(handle, version, probe.address);
            if (rc == MOSQ_ERR_SUCCESS) {
                // Held until handle_ is set, so a subscription made at the
                // connection's first event is never made on no client.
                const std::lock_guard hold(handleMutex_);
                rc = mosquitto_loop_start(handle);
                if (rc == MOSQ_ERR_SUCCESS) handle_ = handle;
            }
            if (rc != MOSQ_ERR_SUCCESS) error = mosquitto_strerror(rc);
        }
        if (!error.empty()) {
            LogLine(saidUnreached ? LogLevel::Debug : LogLevel::Warning,
                    "broker " + BrokerName() + " not reached (" + error + "); trying again");
            saidUnreached = true;
            {
                const std::lock_guard lock(mutex_);
                live_ = nullptr;
                wait = NextReopenWait();
            }
            if (handle != nullptr) mosquitto_destroy(handle);
            handle = nullptr;
            continue;
        }
        {
            std::unique_lock lock(mutex_);
            reopen_.wait(lock, [&] { return stopping_ || reopenWanted_; });
            // Stopped: the client stays for Stop or Leave to end.
            if (stopping_) return;
            reopenWanted_ = false;
            live_ = nullptr;
            // The bridge has said the connection ended: a broker not reached
            // while it is made again is no news.
            saidUnreached = true;
            wait = NextReopenWait();
        }
        {
            const std::lock_guard hold(handleMutex_);
            handle_ = nullptr;
        }
        EndHandle(handle);
        handle = nullptr;
    }
    // Stopped before a client was connected: none was started.
    if (handle != nullptr) mosquitto_destroy(handle);
}

std::chrono::seconds MqttClient::NextReopenWait() {
    const std::chrono::seconds wait = reopenWait_;
    reopenWait_ = std::min(reopenWait_ * 2, ReopenLongest);
    return wait;
}

void MqttClient::EndSupervisor() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.Raise();
    reopen_.notify_all();
    if (supervisor_.joinable()) supervisor_.join();
}

void MqttClient::Stop(const std::string& finalTopic, const std::string& finalPayload) {
    if (!started_) return;
    EndSupervisor();
    const std::lock_guard hold(handleMutex_);
    if (handle_ != nullptr) {
        if (Connected()) {
            int mid = 0;
            const int rc = mosquitto_publish(handle_, &mid, finalTopic.c_str(),
                                             static_cast<int>(finalPayload.size()),
                                             finalPayload.data(), Qos, true);
            if (rc == MOSQ_ERR_SUCCESS) {
                std::unique_lock lock(mutex_);
                arrived_.wait_for(lock, std::chrono::seconds(2),
                                  [&] { return lastPublished_ == mid || !connected_; });
            }
        }
        mosquitto_disconnect(handle_);
        mosquitto_loop_stop(handle_, false);
    }
    started_ = false;
}

void MqttClient::Leave() {
    if (!started_) return;
    EndSupervisor();
    const std::lock_guard hold(handleMutex_);
    if (handle_ != nullptr) {
        mosquitto_disconnect(handle_);
        mosquitto_loop_stop(handle_, false);
    }
    started_ = false;
}

void MqttClient::Publish(const std::string& topic, const std::string& payload, bool retain) {
    LogLine(LogLevel::Debug, "sent " + topic + (retain ? " (retained)" : "") + ": " + payload);
    const std::lock_guard hold(handleMutex_);
    if (handle_ == nullptr) return;
    const int rc = mosquitto_publish(handle_, nullptr, topic.c_str(),
                                     static_cast<int>(payload.size()), payload.data(), Qos, retain);
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN)
        LogLine(LogLevel::Warning, "cannot publish " + topic + ": " + mosquitto_strerror(rc));
}

void MqttClient::Subscribe(const std::string& topic) {
    const std::lock_guard hold(handleMutex_);
    if (handle_ == nullptr) return;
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
    if (event.kind == MqttEvent::Kind::Connected) connected_ = true;
    if (event.kind == MqttEvent::Kind::Disconnected) connected_ = false;
    events_.push_back(std::move(event));
}

bool MqttClient::Took(ConnectionOutcome outcome) {
    if (!choice_.Took(outcome)) return false;
    const MqttVersion now = choice_.Version();
    std::string text = "the broker " + BrokerName();
    if (now == MqttVersion::V5)
        text += ": trying MQTT 5 again";
    else if (choice_.RefusedByName())
        text +=
            " refuses MQTT 5: using MQTT 3.1.1 with it, under which a message over 1 MiB "
            "comes whole before it is refused";
    else
        text += " closed an MQTT 5 connection unanswered: trying MQTT 3.1.1";
    // Once at info: the same broker says the same again at each connection.
    const bool first = now == MqttVersion::V311 && !saidOtherVersion_;
    if (now == MqttVersion::V311) saidOtherVersion_ = true;
    LogLine(first ? LogLevel::Info : LogLevel::Debug, text);
    return true;
}

void MqttClient::OnConnect(mosquitto* handle, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    {
        const std::lock_guard lock(client->mutex_);
        if (handle != client->live_) return;
        client->connackCame_ = true;
        const MqttVersion version = client->choice_.Version();
        if (rc == 0) {
            client->answered_ = true;
            client->reopenWait_ = ReopenFirst;
            client->Took(ConnectionOutcome::Answered);
            client->Push({MqttEvent::Kind::Connected, "", "", false, 0});
        } else {
            const bool byVersion = VersionRefused(version, rc);
            client->versionChanged_ = client->Took(byVersion ? ConnectionOutcome::RefusedVersion
                                                             : ConnectionOutcome::RefusedOther);
            if (!client->versionChanged_)
                LogLine(LogLevel::Warning,
                        "broker refused the connection: " + RefusalText(version, rc));
        }
    }
    client->arrived_.notify_all();
}

void MqttClient::OnDisconnect(mosquitto* handle, void* self, int) {
    auto* client = static_cast<MqttClient*>(self);
    {
        const std::lock_guard lock(client->mutex_);
        if (handle != client->live_) return;
        if (!client->stopping_) client->Ended(handle);
        // A connection that only told which version the broker speaks is no
        // lost connection; the change of version has been logged.
        if (client->answered_ || !client->versionChanged_)
            client->Push({MqttEvent::Kind::Disconnected, "", "", false, 0});
        client->connected_ = false;
    }
    client->arrived_.notify_all();
    client->reopen_.notify_all();
}

void MqttClient::Ended(mosquitto* handle) {
    if (!connackCame_)
        versionChanged_ = Took(ConnectionOutcome::ClosedUnanswered);
    else if (answered_)
        versionChanged_ = Took(ConnectionOutcome::Lost);
    // libmosquitto's thread would connect again itself: ended here, it leaves
    // the next connection to the supervisor.
    mosquitto_disconnect(handle);
    reopenWanted_ = true;
}

void MqttClient::OnMessage(mosquitto* handle, void* self, const mosquitto_message* m) {
    auto* client = static_cast<MqttClient*>(self);
    const std::size_t length = m->payloadlen > 0 ? static_cast<std::size_t>(m->payloadlen) : 0;
    std::string payload;
    if (length > 0)
        payload.assign(static_cast<const char*>(m->payload), std::min(length, MessageRoom + 1));
    {
        const std::lock_guard lock(client->mutex_);
        if (handle != client->live_) return;
        client->Push({MqttEvent::Kind::Message, m->topic, std::move(payload), m->retain, length});
    }
    client->arrived_.notify_all();
}

void MqttClient::OnPublish(mosquitto*, void* self, int mid) {
    auto* client = static_cast<MqttClient*>(self);
    {
        const std::lock_guard lock(client->mutex_);
        client->lastPublished_ = mid;
    }
    client->arrived_.notify_all();
}
