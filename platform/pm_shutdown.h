// A desktop session that ends: the layer posts WM_QUIT and remembers how to
// refuse this shutdown until the program has decided (WinCancelShutdown).
#pragma once

#include <functional>

namespace pm {

// Starts handling a shutdown request; cancel() refuses it. Posts WM_QUIT.
void beginShutdown(std::function<void()> cancel);
// Forgets the request in hand (it was refused, or the program moved on).
void endShutdown();
bool shutdownInProgress();
// The program's question (PmSetShutdownQuestion), or none.
const std::function<bool()>& shutdownQuestion();

}  // namespace pm
