// Mivra: runs the X10 CP290 powerline controller over a serial line.
#include "app/program.h"

int main() {
    return RunMivra();
}
