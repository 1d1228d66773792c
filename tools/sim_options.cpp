/*
 * Turns the command line into a SimOptions and holds the usage text. parseCommandLine walks the
 * arguments once from left to right, and an ArgReader hands an option the argument after it when
 * it needs a value. Bad input ends the parse with std::invalid_argument, so a caller never gets
 * half-filled options.
 */
#include "sim_options.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "cp290_codes.h"

namespace cp290sim {

// The limits quoted here are enforced separately below, such as 0.05..2 in fractionFor, so both
// places must change together.
const char* const kUsage =
    "usage: cp290-sim [options]\n"
    "Plays a CP290 controller on a pseudo-terminal; prints \"cp290-sim: <slave path>\".\n"
    "  --link PATH          symbolic link PATH to the slave (removed at exit)\n"
    "  --no-pacing          send and receive at full speed instead of 600 baud\n"
    "  --line-delay MS      powerline time before a direct command's report (500)\n"
    "  --log FILE           log destination (default stderr)\n"
    "  --clock-set          start with the clock already set (status 1)\n"
    "  --base-house L       initial base house letter A..P (A)\n"
    "  --events FILE        preload the timer events from a timer file\n"
    "  --state-file PATH    keep the unit's state in PATH as text\n"
    "faults:\n"
    "  --silent             never answer\n"
    "  --silent-after N     answer the first N frames, then nothing\n"
    "  --cut N              every reply stops after N bytes\n"
    "  --noise N            every reply is replaced by N random bytes\n"
    "  --longer N           every reply has N bytes 0x00 more after its status byte\n"
    "  --reports SECONDS    send an unsolicited key report every SECONDS (or MIN-MAX:\n"
    "                       each time a random interval between the two)\n"
    "  --rate FRACTION      send at FRACTION of 600 baud (0.05..2), a slow or fast unit\n"
    "  --garbled-clock      the clock reply reads hour 40 and minute 77 (checksum kept)\n"
    "  --event-gap MS       pause MS before each event of the events reply\n"
    "  --stream-ff          send 0xFF whenever nothing else goes out (paced line)\n"
    "  --hangup-after N     hang up after N bytes of the first reply, then exit\n";

namespace {

// A cursor over the arguments that borrows them, so they must outlive it. Option names are passed
// in only to word the error messages.
class ArgReader {
  public:
    explicit ArgReader(std::span<const std::string_view> args) : args_(args) {}

    bool done() const { return next_ >= args_.size(); }
    // Does no bounds check: done() must be false before the call.
    std::string_view take() { return args_[next_++]; }

    // Takes the next argument whatever it looks like: in "--log --silent", "--silent" becomes the
    // log path.
    std::string_view valueFor(std::string_view option) {
        if (done()) throw std::invalid_argument(std::string(option) + " needs a value");
        return take();
    }

    std::size_t countFor(std::string_view option, std::size_t minimum = 0) {
        const std::string_view text = valueFor(option);
        std::size_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that does not fit, so the end check is what
        // refuses "12ms". An empty text, a minus sign and an overflowing number are refused as
        // well.
        if (error != std::errc{} || end != text.data() + text.size() || value < minimum) {
            throw std::invalid_argument(std::string(option) + ": bad number \"" +
                                        std::string(text) + "\"");
        }
        return value;
    }

    std::chrono::milliseconds secondsFor(std::string_view option) {
        return secondsIn(option, valueFor(option));
    }

    double fractionFor(std::string_view option) {
        const std::string_view text = valueFor(option);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Written as a negated >= so that "nan", which from_chars accepts, is refused: it would
        // pass a plain "value < 0.05". The lower limit also keeps SimLoop's division by the rate
        // well defined; at 0.05 a byte takes 20 times its normal time.
        if (error != std::errc{} || end != text.data() + text.size() || !(value >= 0.05) ||
            value > 2.0) {
            throw std::invalid_argument(std::string(option) + ": expected 0.05..2, not \"" +
                                        std::string(text) + "\"");
        }
        return value;
    }

    // Static because --reports converts two halves of one argument, without moving the cursor.
    static std::chrono::milliseconds secondsIn(std::string_view option, std::string_view text) {
        double seconds = 0;
        // The lower limit makes the result at least 1 ms, so the report interval cannot be zero.
        // The negated >= refuses "nan" here too.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // Upper bound keeps the conversion to milliseconds in range.
        if (error != std::errc{} || end != text.data() + text.size() || !(seconds >= 0.001) ||
            seconds > 1e6) {
            throw std::invalid_argument(std::string(option) + ": bad number of seconds \"" +
                                        std::string(text) + "\"");
        }
        // Rounds to the nearest millisecond: 1.2346 gives 1235, where truncating would give 1234.
        return std::chrono::milliseconds(std::llround(seconds * 1000));
    }

  private:
    std::span<const std::string_view> args_;
    std::size_t next_ = 0;
};

}  // namespace

ParsedCommandLine parseCommandLine(std::span<const std::string_view> args) {
    ParsedCommandLine parsed;
    SimOptions& o = parsed.options;
    ArgReader in(args);
    while (!in.done()) {
        const std::string_view arg = in.take();
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after a help request, so a bad argument later on the line still
            // throws.
            parsed.helpRequested = true;
        } else if (arg == "--link") {
            o.linkPath = in.valueFor(arg);
        } else if (arg == "--no-pacing") {
            o.pacing = false;
        } else if (arg == "--line-delay") {
            o.lineDelay = std::chrono::milliseconds(in.countFor(arg));
        } else if (arg == "--log") {
            o.logPath = in.valueFor(arg);
        } else if (arg == "--clock-set") {
            o.clockSet = true;
        } else if (arg == "--base-house") {
            const std::string_view letter = in.valueFor(arg);
            // The length is tested first, so letter[0] is not read from an empty value.
            if (letter.size() != 1 || !houseByteForLetter(letter[0])) {
                throw std::invalid_argument("--base-house: expected a letter A..P");
            }
            // Clearing bit 0x20 turns 'c' (0x63) into 'C' (0x43) and leaves 'C' alone. This holds
            // only for letters, hence the check before it.
            o.baseHouse = static_cast<char>(letter[0] & ~0x20);  // upper case
        } else if (arg == "--events") {
            o.eventsPath = in.valueFor(arg);
        } else if (arg == "--state-file") {
            o.statePath = in.valueFor(arg);
        } else if (arg == "--silent") {
            o.silent = true;
        } else if (arg == "--silent-after") {
            o.silentAfter = in.countFor(arg);
        } else if (arg == "--cut") {
            // Zero is allowed and empties the replies, while --noise and --longer need at least 1.
            o.cut = in.countFor(arg);
        } else if (arg == "--noise") {
            o.noise = in.countFor(arg, 1);
        } else if (arg == "--longer") {
            o.longer = in.countFor(arg, 1);
        } else if (arg == "--reports") {
            const std::string_view text = in.valueFor(arg);
            // "2-5" splits into 2 and 5 seconds. Without a dash, find gives npos and substr
            // returns the whole text as the interval. A leading dash leaves an empty first half,
            // which secondsIn refuses.
            const std::size_t dash = text.find('-');
            o.reportsEvery = ArgReader::secondsIn(arg, text.substr(0, dash));
            if (dash != std::string_view::npos) {
                // Left unset for a single value, which SimLoop takes as a fixed interval.
                o.reportsEveryMax = ArgReader::secondsIn(arg, text.substr(dash + 1));
                // SimLoop draws from a uniform distribution between the two, which requires MIN
                // not above MAX; equal values are fine.
                if (*o.reportsEveryMax < *o.reportsEvery)
                    throw std::invalid_argument("--reports: MIN-MAX with MIN above MAX");
            }
        } else if (arg == "--rate") {
            o.rate = in.fractionFor(arg);
        } else if (arg == "--event-gap") {
            o.eventGap = std::chrono::milliseconds(in.countFor(arg));
        } else if (arg == "--garbled-clock") {
            o.garbledClock = true;
        } else if (arg == "--stream-ff") {
            o.streamFF = true;
        } else if (arg == "--hangup-after") {
            // With 0 the first reply is emptied and the hang-up follows without any of its bytes.
            o.hangupAfter = in.countFor(arg);
        } else {
            // There are no positional arguments, so a stray word ends up here too.
            throw std::invalid_argument("unknown option \"" + std::string(arg) + "\"");
        }
    }
    return parsed;
}

}  // namespace cp290sim
