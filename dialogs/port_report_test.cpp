/*
 * Runs four port settings in turn through OpenPortAndReport, checking after each whether the port
 * is open and what the log window holds.
 */
#include "dialogs/port_report.h"

#include "app/test_log_window.h"
#include "dialogs/simulated_line_test.h"

namespace {

using PortReportTest = SimulatedLineTest;

TEST_F(PortReportTest, APortThatCannotBeOpenedIsNamedWithTheReason) {
    TestLogWindow window;
    const struct {
        std::string setting;
        bool opens;
        std::string line;
    } cases[] = {
        {sim->path(), true, ""},
        {"COM9", false, "Cannot open COM9 (/dev/COM9): No such file or directory\n"},
        {"/dev/no-such-cp290", false,
         "Cannot open /dev/no-such-cp290: No such file or directory\n"},
        {"/dev/null", false, "Cannot open /dev/null: Not a serial device\n"},
    };
    // The log is not emptied between cases, so the expected text grows; a port that opens adds no
    // line.
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        BaseComm = c.setting;
        OpenPortAndReport(window.client());
        EXPECT_EQ(PortHandle.IsOpen(), c.opens);
        expected += c.line;
        EXPECT_EQ(window.LogText(), expected);
    }
}

}  // namespace
