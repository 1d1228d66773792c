/*
 * Keeps the sun words of imported events in a text file beside the timer file, which itself holds
 * just clock times. Writing puts each event's record, in hex, at the end of its line; reading
 * compares that with the record now in the table and takes the words only when they agree. An
 * event changed since the import therefore falls back to its stored time. Both directions return
 * an empty string on success and a message otherwise.
 */
#include "ctl/sun_side_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "files/replace_file.h"
#include "files/text_lines.h"
#include "log/printable_text.h"
#include "schedule/timer_file_io.h"

namespace {

std::optional<int> EventNumber(const std::string& word) {
    // Three digits at most, so the sum below cannot overflow.
    if (word.empty() || word.size() > 3) return std::nullopt;
    int n = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n >= TimerEventCount) return std::nullopt;
    return n;
}

// Lets a record typed in lower-case hex still match.
std::string UpperCase(std::string word) {
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return word;
}

}  // namespace

std::string SunSideFilePath(const std::string& timerFile) {
    return timerFile + ".sun";
}

std::string ReadSunSideFile(const std::string& timerFile, const TimerTableImage& table,
                            SunWordsByEvent& words) {
    const std::string path = SunSideFilePath(timerFile);
    std::error_code error;
    // No file simply means that no event has sun words.
    if (!std::filesystem::exists(path, error)) return {};
    std::string text;
    if (std::string failed = ReadTextFile(path, text); !failed.empty()) return failed;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // Without a # find gives npos and the whole line is kept; a line that is only a comment
        // ends up with no words and is skipped.
        std::istringstream in(line.substr(0, line.find('#')));
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        if (w.empty()) continue;
        const auto event = w.size() > 1 && w[0] == "Event" ? EventNumber(w[1]) : std::nullopt;
        const SunTimeParse sun =
            event ? ParseSunTimeWords(std::span<const std::string>(w).subspan(2)) : SunTimeParse{};
        // The index of the first word after the sun time. In "Event 4 dusk+00:30 record FFFF..."
        // one word is used, so end is 3 and the five words make the line tied.
        const std::size_t end = sun.words ? 2 + sun.used : 0;
        // A line that stops after the sun time is accepted, but with no record to compare its
        // words are not used.
        const bool older = end == w.size();
        // The size is tested first, which keeps w[end] and w[end + 1] inside the list.
        const bool tied = end + 2 == w.size() && w[end] == "record";
        if (!event || !sun.words || !(older || tied))
            return path + ": line " + std::to_string(number) +
                   ": expected Event N, a sun time and the event's record, such as Event 4 "
                   "dusk+00:30 record FFFF...";
        if (tied && UpperCase(w[end + 1]) == RecordHex(table[static_cast<std::size_t>(*event)]))
            words[*event] = *sun.words;
    }
    return {};
}

std::string WriteSunSideFile(const std::string& timerFile, const TimerTableImage& table,
                             const SunWordsByEvent& words) {
    const std::string path = SunSideFilePath(timerFile);
    // An old file must not outlive an import without sun times; one that was never there is no
    // error.
    if (words.empty()) {
        if (std::remove(path.c_str()) != 0 && errno != ENOENT)
            return "cannot remove " + path + ": " + std::strerror(errno);
        return {};
    }
    // The name is shown printable: a newline in it would start a line of its own.
    std::string text = "# The sun times of the events in " + PrintableText(timerFile) +
                       ", which holds the times they came to on one date.\n"
                       "# mivractl import writes this file and export reads it; the text "
                       "schedule stays the source.\n"
                       "# Each line ends with its event's record as imported: once the event "
                       "changes, its line is not used.\n";
    for (const auto& [event, sun] : words)
        text += "Event " + std::to_string(event) + " " + SunTimeText(sun) + " record " +
                RecordHex(table[static_cast<std::size_t>(event)]) + "\n";
    if (std::string failed = ReplaceFileWhole(path, text); !failed.empty())
        return "cannot write " + path + ": " + failed;
    return {};
}
