/*
 * Checks that a frame's fields land at fixed byte positions and that the bytes convert back to an
 * equal frame.
 */
#include "link/timer_table.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerTable, FieldsSitAtTheirFileOffsets) {
    TimerFrame frame{};
    frame.sync.fill(0xFF);
    frame.command = 3;
    frame.addressLow = 0x28;
    frame.addressHigh = 0x01;
    frame.event = {0x08, 0x7F, 0x17, 0x3B, 0x80, 0x00, 0x60, 0x02};
    // The eight bytes add up to 0x1BB, of which the low byte 0xBB is kept.
    frame.checksum = EventChecksum(frame.event);
    const TimerFrameBytes bytes = ToBytes(frame);
    EXPECT_EQ(bytes[15], 0xFF);
    EXPECT_EQ(bytes[16], 3);
    EXPECT_EQ(bytes[17], 0x28);
    EXPECT_EQ(bytes[18], 0x01);
    EXPECT_EQ(bytes[19], 0x08);  // mode
    EXPECT_EQ(bytes[22], 0x3B);  // minute
    EXPECT_EQ(bytes[26], 0x02);  // level and function
    EXPECT_EQ(bytes[27], 0xBB);  // checksum of the eight event bytes
    EXPECT_EQ(FrameFromBytes(bytes), frame);
}

}  // namespace
