// For tests: sets TZ (and the C library's idea of the zone) while one of these
// lives, and puts the old one back. Programs a test starts inherit it. Zones
// are best given as POSIX rules ("CET-1CEST,M3.5.0,M10.5.0/3"), which need no
// zone database.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class TimeZoneForTest {
  public:
    explicit TimeZoneForTest(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        had_ = std::getenv("TZ") != nullptr;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneForTest() {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TimeZoneForTest(const TimeZoneForTest&) = delete;
    TimeZoneForTest& operator=(const TimeZoneForTest&) = delete;

  private:
    std::string old_;
    bool had_ = false;
};
