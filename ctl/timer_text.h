// A timer file's 128 records as text a person can read and edit, and back.
//
// One line per event that is not an empty record of zeros:
//   Event 5 Mon-Fri 07:30 Normal On Level 0 House code B Unit 12
//   Event 6 Today 22:00 Security Dim Level 11 House code A Unit 1
//   Event 7 clear          (download clears event 7 in the controller)
//   Event 8 not set        (empty, as an upload leaves an empty event)
//   Event 9 bytes FFFF...  (the 28-byte record as it stands, 56 hex digits)
// Blank lines are allowed and '#' starts a comment. Words may be in any case.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "schedule/events_reply.h"

// The text of a whole table. Every record comes back from ImportTimerText byte
// for byte: in words where the words rebuild it exactly, else as its bytes.
std::string ExportTimerText(const TimerTableImage& table);

// The readable lines of the set records (command byte 3), one per event, as
// the events report words them; records the words do not fit still read as
// "Bad day", "Bad mode" or "Bad stat".
std::vector<std::string> ShowTimerLines(const TimerTableImage& table);

struct TimerTextError {
    int line = 0;
    std::string word;  // empty when the line ended where a word was expected
    std::string expected;
};

struct TimerTextImport {
    std::optional<TimerTableImage> table;  // set when every line was read
    TimerTextError error;                  // the first wrong line otherwise
};

// Reads the text a line at a time, so that no file needs to be held whole.
class TimerTextImporter {
  public:
    // One line, without its newline. False at the first wrong line; lines
    // added after it are not read.
    bool AddLine(const std::string& line);
    // Events not named stay 28 zero bytes.
    TimerTextImport Result() const;

  private:
    TimerTableImage table_{};
    std::array<int, TimerEventCount> givenOn_{};  // the line each event came on
    int number_ = 0;
    std::optional<TimerTextError> error_;
};

// The whole text at once. Stops at the first wrong line.
TimerTextImport ImportTimerText(const std::string& text);

// "line 4: \"Munday\": expected a day ..." for a message.
std::string ErrorText(const TimerTextError& error);
