// What a mivractl command line asks for, read without touching the port or
// any file, so every wrong line is refused before anything happens.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/unit_address.h"
#include "sun/sun_times.h"

enum class CtlCommand {
    Help,
    Version,
    On,
    Off,
    Dim,
    Time,
    SetClock,
    Events,
    BaseHouse,
    SetBaseHouse,
    Upload,
    Download,
    Show,
    Export,
    Import,
    Monitor,
    SunUpdate,
};

struct CtlArguments {
    CtlCommand command = CtlCommand::Help;
    std::string commandWord;           // as given: "on", "set-clock", ...
    std::optional<std::string> port;   // --port NAME
    std::optional<Location> location;  // --location LAT,LON
    std::optional<LocalDate> date;     // import, sun-update: --date YYYY-MM-DD
    UnitAddress address;               // on, off, dim
    int level = 0;                     // dim: 0..10, the dialogs' slider position
    char baseHouse = 'A';              // set-base-house
    bool yes = false;                  // set-base-house --yes
    bool replace = false;              // download --replace
    bool force = false;                // upload --force
    bool json = false;                 // monitor --json
    std::string file;                  // the timer file
    std::string textFile;              // import, sun-update: the text to read
};

struct ParsedCommandLine {
    std::optional<CtlArguments> arguments;
    std::string error;  // what was wrong, when arguments is empty
};

inline constexpr const char* UsageLine =
    "usage: mivractl [--port NAME] [--location LAT,LON] COMMAND [ARGUMENTS]";

// Follows a wrong command line's usage, for the whole story.
inline constexpr const char* HelpPointer = "Run \"mivractl --help\" for every command and option.";

// The words after the program's name.
ParsedCommandLine ParseCommandLine(std::span<const std::string_view> words);

// The usage line and every command, for --help.
std::string HelpText();
