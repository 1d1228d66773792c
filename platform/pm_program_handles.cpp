/*
 * Holds the one definition of each shared handle, starting at null.
 */
#include "platform/pm_program_handles.h"

HAB hab = nullptr;
HMQ hmq = nullptr;
HWND hwndFrame = nullptr;
HWND hwndClient = nullptr;
