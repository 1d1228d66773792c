// The floor that the program's start-up is measured against. scripts/perf.sh
// starts it and the program the same way and compares the time to the first
// painted window and the peak memory.
#include "platform/bare_qt_window.h"

int main(int argc, char** argv) {
    return RunBareQtWindow(argc, argv);
}
