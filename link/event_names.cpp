/*
 * Looks up names and codes by scanning the constant tables of the header, so both directions share
 * one source. Modes and functions go through two templates, while days need their own loops for
 * the extra mode flag.
 */
#include "link/event_names.h"

namespace {

template <std::size_t N>
const char* NameOf(const std::array<CodeName, N>& names, Byte code) {
    for (const CodeName& name : names)
        if (name.code == code) return name.text;
    return nullptr;
}

template <std::size_t N>
std::optional<Byte> CodeOf(const std::array<CodeName, N>& names, std::string_view text) {
    for (const CodeName& name : names)
        if (text == name.text) return name.code;
    return std::nullopt;
}

}  // namespace

const char* DayBitsName(Byte days) {
    // Without the modeFlag test, day bits 0 would match "Today", whose days field is also 0.
    for (const DayName& name : DayNames)
        if (name.modeFlag == 0 && name.days == days) return name.text;
    return nullptr;
}

const char* OneTimeDayName(Byte mode) {
    // Table order settles a mode with both flags set: Today is listed before Tomorrow and wins.
    for (const DayName& name : DayNames)
        if (name.modeFlag != 0 && (mode & name.modeFlag) != 0) return name.text;
    return "Past event";
}

const char* ModeName(Byte mode) {
    return NameOf(ModeNames, mode);
}

const char* FunctionName(Byte function) {
    return NameOf(FunctionNames, function);
}

const DayName* FindDayName(std::string_view text) {
    for (const DayName& name : DayNames)
        if (text == name.text) return &name;
    return nullptr;
}

std::optional<Byte> ModeFromName(std::string_view text) {
    return CodeOf(ModeNames, text);
}

std::optional<Byte> FunctionFromName(std::string_view text) {
    return CodeOf(FunctionNames, text);
}
