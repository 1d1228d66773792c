/*
 * Checks the timer text in both directions, against frames built the way the dialogs build them.
 * The Entries table pairs records with the exact line export should write, and several tests share
 * it: wording, byte-for-byte return, files on disk and the report lines. Parameterised cases give
 * import a wrong text and check the line, word and expectation it reports. Further tests cover
 * empty schedules, size bounds, unprintable input, the two level scales, and sun times at fixed
 * places and dates.
 */
#include "sun/timer_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "link/frames.h"
#include "schedule/timer_file_io.h"
#include "sun/test_time_zone.h"

namespace {

// An entry as the Timers dialog's Set leaves it.
TimerFrame TimersDialogSet(int event, Byte mode, int days, int hour, int minute, char house,
                           int unit, Byte function, int slider) {
    // Fills the request by hand and builds the frame directly, so the expected bytes do not come
    // from the text parser under test. `days` is a bit set with Monday lowest: 0x1F is Mon-Fri,
    // 0x15 is Mon, Wed and Fri, 0x60 is Sat and Sun.
    Cp290Request r;
    r.commandByte = CommandSetEvent;
    r.eventNumber = event;
    r.mode = mode;
    r.days = days;
    r.hour = hour;
    r.minute = minute;
    r.houseLetter[0] = house;
    r.unit = unit;
    r.function = function;
    r.level = LevelByteFromSlider(slider);
    return BuildTimerFrame(r, KindSetEvent);
}

TimerFrame TimersDialogClear(int event) {
    // Leaves the mode at the request's default, while the parser sets ModeCleared for "clear". The
    // round trip of event 10 holds only as long as both give the same frame.
    Cp290Request r;
    r.commandByte = CommandSetEvent;
    r.eventNumber = event;
    return BuildTimerFrame(r, KindClearEvent);
}

// Expects at least 56 valid hex digits: the length is not checked, and stoi throws where it finds
// no digit. It is separate from the parser's own hex reading, so one does not confirm the other's
// mistakes.
TimerFrame FromHex(const char* hex) {
    TimerFrameBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<Byte>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return FrameFromBytes(bytes);
}

// Works on a copy, so the caller's frame keeps its own sync bytes.
TimerFrame Sync(TimerFrame frame) {
    frame.sync.fill(0xFF);
    return frame;
}

// `what` labels a failure. `event` is the place in the table and must match the number in `line`.
struct Entry {
    const char* what;
    int event;
    TimerFrame frame;
    const char* line;  // as export writes it
};

// Built once and shared by the tests. Event numbers must differ, since TableOfEntries would
// overwrite a repeated one. The report test also relies on event 0 being the lowest and on just
// two entries, 13 and 14, not being set records; adjust its count when adding another of that
// kind.
const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {"Normal, one day, On", 0,
         TimersDialogSet(0, ModeNormal, DayMonday, 18, 30, 'B', 3, FunctionOn, 10),
         "Event 0 Monday 18:30 Normal On House code B Unit 3"},
        {"Security, Today, Dim", 1,
         TimersDialogSet(1, ModeSecurity | ModeToday, 0, 22, 5, 'A', 1, FunctionDim, 3),
         "Event 1 Today 22:05 Security Dim 3 House code A Unit 1"},
        {"Normal, Tomorrow, Off", 2,
         TimersDialogSet(2, ModeNormal | ModeTomorrow, 0, 6, 0, 'P', 16, FunctionOff, 0),
         "Event 2 Tomorrow 06:00 Normal Off Level 15 House code P Unit 16"},
        {"Security, Tomorrow, dim end", 3,
         TimersDialogSet(3, ModeSecurity | ModeTomorrow, 0, 0, 0, 'M', 9, FunctionDim, 1),
         "Event 3 Tomorrow 00:00 Security Dim 1 House code M Unit 9"},
        {"Everyday", 4, TimersDialogSet(4, ModeNormal, DayEveryday, 23, 59, 'A', 1, FunctionOn, 10),
         "Event 4 Everyday 23:59 Normal On House code A Unit 1"},
        // The Edit Timers dialog's own edge case: house B, unit 12, Monday 07:30, On, slider 10.
        {"Edit Timers Set", 5, FromHex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0328000801071E0010E00220"),
         "Event 5 Monday 07:30 Normal On House code B Unit 12"},
        {"weekdays", 6, TimersDialogSet(6, ModeNormal, 0x1F, 7, 15, 'C', 4, FunctionOn, 10),
         "Event 6 Mon-Fri 07:15 Normal On House code C Unit 4"},
        {"three scattered days", 7,
         TimersDialogSet(7, ModeSecurity, 0x15, 19, 45, 'D', 5, FunctionDim, 6),
         "Event 7 Mon,Wed,Fri 19:45 Security Dim 6 House code D Unit 5"},
        {"weekend", 8, TimersDialogSet(8, ModeNormal, 0x60, 9, 0, 'E', 6, FunctionOff, 10),
         "Event 8 Sat,Sun 09:00 Normal Off House code E Unit 6"},
        {"a day and a run", 9, TimersDialogSet(9, ModeNormal, 0x1D, 12, 0, 'F', 7, FunctionOn, 5),
         "Event 9 Mon,Wed-Fri 12:00 Normal On Level 8 House code F Unit 7"},
        {"Timers dialog Clear", 10, TimersDialogClear(10), "Event 10 clear"},
        // Edit Timers Set with the mode and day left blank on an empty entry.
        {"blank mode and day", 11,
         TimersDialogSet(11, ModeCleared, 0, 8, 0, 'G', 8, FunctionOn, 10),
         "Event 11 Past event 08:00 Clear On House code G Unit 8"},
        {"unit left at 0", 12,
         TimersDialogSet(12, ModeNormal, DaySunday, 10, 10, 'H', 0, FunctionDim, 9),
         "Event 12 Sunday 10:10 Normal Dim 9 House code H Unit 0"},
        {"empty after upload", 13,
         [] {
             TimerFrame f = Sync(TimerFrame{});
             // With the sync bytes filled and its own number as address, this is the form that
             // "not set" rebuilds. Event 14 below keeps address 0, so the words would give other
             // bytes and export has to use hex.
             f.addressLow = 13;
             return f;
         }(),
         "Event 13 not set"},
        {"Edit Timers Clear after upload", 14, Sync(TimerFrame{}),
         "Event 14 bytes FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000"},
        {"several units, from the controller", 15,
         FromHex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF03780008010700C000E002B2"),
         "Event 15 bytes FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF03780008010700C000E002B2"},
        {"every level a file may hold", 16,
         TimersDialogSet(16, ModeNormal, DayFriday, 1, 2, 'I', 10, FunctionDim, 0),
         "Event 16 Friday 01:02 Normal Dim 0 House code I Unit 10"},
        // A level no slider step gives keeps the controller's scale.
        {"a level only the controller or a file holds", 17,
         [] {
             TimerFrame f =
                 TimersDialogSet(17, ModeNormal, DayEveryday, 5, 0, 'K', 2, FunctionDim, 0);
             // The upper four bits hold the level, 0xD = 13, and the lower four the function, 5
             // for Dim. No slider step leads to level 13, so export must write "Level 13".
             f.event.levelFunction = 0xD5;  // level 13
             // The record was changed after BuildTimerFrame, so its checksum must be renewed. With
             // the old one the words would rebuild a different frame, and export would write hex
             // instead of the expected line.
             f.checksum = EventChecksum(f.event);
             return f;
         }(),
         "Event 17 Everyday 05:00 Normal Dim Level 13 House code K Unit 2"},
        {"event 127", 127,
         TimersDialogSet(127, ModeSecurity, DaySaturday, 17, 0, 'J', 11, FunctionOn, 10),
         "Event 127 Saturday 17:00 Security On House code J Unit 11"},
    };
    return entries;
}

TimerTableImage TableOfEntries() {
    // Events without an entry stay zero, which export leaves out.
    TimerTableImage table{};
    for (const Entry& e : Entries()) table[static_cast<std::size_t>(e.event)] = e.frame;
    return table;
}

TEST(TimerText, EachEntryIsWrittenAsExpected) {
    const std::string text = ExportTimerText(TableOfEntries());
    // Searching with a newline on both sides makes the match a whole line. The first event has one
    // before it too, because export begins with comment lines.
    for (const Entry& e : Entries())
        EXPECT_NE(text.find(std::string("\n") + e.line + "\n"), std::string::npos) << e.what << "\n"
                                                                                   << text;
}

TEST(TimerText, EachEntryComesBackByteForByte) {
    for (const Entry& e : Entries()) {
        // Each entry gets a table of its own, so a failure points to one record and cannot be
        // hidden or caused by another.
        TimerTableImage table{};
        table[static_cast<std::size_t>(e.event)] = e.frame;
        const TimerTextImport back = ImportTimerText(ExportTimerText(table));
        // ASSERT and not EXPECT, as the lines below dereference the table.
        ASSERT_TRUE(back.table) << e.what << ": " << ErrorText(back.error);
        EXPECT_EQ(ToBytes((*back.table)[static_cast<std::size_t>(e.event)]), ToBytes(e.frame))
            << e.what;
        // The comparison above looks at one record; this one also catches bytes that landed in
        // another event.
        EXPECT_EQ(*back.table, table) << e.what;
    }
}

// Gives each test a directory of its own under the system's temporary path. SetUp creates it
// before the body runs, and TearDown removes it with everything in it, also after a failed
// assertion.
class TimerFileRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        // The name joins gtest's random seed with the address of this fixture object.
        dir_ =
            std::filesystem::temp_directory_path() /
            ("mivractl-text-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    static std::string Bytes(const std::string& path) {
        // Binary mode keeps the bytes as they are on platforms that translate line ends. A file
        // that cannot be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path dir_;
};

// Takes the table the whole way: file, table, text, table and a second file. The file functions
// give an empty string on success, hence the comparisons with "".
TEST_F(TimerFileRoundTrip, ExportThenImportGivesTheSameFile) {
    ASSERT_EQ(ReplaceTimerFile(Path("first.tmr"), TableOfEntries()), "");
    TimerTableImage read{};
    ASSERT_EQ(ReadTimerFile(Path("first.tmr"), read), "");
    const TimerTextImport back = ImportTimerText(ExportTimerText(read));
    ASSERT_TRUE(back.table) << ErrorText(back.error);
    ASSERT_EQ(ReplaceTimerFile(Path("second.tmr"), *back.table), "");
    const std::string first = Bytes(Path("first.tmr"));
    // 128 records of 28 bytes make 3584. Checking the size first keeps the comparison below from
    // passing on two empty files.
    EXPECT_EQ(first.size(), 128u * 28u);
    EXPECT_EQ(Bytes(Path("second.tmr")), first);
}

TEST_F(TimerFileRoundTrip, AReplacedFileKeepsItsPermissionsAndNoOtherFileStays) {
    const std::string path = Path("week.tmr");
    // The temporary stream closes at the end of this statement, so the file exists with its old
    // content before its permissions are changed.
    std::ofstream(path) << "old";
    // Read and write for the owner and read for the group: a set that the replaced file must show
    // again afterwards.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    ASSERT_EQ(ReplaceTimerFile(path, TableOfEntries()), "");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    EXPECT_EQ(Bytes(path).size(), 128u * 28u);
    // Counts what lies in the directory. One entry means that no helper file was left beside the
    // replaced one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(TimerText, ImportTakesCommentsBlankLinesAndAnyCase) {
    const TimerTextImport got = ImportTimerText(
        "# the porch\n\n   \nevent 4 MONDAY-friday 7:05 normal ON level 0 house CODE b unit 3  # "
        "weekdays\r\n"
        "Event 5 wednesday,mon 23:00 Security dim Level 11 House code p Unit 16\n");
    ASSERT_TRUE(got.table) << ErrorText(got.error);
    // Besides the odd case, the line has an hour of one digit, a trailing comment and a "\r\n"
    // ending. Level 0 is the same as slider 10, so both ways must give one frame.
    EXPECT_EQ((*got.table)[4], TimersDialogSet(4, ModeNormal, 0x1F, 7, 5, 'B', 3, FunctionOn, 10));
    // The days may come in any order: "wednesday,mon" sets bits 0x04 and 0x01, together 0x05.
    // Level 11 equals slider step 3.
    EXPECT_EQ((*got.table)[5],
              TimersDialogSet(5, ModeSecurity, 0x05, 23, 0, 'P', 16, FunctionDim, 3));
    // An event the text does not name stays all zero.
    EXPECT_EQ((*got.table)[0], TimerFrame{});
}

// One refused text and the error it should give. An empty `word` stands for a line that ended too
// early.
struct BadText {
    const char* text;
    int line;
    const char* word;
    const char* expected;  // the start of what was expected
};

class ImportErrors : public ::testing::TestWithParam<BadText> {};

TEST_P(ImportErrors, NameTheLineTheWordAndWhatWasExpected) {
    const BadText& c = GetParam();
    const TimerTextImport got = ImportTimerText(c.text);
    ASSERT_FALSE(got.table) << c.text;
    EXPECT_EQ(got.error.line, c.line) << c.text;
    EXPECT_EQ(got.error.word, c.word) << c.text;
    // rfind with position 0 can match only at the start, so this is a prefix test. The cases can
    // then give the first words of a long expectation and survive changes to its tail.
    EXPECT_EQ(got.error.expected.rfind(c.expected, 0), 0u)
        << c.text << " expected " << got.error.expected;
}

constexpr const char* Good = "Event 1 Monday 07:30 Normal On Level 0 House code B Unit 12\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ImportErrors,
    ::testing::Values(
        BadText{"Evnt 1 Monday", 1, "Evnt", "\"Event\""},
        BadText{"Event 128 Monday", 1, "128", "an event number from 0 to 127"},
        BadText{"Event x", 1, "x", "an event number"}, BadText{"Event 1", 1, "", "a day"},
        BadText{"# ok\nEvent 1 Munday 07:30 Normal On Level 0 House code B Unit 12", 2, "Munday",
                "a day"},
        BadText{"Event 1 Fri-Mon 07:30 Normal On Level 0 House code B Unit 12", 1, "Fri-Mon",
                "a day"},
        BadText{"Event 1 Mon,,Tue 07:30 Normal On Level 0 House code B Unit 12", 1, "Mon,,Tue",
                "a day"},
        BadText{"Event 1 Monday 24:00 Normal On Level 0 House code B Unit 12", 1, "24:00",
                "a time HH:MM"},
        BadText{"Event 1 Monday 7:5 Normal On Level 0 House code B Unit 12", 1, "7:5",
                "a time HH:MM"},
        BadText{"Event 1 Monday 07:30 Often On Level 0 House code B Unit 12", 1, "Often",
                "Normal, Security or Clear"},
        BadText{"Event 1 Monday 07:30 Normal Toggle Level 0 House code B Unit 12", 1, "Toggle",
                "On, Off or Dim"},
        BadText{"Event 1 Monday 07:30 Normal On 0 House code B Unit 12", 1, "0", "\"House\""},
        BadText{"Event 1 Monday 07:30 Normal Dim House code B Unit 12", 1, "House",
                "a dim step from 0 (dim) to 10 (bright)"},
        BadText{"Event 1 Monday 07:30 Normal Dim 11 House code B Unit 12", 1, "11",
                "a dim step from 0 (dim) to 10 (bright)"},
        BadText{"Event 1 Monday dusk*00:30 Normal On House code B Unit 12", 1, "dusk*00:30",
                "dawn, sunrise, sunset or dusk"},
        BadText{"Event 1 Monday dusk not-before 5pm Normal On House code B Unit 12", 1, "5pm",
                "a time HH:MM"},
        BadText{"Event 1 Monday 18:00 not-before 17:00 Normal On House code B Unit 12", 1,
                "not-before", "Normal, Security or Clear"},
        BadText{"Event 1 Monday 07:30 Normal On Level 16 House code B Unit 12", 1, "16",
                "a level from 0 to 15"},
        BadText{"Event 1 Monday 07:30 Normal On Level 0 House code Q Unit 12", 1, "Q",
                "a house code letter"},
        BadText{"Event 1 Monday 07:30 Normal On Level 0 House B Unit 12", 1, "B", "\"code\""},
        BadText{"Event 1 Monday 07:30 Normal On Level 0 House code B Unit 17", 1, "17",
                "a unit from 0 to 16"},
        BadText{"Event 1 Monday 07:30 Normal On Level 0 House code B", 1, "", "\"Unit\""},
        BadText{"Event 1 Monday 07:30 Normal On Level 0 House code B Unit 12 now", 1, "now",
                "the end of the line"},
        BadText{"Event 1 Past 07:30", 1, "07:30", "\"event\""},
        BadText{"Event 1 clear please", 1, "please", "the end of the line"},
        BadText{"Event 1 not", 1, "", "\"set\""},
        BadText{"Event 1 bytes FFFF", 1, "FFFF", "56 hex digits"},
        BadText{"Event 1 bytes FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0308000801071E0010E002ZZ", 1,
                "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0308000801071E0010E002ZZ", "56 hex digits"},
        BadText{"Event 1 Monday 07:30 Normal On Level 0 House code B Unit 12\n\nEvent 1 clear", 3,
                "1", "an event not given before (it is on line 1)"}));

// An empty file or message is far more often a mistake than a wish to clear
// every event: a text says that wish in words, on a line of its own.
TEST(TimerText, ATextWithoutAnEventLineIsRefusedUnlessItSaysNoEvents) {
    // `taken` says whether a table should come back; `error` is looked at only when it should not.
    struct Case {
        std::string text;
        bool taken;
        std::string error;  // the start of ErrorText
    };
    const std::string event = "Event 1 Monday 07:30 Normal On House code B Unit 12\n";
    const std::string noEventLine = "no event line; a schedule that is to hold no event says so";
    // Texts that are empty, blank or just comments share one error. "clear" and "not set" count as
    // event lines, so a text holding one of them is accepted. "No events" may not stand before or
    // after an event line, and a further word on its line makes it a wrong event line.
    const std::vector<Case> cases = {
        {"", false, noEventLine},
        {"\n\n   \r\n", false, noEventLine},
        {"# the porch\n# nothing yet\n", false, noEventLine},
        {"No events\n", true, ""},
        {"# cleared for the winter\n  no EVENTS  # all of them\r\n", true, ""},
        {"Event 7 clear\n", true, ""},
        {"Event 8 not set\n", true, ""},
        {"No events\n" + event, false,
         "line 2: \"Event\": expected nothing past \"No events\" of line 1"},
        {event + "No events\n", false, "line 2: \"No\": expected an event line"},
        {"No events please\n", false, "line 1: \"No\": expected \"Event\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TimerTextImport got = ImportTimerText(c.text);
        EXPECT_EQ(got.table.has_value(), c.taken) << ErrorText(got.error);
        if (c.taken) continue;
        EXPECT_EQ(ErrorText(got.error).rfind(c.error, 0), 0u) << ErrorText(got.error);
    }
    // The loop checks only that a table came back. This checks its content: every record zero, not
    // merely a value that is present.
    const TimerTextImport none = ImportTimerText("No events\n");
    ASSERT_TRUE(none.table);
    EXPECT_EQ(*none.table, TimerTableImage{});
}

TEST(TimerText, AnEmptyTableIsExportedAsNoEventsAndReadBack) {
    const std::string text = ExportTimerText(TimerTableImage{});
    // The help text also mentions "No events", but after "# ". The leading newline makes the
    // search find the real line and not that comment.
    EXPECT_NE(text.find("\nNo events\n"), std::string::npos) << text;
    const TimerTextImport back = ImportTimerText(text);
    ASSERT_TRUE(back.table) << ErrorText(back.error);
    EXPECT_EQ(*back.table, TimerTableImage{});
    // A table with events says nothing of the kind.
    EXPECT_EQ(ExportTimerText(TableOfEntries()).find("\nNo events"), std::string::npos);
}

// A text in memory (a message) has the bounds of a file read by import.
TEST(TimerText, ATextInMemoryIsBoundAsAFileIs) {
    const std::string good = "Event 9 Everyday 22:00 Security Off House code A Unit 1\n";
    // "# " and 4094 letters make 4096 characters, the longest line allowed. One more '#' in front
    // makes 4097, which the second case expects to be refused.
    const std::string longest = "# " + std::string(4094, 'x') + "\n";
    // Grows past 1048576 bytes out of lines that are each within the limit, so the bound on the
    // whole text is the one that must stop it.
    std::string huge = good;
    while (huge.size() <= 1024 * 1024) huge += longest;
    struct Case {
        std::string text;
        std::string error;  // empty: taken
    };
    // In the refused cases with a good first line the event has already been read when the bound
    // is met. No table may come back even so. The zero bytes form one long line without any
    // newline.
    const std::vector<Case> cases = {
        {good + longest, ""},
        {good + "#" + longest, "line 2 is longer than 4096 characters"},
        {std::string(64 * 1024, '\0'), "line 1 is longer than 4096 characters"},
        {huge, "longer than 1048576 bytes, far more than the text of a timer file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const TimerTextImport got = ImportTimerText(c.text);
        EXPECT_EQ(got.table.has_value(), c.error.empty());
        if (!c.error.empty()) {
            // Compares the full message, since an error about the text as a whole is shown without
            // a word or a line prefix added by ErrorText.
            EXPECT_EQ(ErrorText(got.error), c.error);
        }
    }
}

TEST(TimerText, AWrongWordIsShownPrintable) {
    const TimerTextImport got =
        ImportTimerText("Event 1 Mon\xFF\x1B[2J 07:30 Normal On House code B Unit 12\n");
    ASSERT_FALSE(got.table);
    // The doubled backslashes expect the visible characters \xFF and \x1B in the message, not the
    // bytes themselves.
    EXPECT_EQ(ErrorText(got.error).rfind("line 1: \"Mon\\xFF\\x1B[2J\": expected a day", 0), 0u)
        << ErrorText(got.error);
}

TEST(TimerText, ShowListsOnlyTheSetEventsInTheReportsWords) {
    TimerTableImage table = TableOfEntries();
    // A set record with values that have no words: day bit 0x80, the time 32:32 and function 7.
    // The report must still show it, where export would have to write hex.
    table[20] = TimersDialogSet(20, ModeNormal, 0x80, 32, 32, 'A', 1, 7, 10);
    const std::vector<std::string> lines = ShowTimerLines(table);
    // front() on an empty vector is undefined, so the test has to stop here if nothing was listed.
    ASSERT_FALSE(lines.empty());
    // The report's words, with the controller's level.
    EXPECT_EQ(lines.front(), "Event 0 Monday 18:30 Normal On Level 0 House code B Unit 3");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Event 10 clear"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Event 20 Bad day 32:32 Normal Bad stat Level 0 House code A Unit 1"),
              lines.end());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("not set"), std::string::npos);
        EXPECT_EQ(line.find("bytes"), std::string::npos);
    }
    // Events 13 (not set) and 14 (emptied) have command 0 and are not shown.
    EXPECT_EQ(lines.size(), Entries().size() - 2 + 1);
}

// The slider's dim step and the controller's level are two ways to the same byte.
TEST(TimerText, OlderFilesWithLevelsReadAsTheyAlwaysDid) {
    const TimerTextImport older = ImportTimerText(
        "Event 1 Monday 07:30 Normal Dim Level 11 House code B Unit 12\n"
        "Event 2 Monday 07:30 Normal On Level 0 House code B Unit 12\n");
    const TimerTextImport now = ImportTimerText(
        "Event 1 Monday 07:30 Normal Dim 3 House code B Unit 12\n"
        "Event 2 Monday 07:30 Normal On House code B Unit 12\n");
    ASSERT_TRUE(older.table && now.table) << ErrorText(older.error) << ErrorText(now.error);
    EXPECT_EQ(*older.table, *now.table);
    // Pins the actual byte, so the two forms cannot drift together unnoticed: level 11 in the
    // upper four bits is 0xB0, and Dim adds 5.
    EXPECT_EQ((*now.table)[1].event.levelFunction, 0xB5);
}

class SunTimesInText : public ::testing::Test {
  protected:
    // Fixes place and date, so the results do not change with the day the test runs. Latitude
    // comes first, then longitude.
    static SunTimesFor Berlin(LocalDate date) {
        SunTimesFor sun;
        sun.location = Location{52.52, 13.405};
        sun.date = date;
        return sun;
    }
    // Constructed before each test body and destroyed after it. The expected hours are Central
    // European local times, summer time included.
    const TimeZoneForTest zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

constexpr const char* PorchText =
    "Event 4 Everyday dusk+00:30 not-before 17:00 Normal On House code A Unit 3\n"
    "Event 5 Mon-Fri 07:30 Normal Dim 7 House code B Unit 12\n"
    "Event 6 Sat,Sun sunrise-00:15 Normal Off House code B Unit 12\n";

TEST_F(SunTimesInText, BecomeThatDatesTimesAndExportWritesTheWordsBack) {
    // Berlin on 21 December: sunrise 08:15, dusk 16:36 (civil twilight ends).
    const TimerTextImport winter = ImportTimerText(PorchText, Berlin({2026, 12, 21}));
    ASSERT_TRUE(winter.table) << ErrorText(winter.error);
    const EventRecord& porch = (*winter.table)[4].event;
    // Dusk at 16:36 plus 30 minutes is 17:06, already past the 17:00 bound. Two minutes of slack
    // allow for rounding in the sun calculation.
    EXPECT_NEAR(porch.hour * 60 + porch.minute, 17 * 60 + 6, 2);
    const EventRecord& weekend = (*winter.table)[6].event;
    // Sunrise at 08:15 less 15 minutes is 08:00.
    EXPECT_NEAR(weekend.hour * 60 + weekend.minute, 8 * 60, 2);
    EXPECT_EQ((*winter.table)[5].event.hour, 7);
    // Events 4 and 6 follow the sun; event 5 has a clock time and must not appear here.
    ASSERT_EQ(winter.sunWords.size(), 2u);
    EXPECT_EQ(SunTimeText(winter.sunWords.at(4)), "dusk+00:30 not-before 17:00");

    // In June dusk+00:30 is long after 17:00; the bound holds only in winter.
    const TimerTextImport summer = ImportTimerText(PorchText, Berlin({2026, 6, 21}));
    ASSERT_TRUE(summer.table) << ErrorText(summer.error);
    // Half an hour after 22:21 is 22:51, so the hour is still 22.
    EXPECT_EQ((*summer.table)[4].event.hour, 22);  // dusk 22:21, half an hour on
    const TimerTextImport december =
        ImportTimerText("Event 4 Everyday dusk not-before 17:30 Normal On House code A Unit 3\n",
                        Berlin({2026, 12, 21}));
    ASSERT_TRUE(december.table);
    // Dusk at 16:36 lies before the bound, which lifts the time to 17:30. That is a written time
    // and not a calculated one, so hour and minute are compared exactly.
    EXPECT_EQ((*december.table)[4].event.hour, 17);
    EXPECT_EQ((*december.table)[4].event.minute, 30);

    // The text comes back with its words: the time is the controller's for one day only.
    const std::string exported = ExportTimerText(*winter.table, winter.sunWords);
    EXPECT_NE(exported.find(std::string("\n") +
                            "Event 4 Everyday dusk+00:30 not-before 17:00 Normal On House code A "
                            "Unit 3\n"),
              std::string::npos)
        << exported;
    // The date has to be the same as for the first import; on another day the same words would
    // come to other times and the tables would differ.
    const TimerTextImport again = ImportTimerText(exported, Berlin({2026, 12, 21}));
    ASSERT_TRUE(again.table) << ErrorText(again.error);
    EXPECT_EQ(*again.table, *winter.table);
    EXPECT_EQ(again.sunWords, winter.sunWords);
}

TEST_F(SunTimesInText, WithoutALocationOrASunTimeTheLineIsRefusedAndSaysWhy) {
    const TimerTextImport nowhere = ImportTimerText(PorchText, SunTimesFor{});
    ASSERT_FALSE(nowhere.table);
    EXPECT_EQ(nowhere.error.line, 1);
    // The missing location is noticed before any sun word is taken, so the error names the first
    // of them and not the mode word after the bound.
    EXPECT_EQ(nowhere.error.word, "dusk+00:30");
    // The message should tell the user both ways to give a location: the two settings and the
    // command line option.
    EXPECT_NE(ErrorText(nowhere.error).find("Latitude= and Longitude="), std::string::npos)
        << ErrorText(nowhere.error);
    EXPECT_NE(ErrorText(nowhere.error).find("--location LAT,LON"), std::string::npos);

    // Tromso at midsummer: the sun does not set, so there is no dusk to follow.
    SunTimesFor north;
    north.location = Location{69.6492, 18.9553};
    north.date = {2026, 6, 21};
    const TimerTextImport midsummer = ImportTimerText(PorchText, north);
    ASSERT_FALSE(midsummer.table);
    // Here a location is given, so the refusal must come from the sun calculation, and its reason
    // must name the sun event that is missing that day.
    EXPECT_NE(ErrorText(midsummer.error).find("no dusk"), std::string::npos)
        << ErrorText(midsummer.error);
    // A text without sun times needs no location at all.
    EXPECT_TRUE(
        ImportTimerText("Event 5 Mon-Fri 07:30 Normal Dim 7 House code B Unit 12\n", SunTimesFor{})
            .table);
}

}  // namespace
