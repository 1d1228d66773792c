// Starts a windowed program and measures, on the X display, the time from its
// start to its main window being mapped and then painted (its menu bar shows
// dark text on a light bar), and its peak memory once painted. Both the program
// and the bare Qt window it is compared with are measured by this one probe.
// Usage: window_start_probe TITLE_PREFIX PROGRAM [ARGS...]
// Prints "mapped_ms painted_ms peak_rss_kb"; exits 1 if no window was painted
// within 20 seconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool TitleStartsWith(Display* display, Window window, const char* prefix) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
    const bool match = std::strncmp(name, prefix, std::strlen(prefix)) == 0;
    XFree(name);
    return match;
}

// The menu bar is painted once its top rows hold both dark and light pixels:
// before the first paint the window shows only the black screen behind it.
bool MenuBarPainted(Display* display, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
    const int width = attributes.width, height = attributes.height < 20 ? attributes.height : 20;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool dark = false, light = false;
    for (int y = 0; y < height && !(dark && light); ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned long sum =
                ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
            if (sum < 3 * 80) dark = true;
            if (sum > 3 * 200) light = true;
        }
    }
    XDestroyImage(image);
    return dark && light;
}

long PeakResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Mapped windows at the top level are ignored when X reports an error about one
// that went away in between.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE_PREFIX PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    Window window = 0;
    double mapped = -1, painted = -1;
    while (painted < 0 && MillisecondsSince(start) < 20'000) {
        if (window == 0) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            if (XPending(display) == 0) poll(&connection, 1, 10);
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapNotify &&
                    TitleStartsWith(display, event.xmap.window, argv[1])) {
                    window = event.xmap.window;
                    mapped = MillisecondsSince(start);
                }
            }
            continue;
        }
        if (MenuBarPainted(display, window)) {
            painted = MillisecondsSince(start);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Let the start-up settle before its peak memory is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long peak = PeakResidentKilobytes(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    if (painted < 0) {
        std::fprintf(stderr, "no painted window titled \"%s...\"\n", argv[1]);
        return 1;
    }
    std::printf("%.1f %.1f %ld\n", mapped, painted, peak);
    return 0;
}
