// Where each byte stands in the frames sent to the controller and in what it
// sends back: the one place the protocol's offsets are named. The frame
// builder, the reply's shape, its decoding and the report framer read them
// here; no program lays out frame bytes itself.
#pragma once

#include <cstddef>

// Frames to the controller: sixteen 0xFF, then the command byte.
inline constexpr std::size_t SyncLength = 16;
inline constexpr std::size_t CommandByteAt = 16;
// The longest frame: a timer event's.
inline constexpr std::size_t LongestFrame = 28;

// Set base house code: the house code and a zero.
inline constexpr std::size_t BaseHouseCodeAt = 17;
inline constexpr std::size_t BaseHouseFrameLength = 19;

// Set clock: minute, hour, the day's bit, then the sum of those three.
inline constexpr std::size_t ClockMinuteAt = 17;
inline constexpr std::size_t ClockHourAt = 18;
inline constexpr std::size_t ClockDayAt = 19;
inline constexpr std::size_t ClockChecksumAt = 20;
inline constexpr std::size_t SetClockFrameLength = 21;

// A direct command: level and function, house code, both unit bytes, then the
// sum of those four.
inline constexpr std::size_t DirectLevelFunctionAt = 17;
inline constexpr std::size_t DirectHouseAt = 18;
inline constexpr std::size_t DirectUnitsHighAt = 19;  // units 9..16
inline constexpr std::size_t DirectUnitsLowAt = 20;   // units 1..8
inline constexpr std::size_t DirectChecksumAt = 21;
inline constexpr std::size_t DirectSummedBytes = 4;  // from DirectLevelFunctionAt on
inline constexpr std::size_t DirectFrameLength = 22;

// The two questions (the clock, the events): the command byte alone.
inline constexpr std::size_t QueryFrameLength = 17;

// Every reply from the controller: six 0xFF, then the status byte.
inline constexpr std::size_t ReplySyncLength = 6;
inline constexpr std::size_t ReplyStatusAt = 6;
// The acknowledgement: the sync run and the status byte alone.
inline constexpr std::size_t AcknowledgementLength = 7;

// A unit's report of a powerline transmission: house and function, both unit
// bytes, the base house code, then the sum of those four.
inline constexpr std::size_t ReportHouseFunctionAt = 7;
inline constexpr std::size_t ReportUnitsHighAt = 8;  // units 9..16
inline constexpr std::size_t ReportUnitsLowAt = 9;   // units 1..8
inline constexpr std::size_t ReportBaseHouseAt = 10;
inline constexpr std::size_t ReportSummedBytes = 4;  // from ReportHouseFunctionAt on
inline constexpr std::size_t UnitReportLength = 12;

// The clock reply, shaped as a report: minute, hour, the day's bits, the base
// house code, then the sum of those four.
inline constexpr std::size_t ClockReplyMinuteAt = 7;
inline constexpr std::size_t ClockReplyHourAt = 8;
inline constexpr std::size_t ClockReplyDayAt = 9;
inline constexpr std::size_t ClockReplyBaseHouseAt = 10;
inline constexpr std::size_t ClockReplyChecksumAt = 11;
inline constexpr std::size_t ClockReplyLength = 12;

// The events reply: from byte 7 on, per event in order, one 0xFF for an empty
// event or its 8 bytes (mode, days, hour, minute, both unit bytes, house code,
// level and function), then the sum of the set events' bytes.
inline constexpr std::size_t EventsReplyStart = 7;
inline constexpr std::size_t EventBytes = 8;
inline constexpr std::size_t LongestEventsReply = EventsReplyStart + 128 * EventBytes + 1;
