// Time of each kind's exchange against the simulated controller pacing the line
// at 600 baud both ways, against the line's own time for it: the frame's and the
// whole reply's bytes at 60 bytes a second, and the controller's powerline time
// for a direct command. Then downloads of 16 and of 128 events against their
// line time: the frames of 28 bytes and their acknowledgements (128: about
// 75 s). With --short, the 16-event download alone, so that CI runs it all.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "link/controller_link.h"
#include "link/events_reply.h"
#include "link/exchange.h"
#include "link/frames.h"
#include "link/serial_port.h"
#include "schedule/upload_download.h"
#include "tools/sim_process.h"

using namespace std::chrono;

namespace {

constexpr double BytesPerSecond = 60.0;
constexpr double PowerlineSeconds = 0.5;
constexpr std::size_t AcknowledgementBytes = 7;

struct Kind {
    const char* name;
    CommandKind kind;
    Cp290Request request;
    std::size_t replyBytes;
    double deviceSeconds;
};

std::string WriteFullSchedule() {
    const std::string path = "/tmp/mivra-bench-events.tmr";
    std::ofstream out(path, std::ios::binary);
    for (int n = 0; n < TimerEventCount; ++n) {
        const EventRecord event = {ModeNormal, DayEveryday, 7,    static_cast<Byte>(n % 60),
                                   0x80,       0,           0x60, FunctionOn};
        const TimerFrameBytes bytes = ToBytes(SetEventEntry(n, event));
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const bool shortRun = argc > 1 && std::string(argv[1]) == "--short";
    const std::string schedule = WriteFullSchedule();
    cp290sim::SimProcess::Options options;
    options.args = {"--events", schedule, "--clock-set"};
    options.logFile = true;  // keep the frame log out of the table
    cp290sim::SimProcess sim(options);
    ControllerLink link;
    OpenPort(link, sim.path());
    if (!link.port.IsOpen()) {
        std::fprintf(stderr, "cannot open %s\n", sim.path().c_str());
        return 1;
    }
    Cp290Request base;
    base.commandByte = CommandSetBaseHouse;
    Cp290Request clock;
    clock.hour = 12, clock.minute = 30, clock.clockDay = DayFriday;
    Cp290Request direct;
    direct.commandByte = CommandDirect, direct.function = FunctionOn, direct.unit = 3;
    Cp290Request event;
    event.commandByte = CommandSetEvent, event.eventNumber = 5, event.mode = ModeNormal,
    event.days = DayEveryday, event.unit = 1, event.function = FunctionOn;
    Cp290Request clear = event;
    clear.mode = 0;
    Cp290Request queryClock;
    queryClock.commandByte = CommandQueryClock;
    Cp290Request queryEvents;
    queryEvents.commandByte = CommandQueryEvents;

    // The table the events reply fills, for the download below.
    TimerTableImage table{};
    // Query the events first: the base house code command clears them.
    const std::vector<Kind> kinds = {
        {"query events (128 set)", KindQueryEvents, queryEvents, 7 + 128 * 8 + 1, 0},
        {"query clock", KindQueryClock, queryClock, 12, 0},
        {"set clock", KindSetClock, clock, 7, 0},
        {"direct (acknowledgement, report)", KindDirect, direct, 7 + 12, PowerlineSeconds},
        {"set event", KindSetEvent, event, 7, 0},
        {"clear event", KindClearEvent, clear, 7, 0},
        {"set base house", KindSetBaseHouse, base, 7, 0},
    };
    std::printf("%-34s %10s %10s %7s\n", "exchange", "measured s", "line s", "ratio");
    for (const Kind& k : kinds) {
        const Frame frame = BuildFrame(k.request, k.kind);
        const auto start = steady_clock::now();
        const ReplyEnd end = SendCommand(link, k.request, k.kind).end;
        const double measured = duration<double>(steady_clock::now() - start).count();
        // The acknowledgement goes out while the controller sends on the
        // powerline, so only the longer of the two counts.
        const std::size_t overlapped = k.deviceSeconds > 0 ? AcknowledgementBytes : 0;
        const double line =
            static_cast<double>(frame.length + k.replyBytes - overlapped) / BytesPerSecond +
            std::max(k.deviceSeconds, static_cast<double>(overlapped) / BytesPerSecond);
        std::printf("%-34s %10.3f %10.3f %7.3f%s%s\n", k.name, measured, line, measured / line,
                    link.replyLength == k.replyBytes ? "" : "  (reply length differs)",
                    end == ReplyEnd::Whole ? "" : "  (the read did not end at the whole reply)");
        if (k.kind == KindQueryEvents) {
            const std::span<const Byte> reply = link.Reply();
            if (const std::optional<TimerTableImage> decoded = DecodeEventsReply(reply))
                table = *decoded;
        }
    }

    // Downloads as Timers > Download sends them: every set entry of a table
    // holding the first `events` set entries of the controller's.
    const auto download = [&table, &link](std::size_t events) {
        TimerTableImage part{};
        std::size_t frames = 0;
        for (std::size_t n = 0; n < table.size(); ++n) {
            part[n] = frames < events ? table[n] : EmptyEventEntry(static_cast<int>(n));
            if (IsSetEntry(table[n]) && frames < events) ++frames;
        }
        const auto start = steady_clock::now();
        const ReplyVerdict verdict = DownloadTimers(link, part);
        const double measured = duration<double>(steady_clock::now() - start).count();
        const double line = static_cast<double>(frames * (TimerFrameSize + 7)) / BytesPerSecond;
        const std::string name = "download (" + std::to_string(frames) + " events)";
        std::printf("%-34s %10.3f %10.3f %7.3f%s\n", name.c_str(), measured, line, measured / line,
                    verdict == ReplyVerdict::Answered && frames == events
                        ? ""
                        : "  (not every event answered)");
    };
    download(16);
    if (!shortRun) download(TimerEventCount);
    ClosePort(link);
    std::remove(schedule.c_str());
    return 0;
}
