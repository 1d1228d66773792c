/*
 * Tests decoding and writing of reports with bytes built by hand, then the path from a cut-up byte
 * stream through ReportFramer to finished lines. Report builds a well-formed report, which the
 * refusal and stream tests then damage in one place. The fixture fixes the time zone, since the
 * expected texts hold local times.
 */
#include "link/unit_reports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "link/report_framer.h"

namespace {

using Bytes = std::vector<Byte>;

// A report as the simulator builds one: six 0xFF, the status, house and
// function, units 9..16, units 1..8, the base house, and the sum of those four.
Bytes Report(Byte status, Byte houseAndFunction, Byte units9to16, Byte units1to8, Byte baseHouse) {
    // Parentheses matter here: braces would make a vector of the two bytes 6 and 0xFF.
    Bytes out(6, 0xFF);
    out.push_back(status);
    const Byte payload[] = {houseAndFunction, units9to16, units1to8, baseHouse};
    out.insert(out.end(), std::begin(payload), std::end(payload));
    out.push_back(Checksum(payload));
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// 2026-12-16 17:05:09 UTC
const auto When = std::chrono::system_clock::from_time_t(1797440709);

// Runs each test in UTC and afterwards restores the TZ it found, or its absence.
class UnitReports : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The value is copied because setenv may invalidate the pointer from getenv; an unset TZ
        // stays distinct from an empty one.
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        // localtime_r need not look at TZ again by itself, so the C library is told of the change
        // here and in TearDown.
        tzset();
    }
    void TearDown() override {
        if (savedTz_)
            setenv("TZ", savedTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> savedTz_;
};

TEST_F(UnitReports, DecodesAReportAsTheSimulatorSendsIt) {
    // A3 switched on from the console of a unit on base house A (0x60), clock set.
    const auto report = DecodeUnitReport(Report(1, 0x60 | FunctionOn, 0x00, 0x20, 0x60), When);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->house, 'A');
    EXPECT_EQ(report->units, std::vector<int>{3});
    EXPECT_EQ(report->function, FunctionOn);
    EXPECT_EQ(report->baseHouse, 'A');
    EXPECT_EQ(report->status, 1);
    EXPECT_EQ(ReportLine(*report), "2026-12-16 17:05:09 House code A Unit 3 On");
    EXPECT_EQ(ReportJson(*report),
              "{\"time\":\"2026-12-16T17:05:09+00:00\",\"house\":\"A\",\"units\":[3],"
              "\"function\":\"On\",\"function_code\":2,\"base_house\":\"A\",\"status\":1}");
}

TEST_F(UnitReports, NamesEveryUnitAndEveryFunction) {
    struct Case {
        Byte houseAndFunction, units9to16, units1to8;
        const char* line;
    };
    // The cases cover the last unit, units from both bytes in ascending order, the neighbours 8
    // and 9 on either side of the byte boundary, and a function without a name together with no
    // units.
    const Case cases[] = {
        {0xC0 | FunctionOff, 0x01, 0x00, "2026-12-16 17:05:09 House code P Unit 16 Off"},
        {0x30 | FunctionDim, 0x10, 0x80, "2026-12-16 17:05:09 House code K Units 1,12 Dim"},
        {0x00 | FunctionOn, 0x80, 0x01, "2026-12-16 17:05:09 House code M Units 8,9 On"},
        {0x60 | 0x07, 0x00, 0x00, "2026-12-16 17:05:09 House code A Function 7"},
    };
    for (const Case& c : cases) {
        const auto report =
            DecodeUnitReport(Report(0, c.houseAndFunction, c.units9to16, c.units1to8, 0x60), When);
        ASSERT_TRUE(report) << c.line;
        EXPECT_EQ(ReportLine(*report), c.line);
    }
}

TEST_F(UnitReports, RefusesBytesThatAreNoReport) {
    Bytes wrongSum = Report(0, 0x62, 0x00, 0x80, 0x60);
    // Flipping one bit of the last byte spoils the checksum and nothing else.
    wrongSum.back() ^= 1;
    Bytes shortSync = Report(0, 0x62, 0x00, 0x80, 0x60);
    shortSync[5] = 0x00;
    // Twelve 0xFF have the right length and sync, but four payload bytes of 0xFF add up to 0x3FC,
    // so the checksum would have to be 0xFC. Eleven bytes fail on length.
    for (const Bytes& b : {wrongSum, shortSync, Bytes(12, 0xFF), Bytes(11, 0xFF)})
        EXPECT_FALSE(DecodeUnitReport(b, When));
}

TEST_F(UnitReports, ReaderFindsReportsHoweverTheReadsCutThem) {
    const Bytes a1 = Report(1, 0x62, 0x00, 0x80, 0x60);
    const Bytes b2 = Report(1, 0xE3, 0x00, 0x40, 0x60);
    // Line noise (as the simulator's --noise sends it, no 0xFF), a stray sync
    // byte before a report, and a report whose checksum is wrong.
    Bytes broken = Report(1, 0x62, 0x00, 0x80, 0x60);
    // The right checksum is 0x42, the low byte of 0x62 + 0x80 + 0x60; this makes it 0x17.
    broken.back() ^= 0x55;
    // The stray 0xFF puts seven in a row before b2, so the framer must not take the first six as
    // its sync and stop there.
    const Bytes stream = Join({{0x12, 0x34, 0x56}, a1, {0xFF}, b2, broken, {0x20, 0x20}, a1});
    // The stream is 54 bytes long. Reads of 12 match a report's length, yet the three noise bytes
    // in front shift them across the report boundaries.
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{13}, stream.size()}) {
        // A new framer for each size keeps leftover bytes of one run out of the next.
        ReportFramer framer;
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            // The last read may be short: with pieces of 5 it holds 4 bytes.
            const std::size_t n = std::min(piece, stream.size() - at);
            // value() throws if the framer passes on bytes that the decoder refuses, which fails
            // the test.
            for (const ReportBytes& bytes : framer.Feed(std::span(stream).subspan(at, n)))
                lines.push_back(ReportLine(DecodeUnitReport(bytes, When).value()));
        }
        // The stream ends with a whole report, so nothing may be left waiting.
        EXPECT_FALSE(framer.MidReport()) << "reads of " << piece;
        // The broken report gives no line and must not cost the good one after it.
        EXPECT_EQ(lines, (std::vector<std::string>{"2026-12-16 17:05:09 House code A Unit 1 On",
                                                   "2026-12-16 17:05:09 House code B Unit 2 Off",
                                                   "2026-12-16 17:05:09 House code A Unit 1 On"}))
            << "reads of " << piece;
    }
}

}  // namespace
