// Setting up and reading the spin buttons and the dim slider the way every
// command dialog does it.
#pragma once

#include <span>
#include <string>

#include "platform/pm_types.h"

// SPBM_SETARRAY: the spin steps through these texts and starts on the first.
void SetSpinArray(HWND dialog, ULONG id, std::span<const char* const> items);
// SPBM_SETLIMITS, then the spin is put on its lower limit, so the value it
// starts with is known rather than whatever the control chose.
void SetSpinLimits(HWND dialog, ULONG id, LONG upper, LONG lower);

// SPBM_QUERYVALUE into a text buffer of bufferSize bytes: at most
// bufferSize - 1 characters of the spin's text.
std::string QuerySpinText(HWND dialog, ULONG id, USHORT bufferSize);
// SPBM_QUERYVALUE of a numeric spin.
LONG QuerySpinNumber(HWND dialog, ULONG id);

struct ScaleText {
    USHORT tick;
    const char* text;
};
// Every tick 5 long, and the texts under the ticks named.
void SetUpSliderScale(HWND dialog, ULONG id, std::span<const ScaleText> scale);
// The arm's position as an increment number: the low 16 bits, unsigned.
int QuerySliderPosition(HWND dialog, ULONG id);
// SLM_SETSLIDERINFO: the arm to an increment number.
void SetSliderPosition(HWND dialog, ULONG id, int position);
