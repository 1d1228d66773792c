// Command line of cp290-sim.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cp290sim {

struct SimOptions {
    std::string linkPath;  // --link: symbolic link to the pty slave
    bool pacing = true;    // off with --no-pacing
    std::chrono::milliseconds lineDelay{500};
    std::string logPath;  // empty: stderr
    bool clockSet = false;
    char baseHouse = 'A';
    std::string eventsPath;  // timer file to preload
    std::string statePath;

    // Faults.
    bool silent = false;
    std::optional<std::size_t> silentAfter;
    std::optional<std::size_t> cut;
    std::optional<std::size_t> noise;
    std::optional<std::size_t> longer;
    std::optional<std::chrono::milliseconds> reportsEvery;
    // With --reports MIN-MAX: each interval drawn between reportsEvery and this.
    std::optional<std::chrono::milliseconds> reportsEveryMax;
    double rate = 1.0;          // --rate: the share of 600 baud the unit sends at
    bool garbledClock = false;  // --garbled-clock: a clock reply out of range
    std::chrono::milliseconds
        eventGap{};         // --event-gap: pause before each event of the events reply
    bool streamFF = false;  // --stream-ff: 0xFF whenever nothing else goes out
    std::optional<std::size_t> hangupAfter;
};

struct ParsedCommandLine {
    SimOptions options;
    bool helpRequested = false;
};

// Throws std::invalid_argument with a message for the user on a bad command line.
ParsedCommandLine parseCommandLine(std::span<const std::string_view> args);

extern const char* const kUsage;

}  // namespace cp290sim
