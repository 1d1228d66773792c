// Reading the controller's reply to the events request into a timer table.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "link/frame_layout.h"
#include "link/timer_table.h"

// The table that an events reply describes: from byte 7 on, per event in order,
// one byte 0xFF for an empty event or its 8 event bytes. An empty event becomes
// the sync run and zeros with the event number itself in byte 17; a set one a
// ready-to-send frame. `reply` holds only the bytes that arrived; nothing when
// the walk over all 128 events needs a byte beyond them.
std::optional<TimerTableImage> DecodeEventsReply(std::span<const Byte> reply);

// How far a walk over the events got: how many events it passed, where the
// byte after the last of them sits, how many were set and the sum of their bytes.
struct EventsWalk {
    int walked = 0;
    std::size_t end = EventsReplyStart;
    int set = 0;
    Byte setSum = 0;
};
// Called for each event the walk passes, in order: its number and its 8 event
// bytes, or an empty span for an event reported empty (one byte 0xFF).
using EventVisitor = std::function<void(int event, std::span<const Byte> eventBytes)>;
// The one walk over an events reply, which the upload, the events report and
// the exchange's progress all use: from byte 7 on, event by event, stopping at
// the first event that did not come whole.
EventsWalk WalkEvents(std::span<const Byte> reply, const EventVisitor& visit = {});

// The events end with the unit's checksum byte: the 8-bit sum of the set
// events' bytes (a unit that also counts the 0xFF of each empty event is taken
// too). When no event is set any byte there holds: units are not known to agree
// on it, and an empty controller's first upload must not be refused. True also
// when the walk does not complete or that byte did not come (a reply cut just
// after its events is still whole); false when a byte came there that does not
// match, as when a report the controller sent of its own landed inside the
// reply and shifted everything after it.
bool EventsChecksumHolds(std::span<const Byte> reply);

// The whole events reply: every event walked, then a checksum byte that holds.
bool EventsReplyWhole(std::span<const Byte> reply);
