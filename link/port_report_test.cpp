/*
 * Runs OpenPortAndReport on one link against a simulated controller's port and several names that
 * cannot be opened, checking the port's state and the log after each.
 */
#include "link/port_report.h"

#include <gtest/gtest.h>

#include <string>

#include "link/serial_port.h"
#include "link/test_report_log.h"
#include "tools/sim_process.h"

namespace {

TEST(PortReportTest, APortThatCannotBeOpenedIsNamedWithTheReason) {
    ControllerLink link;
    TestReportLog reports{link};
    cp290sim::SimProcess sim({"--no-pacing"});
    const struct {
        std::string name;
        bool opens;
        std::string line;
    } cases[] = {
        {sim.path(), true, ""},
        {"COM9", false, "Cannot open COM9 (/dev/COM9): No such file or directory\n"},
        {"/dev/no-such-cp290", false,
         "Cannot open /dev/no-such-cp290: No such file or directory\n"},
        {"/dev/null", false, "Cannot open /dev/null: Not a serial device\n"},
        // A name typed into the profile may hold anything; the log line shows it printable.
        {"/dev/\x1B[2Jnone", false, "Cannot open /dev/\\x1B[2Jnone: No such file or directory\n"},
    };
    // Collects the lines of the cases so far, because the log is never emptied between them. The
    // successful open comes first and adds an empty string, so a line reported for it would fail
    // the comparison at once.
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPortAndReport(link, c.name);
        EXPECT_EQ(link.port.IsOpen(), c.opens);
        expected += c.line;
        EXPECT_EQ(reports.LogText(), expected);
    }
}

}  // namespace
