#include "dialogs/port_choices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A folder standing for /dev: adapters that are plugged in, a ttyS with a
// terminal behind it (a pseudo-terminal), and ttyS names with none.
class PortChoicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mivra-dev-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dev = pattern;
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);

        fs::create_directories(dev / "serial" / "by-id");
        for (const char* name : {"ttyUSB1", "ttyUSB0", "ttyACM0", "ttyS1", "tty0", "console"})
            std::ofstream(dev / name) << "";
        fs::create_symlink(::ptsname(master), dev / "ttyS0");
        fs::create_symlink(dev / "no-such-port", dev / "ttyS2");
        fs::create_symlink("../../ttyUSB0",
                           dev / "serial" / "by-id" / "usb-FTDI_FT232R-if00-port0");
    }
    void TearDown() override {
        ::close(master);
        fs::remove_all(dev);
    }
    std::string In(const std::string& name) const { return (dev / name).string(); }

    fs::path dev;
    int master = -1;
};

TEST_F(PortChoicesTest, ListsAdaptersAndTheTtySThatOpen) {
    EXPECT_EQ(SerialDevicesIn(dev),
              (std::vector<std::string>{In("serial/by-id/usb-FTDI_FT232R-if00-port0"),
                                        In("ttyUSB0"), In("ttyUSB1"), In("ttyACM0"), In("ttyS0")}));
    EXPECT_EQ(SerialDevicesIn(dev / "missing"), std::vector<std::string>{});
}

// COM1..COM4 first in that order, the devices next, and a port set earlier
// that is none of these last, so that the list starts the same way always.
TEST_F(PortChoicesTest, OffersCom1ToCom4FirstAndThePortNowSetOnce) {
    const std::vector<std::string> present = {"COM1",
                                              "COM2",
                                              "COM3",
                                              "COM4",
                                              In("serial/by-id/usb-FTDI_FT232R-if00-port0"),
                                              In("ttyUSB0"),
                                              In("ttyUSB1"),
                                              In("ttyACM0"),
                                              In("ttyS0")};
    struct Case {
        std::string current;
        bool listedAlready;
    };
    const Case cases[] = {
        {"COM3", true},
        {In("ttyUSB1"), true},
        {"/dev/serial/by-id/usb-unplugged-if00", false},  // set earlier, not plugged in now
        {"ttyUSB7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        std::vector<std::string> expected = present;
        if (!c.listedAlready) expected.push_back(c.current);
        EXPECT_EQ(PortChoices(c.current, dev), expected);
    }
}

}  // namespace
