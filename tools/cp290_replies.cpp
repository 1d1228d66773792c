/*
 * Assembles each reply as a header followed, for all but the plain acknowledgement, by a payload
 * and a checksum over that payload alone. The header stays outside the sum, so each builder makes
 * it first and passes the payload separately.
 */
#include "cp290_replies.h"

#include <span>

namespace cp290sim {
namespace {

// Must stay kReplyHeaderLength (7) bytes long: six sync bytes and the status.
Bytes header(std::uint8_t status) {
    Bytes out(6, kSync);
    out.push_back(status);
    return out;
}

// Appends `payload` and its checksum.
void appendChecked(Bytes& out, std::span<const std::uint8_t> payload) {
    // `payload` must not point into `out`, because growing the vector can invalidate the span.
    out.insert(out.end(), payload.begin(), payload.end());
    out.push_back(checksum(payload));
}

}  // namespace

Bytes acknowledgement(std::uint8_t status) {
    return header(status);
}

Bytes directReport(std::uint8_t status, std::uint8_t houseAndFunction, std::uint8_t units9to16,
                   std::uint8_t units1to8, std::uint8_t baseHouse) {
    Bytes out = header(status);
    const std::uint8_t payload[] = {houseAndFunction, units9to16, units1to8, baseHouse};
    appendChecked(out, payload);
    return out;
}

Bytes clockReply(std::uint8_t status, const ClockReading& clock, std::uint8_t baseHouse) {
    Bytes out = header(status);
    const std::uint8_t payload[] = {static_cast<std::uint8_t>(clock.minute),
                                    static_cast<std::uint8_t>(clock.hour), clock.day, baseHouse};
    appendChecked(out, payload);
    return out;
}

Bytes eventsReply(std::uint8_t status, const EventSlots& slots) {
    Bytes entries;
    for (const auto& slot : slots) {
        if (slot) {
            entries.insert(entries.end(), slot->begin(), slot->end());
        } else {
            // Keeps the slot's place, so later entries still count to the right slot number.
            entries.push_back(kSync);
        }
    }
    Bytes out = header(status);
    appendChecked(out, entries);
    return out;
}

}  // namespace cp290sim
