/*
 * Table-driven checks of ParseCommandLine, with separate tests for HelpText and for the location
 * and date options. Each case is one line of text that Parse splits at whitespace and hands to the
 * parser. Accepted lines are compared field by field with their row, so a field the command does
 * not use must still hold its default. Refused lines must give no arguments and an error
 * containing the row's text. The tests share no state, so rows and tests can run in any order.
 */
#include "ctl/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Splitting is on whitespace only, with no quoting, so a row cannot express an argument with a
// space in it or an empty one. An empty line gives no words at all, which is how the "no command"
// row is reached.
ParsedCommandLine Parse(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> owned;
    std::string w;
    while (in >> w) owned.push_back(w);
    // The views are made only once owned is complete: a later push_back could reallocate the
    // vector and move short strings, leaving earlier views dangling.
    const std::vector<std::string_view> words(owned.begin(), owned.end());
    // The parse keeps copies of what it needs, never views into the words.
    return ParseCommandLine(words);
}

// Rows fill these fields by position, so a new field put in the middle shifts the values of every
// row after it.
struct GoodLine {
    const char* line;
    CtlCommand command;
    const char* port;  // null: no --port
    // For a command that takes no unit this is A1, what a UnitAddress left untouched has to equal.
    UnitAddress address;
    int level;
    // Expected in upper case whatever the line used: "set-base-house --yes c" must give 'C'. Other
    // commands leave it at 'A'.
    char baseHouse;
    bool replace;
    bool json;
    // An unused file or textFile is "" and not null, because both are compared with a std::string,
    // which must not be given a null pointer.
    const char* file;
    const char* textFile;
};

class GoodCommandLines : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodCommandLines, ReadAsMeant) {
    const GoodLine& c = GetParam();
    const ParsedCommandLine parsed = Parse(c.line);
    // Has to be an ASSERT: the next line dereferences the optional, so a refused line must end the
    // test here, with the parser's own message shown.
    ASSERT_TRUE(parsed.arguments) << c.line << ": " << parsed.error;
    const CtlArguments& a = *parsed.arguments;
    EXPECT_EQ(a.command, c.command);
    if (c.port) {
        ASSERT_TRUE(a.port);
        EXPECT_EQ(*a.port, c.port);
    } else {
        EXPECT_FALSE(a.port);
    }
    EXPECT_EQ(a.address, c.address);
    EXPECT_EQ(a.level, c.level);
    EXPECT_EQ(a.baseHouse, c.baseHouse);
    EXPECT_EQ(a.replace, c.replace);
    EXPECT_EQ(a.json, c.json);
    EXPECT_EQ(a.file, c.file);
    EXPECT_EQ(a.textFile, c.textFile);
    // The expected value comes from the line's text instead of a column: "upload --force week.tmr"
    // expects true, "upload week.tmr" false. A row using --force as a file name after "--" would
    // therefore expect the wrong value.
    EXPECT_EQ(a.force, std::string_view(c.line).find("--force") != std::string_view::npos);
}

constexpr UnitAddress A1{'A', 1};

// The rows also fix the accepted spellings: "k12" gives K12, --port takes its name after a space
// or "=", and --yes may stand on either side of the letter. "on --help" asks for help although the
// unit is missing. For import the text comes first and the timer file second.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodCommandLines,
    ::testing::Values(
        GoodLine{"on A1", CtlCommand::On, nullptr, A1, 0, 'A', false, false, "", ""},
        GoodLine{"on p16", CtlCommand::On, nullptr, {'P', 16}, 0, 'A', false, false, "", ""},
        GoodLine{"--port COM3 off k12",
                 CtlCommand::Off,
                 "COM3",
                 {'K', 12},
                 0,
                 'A',
                 false,
                 false,
                 "",
                 ""},
        GoodLine{"--port=/dev/ttyUSB0 dim B3 0",
                 CtlCommand::Dim,
                 "/dev/ttyUSB0",
                 {'B', 3},
                 0,
                 'A',
                 false,
                 false,
                 "",
                 ""},
        GoodLine{"dim a9 10", CtlCommand::Dim, nullptr, {'A', 9}, 10, 'A', false, false, "", ""},
        GoodLine{"time", CtlCommand::Time, nullptr, A1, 0, 'A', false, false, "", ""},
        GoodLine{"set-clock", CtlCommand::SetClock, nullptr, A1, 0, 'A', false, false, "", ""},
        GoodLine{"events", CtlCommand::Events, nullptr, A1, 0, 'A', false, false, "", ""},
        GoodLine{"base-house", CtlCommand::BaseHouse, nullptr, A1, 0, 'A', false, false, "", ""},
        GoodLine{"set-base-house --yes c", CtlCommand::SetBaseHouse, nullptr, A1, 0, 'C', false,
                 false, "", ""},
        GoodLine{"set-base-house P --yes", CtlCommand::SetBaseHouse, nullptr, A1, 0, 'P', false,
                 false, "", ""},
        GoodLine{"upload week.tmr", CtlCommand::Upload, nullptr, A1, 0, 'A', false, false,
                 "week.tmr", ""},
        GoodLine{"upload --force week.tmr", CtlCommand::Upload, nullptr, A1, 0, 'A', false, false,
                 "week.tmr", ""},
        GoodLine{"download week.tmr", CtlCommand::Download, nullptr, A1, 0, 'A', false, false,
                 "week.tmr", ""},
        GoodLine{"download --replace week.tmr", CtlCommand::Download, nullptr, A1, 0, 'A', true,
                 false, "week.tmr", ""},
        GoodLine{"show week.tmr", CtlCommand::Show, nullptr, A1, 0, 'A', false, false, "week.tmr",
                 ""},
        GoodLine{"export week.tmr", CtlCommand::Export, nullptr, A1, 0, 'A', false, false,
                 "week.tmr", ""},
        GoodLine{"import week.txt week.tmr", CtlCommand::Import, nullptr, A1, 0, 'A', false, false,
                 "week.tmr", "week.txt"},
        GoodLine{"monitor", CtlCommand::Monitor, nullptr, A1, 0, 'A', false, false, "", ""},
        GoodLine{"--port COM2 monitor --json", CtlCommand::Monitor, "COM2", A1, 0, 'A', false, true,
                 "", ""},
        GoodLine{"--help", CtlCommand::Help, nullptr, A1, 0, 'A', false, false, "", ""},
        GoodLine{"on --help", CtlCommand::Help, nullptr, A1, 0, 'A', false, false, "", ""},
        GoodLine{"--version", CtlCommand::Version, nullptr, A1, 0, 'A', false, false, "", ""},
        // "--" ends the options, before the command or after it: a file may
        // start with "-", even be named like an option.
        GoodLine{"show -- -x.tmr", CtlCommand::Show, nullptr, A1, 0, 'A', false, false, "-x.tmr",
                 ""},
        GoodLine{"-- show -x.tmr", CtlCommand::Show, nullptr, A1, 0, 'A', false, false, "-x.tmr",
                 ""},
        GoodLine{"show -- --help", CtlCommand::Show, nullptr, A1, 0, 'A', false, false, "--help",
                 ""},
        GoodLine{"download --replace -- --yes.tmr", CtlCommand::Download, nullptr, A1, 0, 'A', true,
                 false, "--yes.tmr", ""},
        GoodLine{"import -- -a.txt --date", CtlCommand::Import, nullptr, A1, 0, 'A', false, false,
                 "--date", "-a.txt"}));

struct BadLine {
    const char* line;
    // Matched as a substring, so a row can quote just the telling part, such as the refused word,
    // and leave the rest of the message free to change.
    const char* saying;  // a part of the message that tells what was wrong
};

class BadCommandLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLines, RefusedWithTheReason) {
    const ParsedCommandLine parsed = Parse(GetParam().line);
    // An EXPECT, so that the message is still checked when the line is wrongly accepted.
    EXPECT_FALSE(parsed.arguments) << GetParam().line;
    EXPECT_NE(parsed.error.find(GetParam().saying), std::string::npos)
        << GetParam().line << " said: " << parsed.error;
}

// Several rows fix which role a word gets. "-1" after dim A1 is a bad LEVEL, not an unknown
// option. In "upload -- --force a.tmr" the file is --force, leaving a.tmr as the surplus word.
// "--date porch.txt" takes the file name as its date, and a second --date is refused even when
// written with "=".
INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLines,
    ::testing::Values(
        BadLine{"", "no command"}, BadLine{"--port", "--port needs a port name"},
        BadLine{"--port COM1", "no command"},
        BadLine{"--verbose on A1", "unknown option \"--verbose\""},
        BadLine{"switch A1", "unknown command \"switch\""}, BadLine{"on", "on needs UNIT"},
        BadLine{"on A17", "A1 .. P16, not \"A17\""}, BadLine{"on A0", "not \"A0\""},
        BadLine{"on A01", "not \"A01\""}, BadLine{"on Q1", "not \"Q1\""},
        BadLine{"on 1A", "not \"1A\""}, BadLine{"on A1 B2", "not also \"B2\""},
        BadLine{"off A1 --yes", "off does not take \"--yes\""},
        BadLine{"dim A1", "dim needs UNIT LEVEL"},
        BadLine{"dim A1 11", "LEVEL must be 0 .. 10, not \"11\""}, BadLine{"dim A1 x", "not \"x\""},
        BadLine{"dim A1 05", "not \"05\""},
        BadLine{"dim A1 -1", "LEVEL must be 0 .. 10, not \"-1\""},
        BadLine{"on -3", "A1 .. P16, not \"-3\""},
        BadLine{"upload -- --force a.tmr", "not also \"a.tmr\""},
        BadLine{"set-base-house -- --yes B", "not also \"B\""},
        BadLine{"-- --port COM1 time", "unknown command \"--port\""},
        BadLine{"time now", "time takes no arguments, not also \"now\""},
        BadLine{"set-base-house B", "clears every timer event"},
        BadLine{"set-base-house --yes Q", "LETTER must be a house letter A .. P"},
        BadLine{"set-base-house --yes", "needs --yes LETTER"},
        BadLine{"download --merge week.tmr", "download does not take \"--merge\""},
        BadLine{"download", "needs [--replace] FILE"},
        BadLine{"download --force week.tmr", "download does not take \"--force\""},
        BadLine{"upload --force", "upload needs [--force] FILE"},
        BadLine{"import week.txt", "import needs [--date YYYY-MM-DD] TEXT FILE"},
        BadLine{"sun-update --date porch.txt",
                "--date needs a date YYYY-MM-DD that exists, not \"porch.txt\""},
        BadLine{"sun-update --date 2026-12-21 --date=2026-12-22 porch.txt", "--date given twice"},
        BadLine{"sun-update a.txt b.txt", "not also \"b.txt\""},
        BadLine{"upload --date 2026-12-21 week.tmr", "upload does not take \"--date\""},
        BadLine{"--location 52.52 events", "--location needs LAT,LON"},
        BadLine{"--location", "--location needs LAT,LON"},
        BadLine{"show a.tmr b.tmr", "not also \"b.tmr\""},
        BadLine{"monitor --xml", "monitor does not take \"--xml\""}));

TEST(HelpText, ShowsTheUsageAndEveryCommand) {
    const std::string help = HelpText();
    // Searching backwards from position 0 can match only at the start, so this means that the help
    // begins with the usage line.
    EXPECT_EQ(help.rfind(UsageLine, 0), 0u);
    for (const char* command :
         {"on UNIT", "off UNIT", "dim UNIT LEVEL", "time", "set-clock", "events", "base-house",
          "set-base-house --yes LETTER", "upload [--force] FILE", "download [--replace] FILE",
          "show FILE", "export FILE", "import [--date YYYY-MM-DD] TEXT FILE",
          "sun-update [--date YYYY-MM-DD] TEXT", "monitor [--json]"}) {
        // The summary follows on the same line, or on the next for a long one.
        const auto at = help.find(std::string("  ") + command);
        // The two leading spaces keep "base-house" from matching inside "set-base-house".
        ASSERT_NE(at, std::string::npos) << command;
        // Skips the two spaces and the command: for "time" that is at + 6. A longer word or a
        // further argument without a space before it then fails the check.
        const char after = help[at + 2 + std::string(command).size()];
        EXPECT_TRUE(after == ' ' || after == '\n') << command;
    }
}

TEST(SunCommandLines, TakeTheLocationBeforeTheCommandAndTheDateAfterIt) {
    const ParsedCommandLine update =
        Parse("--location 52.52,13.405 sun-update --date 2026-12-21 porch.txt");
    ASSERT_TRUE(update.arguments) << update.error;
    EXPECT_EQ(update.arguments->command, CtlCommand::SunUpdate);
    EXPECT_EQ(update.arguments->textFile, "porch.txt");
    ASSERT_TRUE(update.arguments->location.has_value());
    EXPECT_DOUBLE_EQ(update.arguments->location->latitude, 52.52);
    EXPECT_DOUBLE_EQ(update.arguments->location->longitude, 13.405);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. An empty date compares unequal, so no separate check for a value is needed.
    EXPECT_EQ(update.arguments->date, (LocalDate{2026, 12, 21}));

    // The same options written with "=", with a negative latitude, and with --date between the two
    // operands, which must not disturb their order.
    const ParsedCommandLine import =
        Parse("--location=-33.87,151.21 import a.txt --date=2026-06-21 b.tmr");
    ASSERT_TRUE(import.arguments) << import.error;
    EXPECT_EQ(import.arguments->command, CtlCommand::Import);
    EXPECT_EQ(import.arguments->textFile, "a.txt");
    EXPECT_EQ(import.arguments->file, "b.tmr");
    EXPECT_EQ(import.arguments->date, (LocalDate{2026, 6, 21}));
    EXPECT_DOUBLE_EQ(import.arguments->location->latitude, -33.87);

    // Without them: the location from mivra.ini, the date today.
    const ParsedCommandLine plain = Parse("sun-update porch.txt");
    ASSERT_TRUE(plain.arguments) << plain.error;
    EXPECT_FALSE(plain.arguments->location.has_value());
    EXPECT_FALSE(plain.arguments->date.has_value());
}

}  // namespace
