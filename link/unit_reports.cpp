/*
 * Turns a controller report into a UnitReport and writes that as a line of text or as JSON.
 * DecodeUnitReport checks the bytes before it reads any field, and both writers share the helpers
 * for local time and function names.
 */
#include "link/unit_reports.h"

#include <algorithm>
#include <ctime>

#include "link/event_words.h"
#include "link/frame_layout.h"

namespace {

std::vector<int> UnitsOf(Byte units9to16, Byte units1to8) {
    std::vector<int> units;
    for (int unit = 1; unit <= 16; ++unit) {
        const Byte bits = unit <= 8 ? units1to8 : units9to16;
        // The highest bit is the lowest unit of each byte: unit 3 is 0x20 in units1to8, unit 12 is
        // 0x10 in units9to16.
        const int bit = 0x80 >> ((unit - 1) % 8);
        if ((bits & bit) != 0) units.push_back(unit);
    }
    return units;
}

std::string FunctionText(Byte function) {
    const char* word = FunctionName(function);
    // A code without a name still gives readable text, such as "Function 7".
    return word ? word : "Function " + std::to_string(function);
}

std::string LocalTime(std::chrono::system_clock::time_point when, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // strftime returns 0 when the text does not fit, which makes the result empty.
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

// ISO 8601 wants the offset as +01:00, strftime gives +0100.
std::string IsoTime(std::chrono::system_clock::time_point when) {
    std::string text = LocalTime(when, "%Y-%m-%dT%H:%M:%S%z");
    // Without the size check, an empty text would make the insert position wrap around.
    if (text.size() >= 5) text.insert(text.size() - 2, ":");
    return text;
}

}  // namespace

std::optional<UnitReport> DecodeUnitReport(std::span<const Byte> bytes,
                                           std::chrono::system_clock::time_point when) {
    // The length is tested first, and the fixed positions below are read only after both tests
    // pass.
    if (bytes.size() != UnitReportLength || !IsUnitReport(bytes)) return std::nullopt;
    UnitReport report;
    report.when = when;
    report.status = bytes[ReplyStatusAt];
    const Byte houseFunction = bytes[ReportHouseFunctionAt];
    // One byte holds both values: 0x62 splits into 0x60, house A, and 2, the function On.
    report.house = HouseLetter(static_cast<Byte>(houseFunction & 0xF0), '?');
    report.function = static_cast<Byte>(houseFunction & 0x0F);
    report.units = UnitsOf(bytes[ReportUnitsHighAt], bytes[ReportUnitsLowAt]);
    report.baseHouse = HouseLetter(bytes[ReportBaseHouseAt], '?');
    return report;
}

std::string ReportLine(const UnitReport& report) {
    std::string text = LocalTime(report.when, "%Y-%m-%d %H:%M:%S") + " House code " + report.house;
    // A report that names no unit gets neither word, so the function follows the house directly.
    if (report.units.size() == 1) text += " Unit";
    if (report.units.size() > 1) text += " Units";
    for (std::size_t i = 0; i < report.units.size(); ++i)
        text += (i == 0 ? " " : ",") + std::to_string(report.units[i]);
    return text + " " + FunctionText(report.function);
}

std::string ReportJson(const UnitReport& report) {
    std::string units;
    for (std::size_t i = 0; i < report.units.size(); ++i)
        units += (i == 0 ? "" : ",") + std::to_string(report.units[i]);
    return "{\"time\":\"" + IsoTime(report.when) + "\",\"house\":\"" + report.house +
           "\",\"units\":[" + units + "],\"function\":\"" + FunctionText(report.function) +
           "\",\"function_code\":" + std::to_string(report.function) + ",\"base_house\":\"" +
           report.baseHouse + "\",\"status\":" + std::to_string(report.status) + "}";
}
