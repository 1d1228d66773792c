/*
 * Pins the byte encodings to literal expected values: house letters, unit bit pairs, slider
 * positions, event addresses, weekday bits and the checksum. Tables pair inputs with expected
 * bytes, and SCOPED_TRACE names the row that fails. Houses, units and slider positions are also
 * looped over their whole range to check that each comes back through its inverse.
 */
#include "link/encodings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Encodings, HouseCodesBothWays) {
    const struct {
        char letter;
        Byte code;
    } cases[] = {{'A', 0x60}, {'B', 0xE0}, {'C', 0x20}, {'K', 0x30}, {'M', 0x00}, {'P', 0xC0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(HouseCode(c.letter), c.code);
        EXPECT_EQ(HouseLetter(c.code, '?'), c.letter);
    }
    // Every letter survives the round trip.
    for (char letter = 'A'; letter <= 'P'; ++letter)
        EXPECT_EQ(HouseLetter(HouseCode(letter), '?'), letter);
    EXPECT_EQ(HouseLetter(0xFF, '?'), '@');
    EXPECT_EQ(HouseLetter(0x20, '?'), 'C');  // a space byte reads as C
    EXPECT_EQ(HouseLetter(0x61, '?'), '?');  // no house: the caller's letter stays
}

TEST(Encodings, UnitBytes) {
    // Units 1 to 8 run from the top bit of the low byte down, 9 to 16 likewise in the high byte:
    // 12 is the fourth from the top, 0x10.
    const struct {
        int unit;
        UnitPair bytes;
    } cases[] = {{1, {0x80, 0x00}},  {8, {0x01, 0x00}},  {9, {0x00, 0x80}},
                 {12, {0x00, 0x10}}, {16, {0x00, 0x01}}, {0, {0x00, 0x00}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(UnitBytes(c.unit), c.bytes);
    }
    for (int unit = 1; unit <= 16; ++unit) {
        const UnitPair p = UnitBytes(unit);
        EXPECT_EQ(UnitFromBytes(p.unitsLow, p.unitsHigh), unit);
    }
}

TEST(Encodings, UnitFromBytesPrefersASingleHighBit) {
    // A high byte with exactly one bit decides, so 0x80,0x01 gives 16. With two bits there, as in
    // 0x40,0x03, the low byte is read and gives 2.
    const struct {
        Byte low, high;
        int unit;
    } cases[] = {{0x00, 0x10, 12}, {0x20, 0x00, 3},  {0x81, 0x00, 0}, {0x80, 0x01, 16},
                 {0x40, 0x03, 2},  {0x20, 0x20, 11}, {0x00, 0x00, 0}, {0x20, 0x20, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.low) << "," << int(c.high));
        EXPECT_EQ(UnitFromBytes(c.low, c.high), c.unit);
    }
}

TEST(Encodings, SliderAndLevel) {
    // Each position lies 1.5 levels below the last, halves rounded up: position 3 is 10.5, so 11.
    const int levelOf[11] = {15, 14, 12, 11, 9, 8, 6, 5, 3, 2, 0};
    for (int p = 0; p <= 10; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(LevelFromSlider(p), levelOf[p]);
        EXPECT_EQ(LevelByteFromSlider(p), levelOf[p] << 4);
        EXPECT_EQ(SliderFromLevel(LevelFromSlider(p)), p);  // every position comes back
    }
    // Sixteen levels share eleven positions, rounded up: level 13 is 1.33 steps below 15 and gives
    // 2.
    const int positionOf[16] = {10, 10, 9, 8, 8, 7, 6, 6, 5, 4, 4, 3, 2, 2, 1, 0};
    for (int level = 0; level <= 15; ++level) EXPECT_EQ(SliderFromLevel(level), positionOf[level]);
}

TEST(Encodings, EventAddressAndWeekdays) {
    // The address is the event number times 8, low byte first: 37 gives 296, or 0x128.
    const struct {
        int event;
        AddressPair address;
    } cases[] = {{0, {0x00, 0x00}},  {31, {0xF8, 0x00}}, {32, {0x00, 0x01}}, {37, {0x28, 0x01}},
                 {64, {0x00, 0x02}}, {95, {0xF8, 0x02}}, {96, {0x00, 0x03}}, {127, {0xF8, 0x03}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(EventAddress(c.event), c.address);
    }
    EXPECT_EQ(WeekdayBits(0), 0x40);
    EXPECT_EQ(WeekdayBits(1), 0x01);
    EXPECT_EQ(WeekdayBits(6), 0x20);
}

TEST(Encodings, ChecksumWrapsAt256) {
    // The bytes add up to 0x195, of which the low eight bits stay.
    const std::vector<Byte> direct = {0xB5, 0x60, 0x00, 0x80};
    EXPECT_EQ(Checksum(direct), 0x95);
    const std::vector<Byte> event = {0x08, 0x7F, 0x17, 0x3B, 0x80, 0x00, 0x60, 0x02};
    EXPECT_EQ(Checksum(event), 0xBB);
    EXPECT_EQ(Checksum(std::span<const Byte>{}), 0x00);
}

}  // namespace
