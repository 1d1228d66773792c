/*
 * Turns either form of a schedule into a whole timer table or an error text, never both: text goes
 * through ImportTimerText, a file is cut into fixed-size records.
 */
#include "mqtt/schedule_payload.h"

#include <cstring>

SchedulePayload ScheduleFromText(std::string_view text, const SunTimesFor& sun) {
    const TimerTextImport imported = ImportTimerText(text, sun);
    if (!imported.table) return {std::nullopt, ErrorText(imported.error)};
    return {imported.table, ""};
}

SchedulePayload ScheduleFromTimerFile(std::string_view bytes) {
    constexpr std::size_t whole = static_cast<std::size_t>(TimerEventCount) * TimerFrameSize;
    // Checked before the loop, which copies a full record each time without looking at the length
    // again: 128 records of 28 bytes make 3584.
    if (bytes.size() != whole)
        return {std::nullopt, "a timer file is " + std::to_string(whole) + " bytes, not " +
                                  std::to_string(bytes.size())};
    TimerTableImage table{};
    for (std::size_t n = 0; n < table.size(); ++n) {
        TimerFrameBytes record{};
        std::memcpy(record.data(), bytes.data() + n * TimerFrameSize, TimerFrameSize);
        table[n] = FrameFromBytes(record);
    }
    return {table, ""};
}
