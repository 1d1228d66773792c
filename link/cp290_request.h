// What a sender fills in to have one command sent to the controller, and the
// kinds of command the frame builder knows.
#pragma once

#include <array>
#include <cstdint>

#include "link/encodings.h"

struct Cp290Request {
    Byte commandByte = 0;                     // the frame's command byte (encodings.h)
    std::array<char, 2> houseLetter{'A', 0};  // 'A'..'P' in the first character
    std::int32_t unit = 0;                    // 1..16
    Byte clockDay = 0;                        // day bit of the weekday being set
    std::int32_t days = 0;                    // day bits of a timer event
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    Byte mode = 0;
    Byte function = 0;             // FunctionOn, FunctionOff, FunctionDim
    Byte level = 0;                // dim level already in the high nibble
    std::int32_t eventNumber = 0;  // 0..127
    // A direct command to all sixteen units of the house, whatever `unit` says:
    // the controller sends the house code once with every unit's bit set.
    bool wholeHouse = false;
};

// What is sent: the kind of frame, which decides its layout and the shape of
// the reply awaited. Each number is the id of the menu item, dialog or button
// that leads to the kind (IDM_SETCLOCK, DLG_DIRECT, IDC_CLEAR in
// resources/resource_ids.h), so a kind in a trace reads as the command the
// user gave; the link holds them apart from those ids all the same (the core
// includes no resource), and a new kind needs no menu item of its own.
enum CommandKind : int {
    KindSetBaseHouse = 2100,
    KindSetClock = 2300,
    KindDirect = 3100,
    KindSetEvent = 3200,
    KindClearEvent = 315,
    KindSendFrame = 320,
    KindQueryClock = 4100,
    KindQueryEvents = 4200,
};
