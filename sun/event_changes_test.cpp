// Which events a download that replaces the controller's table must send or
// clear: only those the controller does not hold byte for byte as wanted.
#include "sun/event_changes.h"

#include <gtest/gtest.h>

#include "link/frames.h"

namespace {

TimerFrame SetEvent(int event, int minute) {
    Cp290Request request;
    request.commandByte = CommandSetEvent;
    request.eventNumber = event;
    request.mode = ModeNormal;
    request.days = DayEveryday;
    request.hour = 18;
    request.minute = minute;
    request.function = FunctionOn;
    request.unit = 3;
    return BuildTimerFrame(request, KindSetEvent);
}

TimerFrame ClearedEvent(int event) {
    Cp290Request request;
    request.commandByte = CommandSetEvent;
    request.eventNumber = event;
    request.mode = ModeCleared;
    return BuildTimerFrame(request, KindClearEvent);
}

// As an upload keeps an event the controller reports empty.
TimerFrame EmptyEvent(int event) {
    TimerFrame frame{};
    frame.sync.fill(0xFF);
    frame.addressLow = static_cast<Byte>(event);
    return frame;
}

TEST(EventChanges, SendOnlyWhatTheControllerDoesNotHoldAsWanted) {
    TimerTableImage held{}, wanted{};
    for (int n = 0; n < TimerEventCount; ++n) held[static_cast<std::size_t>(n)] = EmptyEvent(n);
    held[1] = SetEvent(1, 30);
    wanted[1] = SetEvent(1, 30);  // the same: left alone
    held[2] = SetEvent(2, 30);
    wanted[2] = SetEvent(2, 31);  // a minute later: sent
    wanted[3] = SetEvent(3, 0);   // not held: sent
    held[4] = SetEvent(4, 0);     // not in the file: cleared only when replacing
    wanted[5] = ClearedEvent(5);  // a clear the controller already has: left alone
    held[6] = SetEvent(6, 0);
    wanted[6] = ClearedEvent(6);  // a clear of an event it holds: sent
    held[7] = SetEvent(7, 0);
    wanted[7] = SetEvent(7, 0);
    wanted[7].checksum ^= 0xFF;  // the same event bytes in a frame of other bytes: sent as it is
    held[8] = SetEvent(8, 0);
    wanted[8] = SetEvent(8, 0);
    wanted[8].addressLow = 9 * 8;  // the frame would store it elsewhere: sent

    const EventChanges replace = CompareEvents(held, wanted, true);
    EXPECT_EQ(replace.send, (std::vector<int>{2, 3, 6, 7, 8}));
    EXPECT_EQ(replace.clear, (std::vector<int>{4}));
    EXPECT_EQ(replace.alreadyHeld, 2);

    const EventChanges keep = CompareEvents(held, wanted, false);
    EXPECT_EQ(keep.send, replace.send);
    EXPECT_TRUE(keep.clear.empty());

    // Only the events named are looked at, as for the events that follow the sun.
    const int sunEvents[] = {1, 2, 4};
    const EventChanges some = CompareEvents(held, wanted, false, sunEvents);
    EXPECT_EQ(some.send, (std::vector<int>{2}));
    EXPECT_TRUE(some.clear.empty());
    EXPECT_EQ(some.alreadyHeld, 1);
}

}  // namespace
