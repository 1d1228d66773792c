// A small X session manager (XSMP over ICE, with libSM) for testing how the
// window program takes part in a desktop session. It listens, prints
// "SESSION_MANAGER=<ids>" for the program's environment, and then one line per
// event on standard output. Commands, one a line on standard input:
//  - "shutdown": every client is asked to save itself for a shutdown (save
//    type Both, interaction Any); when all have answered, the shutdown is
//    cancelled if one of them refused it, or the clients are told to die;
//  - "shutdown hold": the same, but once all have agreed it says
//    "all-answered" and waits for "cancel" (as when another program refused)
//    or "die";
//  - "save local", "save global", "save both": every client is asked to save
//    itself of that type, interaction Any, with no shutdown (a checkpoint).
// A client's restart command and folder are printed as it sets them:
// "restart-command" and its words, tab-separated; "current-directory DIR";
// "restart-style N". End of input ends it.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Client {
    SmsConn sms = nullptr;
    IceConn ice = nullptr;
    bool saving = false;       // a SaveYourself for a shutdown is unanswered
    bool refused = false;      // it answered InteractDone with cancel-shutdown
    bool initialSave = false;  // the first, local save after registering
};

std::vector<Client*> clients;
bool shutdownInHand = false;
// "shutdown hold": once every client has answered, the shutdown waits for
// "cancel" or "die", as when another program still has to answer.
bool holdShutdown = false;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Client* Of(SmPointer data) {
    return static_cast<Client*>(data);
}

Bool AnyHost(char*) {
    return True;  // a test on one machine: no authentication
}

Status RegisterClient(SmsConn sms, SmPointer data, char* previousId) {
    // A client the session started again comes back with its id, which it keeps.
    const bool restarted = previousId != nullptr && *previousId != '\0';
    if (restarted) Say(std::string("previous-id ") + previousId);
    char* id = restarted ? previousId : SmsGenerateClientID(sms);
    SmsRegisterClientReply(sms, id);
    Say(std::string("client-id ") + id);
    if (id != previousId) std::free(id);
    std::free(previousId);
    Say("registered");
    // A new client saves its state once, locally and without a question.
    Of(data)->initialSave = true;
    SmsSaveYourself(sms, SmSaveLocal, False, SmInteractStyleNone, False);
    return 1;
}

void InteractRequest(SmsConn sms, SmPointer, int) {
    Say("interact-request");
    SmsInteract(sms);
}

void InteractDone(SmsConn, SmPointer data, Bool cancelShutdown) {
    Say(std::string("interact-done cancel=") + (cancelShutdown ? "1" : "0"));
    if (cancelShutdown) Of(data)->refused = true;
}

// Ends the shutdown in hand: every client is told it is cancelled, or to die.
void EndShutdown(bool cancelled) {
    for (Client* c : clients) {
        if (cancelled)
            SmsShutdownCancelled(c->sms);
        else
            SmsDie(c->sms);
        c->refused = false;
    }
    shutdownInHand = false;
    holdShutdown = false;
    Say(cancelled ? "shutdown-cancelled" : "die");
}

// Once every client has answered: the shutdown is off if one refused it.
void EndShutdownIfAnswered() {
    for (const Client* c : clients)
        if (c->saving) return;
    bool refused = false;
    for (const Client* c : clients) refused = refused || c->refused;
    if (holdShutdown && !refused) {
        Say("all-answered");
        return;
    }
    EndShutdown(refused);
}

void SaveYourselfDone(SmsConn, SmPointer data, Bool success) {
    Client* c = Of(data);
    if (c->initialSave) {
        c->initialSave = false;
        Say("ready");
        return;
    }
    Say(std::string("save-yourself-done success=") + (success ? "1" : "0"));
    c->saving = false;
    if (shutdownInHand)
        EndShutdownIfAnswered();
    else
        SmsSaveComplete(c->sms);  // a checkpoint is over
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {
    Say("save-yourself-request");
}

void Phase2Request(SmsConn sms, SmPointer) {
    SmsSaveYourselfPhase2(sms);
}

void Forget(Client* c) {
    for (auto it = clients.begin(); it != clients.end(); ++it)
        if (*it == c) {
            clients.erase(it);
            break;
        }
    delete c;
}

void CloseConnection(SmsConn sms, SmPointer data, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    Client* c = Of(data);
    IceConn ice = c->ice;
    SmsCleanUp(sms);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    Forget(c);
    Say("closed");
    if (shutdownInHand) EndShutdownIfAnswered();
}

std::string ValueText(const SmPropValue& value) {
    return std::string(static_cast<const char*>(value.value),
                       static_cast<std::size_t>(value.length));
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) {
        const SmProp& p = *props[i];
        const std::string name = p.name;
        if (name == SmRestartCommand) {
            std::string line = "restart-command";
            for (int v = 0; v < p.num_vals; ++v)
                line += (v == 0 ? " " : "\t") + ValueText(p.vals[v]);
            Say(line);
        } else if (name == SmCurrentDirectory && p.num_vals == 1) {
            Say("current-directory " + ValueText(p.vals[0]));
        } else if (name == SmRestartStyleHint && p.num_vals == 1 && p.vals[0].length == 1) {
            Say("restart-style " +
                std::to_string(*static_cast<const unsigned char*>(p.vals[0].value)));
        }
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn sms, SmPointer) {
    SmsReturnProperties(sms, 0, nullptr);
}

Status NewClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    auto* c = new Client;
    c->sms = sms;
    c->ice = SmsGetIceConnection(sms);
    clients.push_back(c);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client = {RegisterClient, c};
    callbacks->interact_request = {InteractRequest, c};
    callbacks->interact_done = {InteractDone, c};
    callbacks->save_yourself_request = {SaveYourselfRequest, c};
    callbacks->save_yourself_phase2_request = {Phase2Request, c};
    callbacks->save_yourself_done = {SaveYourselfDone, c};
    callbacks->close_connection = {CloseConnection, c};
    callbacks->set_properties = {SetProperties, c};
    callbacks->delete_properties = {DeleteProperties, c};
    callbacks->get_properties = {GetProperties, c};
    return 1;
}

void Shutdown() {
    if (clients.empty()) {
        Say("no-clients");
        return;
    }
    shutdownInHand = true;
    for (Client* c : clients) {
        c->saving = true;
        c->refused = false;
        SmsSaveYourself(c->sms, SmSaveBoth, True, SmInteractStyleAny, False);
    }
    Say("save-yourself-sent");
}

// A save that does not end the session, of type "local", "global" or "both".
void Save(const std::string& type) {
    const int saveType = type == "local"    ? SmSaveLocal
                         : type == "global" ? SmSaveGlobal
                         : type == "both"   ? SmSaveBoth
                                            : -1;
    if (saveType < 0) {
        Say("unknown-save-type " + type);
        return;
    }
    if (clients.empty()) {
        Say("no-clients");
        return;
    }
    for (Client* c : clients) SmsSaveYourself(c->sms, saveType, False, SmInteractStyleAny, False);
    Say("save-yourself-sent");
}

void Accept(IceListenObj listen) {
    IceAcceptStatus accepted;
    IceConn ice = IceAcceptConnection(listen, &accepted);
    if (ice == nullptr) return;
    IceConnectStatus status;
    while ((status = IceConnectionStatus(ice)) == IceConnectPending)
        if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) break;
    if (status != IceConnectAccepted) IceCloseConnection(ice);
}

// A client that went away without closing (its process ended).
void Gone(IceConn ice) {
    for (Client* c : clients)
        if (c->ice == ice) {
            SmsCleanUp(c->sms);
            Forget(c);
            break;
        }
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    Say("gone");
    if (shutdownInHand) EndShutdownIfAnswered();
}

// Every ICE connection, including those accepted but not yet a client.
std::vector<IceConn> connections;

void Watch(IceConn ice, IcePointer, Bool opening, IcePointer*) {
    if (opening) {
        connections.push_back(ice);
        return;
    }
    for (auto it = connections.begin(); it != connections.end(); ++it)
        if (*it == ice) {
            connections.erase(it);
            break;
        }
}

void IgnoreIOError(IceConn) {}

}  // namespace

int main() {
    char error[256] = "";
    if (!SmsInitialize("mivra-test", "1", NewClient, nullptr, AnyHost, sizeof error, error)) {
        std::fprintf(stderr, "test_session_manager: SmsInitialize: %s\n", error);
        return 1;
    }
    IceAddConnectionWatch(Watch, nullptr);
    // A client that ends is one of the events to report; ICE's own handler
    // would end this program instead.
    IceSetIOErrorHandler(IgnoreIOError);
    // Telling a client that has already gone to die must not end this program.
    ::signal(SIGPIPE, SIG_IGN);
    int count = 0;
    IceListenObj* listens = nullptr;
    if (!IceListenForConnections(&count, &listens, sizeof error, error) || count == 0) {
        std::fprintf(stderr, "test_session_manager: cannot listen: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listens[i], AnyHost);
    char* ids = IceComposeNetworkIdList(count, listens);
    Say(std::string("SESSION_MANAGER=") + ids);
    std::free(ids);

    std::string input;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listens[i]), POLLIN, 0});
        const std::vector<IceConn> open = connections;
        for (IceConn ice : open) fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;

        if (fds[0].revents != 0) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;
            input.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string command = input.substr(0, end);
                if (command == "shutdown" || command == "shutdown hold") {
                    holdShutdown = command == "shutdown hold";
                    Shutdown();
                }
                if ((command == "cancel" || command == "die") && shutdownInHand)
                    EndShutdown(command == "cancel");
                if (command.starts_with("save ")) Save(command.substr(5));
                input.erase(0, end + 1);
            }
        }
        for (int i = 0; i < count; ++i)
            if (fds[static_cast<std::size_t>(1 + i)].revents != 0) Accept(listens[i]);
        for (std::size_t k = 0; k < open.size(); ++k) {
            if (fds[static_cast<std::size_t>(1 + count) + k].revents == 0) continue;
            if (IceProcessMessages(open[k], nullptr, nullptr) == IceProcessMessagesIOError)
                Gone(open[k]);
        }
    }
    IceFreeListenObjs(count, listens);
    return 0;
}
