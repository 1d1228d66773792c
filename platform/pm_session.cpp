// The program's place in a desktop session: an XSMP client of its own, over
// ICE with libSM, in place of Qt's. Qt's session support hands the program
// every save of the session as if it ended it (a checkpoint of Xfce or xsm
// would ask the quit question and end the program) and registers a restart
// command made for Qt's own arguments. Here:
//  - a save that does not end the session is answered at once, with nothing
//    asked and nothing changed;
//  - a save that ends it asks the program's question when work is unsaved,
//    with the session manager's leave to interact, and refuses the shutdown on
//    Cancel; while a command holds the line, the session manager waits until
//    the command is over;
//  - the program ends on Die, once the session manager has every answer, and
//    forgets an agreement when the shutdown is cancelled after all;
//  - the restart command is this program, with "-session" and its client id.
// Nothing the session manager sends can end the program but Die: libICE's
// own error handlers would exit, so the layer's only note the failure.
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
// After Qt's headers: the X headers define Bool and Status, which Qt's use.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/pm_busy.h"
#include "platform/pm_win.h"

namespace {

// How often a shutdown waiting for the command on the line looks again.
constexpr int BusyRecheckMs = 100;

struct Question {
    std::function<bool()> hasUnsavedWork;
    std::function<bool()> agreesToQuit;
};

// One shutdown's save, from SaveYourself to SaveYourselfDone.
struct ShutdownSave {
    bool inHand = false;
    int interactStyle = SmInteractStyleNone;
    bool interactionAsked = false;    // InteractRequest sent
    bool interactionGranted = false;  // Interact came: the question may be shown
    bool asking = false;              // the question is on screen
    bool cancelled = false;           // ShutdownCancelled came meanwhile
};

struct Session {
    SmcConn connection = nullptr;
    QSocketNotifier* notifier = nullptr;
    QTimer* goOn = nullptr;  // takes the shutdown's next step outside libSM's callbacks
    ShutdownSave save;
    bool endAgreed = false;  // the user let the session end the program
};

Session& session() {
    static Session s;
    return s;
}

Question& question() {
    static Question q;
    return q;
}

void SayError(const std::string& what) {
    std::fprintf(stderr, "mivra: desktop session: %s\n", what.c_str());
}

// libICE's and libSM's own handlers end the process on a broken or bad message.
void IgnoreIceIoError(IceConn) {}
void NoteIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {
    SayError("bad message from the session manager");
}
void NoteSmcError(SmcConn, Bool, int, unsigned long, int, int, SmPointer) {
    SayError("bad message from the session manager");
}

// --- Properties ----------------------------------------------------------------

// The running program's own file, so that the session manager starts this very
// program, wherever it was started from and whatever PATH holds.
std::string ProgramPath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return "mivra";
    path.resize(static_cast<std::size_t>(n));
    // Replaced by an upgrade while it runs: the new file has the old name.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return path;
}

std::string CurrentDirectory() {
    std::string dir(4096, '\0');
    if (::getcwd(dir.data(), dir.size()) == nullptr) return {};
    dir.resize(std::char_traits<char>::length(dir.c_str()));
    return dir;
}

std::string UserName() {
    if (const passwd* user = ::getpwuid(::getuid())) return user->pw_name;
    return std::to_string(::getuid());
}

// Properties as libSM takes them: records whose values point into strings
// kept here, put together only when sent, so that nothing they point into moves.
class Properties {
  public:
    void text(const char* name, const std::string& value) { list(name, SmARRAY8, {value}); }
    void list(const char* name, const char* type, std::vector<std::string> values) {
        props_.push_back(Property{name, type, std::move(values)});
    }
    void card8(const char* name, unsigned char value) {
        list(name, SmCARD8, {std::string(1, static_cast<char>(value))});
    }
    void send(SmcConn connection) {
        std::vector<std::vector<SmPropValue>> values(props_.size());
        std::vector<SmProp> records(props_.size());
        std::vector<SmProp*> pointers;
        for (std::size_t i = 0; i < props_.size(); ++i) {
            Property& p = props_[i];
            for (std::string& v : p.values)
                values[i].push_back(SmPropValue{static_cast<int>(v.size()), v.data()});
            records[i] = SmProp{p.name.data(), p.type.data(), static_cast<int>(values[i].size()),
                                values[i].data()};
            pointers.push_back(&records[i]);
        }
        SmcSetProperties(connection, static_cast<int>(pointers.size()), pointers.data());
    }

  private:
    struct Property {
        std::string name;
        std::string type;
        std::vector<std::string> values;
    };
    std::vector<Property> props_;
};

// What the session manager needs to start the program again: this program in
// this folder (its settings, log and timer file live there), with the id it has.
void SetProperties(SmcConn connection, const std::string& clientId) {
    const std::string program = ProgramPath();
    Properties props;
    props.text(SmProgram, program);
    props.list(SmRestartCommand, SmLISTofARRAY8, {program, "-session", clientId});
    props.list(SmCloneCommand, SmLISTofARRAY8, {program});
    props.text(SmUserID, UserName());
    props.text(SmProcessID, std::to_string(::getpid()));
    if (const std::string dir = CurrentDirectory(); !dir.empty())
        props.text(SmCurrentDirectory, dir);
    props.card8(SmRestartStyleHint, SmRestartIfRunning);
    props.send(connection);
}

// --- A shutdown's save ---------------------------------------------------------

void Later(int ms) {
    if (Session& s = session(); s.goOn != nullptr) s.goOn->start(ms);
}

// The save is answered: the session manager goes on with the shutdown, or
// cancels it when refused is set.
void FinishSave(bool refused) {
    Session& s = session();
    if (s.save.interactionGranted) SmcInteractDone(s.connection, refused ? True : False);
    SmcSaveYourselfDone(s.connection, refused ? False : True);
    s.save = ShutdownSave{};
}

void Ask() {
    Session& s = session();
    s.save.asking = true;
    // The box runs its own loop: the session manager's messages keep coming.
    const bool agreed = !question().agreesToQuit || question().agreesToQuit();
    s.save.asking = false;
    if (s.connection == nullptr || !s.save.inHand) return;
    if (s.save.cancelled) {
        // The shutdown was called off while the question was on screen.
        FinishSave(false);
        return;
    }
    s.endAgreed = agreed;
    FinishSave(!agreed);
}

// The next step of a shutdown's save, taken from the event loop, never inside
// a command on the line: a box cannot open inside its exchange, and the
// command's end decides whether anything is unsaved.
void GoOnWithShutdown() {
    Session& s = session();
    ShutdownSave& save = s.save;
    if (s.connection == nullptr || !save.inHand || save.asking) return;
    if (save.cancelled) {
        FinishSave(false);
        return;
    }
    if (PmBusy()) {
        Later(BusyRecheckMs);
        return;
    }
    if (save.interactionGranted) {
        Ask();
        return;
    }
    if (save.interactionAsked) return;  // the session manager grants it in turn
    const bool unsaved = question().hasUnsavedWork && question().hasUnsavedWork();
    if (!unsaved || save.interactStyle == SmInteractStyleNone) {
        // Nothing to lose, or no question allowed: the program asks, if it must,
        // once Die has come.
        FinishSave(false);
        return;
    }
    save.interactionAsked = true;
    SmcInteractRequest(
        s.connection, save.interactStyle == SmInteractStyleErrors ? SmDialogError : SmDialogNormal,
        [](SmcConn, SmPointer) {
            session().save.interactionGranted = true;
            Later(0);
        },
        nullptr);
}

// --- The session manager's messages ----------------------------------------------

void OnSaveYourself(SmcConn connection, SmPointer, int, Bool shutdown, int interactStyle, Bool) {
    Session& s = session();
    if (!shutdown) {
        // A checkpoint: the program keeps its state in its own files, and the
        // session goes on, so there is nothing to save and nothing to ask.
        SmcSaveYourselfDone(connection, True);
        return;
    }
    s.endAgreed = false;
    s.save = ShutdownSave{};
    s.save.inHand = true;
    s.save.interactStyle = interactStyle;
    Later(0);
}

void OnDie(SmcConn, SmPointer) {
    WinPostMsg(nullptr, WM_QUIT, 0, 0);
}

void OnSaveComplete(SmcConn, SmPointer) {}

void OnShutdownCancelled(SmcConn, SmPointer) {
    Session& s = session();
    s.endAgreed = false;
    if (!s.save.inHand) return;
    s.save.cancelled = true;
    Later(0);
}

void Leave();

void ServeMessages() {
    Session& s = session();
    if (s.connection == nullptr) return;
    const IceProcessMessagesStatus status =
        IceProcessMessages(SmcGetIceConnection(s.connection), nullptr, nullptr);
    if (status != IceProcessMessagesSuccess) {
        // The session manager is gone: the program runs on outside a session.
        Leave();
    }
}

void Leave() {
    Session& s = session();
    if (s.notifier != nullptr) {
        s.notifier->setEnabled(false);
        s.notifier->deleteLater();
        s.notifier = nullptr;
    }
    if (s.goOn != nullptr) {
        s.goOn->stop();
        s.goOn->deleteLater();
        s.goOn = nullptr;
    }
    if (s.connection != nullptr) SmcCloseConnection(s.connection, 0, nullptr);
    s.connection = nullptr;
    s.save = ShutdownSave{};
    // An agreement stays: the session manager may close the connection right
    // after Die, before the program has taken its WM_QUIT.
}

}  // namespace

void PmSetShutdownQuestion(std::function<bool()> hasUnsavedWork,
                           std::function<bool()> agreesToQuit) {
    question() = Question{std::move(hasUnsavedWork), std::move(agreesToQuit)};
}

bool PmJoinDesktopSession(std::string_view previousId) {
    Session& s = session();
    if (s.connection != nullptr || QCoreApplication::instance() == nullptr) return false;
    const char* manager = std::getenv("SESSION_MANAGER");
    if (manager == nullptr || *manager == '\0') return false;
    IceSetIOErrorHandler(&IgnoreIceIoError);
    IceSetErrorHandler(&NoteIceError);
    SmcSetErrorHandler(&NoteSmcError);

    SmcCallbacks callbacks{};
    callbacks.save_yourself = {&OnSaveYourself, nullptr};
    callbacks.die = {&OnDie, nullptr};
    callbacks.save_complete = {&OnSaveComplete, nullptr};
    callbacks.shutdown_cancelled = {&OnShutdownCancelled, nullptr};
    const unsigned long mask = SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                               SmcShutdownCancelledProcMask;
    std::string previous(previousId);
    char* clientId = nullptr;
    char error[256] = "";
    s.connection = SmcOpenConnection(nullptr, nullptr, SmProtoMajor, SmProtoMinor, mask, &callbacks,
                                     previous.empty() ? nullptr : previous.data(), &clientId,
                                     sizeof error, error);
    if (s.connection == nullptr) {
        SayError(error[0] != '\0' ? error : "cannot reach the session manager");
        return false;
    }
    const std::string id = clientId != nullptr ? clientId : "";
    std::free(clientId);
    SetProperties(s.connection, id);

    s.goOn = new QTimer(QCoreApplication::instance());
    s.goOn->setSingleShot(true);
    QObject::connect(s.goOn, &QTimer::timeout, &GoOnWithShutdown);
    s.notifier = new QSocketNotifier(IceConnectionNumber(SmcGetIceConnection(s.connection)),
                                     QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(s.notifier, &QSocketNotifier::activated, &ServeMessages);
    return true;
}

void PmLeaveDesktopSession() {
    Leave();
    session().endAgreed = false;
}

bool PmSessionEndAgreed() {
    return session().endAgreed;
}

bool WinCancelShutdown(HMQ hmq, bool cancelAlways) {
    // The session manager took the program's answer while it waited (see
    // above); by the time WM_QUIT comes from it, there is nothing left to refuse.
    (void)cancelAlways;
    return hmq != nullptr;
}
