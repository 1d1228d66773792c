/*
 * Checks loading and writing a timer table through real C streams: temporary files, a device that
 * is always full and a stream opened for reading only. The fixture starts each test with a table
 * of 0xAA entries, and made-up records carry other bytes, so an entry or file byte shows whether
 * it was replaced. Input streams are handed over still positioned after their last written byte,
 * so loading passes only if it goes back to the start itself.
 */
#include "schedule/timer_file_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/test_frames.h"
#include "link/timer_table.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t TableBytes = TimerEventCount * TimerFrameSize;

// Record n of a made-up file: every byte n + 1, so each record is told apart.
std::vector<Byte> Records(std::size_t count, std::size_t extraBytes = 0) {
    std::vector<Byte> bytes;
    // Byte(n + 1) stays distinct up to 255 records; the largest count used here is 200.
    for (std::size_t n = 0; n < count; ++n) bytes.insert(bytes.end(), TimerFrameSize, Byte(n + 1));
    bytes.insert(bytes.end(), extraBytes, Byte{0xEE});
    return bytes;
}

// The position stays at the end of the written bytes. The result is null when no temporary file
// could be made, and the caller closes it.
std::FILE* TempStreamWith(const std::vector<Byte>& bytes) {
    std::FILE* file = std::tmpfile();
    if (file != nullptr && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    return file;
}

std::vector<Byte> ReadAll(std::FILE* file) {
    // Besides going to the start, this is the repositioning C requires between writing and reading
    // on one update stream.
    std::rewind(file);
    std::vector<Byte> bytes;
    // An int, so that a 0xFF byte is not taken for EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<Byte>(c));
    return bytes;
}

class TimerFileRecords : public ::testing::Test {
  protected:
    void SetUp() override { table.fill(Filled(0xAA)); }
    TimerTableImage table{};
};

struct LoadCase {
    const char* name;
    std::size_t records;
    std::size_t extraBytes;
    int replaced;
};

TEST_F(TimerFileRecords, LoadsWholeRecordsOnly) {
    const LoadCase cases[] = {
        {"empty file", 0, 0, 0},
        {"less than one record", 0, 27, 0},
        {"three records", 3, 0, 3},
        {"three records and part of a fourth", 3, 10, 3},
        {"exactly 128 records", 128, 0, 128},
        {"127 records and part of the last", 127, 27, 127},
        {"longer than 128 records", 130, 5, 128},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not per case, so entries loaded by the case before must be
        // wiped here.
        table.fill(Filled(0xAA));
        std::FILE* file = TempStreamWith(Records(c.records, c.extraBytes));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(LoadTimerTable(file, table), c.replaced);
        EXPECT_EQ(std::ftell(file), 0L);
        for (int n = 0; n < TimerEventCount; ++n) {
            // With 127 records and 27 bytes, entries 0 to 126 hold 1 to 127, while entry 127 keeps
            // 0xAA because its record is one byte short.
            const Byte expected = n < c.replaced ? Byte(n + 1) : Byte{0xAA};
            ASSERT_EQ(table[static_cast<std::size_t>(n)], Filled(expected)) << "entry " << n;
        }
        std::fclose(file);
    }
}

TEST_F(TimerFileRecords, LoadFromNoStreamChangesNothing) {
    EXPECT_EQ(LoadTimerTable(nullptr, table), 0);
    EXPECT_EQ(table[0], Filled(0xAA));
}

TEST_F(TimerFileRecords, WritesTheTableImageAndRewinds) {
    table.fill(TimerFrame{});  // as right after start
    table[5] = Filled(0x35);
    table[127] = Filled(0x7F);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteTimerTable(file, table));
    EXPECT_EQ(std::ftell(file), 0L);
    const std::vector<Byte> bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), TableBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bytes 140 to 167 belong to entry 5, and 3556 to 3583 to entry 127.
        const std::size_t n = i / TimerFrameSize;
        const Byte expected = n == 5 ? 0x35 : n == 127 ? 0x7F : 0x00;
        ASSERT_EQ(bytes[i], expected) << "byte " << i;
    }
    std::fclose(file);
}

TEST_F(TimerFileRecords, WritingIntoALongerFileKeepsItsTail) {
    std::FILE* file = TempStreamWith(Records(200));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteTimerTable(file, table));
    const std::vector<Byte> bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), 200u * TimerFrameSize);
    // Byte 3583 is the last one the table covers; the next must still be the old file's.
    EXPECT_EQ(bytes[TableBytes - 1], 0xAA);
    EXPECT_EQ(bytes[TableBytes], Byte(129));  // record 128 of the old file
    std::fclose(file);
}

TEST_F(TimerFileRecords, WriteFailuresAreTold) {
    EXPECT_FALSE(WriteTimerTable(nullptr, table));

    // A full disk: the records fit the stream's buffer, the flush fails.
    std::FILE* full = std::fopen("/dev/full", "r+b");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(WriteTimerTable(full, table));
    std::fclose(full);

    // A stream opened for reading only takes no record.
    const fs::path path = fs::temp_directory_path() / "mivra_records_readonly.tmr";
    // The temporary ofstream closes at the end of this statement, so the file is complete before
    // it is reopened.
    std::ofstream(path, std::ios::binary) << std::string(TableBytes, '\0');
    std::FILE* readOnly = std::fopen(path.c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(WriteTimerTable(readOnly, table));
    std::fclose(readOnly);
    fs::remove(path);
}

TEST_F(TimerFileRecords, TableSurvivesWriteAndLoad) {
    // The products wrap past 255 (entry 127 gets 381 - 256 = 125), yet all 128 fills differ, so
    // swapped entries would show.
    for (int n = 0; n < TimerEventCount; ++n)
        table[static_cast<std::size_t>(n)] = Filled(static_cast<Byte>(n * 3));
    const auto saved = table;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WriteTimerTable(file, table));
    // Cleared so that the comparison can pass only with what the load brings back.
    table.fill(TimerFrame{});
    EXPECT_EQ(LoadTimerTable(file, table), TimerEventCount);
    EXPECT_EQ(table, saved);
    std::fclose(file);
}

}  // namespace
