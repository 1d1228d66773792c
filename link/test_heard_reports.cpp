/*
 * Collects the reports a link delivers as hex text and compares them with those a simulator log
 * names as sent. ListenFor adds to heard_, and NotHeard takes that away from what SentIn finds, so
 * the listening has to come first.
 */
#include "link/test_heard_reports.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "tools/hex_bytes.h"

void HeardReportsLog::ListenFor(std::chrono::milliseconds during) {
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + during;
    // The deadline is looked at only between calls to Listen, so a call begun just before it still
    // adds its reports.
    while (std::chrono::steady_clock::now() < end)
        for (const HeardReport& report : listening_.Listen(20ms, [] { return true; }).reports)
            heard_.push_back(cp290sim::hexBytes(report.bytes));
}

std::vector<std::string> HeardReportsLog::SentIn(const std::string& simLog) {
    std::vector<std::string> sent;
    std::istringstream lines(simLog);
    // What follows the marker is compared as text, so the log must write its hex just as hexBytes
    // does.
    const std::string marker = "fault unsolicited report: ";
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t at = line.find(marker); at != std::string::npos)
            sent.push_back(line.substr(at + marker.size()));
    return sent;
}

std::vector<std::string> HeardReportsLog::NotHeard(const std::string& simLog) const {
    std::vector<std::string> sent = SentIn(simLog);
    std::vector<std::string> heard = heard_;
    std::sort(sent.begin(), sent.end());
    std::sort(heard.begin(), heard.end());
    std::vector<std::string> missing;
    // Both lists must be sorted for this, and duplicates count: a report sent three times and
    // heard twice is missing once.
    std::set_difference(sent.begin(), sent.end(), heard.begin(), heard.end(),
                        std::back_inserter(missing));
    return missing;
}

std::string HeardReportsLog::HeardText() const {
    std::string text = "heard:\n";
    for (const std::string& report : heard_) text += report + "\n";
    return text;
}
