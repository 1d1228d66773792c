/*
 * Turns the words of a command line into a command with its checked arguments, or into one message
 * saying what is wrong with them. ParseCommandLine reads the options before the command word,
 * looks the word up in a table and hands the rest to ReadCommand. That takes out a date where the
 * command allows one, sorts what remains into flags and plain words, and checks both against what
 * the command takes before it reads a value. Reading stops at the first error. The table also
 * feeds the error messages and HelpText, so a command's wording is kept in one place.
 */
#include "ctl/command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "sun/location.h"

namespace {

// Three readers heed this word: ParseCommandLine, TakeDate and Split. ParseCommandLine takes it
// off when it comes before the command and puts it back for the other two.
constexpr std::string_view OptionsEnd = "--";

// The arguments text serves twice: HelpText prints it, and CheckShape builds "needs ..." and
// "takes ..." messages from it, so it must read well in both. It is only shown; the flags and word
// counts really accepted are set in ReadCommand's switch and must be changed along with it.
struct CommandShape {
    const char* name;
    CtlCommand command;
    const char* arguments;  // as the usage shows them
    const char* summary;
};

// The size must equal the number of rows: a larger one would compile and leave rows with a null
// name, which FindCommand would compare and HelpText print. The order here is the order of the
// help.
constexpr std::array<CommandShape, 15> Commands = {{
    {"on", CtlCommand::On, "UNIT", "switch a module on (UNIT is A1 .. P16)"},
    {"off", CtlCommand::Off, "UNIT", "switch a module off"},
    {"dim", CtlCommand::Dim, "UNIT LEVEL", "dim a module; LEVEL 0 (dim) .. 10 (bright)"},
    {"time", CtlCommand::Time, "", "print the controller's clock"},
    {"set-clock", CtlCommand::SetClock, "", "set the controller's clock to this computer's"},
    {"events", CtlCommand::Events, "", "print the controller's 128 timer events"},
    {"base-house", CtlCommand::BaseHouse, "", "print the controller's base house code"},
    {"set-base-house", CtlCommand::SetBaseHouse, "--yes LETTER",
     "set the base house code (clears all events)"},
    {"upload", CtlCommand::Upload, "[--force] FILE",
     "write the controller's events to a timer file"},
    {"download", CtlCommand::Download, "[--replace] FILE",
     "a timer file's events to the controller"},
    {"show", CtlCommand::Show, "FILE", "print a timer file's set events"},
    {"export", CtlCommand::Export, "FILE", "print a timer file as editable text"},
    {"import", CtlCommand::Import, "[--date YYYY-MM-DD] TEXT FILE",
     "write a timer file from such text"},
    {"sun-update", CtlCommand::SunUpdate, "[--date YYYY-MM-DD] TEXT",
     "send the text's sun times that changed"},
    {"monitor", CtlCommand::Monitor, "[--json]", "print the controller's own reports as they come"},
}};

// The match is exact and minds case, so "On" is not found. The pointer leads into the constant
// table and stays valid for the whole run; null means no such command.
const CommandShape* FindCommand(std::string_view name) {
    for (const CommandShape& shape : Commands)
        if (name == shape.name) return &shape;
    return nullptr;
}

// An empty first member marks a failure, with the message beside it. Successful returns are the
// reverse: the arguments and an empty message.
ParsedCommandLine Wrong(std::string what) {
    return {std::nullopt, std::move(what)};
}

std::string Quoted(std::string_view word) {
    return "\"" + std::string(word) + "\"";
}

// The command's own words: its flags taken out, the rest in order.
struct CommandWords {
    // Views into the caller's words, not copies. ReadCommand picks them by position, so their
    // order matters.
    std::vector<std::string_view> plain;
    std::vector<std::string_view> flags;
};

// A flag is "-" and a letter or a second "-"; "-1" is a (wrong) number, left
// for the argument's own check to name.
bool IsFlag(std::string_view word) {
    // A lone "-" is plain. Leaving "-5" plain lets "dim A1 -5" be answered with the range of LEVEL
    // instead of an unknown flag. The cast is needed because isdigit is undefined for negative
    // char values.
    return word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]));
}

// Every word after "--" is plain, so a file may be named "-x.tmr".
CommandWords Split(std::span<const std::string_view> words) {
    CommandWords split;
    bool optionsEnded = false;
    for (std::string_view w : words) {
        // Only the first "--" is dropped; a second one is a plain word like what surrounds it.
        if (!optionsEnded && w == OptionsEnd) {
            optionsEnded = true;
            continue;
        }
        (!optionsEnded && IsFlag(w) ? split.flags : split.plain).push_back(w);
    }
    return split;
}

// Checks the flags against those the command takes and the count of the rest.
std::string CheckShape(const CommandShape& shape, const CommandWords& words,
                       std::initializer_list<std::string_view> allowedFlags, std::size_t count) {
    // Flags are checked before the count, so a mistyped flag is named even when words are missing
    // too. An empty result promises exactly `count` plain words, which is what lets ReadCommand
    // index them without a further check.
    for (std::string_view flag : words.flags) {
        bool known = false;
        for (std::string_view allowed : allowedFlags) known = known || flag == allowed;
        if (!known) return std::string(shape.name) + " does not take " + Quoted(flag);
    }
    if (words.plain.size() < count) return std::string(shape.name) + " needs " + shape.arguments;
    // The first word too many is the one at index `count`: for "on A1 A2" the count is 1, and the
    // message reads: on takes UNIT, not also "A2".
    if (words.plain.size() > count)
        return std::string(shape.name) + " takes " +
               (count == 0 ? std::string("no arguments") : std::string(shape.arguments)) +
               ", not also " + Quoted(words.plain[count]);
    return {};
}

// Tells only whether the flag is there, so giving it twice is the same as giving it once.
bool HasFlag(const CommandWords& words, std::string_view flag) {
    for (std::string_view f : words.flags)
        if (f == flag) return true;
    return false;
}

// Takes "--date YYYY-MM-DD" (or "--date=YYYY-MM-DD") out of the words before "--".
std::string TakeDate(std::vector<std::string_view>& words, CtlArguments& a) {
    // Both forms are removed wherever they stand before "--", so a date may come before, between
    // or after the file names.
    for (std::size_t i = 0; i < words.size() && words[i] != OptionsEnd; ++i) {
        std::string_view value;
        std::size_t count = 1;
        if (words[i] == "--date") {
            if (i + 1 >= words.size()) return "--date needs a date YYYY-MM-DD";
            value = words[i + 1];
            count = 2;
        } else if (words[i].starts_with("--date=")) {
            value = words[i].substr(7);
        } else {
            continue;
        }
        // Tested before the new value is read, so a second --date is refused even when it repeats
        // the same day.
        if (a.date) return "--date given twice";
        a.date = ParseLocalDate(value);
        if (!a.date) return "--date needs a date YYYY-MM-DD that exists, not " + Quoted(value);
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i),
                    words.begin() + static_cast<std::ptrdiff_t>(i + count));
        // The erased words' successor now stands at i, and the loop's own step must land on it. At
        // i = 0 this wraps to the largest value and the step brings it back to 0, which unsigned
        // arithmetic allows.
        --i;
    }
    return {};
}

// The arguments come in by value, already holding the port and location read before the command;
// this fills in the rest and returns them.
ParsedCommandLine ReadCommand(CtlArguments a, const CommandShape& shape,
                              std::span<const std::string_view> given) {
    a.command = shape.command;
    a.commandWord = shape.name;
    std::vector<std::string_view> rest(given.begin(), given.end());
    // This must come before Split, which would put "--date" among the flags and its value among
    // the plain words: "import --date 2024-06-21 a.txt b.tmr" would then count three plain words
    // instead of two. For other commands --date stays in and CheckShape refuses it.
    if (shape.command == CtlCommand::Import || shape.command == CtlCommand::SunUpdate)
        if (std::string wrong = TakeDate(rest, a); !wrong.empty()) return Wrong(wrong);
    const CommandWords words = Split(rest);
    std::string wrong;
    switch (shape.command) {
        case CtlCommand::On:
        case CtlCommand::Off:
        case CtlCommand::Dim: {
            const std::size_t count = shape.command == CtlCommand::Dim ? 2 : 1;
            wrong = CheckShape(shape, words, {}, count);
            if (!wrong.empty()) return Wrong(wrong);
            const auto address = ParseUnit(words.plain[0]);
            if (!address)
                return Wrong("UNIT must be a house letter and a unit number, A1 .. P16, not " +
                             Quoted(words.plain[0]));
            a.address = *address;
            if (count == 2) {
                const auto level = ParseLevel(words.plain[1]);
                if (!level) return Wrong("LEVEL must be 0 .. 10, not " + Quoted(words.plain[1]));
                a.level = *level;
            }
            return {a, {}};
        }
        case CtlCommand::SetBaseHouse: {
            wrong = CheckShape(shape, words, {"--yes"}, 1);
            if (!wrong.empty()) return Wrong(wrong);
            const std::string_view letter = words.plain[0];
            // A word of any length but one becomes '\0', which lies below 'A', so "AB" and an
            // empty word fail the same range check as a wrong letter. A small letter is accepted
            // and stored as a capital.
            const char upper =
                letter.size() == 1
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])))
                    : '\0';
            if (upper < 'A' || upper > 'P')
                return Wrong("LETTER must be a house letter A .. P, not " + Quoted(letter));
            // Asked last, so a wrong letter is reported before the missing consent.
            if (!HasFlag(words, "--yes"))
                return Wrong(
                    "set-base-house needs --yes: the controller clears every timer event "
                    "when its base house code changes");
            a.baseHouse = upper;
            a.yes = true;
            return {a, {}};
        }
        case CtlCommand::Download:
            wrong = CheckShape(shape, words, {"--replace"}, 1);
            // Flags are read even when the check failed; the message is returned after the switch
            // and these arguments are then dropped.
            a.replace = HasFlag(words, "--replace");
            break;
        case CtlCommand::Monitor:
            wrong = CheckShape(shape, words, {"--json"}, 0);
            a.json = HasFlag(words, "--json");
            break;
        case CtlCommand::Import:
            wrong = CheckShape(shape, words, {}, 2);
            break;
        case CtlCommand::Upload:
            wrong = CheckShape(shape, words, {"--force"}, 1);
            a.force = HasFlag(words, "--force");
            break;
        case CtlCommand::Show:
        case CtlCommand::Export:
            wrong = CheckShape(shape, words, {}, 1);
            break;
        case CtlCommand::SunUpdate:
            wrong = CheckShape(shape, words, {}, 1);
            // The guard matters: with no word given, plain is empty and has no first element. The
            // common code below stores the same word in file as well.
            if (wrong.empty()) a.textFile = std::string(words.plain[0]);
            break;
        // Commands without words or flags end here: time, set-clock, events and base-house. A new
        // command that takes either needs a case of its own.
        default:
            wrong = CheckShape(shape, words, {}, 0);
            break;
    }
    if (!wrong.empty()) return Wrong(wrong);
    // Import alone has two files, the text to read first and the timer file to write second.
    if (shape.command == CtlCommand::Import) {
        a.textFile = std::string(words.plain[0]);
        a.file = std::string(words.plain[1]);
    } else if (!words.plain.empty()) {
        a.file = std::string(words.plain[0]);
    }
    return {a, {}};
}

}  // namespace

// The words must begin after the program's own name, since the first one that is not an option is
// taken as the command.
ParsedCommandLine ParseCommandLine(std::span<const std::string_view> words) {
    CtlArguments a;
    std::size_t i = 0;
    bool optionsEnded = false;
    for (; i < words.size(); ++i) {
        const std::string_view w = words[i];
        if (w == OptionsEnd) {
            optionsEnded = true;
            // The break skips the loop's own step, so i is moved on here to the command word.
            ++i;
            break;
        }
        // Help and version win over whatever follows them, right or wrong, but an error in an
        // earlier word has already been returned.
        if (w == "--help" || w == "-h") {
            a.command = CtlCommand::Help;
            return {a, {}};
        }
        if (w == "--version") {
            a.command = CtlCommand::Version;
            return {a, {}};
        }
        if (w == "--port") {
            if (i + 1 >= words.size() || words[i + 1].empty())
                return Wrong("--port needs a port name (COM1 .. COM4 or a device path)");
            // Steps over the value, whatever it looks like. A later --port replaces an earlier
            // one.
            a.port = std::string(words[++i]);
            continue;
        }
        if (w.starts_with("--port=")) {
            if (w.size() == 7)
                return Wrong("--port needs a port name (COM1 .. COM4 or a device path)");
            a.port = std::string(w.substr(7));
            continue;
        }
        if (w == "--location" || w.starts_with("--location=")) {
            // "--location" is 10 characters long, so a longer word is the form with "=", whose
            // value starts at character 11. In the two-word form the next word is taken
            // unexamined, so a southern latitude such as "-33.9,151.2" is not mistaken for an
            // option.
            const bool joined = w.size() > 10;
            if (!joined && (i + 1 >= words.size() || words[i + 1].empty()))
                return Wrong(
                    "--location needs LAT,LON in decimal degrees, north and east positive");
            const std::string_view value = joined ? w.substr(11) : words[++i];
            a.location = ParseLocation(value);
            if (!a.location)
                return Wrong(
                    "--location needs LAT,LON in decimal degrees (latitude -90 .. 90, "
                    "longitude -180 .. 180, north and east positive), not " +
                    Quoted(value));
            continue;
        }
        if (w.size() > 1 && w[0] == '-') return Wrong("unknown option " + Quoted(w));
        break;
    }
    if (i >= words.size()) return Wrong("no command given");
    const CommandShape* shape = FindCommand(words[i]);
    if (shape == nullptr) return Wrong("unknown command " + Quoted(words[i]));
    // Options ended before the command end them for its words too.
    std::vector<std::string_view> rest(words.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                       words.end());
    // With "-- show -x.tmr" the rest becomes "--" and "-x.tmr"; Split drops the first and keeps
    // "-x.tmr" as a plain word, where it would otherwise be refused as a flag.
    if (optionsEnded) rest.insert(rest.begin(), OptionsEnd);
    // Looked for before the command's words are checked, so "dim --help" shows the help and does
    // not complain of a missing UNIT.
    for (std::string_view w : rest) {
        if (w == OptionsEnd) break;
        if (w == "--help" || w == "-h") {
            a.command = CtlCommand::Help;
            return {a, {}};
        }
    }
    return ReadCommand(a, *shape, rest);
}

std::string HelpText() {
    std::string text = std::string(UsageLine) +
                       "\n\nDrives an X10 CP290 controller on a serial line, and reads and writes\n"
                       "its timer files.\n\nOptions:\n"
                       "  --port NAME   COM1 .. COM4 or a device path; without it BaseComm of\n"
                       "                mivra.ini in the current folder, else COM1\n"
                       "  --location LAT,LON  where sun times are computed, in decimal degrees,\n"
                       "                north and east positive; without it Latitude= and\n"
                       "                Longitude= of mivra.ini\n"
                       "  --help        this text\n"
                       "  --version     the program's version\n"
                       "  --            ends the options: what follows is a command's word or\n"
                       "                file, even one starting with \"-\"\n\nCommands:\n";
    for (const CommandShape& shape : Commands) {
        std::string left = std::string("  ") + shape.name;
        if (*shape.arguments != '\0') left += std::string(" ") + shape.arguments;
        // A long command line puts its summary on a line of its own.
        if (left.size() > 30) left += "\n";
        // Summaries start at column 32. "  on UNIT" has 9 characters and is padded to 32. The
        // import line has 38, so it gets a line break, making 39, and 32 spaces after it, 71 in
        // all. The limit of 30 above leaves at least two spaces before a summary on the same line.
        left.resize(
            left.back() == '\n' ? left.size() + 32 : std::max<std::size_t>(left.size() + 2, 32),
            ' ');
        text += left + shape.summary + "\n";
    }
    text +=
        "\n--replace reads the controller's events first, sends only those that differ\n"
        "from the file and clears those the file does not set.\n"
        "upload keeps a FILE that holds set events when the controller holds none\n"
        "(one that lost its memory, a faulty line): --force replaces it all the same.\n"
        "A timer file is exactly 3584 bytes (128 records of 28); show, export and\n"
        "download refuse a file of any other size. import reads at most 1 MiB, in\n"
        "lines of at most 4096 characters.\n"
        "\nA text schedule's time may follow the sun: dawn, sunrise, sunset or dusk\n"
        "(dawn and dusk are civil twilight), with an offset (dusk+00:30,\n"
        "sunrise-00:15) and bounds (not-before 17:00, not-after 23:00). import\n"
        "writes that day's times into the timer file and keeps the words in\n"
        "FILE.sun beside it, which export reads back; the text stays the source, and\n"
        "sun-update TEXT, run daily from cron, keeps the controller's times in step;\n"
        "--date gives another day than today.\n"
        "\nExit status: 0 done; 1 the controller did not answer as expected, or a file\n"
        "could not be read or written, or standard output could not be written;\n"
        "2 a wrong command line; 3 the port cannot be opened.\n";
    return text;
}
