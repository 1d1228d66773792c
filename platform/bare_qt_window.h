// A bare Qt Widgets window with a menu bar of the same six menus as the
// program's, a scroll bar and an empty view, built directly with Qt and nothing
// else: the floor the program's start-up is measured against
// (bench/bare_window_floor). Runs until the window is closed.
#pragma once

int RunBareQtWindow(int argc, char** argv);
