// A timer file's 128 records as text a person can read and edit, and back.
//
// One line per event that is not an empty record of zeros:
//   Event 5 Mon-Fri 07:30 Normal On House code B Unit 12
//   Event 6 Today 22:00 Security Dim 7 House code A Unit 1
//   Event 4 Everyday dusk+00:30 not-before 17:00 Normal On House code A Unit 3
//   Event 7 clear          (download clears event 7 in the controller)
//   Event 8 not set        (empty, as an upload leaves an empty event)
//   Event 9 bytes FFFF...  (the 28-byte record as it stands, 56 hex digits)
// A dim step is the slider's, 0 (dim) to 10 (bright), as `mivractl dim` takes
// it; "Level 0..15" gives the controller's own level (15 the dimmest), which
// older files use and which reads the same as ever. A time may follow the sun
// (sun/sun_time_words.h); it becomes that date's time at the location.
//   No events              (the schedule holds no event: download clears them all)
// Blank lines are allowed and '#' starts a comment. Words may be in any case.
// A text with no event line at all (empty, or comments only) is refused: it is
// far more often a file or message that went wrong than a wish to clear every
// event, so that wish is written out as "No events", alone.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/events_reply.h"
#include "sun/location.h"
#include "sun/sun_time_words.h"

// Where and for which date the sun times of a text come to a time of day.
struct SunTimesFor {
    std::optional<Location> location;
    std::string noLocation = NoLocationText;  // said when a sun time has no location
    LocalDate date = LocalToday();
};

// The events whose time follows the sun, by event number.
using SunWordsByEvent = std::map<int, SunTimeWords>;

// A record's 28 bytes as 56 hex digits, upper case.
std::string RecordHex(const TimerFrame& frame);

// The text of a whole table. Every record comes back from ImportTimerText byte
// for byte: in words where the words rebuild it exactly, else as its bytes. An
// event with sun words is written with them in place of its time.
std::string ExportTimerText(const TimerTableImage& table, const SunWordsByEvent& sunWords = {});

// The readable lines of the set records (command byte 3), one per event, as
// the events report words them; records the words do not fit still read as
// "Bad day", "Bad mode" or "Bad stat".
std::vector<std::string> ShowTimerLines(const TimerTableImage& table);

struct TimerTextError {
    int line = 0;
    std::string word;  // empty when the line ended where a word was expected
    std::string expected;
    std::string problem;  // instead of `expected`: a word that is right but cannot be used
    // Instead of all of the above: what is wrong with the text as a whole (past
    // the bounds of text_lines.h, or no event line in it).
    std::string whole;
};

// The line that says a schedule holds no event on purpose.
inline constexpr const char* NoEventsLine = "No events";

struct TimerTextImport {
    std::optional<TimerTableImage> table;  // set when every line was read
    SunWordsByEvent sunWords;              // the events among them that follow the sun
    TimerTextError error;                  // the first wrong line otherwise
};

// Reads the text a line at a time, so that no file needs to be held whole.
class TimerTextImporter {
  public:
    explicit TimerTextImporter(SunTimesFor sun = {}) : sun_(std::move(sun)) {}
    // One line, without its newline. False at the first wrong line, or at a
    // sun time that has no location or no time on that date; lines added
    // after it are not read.
    bool AddLine(const std::string& line);
    // Events not named stay 28 zero bytes.
    TimerTextImport Result() const;

  private:
    SunTimesFor sun_;
    TimerTableImage table_{};
    SunWordsByEvent sunWords_;
    std::array<int, TimerEventCount> givenOn_{};  // the line each event came on
    int firstEventLine_ = 0;
    int noEventsLine_ = 0;  // where "No events" stood, if it did
    int number_ = 0;
    std::optional<TimerTextError> error_;
};

// The whole text at once, within the bounds of text_lines.h (what import reads
// from a file), so that a text far too long is refused at its bound. Stops
// where the importer stops.
TimerTextImport ImportTimerText(std::string_view text, const SunTimesFor& sun = {});

// "line 4: \"Munday\": expected a day ..." for a message; what was written is
// shown printable (log/printable_text.h).
std::string ErrorText(const TimerTextError& error);
