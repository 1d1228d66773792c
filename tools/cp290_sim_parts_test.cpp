// Tests of the simulator's smaller pieces: output queue, reply faults, timer
// file, state text and command line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "output_queue.h"
#include "reply_faults.h"
#include "sim_options.h"
#include "sim_state_text.h"
#include "timer_file.h"

namespace cp290sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes because std::span has no operator== to compare with.
Bytes nextOf(const OutputQueue& queue) {
    const auto span = queue.next();
    return {span.begin(), span.end()};
}

// A report goes out ahead of what remains of the reply being sent, and that remainder must neither
// get lost nor be sent twice.
TEST(OutputQueue, InsertedReportCutsIntoReplyInProgress) {
    OutputQueue queue;
    queue.append({1, 2, 3, 4, 5});
    queue.append({6, 7});
    EXPECT_FALSE(queue.markSent(2));
    queue.insertNext({0xA, 0xB});
    // Three bytes remain of the first reply, two belong to the report and two to the second reply.
    EXPECT_EQ(queue.pendingBytes(), 7u);
    EXPECT_EQ(nextOf(queue), (Bytes{0xA, 0xB}));
    queue.markSent(2);
    EXPECT_EQ(nextOf(queue), (Bytes{3, 4, 5}));
    queue.markSent(3);
    EXPECT_EQ(nextOf(queue), (Bytes{6, 7}));
    queue.markSent(2);
    EXPECT_TRUE(queue.empty());
}

// The `true` passed to append marks a reply after which the line is to be hung up, and markSent
// returns true once that reply's last byte has gone. Here the bytes leave as 1, 9, 2, 3, and only
// the 3 gives true.
TEST(OutputQueue, HangUpComesWhenMarkedSegmentFinishes) {
    OutputQueue queue;
    queue.append({1, 2, 3}, true);
    EXPECT_FALSE(queue.markSent(1));
    queue.insertNext({9});  // a report in the middle does not end the marked reply
    EXPECT_FALSE(queue.markSent(1));
    EXPECT_FALSE(queue.markSent(1));
    EXPECT_TRUE(queue.markSent(1));

    OutputQueue empty;
    // A marked segment without bytes must still be kept, or the hang-up would be lost; reporting 0
    // bytes sent is enough to finish it.
    empty.append({}, true);  // hang up before the first byte
    EXPECT_TRUE(empty.markSent(0));
}

// Lets a table entry set one option within an expression. Only lambdas without captures convert to
// this plain function pointer.
SimOptions faultOptions(void (*set)(SimOptions&)) {
    SimOptions options;
    set(options);
    return options;
}

TEST(ReplyFaults, SilenceCountsFrames) {
    struct Case {
        const char* what;
        SimOptions options;
        std::vector<bool> answers;
    };
    // The length of `answers` decides how many frames are tried. A silentAfter of 0 is not the
    // same as leaving it unset: 0 silences the very first frame, while unset answers them all.
    const Case cases[] = {
        {"none", {}, {true, true, true}},
        {"silent", faultOptions([](SimOptions& o) { o.silent = true; }), {false, false}},
        {"after 2",
         faultOptions([](SimOptions& o) { o.silentAfter = 2; }),
         {true, true, false, false}},
        {"after 0", faultOptions([](SimOptions& o) { o.silentAfter = 0; }), {false}},
    };
    for (const Case& c : cases) {
        ReplyFaults faults(c.options, 1);
        std::vector<bool> got;
        for (std::size_t i = 0; i < c.answers.size(); ++i) got.push_back(faults.answerNextFrame());
        EXPECT_EQ(got, c.answers) << c.what;
    }
}

TEST(ReplyFaults, CutLongerAndNoiseReshapeReplies) {
    // A whole clock reply: six sync bytes, the status, minute 45, hour 13, the day, the base house
    // and the checksum, 0x2D + 0x0D + 0x04 + 0x60 = 0x9E.
    const Bytes reply = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x2D, 0x0D, 0x04, 0x60, 0x9E};

    ReplyFaults cut(faultOptions([](SimOptions& o) { o.cut = 3; }), 1);
    const auto shortened = cut.shape(reply);
    EXPECT_EQ(shortened.bytes, (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(shortened.fault.empty());
    // A reply that the cut leaves unchanged must also carry no fault text, so an empty `fault`
    // means that nothing was altered.
    const auto ack = cut.shape({0xFF, 0xFF});  // already shorter than the cut
    EXPECT_EQ(ack.bytes, (Bytes{0xFF, 0xFF}));
    EXPECT_TRUE(ack.fault.empty());

    ReplyFaults longer(faultOptions([](SimOptions& o) { o.longer = 2; }), 1);
    const auto lengthened = longer.shape(reply);
    // The two extra zeros go in right after the status byte, before the payload. They add nothing
    // to the sum, so 0x9E still matches and only the length, 14 instead of 12, gives the fault
    // away.
    EXPECT_EQ(lengthened.bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x2D,
                                       0x0D, 0x04, 0x60, 0x9E}));
    EXPECT_FALSE(lengthened.fault.empty());

    ReplyFaults noise(faultOptions([](SimOptions& o) { o.noise = 500; }), 7);
    const auto noisy = noise.shape(reply);
    // Noise replaces the reply and is not added to it: 500 bytes, not 512.
    EXPECT_EQ(noisy.bytes.size(), 500u);
    for (std::uint8_t b : noisy.bytes)
        ASSERT_NE(b, 0xFF) << "noise must never look like a sync run";
    // Both calls use the same object, so its random state has to move on from one reply to the
    // next.
    EXPECT_NE(noise.shape(reply).bytes, noisy.bytes) << "noise should differ between replies";
}

// Builds a 28-byte record: 16 sync bytes, the command, two address bytes, 8 event bytes and a
// checksum. The address is zero in every record.
Bytes timerRecord(std::uint8_t command, const Bytes& event) {
    Bytes record(16, 0xFF);
    record.insert(record.end(), {command, 0x00, 0x00});
    record.insert(record.end(), event.begin(), event.end());
    record.push_back(0x00);  // checksum, not used when loading
    return record;
}

// The slot comes from a record's position in the file: all four records carry address 0, yet the
// fourth fills slot 3. Records that yield no event still use up their position.
TEST(TimerFile, FillsSlotsFromTimerEventRecords) {
    const Bytes event = {0x01, 0x7F, 0x06, 0x00, 0x80, 0x00, 0x60, 0x02};
    // Differs from `event` in its first byte only, so that byte alone must decide that the slot is
    // empty.
    const Bytes cleared = {0x00, 0x7F, 0x06, 0x00, 0x80, 0x00, 0x60, 0x02};
    Bytes file;
    const std::pair<std::uint8_t, Bytes> records[] = {
        {3, event}, {3, cleared}, {0, event}, {3, event}};
    for (const auto& [command, bytes] : records) {
        const Bytes r = timerRecord(command, bytes);
        file.insert(file.end(), r.begin(), r.end());
    }
    const Bytes partial = timerRecord(3, event);
    // 20 bytes hold the sync run, the command, the address and a single event byte. Loading must
    // neither throw nor fill slot 4 from this.
    file.insert(file.end(), partial.begin(), partial.begin() + 20);  // a short file ends mid-record

    const EventSlots slots = eventsFromTimerFile(file);
    EXPECT_EQ(slots[0], (EventBytes{0x01, 0x7F, 0x06, 0x00, 0x80, 0x00, 0x60, 0x02}));
    EXPECT_FALSE(slots[1].has_value()) << "mode 0 is a cleared slot";
    EXPECT_FALSE(slots[2].has_value()) << "not a timer-event record";
    EXPECT_TRUE(slots[3].has_value());
    for (std::size_t i = 4; i < slots.size(); ++i) EXPECT_FALSE(slots[i].has_value()) << i;
}

// The values bring out details of the format: single-digit clock numbers need zero padding, a
// module that is off still keeps its level, and event 127 has hex letters and uses the last slot.
SimState sampleState() {
    SimState state;
    state.clockSet = true;
    state.baseHouse = 'G';
    state.clock = {7, 5, 0x04};
    state.modules[{'A', 1}] = {true, 0};
    state.modules[{'A', 10}] = {false, 3};
    state.modules[{'P', 16}] = {true, 15};
    state.events[0] = {0x01, 0x7F, 0x06, 0x00, 0x80, 0x00, 0x60, 0x02};
    state.events[127] = {0xFF, 0x00, 0xAB, 0xCD, 0xEF, 0x10, 0x20, 0x30};
    return state;
}

TEST(StateText, HasOneFactPerLineAndReadsBack) {
    const std::string text = formatState(sampleState());
    // The exact text is pinned, so a change of format has to be made here too. The two literals of
    // event 0 join into one 16-digit string, 017f060080006002.
    EXPECT_EQ(text,
              "clock-set 1\n"
              "base-house G\n"
              "clock 07:05 04\n"
              "module A1 on level 0\n"
              "module A10 off level 3\n"
              "module P16 on level 15\n"
              "event 0 017f06008000600"
              "2\n"
              "event 127 ff00abcdef102030\n");
    // Reading back guards against formatState and parseState drifting apart.
    EXPECT_EQ(parseState(text), sampleState());
}

TEST(StateText, MalformedLinesAreRejected) {
    // Each line has one defect, such as a flag other than 0 or 1, a state other than on or off,
    // two event bytes where eight are needed, or a wrong keyword.
    for (std::string_view bad : {"clock-set 2", "module A1 dim level 3", "event 3 0102",
                                 "clock noon", "colour blue", "module A1 on lvl 3"}) {
        EXPECT_THROW(parseState(bad), std::runtime_error) << bad;
    }
}

ParsedCommandLine parse(std::initializer_list<std::string_view> args) {
    // The vector holds views only, which stay valid because the tests pass string literals.
    const std::vector<std::string_view> list(args);
    return parseCommandLine(list);
}

TEST(SimOptions, ReadsEveryOption) {
    const SimOptions o = parse({"--link",
                                "/tmp/x",
                                "--no-pacing",
                                "--line-delay",
                                "20",
                                "--log",
                                "l.txt",
                                "--clock-set",
                                "--base-house",
                                "g",
                                "--events",
                                "e.tmr",
                                "--state-file",
                                "s.txt",
                                "--silent",
                                "--silent-after",
                                "3",
                                "--cut",
                                "4",
                                "--noise",
                                "5",
                                "--longer",
                                "7",
                                "--reports",
                                "0.25",
                                "--hangup-after",
                                "6"})
                             .options;
    EXPECT_EQ(o.linkPath, "/tmp/x");
    EXPECT_FALSE(o.pacing);
    EXPECT_EQ(o.lineDelay.count(), 20);
    EXPECT_EQ(o.logPath, "l.txt");
    EXPECT_TRUE(o.clockSet);
    // Given as a lower-case g, so the letter must be accepted in either case and stored as upper
    // case.
    EXPECT_EQ(o.baseHouse, 'G');
    EXPECT_EQ(o.eventsPath, "e.tmr");
    EXPECT_EQ(o.statePath, "s.txt");
    EXPECT_TRUE(o.silent);
    EXPECT_EQ(o.silentAfter, 3u);
    EXPECT_EQ(o.cut, 4u);
    EXPECT_EQ(o.noise, 5u);
    EXPECT_EQ(o.longer, 7u);
    // The argument is in seconds and may have a fraction: 0.25 becomes 250 ms.
    EXPECT_EQ(o.reportsEvery, std::chrono::milliseconds(250));
    EXPECT_EQ(o.hangupAfter, 6u);

    // A range gives both ends of the report interval: 2-3 sets reportsEvery to 2000 ms and
    // reportsEveryMax to 3000 ms. A single number leaves the maximum unset.
    const SimOptions slow =
        parse({"--reports", "2-3", "--rate", "0.7", "--event-gap", "40", "--stream-ff"}).options;
    EXPECT_EQ(slow.reportsEvery, std::chrono::milliseconds(2000));
    EXPECT_EQ(slow.reportsEveryMax, std::chrono::milliseconds(3000));
    EXPECT_DOUBLE_EQ(slow.rate, 0.7);
    EXPECT_EQ(slow.eventGap, std::chrono::milliseconds(40));
    EXPECT_TRUE(slow.streamFF);
}

TEST(SimOptions, DefaultsWithoutArguments) {
    const SimOptions o = parse({}).options;
    EXPECT_TRUE(o.pacing);
    EXPECT_EQ(o.lineDelay.count(), 500);
    EXPECT_EQ(o.baseHouse, 'A');
    // For silentAfter this asks whether a value is present, not whether it is zero; a default of 0
    // would silence the simulator from the first frame.
    EXPECT_FALSE(o.silentAfter || o.cut || o.noise || o.longer || o.reportsEvery || o.hangupAfter);
    EXPECT_FALSE(o.reportsEveryMax || o.streamFF);
    EXPECT_EQ(o.rate, 1.0);
}

TEST(SimOptions, RejectsBadCommandLines) {
    // Covers a missing value, trailing characters (3x), numbers out of range, a reversed range
    // (3-2), a range without its end (2-), a house letter past P and words that are not options.
    const std::vector<std::vector<std::string_view>> bad = {{"--cut"},
                                                            {"--cut", "-1"},
                                                            {"--cut", "3x"},
                                                            {"--noise", "0"},
                                                            {"--longer", "0"},
                                                            {"--reports", "0"},
                                                            {"--reports", "soon"},
                                                            {"--reports", "3-2"},
                                                            {"--reports", "2-"},
                                                            {"--rate", "0"},
                                                            {"--rate", "2.5"},
                                                            {"--event-gap", "x"},
                                                            {"--base-house", "Q"},
                                                            {"--base-house", "AB"},
                                                            {"--line-delay", ""},
                                                            {"--frobnicate"},
                                                            {"extra"}};
    for (const auto& args : bad) {
        // args[0] exists because no entry is empty. It names only the option, so the three --cut
        // entries share one label on failure.
        EXPECT_THROW(parseCommandLine(args), std::invalid_argument) << args[0];
    }
}

}  // namespace
}  // namespace cp290sim
