/*
 * Converts a table of timer records to text lines and back, and words the errors met on the way.
 * On import, ImportTimerText feeds lines to TimerTextImporter::AddLine, which splits them into
 * words, runs ReadLine over a LineReader and stores the resulting frame; Result then gives the
 * table or the first error. On export, RecordLine writes a record in words, reads that line back
 * with the same parser and falls back to hex when the bytes differ. The parsing functions record
 * an error in the LineReader before they return false, so their callers just pass the false on.
 */
#include "sun/timer_text.h"

#include <cctype>
#include <cstdio>
#include <span>
#include <sstream>

#include "files/text_lines.h"
#include "link/event_words.h"
#include "link/frames.h"
#include "log/printable_text.h"

namespace {

constexpr char DayExpected[] =
    "a day (Monday or Mon), a list (Mon,Wed,Fri), a range (Mon-Fri), Everyday, Today, "
    "Tomorrow or Past event; or clear, not set or bytes";
// Two hex digits per byte, so a 28-byte record takes 56.
constexpr std::size_t RecordHexDigits = 2 * TimerFrameSize;

// Takes one to three decimal digits and nothing else, so signs and spaces fail and the sum cannot
// pass 999 or overflow. Leading zeros are accepted ("007" is 7), and `highest` itself is still
// allowed.
std::optional<int> Number(const std::string& word, int highest) {
    if (word.empty() || word.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > highest) return std::nullopt;
    return value;
}

// Gives -1 for a character that is no hex digit, which ReadBytes tests before it combines two
// digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Filled step by step while a line is read. After a failed read it may hold an event number or sun
// words without a finished frame, so it must be used only when ReadLine gave true.
struct ParsedLine {
    int event = 0;
    TimerFrame frame{};
    std::optional<SunTimeWords> sun;  // when its time follows the sun
};

// Walks the words of one line; the first word that does not fit ends it.
class LineReader {
  public:
    LineReader(std::vector<std::string> words, int line) : words_(std::move(words)), line_(line) {}

    // The clamp is needed because Skip does not check its count, and a subspan that starts past
    // the end is undefined. The span points into words_, so it must not outlive the reader.
    std::span<const std::string> Rest() const {
        return std::span<const std::string>(words_).subspan(std::min(next_, words_.size()));
    }
    void Skip(std::size_t count) { next_ += count; }

    bool AtEnd() const { return next_ >= words_.size(); }
    // At the end this refers to the member none_, so the reference stays valid as long as the
    // reader does. Words come from Words(), which yields no empty ones, so an empty result means
    // the end of the line.
    const std::string& Peek() const { return AtEnd() ? none_ : words_[next_]; }
    std::string Take() { return AtEnd() ? std::string{} : words_[next_++]; }
    // A mismatch leaves the position alone, so callers can try one alternative after another on
    // the same word.
    bool TakeIf(const char* word) {
        if (AtEnd() || !SameWord(words_[next_], word)) return false;
        ++next_;
        return true;
    }
    // Records what was expected at the current word and gives false.
    bool Fail(std::string expected) {
        // The values follow the order of the members in TimerTextError: line, word, expected,
        // problem, whole. `whole` stays empty, since ErrorText would otherwise show it instead of
        // the line and word.
        error_ = {line_, Peek(), std::move(expected), {}, {}};
        return false;
    }
    bool Keyword(const char* word) { return TakeIf(word) || Fail(std::string("\"") + word + "\""); }
    // For callers whose wrong word is not the current one, such as ReadBytes, which has by then
    // taken every word of the line.
    bool FailAt(std::string word, std::string expected) {
        error_ = {line_, std::move(word), std::move(expected), {}, {}};
        return false;
    }
    // Records what was expected `ahead` words past the current one.
    bool FailAhead(std::size_t ahead, std::string expected) {
        const std::span<const std::string> rest = Rest();
        // An index past the last word gives an empty word, which ErrorText shows as "end of line".
        return FailAt(ahead < rest.size() ? rest[ahead] : std::string{}, std::move(expected));
    }
    // A right word that cannot be used here, and why.
    bool Refuse(std::string problem) {
        error_ = {line_, Peek(), {}, std::move(problem), {}};
        return false;
    }
    bool End() { return AtEnd() || Fail("the end of the line"); }
    const TimerTextError& Error() const { return error_; }

  private:
    std::vector<std::string> words_;
    std::size_t next_ = 0;
    int line_;
    std::string none_;
    TimerTextError error_;
};

bool ReadNumber(LineReader& in, int highest, const std::string& expected, int& value) {
    const auto number = Number(in.Peek(), highest);
    if (!number) return in.Fail(expected);
    // The word is taken only after it passed, because Fail names the word at the current position.
    in.Take();
    value = *number;
    return true;
}

// A sun time becomes that date's time at the location; the words are kept.
bool ReadSunTime(LineReader& in, Cp290Request& request, ParsedLine& parsed,
                 const SunTimesFor& sun) {
    // This looks at the remaining words without taking them, so wrongAt counts from the first sun
    // word and not from the start of the line.
    const SunTimeParse words = ParseSunTimeWords(in.Rest());
    if (!words.words) return in.FailAhead(words.wrongAt, words.expected);
    // Both refusals come before Skip, so the error names the first sun word, such as "dusk+00:30",
    // and not what follows the time.
    if (!sun.location) return in.Refuse(sun.noLocation);
    const ResolvedTime time = ResolveSunTime(*words.words, *sun.location, sun.date);
    if (!time.minuteOfDay) return in.Refuse(time.whyNot);
    in.Skip(words.used);
    // Minute 1026 of the day becomes 17 (1026 / 60) and 6 (1026 % 60), so 17:06.
    request.hour = *time.minuteOfDay / 60;
    request.minute = *time.minuteOfDay % 60;
    parsed.sun = words.words;
    return true;
}

bool ReadTime(LineReader& in, Cp290Request& request, ParsedLine& parsed, const SunTimesFor& sun) {
    if (IsSunTimeWord(in.Peek())) return ReadSunTime(in, request, parsed, sun);
    const std::string word = in.Peek();
    const auto colon = word.find(':');
    const char* expected =
        "a time HH:MM from 00:00 to 23:59, or dawn, sunrise, sunset or dusk with an offset "
        "such as +00:30 if wanted";
    // The colon and what follows must be three characters, so minutes need two digits: "7:05" has
    // 4 - 1 = 3 and passes, while "7:5" has 3 - 1 = 2 and fails.
    if (colon == std::string::npos || word.size() - colon != 3) return in.Fail(expected);
    const auto hour = Number(word.substr(0, colon), 23);
    const auto minute = Number(word.substr(colon + 1), 59);
    // Number would take three digits, so the position of the colon has to rule out an hour like
    // "007".
    if (!hour || !minute || colon > 2) return in.Fail(expected);
    in.Take();
    request.hour = *hour;
    request.minute = *minute;
    return true;
}

// "Level 0..15", the controller's own level; a dim step 0..10 on the slider's
// scale after Dim; nothing for level 0 after On or Off.
bool ReadLevel(LineReader& in, Cp290Request& request) {
    int level = 0;
    if (in.TakeIf("Level")) {
        if (!ReadNumber(in, 15, "a level from 0 to 15", level)) return false;
        // The level sits in the upper four bits of the byte: level 11 becomes 0xB0, leaving the
        // lower four for the function.
        request.level = static_cast<Byte>(level << 4);
        return true;
    }
    // request.function must be set before this call. After On or Off a missing level means 0 and
    // no word is taken; after Dim the step is required.
    if (request.function != FunctionDim) {
        request.level = 0;
        return true;
    }
    int step = 0;
    if (!ReadNumber(in, 10, "a dim step from 0 (dim) to 10 (bright), or Level 0..15", step))
        return false;
    request.level = LevelByteFromSlider(step);
    return true;
}

// The day word precedes the mode word, so a Today or Tomorrow flag is handed back in modeFlag for
// the caller to merge once the mode is known. With such a flag, as with "Past event", days stays
// 0.
bool ReadDays(LineReader& in, Cp290Request& request, Byte& modeFlag) {
    modeFlag = 0;
    request.days = 0;
    for (const DayName& name : DayNames) {
        // Names without a flag are passed over here. They are left to DaySetFromText, which also
        // reads lists and ranges.
        if (name.modeFlag != 0 && in.TakeIf(name.text)) {  // Today, Tomorrow
            modeFlag = name.modeFlag;
            return true;
        }
    }
    if (in.TakeIf("Past")) return in.Keyword("event");
    const auto days = DaySetFromText(in.Peek());
    if (!days) return in.Fail(DayExpected);
    in.Take();
    request.days = *days;
    return true;
}

bool ReadBytes(LineReader& in, ParsedLine& parsed) {
    // The digits may be written in groups: "FFFF FFFF ...".
    std::string hex;
    while (!in.AtEnd()) hex += in.Take();
    const std::string expected = std::to_string(RecordHexDigits) + " hex digits";
    // The length is checked before the digits are indexed below. The error names all groups joined
    // together, because they have already been taken from the reader.
    if (hex.size() != RecordHexDigits) return in.FailAt(hex, expected);
    TimerFrameBytes bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return in.FailAt(hex, expected);
        // The first digit is the upper half: "1E" gives 1 * 16 + 14 = 30.
        bytes[i] = static_cast<Byte>(high * 16 + low);
    }
    parsed.frame = FrameFromBytes(bytes);
    return true;
}

// An event in words becomes the frame that the Timers dialog's Set builds.
bool ReadEventWords(LineReader& in, ParsedLine& parsed, const SunTimesFor& sun) {
    Cp290Request request;
    request.commandByte = CommandSetEvent;
    request.eventNumber = parsed.event;
    Byte modeFlag = 0;
    if (!ReadDays(in, request, modeFlag) || !ReadTime(in, request, parsed, sun)) return false;

    const auto mode = ModeFromWord(in.Peek());
    if (!mode) return in.Fail("Normal, Security or Clear");
    in.Take();
    // Joins the two words that share the mode byte: "Today ... Security" gives ModeSecurity |
    // ModeToday.
    request.mode = static_cast<Byte>(*mode | modeFlag);

    const auto function = FunctionFromWord(in.Peek());
    if (!function) return in.Fail("On, Off or Dim");
    in.Take();
    request.function = *function;

    int unit = 0;
    // ReadLevel decides by request.function, so the function word has to be stored before this.
    if (!ReadLevel(in, request)) return false;

    if (!in.Keyword("House") || !in.Keyword("code")) return false;
    const std::string house = in.Peek();
    // The cast to unsigned char is required, since toupper is undefined for negative values and a
    // byte above 0x7F may be negative as a plain char.
    if (house.size() != 1 || std::toupper(static_cast<unsigned char>(house[0])) < 'A' ||
        std::toupper(static_cast<unsigned char>(house[0])) > 'P')
        return in.Fail("a house code letter from A to P");
    in.Take();
    request.houseLetter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(house[0])));

    if (!in.Keyword("Unit") || !ReadNumber(in, 16, "a unit from 0 to 16", unit)) return false;
    request.unit = unit;
    // A leftover word fails the line before any frame is built from it.
    if (!in.End()) return false;
    parsed.frame = BuildTimerFrame(request, KindSetEvent);
    return true;
}

// Reads the number first, then lets the next word choose the form: clear, not set, bytes, or else
// a full event in words. Each form takes the line to its end or fails.
bool ReadLine(LineReader& in, ParsedLine& parsed, const SunTimesFor& sun) {
    if (!in.Keyword("Event")) return false;
    if (!ReadNumber(in, TimerEventCount - 1, "an event number from 0 to 127", parsed.event))
        return false;
    // Caught here so that a bare "Event 5" is answered with the whole list of words that may
    // follow the number.
    if (in.AtEnd()) return in.Fail(DayExpected);
    if (in.TakeIf("clear")) {
        Cp290Request request;
        request.commandByte = CommandSetEvent;
        request.eventNumber = parsed.event;
        request.mode = ModeCleared;
        parsed.frame = BuildTimerFrame(request, KindClearEvent);
        // The frame is already stored when a trailing word makes this false, so the caller must
        // drop it, as AddLine and ParseOneLine do.
        return in.End();
    }
    if (in.TakeIf("not")) {
        if (!in.Keyword("set") || !in.End()) return false;
        // As an upload keeps an empty event.
        parsed.frame = EmptyEventEntry(parsed.event);
        return true;
    }
    if (in.TakeIf("bytes")) return ReadBytes(in, parsed);
    return ReadEventWords(in, parsed, sun);
}

// Needs exactly two words. "No events please" is therefore read as an event line and fails on
// "No", where "Event" is expected.
bool IsNoEventsLine(const std::vector<std::string>& words) {
    return words.size() == 2 && SameWord(words[0], "No") && SameWord(words[1], "events");
}

std::vector<std::string> Words(const std::string& line) {
    // Without a '#' find gives npos and substr keeps the whole line. Splitting on white space also
    // drops the '\r' of a line that ended in "\r\n".
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// The mode's word, its one-time flag left to the day's word.
const char* ModeWord(const EventRecord& e) {
    // The flags are set aside only when no weekday is given, as the day's word shows them only
    // then. With weekdays present they stay in the value that ModeName has to recognise.
    const Byte flags = e.days == 0 ? static_cast<Byte>(e.mode & (ModeToday | ModeTomorrow)) : 0;
    // With both flags set only ModeToday is removed, so ModeTomorrow remains in the value looked
    // up.
    const Byte today = (flags & ModeToday) != 0 ? ModeToday : flags;
    const char* mode = ModeName(static_cast<Byte>(e.mode & ~today));
    return mode ? mode : "Bad mode";
}

const char* FunctionWord(const EventRecord& e) {
    const char* function = FunctionName(e.levelFunction & 0x0F);
    return function ? function : "Bad stat";
}

// The events report's words for a set record, whatever its bytes.
std::string EventWords(int event, const TimerFrame& frame) {
    const EventRecord& e = frame.event;
    if (e == EventRecord{}) return "Event " + std::to_string(event) + " clear";
    char text[160];
    // Writes the level in every case, even 0 after On, unlike ScheduleWords, which leaves out what
    // ReadLevel fills in by itself.
    std::snprintf(text, sizeof text, "Event %d %s %02d:%02d %s %s Level %d House code %c Unit %d",
                  event, EventDaysText(e.mode, e.days).c_str(), e.hour, e.minute, ModeWord(e),
                  FunctionWord(e), e.levelFunction >> 4, HouseLetter(e.house, '?'),
                  UnitFromBytes(e.unitsLow, e.unitsHigh));
    return text;
}

// How a schedule says the level: nothing for level 0 after On or Off, the
// slider's step after Dim where the step gives the very level, else "Level N".
std::string LevelWords(const EventRecord& e) {
    const int level = e.levelFunction >> 4;
    const int function = e.levelFunction & 0x0F;
    // The words that are returned begin with a space, so this empty string leaves no double space
    // in the line.
    if (level == 0 && (function == FunctionOn || function == FunctionOff)) return "";
    // Checks the step by converting it back: after Dim, level 11 is step 3 and is written "Dim 3",
    // while level 13 comes from no step and is written "Dim Level 13".
    if (function == FunctionDim && LevelFromSlider(SliderFromLevel(level)) == level)
        return " " + std::to_string(SliderFromLevel(level));
    return " Level " + std::to_string(level);
}

// A schedule's words for a set record, with `time` where its time goes.
std::string ScheduleWords(int event, const TimerFrame& frame, const std::string& time) {
    const EventRecord& e = frame.event;
    if (e == EventRecord{}) return "Event " + std::to_string(event) + " clear";
    char text[200];
    std::snprintf(text, sizeof text, "Event %d %s %s %s %s%s House code %c Unit %d", event,
                  EventDaysText(e.mode, e.days).c_str(), time.c_str(), ModeWord(e), FunctionWord(e),
                  LevelWords(e).c_str(), HouseLetter(e.house, '?'),
                  UnitFromBytes(e.unitsLow, e.unitsHigh));
    return text;
}

// Out-of-range values are written as they are. A line with 32:32 is then refused by ReadTime,
// which makes RecordLine choose hex.
std::string ClockWords(const EventRecord& e) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", e.hour, e.minute);
    return text;
}

std::optional<ParsedLine> ParseOneLine(const std::string& line) {
    // Line number 0 does no harm, since the error is dropped and a failure becomes nullopt. No
    // location is needed either, as RecordLine passes clock times.
    LineReader in(Words(line), 0);
    ParsedLine parsed;
    if (!ReadLine(in, parsed, SunTimesFor{}) || !in.AtEnd()) return std::nullopt;
    return parsed;
}

// A record's line: its words when they give back the very same bytes, with
// its sun words in place of the time they came to.
std::string RecordLine(int event, const TimerFrame& frame, const SunTimeWords* sun) {
    std::string line = "Event " + std::to_string(event) + " not set";
    const bool set = IsSetEntry(frame);
    if (set) line = ScheduleWords(event, frame, ClockWords(frame.event));
    const auto again = ParseOneLine(line);
    // Words can lose detail, such as a second unit in the unit bytes or an address that is not the
    // event's own. Comparing the whole frame catches this, and the record is then written in hex.
    if (!again || again->event != event || again->frame != frame)
        return "Event " + std::to_string(event) + " bytes " + RecordHex(frame);
    // The sun words go in only after the clock version has proved exact, because reading them back
    // would need a location and date. A record written in hex or as "clear" loses its sun words.
    if (set && sun != nullptr && frame.event != EventRecord{})
        return ScheduleWords(event, frame, SunTimeText(*sun));
    return line;
}

}  // namespace

std::string RecordHex(const TimerFrame& frame) {
    std::string text;
    // Two digits and the terminating zero.
    char pair[3];
    for (Byte b : ToBytes(frame)) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

std::string ExportTimerText(const TimerTableImage& table, const SunWordsByEvent& sunWords) {
    std::string text =
        "# Event N DAY TIME Normal|Security|Clear On|Off|Dim [STEP] House code A..P Unit 0..16\n"
        "# DAY: Monday or Mon, a list Mon,Wed,Fri, a range Mon-Fri, Everyday, Today, Tomorrow\n"
        "# TIME: HH:MM, or dawn, sunrise, sunset or dusk with an offset (dusk+00:30) and\n"
        "#   not-before HH:MM, not-after HH:MM if wanted; dawn and dusk are civil twilight\n"
        "# STEP: after Dim 0 (dim) .. 10 (bright), as mivractl dim; Level 0..15 is the\n"
        "#   controller's own level (0 the brightest)\n"
        "# Event N clear: download clears the event; Event N not set: empty, as uploaded;\n"
        "# Event N bytes: the 28-byte record in hex. Events not listed are empty (zeros).\n"
        "# No events: a schedule without any, alone (a text without event lines is refused).\n";
    bool any = false;
    for (int event = 0; event < TimerEventCount; ++event) {
        const TimerFrame& frame = table[static_cast<std::size_t>(event)];
        // Import leaves events that are not named at zero, so a zero record can be left out
        // without loss.
        if (frame == TimerFrame{}) continue;
        const auto sun = sunWords.find(event);
        text += RecordLine(event, frame, sun == sunWords.end() ? nullptr : &sun->second) + "\n";
        any = true;
    }
    // An empty table reads back as itself, not as a text that lost its events.
    if (!any) text += std::string(NoEventsLine) + "\n";
    return text;
}

std::vector<std::string> ShowTimerLines(const TimerTableImage& table) {
    std::vector<std::string> lines;
    for (int event = 0; event < TimerEventCount; ++event) {
        const TimerFrame& frame = table[static_cast<std::size_t>(event)];
        if (IsSetEntry(frame)) lines.push_back(EventWords(event, frame));
    }
    return lines;
}

bool TimerTextImporter::AddLine(const std::string& line) {
    if (error_) return false;
    // Counted before blank and comment lines are passed over, so errors give the line number a
    // reader sees in the file.
    ++number_;
    std::vector<std::string> words = Words(line);
    if (words.empty()) return true;
    if (IsNoEventsLine(words)) {
        if (firstEventLine_ != 0) {
            error_ = TimerTextError{number_,
                                    words[0],
                                    "an event line: \"No events\" cannot stand beside the "
                                    "events of line " +
                                        std::to_string(firstEventLine_),
                                    {},
                                    {}};
            return false;
        }
        // A repeated "No events" is accepted as well and moves this to the later line.
        noEventsLine_ = number_;
        return true;
    }
    if (noEventsLine_ != 0) {
        error_ =
            TimerTextError{number_,
                           words[0],
                           "nothing past \"No events\" of line " + std::to_string(noEventsLine_) +
                               ", which says the schedule holds no event",
                           {},
                           {}};
        return false;
    }
    // Copied before the words are moved into the reader, for the duplicate message below.
    const std::string eventWord = words.size() > 1 ? words[1] : std::string{};
    LineReader reader(std::move(words), number_);
    ParsedLine parsed;
    if (!ReadLine(reader, parsed, sun_)) {
        error_ = reader.Error();
        return false;
    }
    // ReadLine has limited the event to 0..127, so the index fits. Lines count from 1, which
    // leaves 0 free to mean "not given yet".
    int& first = givenOn_[static_cast<std::size_t>(parsed.event)];
    if (first != 0) {
        error_ = TimerTextError{
            number_,
            eventWord,
            "an event not given before (it is on line " + std::to_string(first) + ")",
            {},
            {}};
        return false;
    }
    // The table and these marks change only once the line has passed every check, so a refused
    // line leaves no trace in them.
    first = number_;
    if (firstEventLine_ == 0) firstEventLine_ = number_;
    table_[static_cast<std::size_t>(parsed.event)] = parsed.frame;
    if (parsed.sun) sunWords_[parsed.event] = *parsed.sun;
    return true;
}

TimerTextImport TimerTextImporter::Result() const {
    TimerTextImport result;
    // An error comes first and leaves the table unset, even when earlier lines were good.
    if (error_) {
        result.error = *error_;
    } else if (firstEventLine_ == 0 && noEventsLine_ == 0) {
        result.error.whole = std::string(
                                 "no event line; a schedule that is to hold no event "
                                 "says so on a line of its own: ") +
                             NoEventsLine;
    } else {
        result.table = table_;
        result.sunWords = sunWords_;
    }
    return result;
}

TimerTextImport ImportTimerText(std::string_view text, const SunTimesFor& sun) {
    TimerTextImporter importer(sun);
    TextLines lines(text);
    // Stops when the lines run out, when TextLines meets a bound, or when AddLine refuses a line.
    // The checks below tell these cases apart.
    for (std::string line; lines.Next(line) && importer.AddLine(line);) {
    }
    // Must come before Result, which knows nothing of the bound and would return a table holding
    // just the lines read so far.
    if (!lines.Error().empty()) {
        TimerTextImport past;
        past.error.whole = lines.Error();
        return past;
    }
    return importer.Result();
}

std::string ErrorText(const TimerTextError& error) {
    if (!error.whole.empty()) return error.whole;
    // The word comes straight from the input and may hold control characters, so it is made
    // printable before it is quoted.
    const std::string word =
        error.word.empty() ? "end of line" : "\"" + PrintableText(error.word) + "\"";
    const std::string what = error.problem.empty() ? "expected " + error.expected : error.problem;
    return "line " + std::to_string(error.line) + ": " + word + ": " + what;
}
