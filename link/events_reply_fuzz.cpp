// Fuzz target: any bytes as the controller's events reply, walked into a timer
// table as an upload does. A table that comes back must be made only of the
// bytes the walk consumed: written back as a reply it gives those bytes again;
// the checksum after the events holds as the upload's rule says, and the reply
// is whole exactly when that byte came and holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/fuzz_require.h"
#include "link/events_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const Byte> reply(data, size);
    const std::optional<TimerTableImage> table = DecodeEventsReply(reply);
    if (!table) {
        Require(EventsChecksumHolds(reply));  // nothing to hold against
        Require(!EventsReplyWhole(reply));
        return 0;
    }

    std::vector<Byte> again;
    Byte setSum = 0;  // the unit's checksum: the set events' bytes alone
    int set = 0;
    for (int n = 0; n < TimerEventCount; ++n) {
        const TimerFrame& entry = (*table)[static_cast<std::size_t>(n)];
        if (entry == EmptyEventEntry(n)) {
            again.push_back(0xFF);
            continue;
        }
        Require(IsSetEntry(entry));
        const AddressPair address = EventAddress(n);
        Require(entry.addressLow == address.addressLow && entry.addressHigh == address.addressHigh);
        Require(entry.checksum == EventChecksum(entry.event));
        Require(entry.event.mode != 0xFF);  // such a byte marks an empty event
        const std::array<Byte, 8> eventBytes = ToBytes(entry.event);
        again.insert(again.end(), eventBytes.begin(), eventBytes.end());
        setSum = static_cast<Byte>(setSum + Checksum(eventBytes));
        ++set;
    }
    Require(size >= EventsReplyStart + again.size());
    for (std::size_t k = 0; k < again.size(); ++k) Require(again[k] == data[EventsReplyStart + k]);
    // The byte after the events, when it came and any event is set, must be the
    // set events' sum, or the sum with the empty events' 0xFF counted in.
    const std::size_t end = EventsReplyStart + again.size();
    const bool holds =
        size == end || set == 0 || data[end] == setSum || data[end] == Checksum(again);
    Require(EventsChecksumHolds(reply) == holds);
    Require(EventsReplyWhole(reply) == (size > end && holds));
    return 0;
}
