// Fuzz target: any bytes as the reply to the clock request and to the events
// request. Every report text must be one whole log line (the log counts lines by
// their newlines), and the events report and the upload walk must agree on
// whether a reply was whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "fuzz/fuzz_require.h"
#include "link/events_reply.h"
#include "link/reply_decoding.h"

namespace {

bool EndsWithOneNewline(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const Byte> reply(data, size);

    const std::optional<std::string> time = ClockTimeText(reply);
    const std::optional<std::string> house = BaseHouseText(reply);
    Require(time.has_value() == (size >= ClockReplyEnd));
    Require(house.has_value() == (size >= ClockReplyEnd));
    if (time)
        Require(time->rfind("CP290 Control Unit time is ", 0) == 0 && time->ends_with("\n\n"));
    if (house) {
        Require(EndsWithOneNewline(*house));
        const char letter = (*house)[house->size() - 2];
        Require(letter == '?' || (letter >= '@' && letter <= 'P'));
    }

    const std::vector<std::string> lines = EventsReportLines(reply);
    Require(lines.size() <= static_cast<std::size_t>(TimerEventCount));
    for (std::size_t n = 0; n < lines.size(); ++n) {
        Require(EndsWithOneNewline(lines[n]));
        Require(lines[n].rfind("Event " + std::to_string(n) + " ", 0) == 0);
    }
    const bool whole = lines.size() == static_cast<std::size_t>(TimerEventCount);
    Require(whole == DecodeEventsReply(reply).has_value());
    return 0;
}
