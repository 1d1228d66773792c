// Time from the desktop growing the main window while a command waits on the
// line to the window being painted at its new size. The command is played as
// the link plays it (a wait of at most 20 ms between calls of its wait hook,
// the program's own hook installed); a second X connection on its own thread
// plays the desktop and grows or shrinks the frame every 200 ms.
// Run on an X display (Xvfb, no window manager). Prints one line:
// "grows N median_ms p90_ms max_ms".
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/activity_log.h"
#include "app/exchange_waiting.h"
#include "app/program_link.h"
#include "app/test_log_window.h"
#include "app/window_data.h"
#include "link/command_scope.h"
#include "log/format_text.h"
#include "platform/pm.h"
#include "platform/pm_testing.h"

// Last: Xlib defines None, a name the program's headers use.
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* Title = "Mivra grow bench";
constexpr int Grows = 40;

std::atomic<std::int64_t> grownAt{0};  // steady clock ns of the last grow not yet painted
std::atomic<bool> desktopDone{false};
std::vector<double> latencies;
LONG paintedHeight = 0;

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The test log window's procedure, timing the first paint after each grow.
MRESULT BenchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const MRESULT result = TestLogProc(hwnd, msg, mp1, mp2);
    if (msg == WM_PAINT) {
        RECTL r{};
        WinQueryWindowRect(hwnd, &r);
        const std::int64_t since = grownAt.load();
        if (since != 0 && r.yTop != paintedHeight) {
            latencies.push_back(static_cast<double>(Now() - since) / 1e6);
            grownAt = 0;
        }
        paintedHeight = r.yTop;
    }
    return result;
}

Window FindTopLevel(Display* display, const char* title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The desktop: grows and shrinks the frame by 60 pixels every 200 ms.
void PlayDesktop() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        desktopDone = true;
        return;
    }
    Window frame = 0;
    for (int i = 0; i < 100 && frame == 0; ++i) {
        frame = FindTopLevel(display, Title);
        if (frame == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XWindowAttributes attributes{};
    if (frame != 0 && XGetWindowAttributes(display, frame, &attributes) != 0) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(1500));  // the progress line is up by then
        for (int i = 0; i < Grows; ++i) {
            const int height = attributes.height + (i % 2 == 0 ? 60 : 0);
            grownAt = Now();
            XResizeWindow(display, frame, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(height));
            XFlush(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    XCloseDisplay(display);
    desktopDone = true;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1,
                      static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

}  // namespace

int main() {
    const auto previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "mivra-grow-XXXXXX").string();
    const std::filesystem::path folder = mkdtemp(pattern.data());
    std::filesystem::current_path(folder);

    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "MivraGrowBench", BenchProc, CS_SIZEREDRAW, sizeof(void*));
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_VERTSCROLL;
    hwndFrame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "MivraGrowBench", Title, 0,
                                   NULLHANDLE, 0, &hwndClient);
    for (int i = 1; i <= 200; ++i)
        AppendLog(hwndClient, FormatText("Event %d downloaded\n", i % 128));
    for (auto until = Clock::now() + std::chrono::milliseconds(500); Clock::now() < until;)
        PmProcessPending();

    // The command: a read that waits in slices of 20 ms, as the link's does.
    WatchExchanges();
    std::thread desktop(PlayDesktop);
    {
        const CommandScope command(ProgramLink);
        LinkProgress progress;
        while (!desktopDone) {
            LineBusy(ProgramLink, progress);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            progress.done += 1;
        }
    }  // over: the hook hears it once
    desktop.join();
    StopWatchingExchanges();

    WinDestroyWindow(hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    if (latencies.empty()) {
        std::fprintf(stderr, "no grow was painted (is there an X display?)\n");
        return 1;
    }
    std::printf("grows %zu median_ms %.1f p90_ms %.1f max_ms %.1f\n", latencies.size(),
                Percentile(latencies, 0.5), Percentile(latencies, 0.9),
                *std::max_element(latencies.begin(), latencies.end()));
    return 0;
}
