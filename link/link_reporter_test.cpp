#include "link/link_reporter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "link/controller_link.h"
#include "link/exchange.h"
#include "link/link_wait.h"
#include "link/port_report.h"

namespace {

using Texts = std::vector<std::string>;

LinkReporter Into(Texts& texts) {
    return [&texts](ReportKind, std::string_view text) { texts.emplace_back(text); };
}

constexpr const char* Missing = "/dev/no-such-cp290";
const std::string CannotOpenMissing = "Cannot open /dev/no-such-cp290: No such file or directory\n";

Cp290Request ClockQuery() {
    Cp290Request request;
    request.commandByte = CommandQueryClock;
    return request;
}

// Each program's link reports to its own sink: nothing one link says reaches
// another's.
TEST(LinkReporter, EachLinkReportsToItsOwnSink) {
    ControllerLink first, second;
    Texts firstSaid, secondSaid;
    SetLinkReporter(first, Into(firstSaid));
    SetLinkReporter(second, Into(secondSaid));
    OpenPortAndReport(first, Missing);
    EXPECT_EQ(firstSaid, Texts{CannotOpenMissing});
    EXPECT_TRUE(secondSaid.empty());
    EXPECT_FALSE(second.port.IsOpen());
}

// A sink swapped for a while is put back even when a report inside throws
// out of a command, and the command's scope is over as well.
TEST(LinkReporter, ASwappedSinkIsPutBackWhenACommandThrows) {
    ControllerLink link;
    Texts before, during;
    SetLinkReporter(link, Into(before));
    EXPECT_THROW(
        {
            const SwappedLinkReporter swapped(link, [&during](ReportKind, std::string_view text) {
                during.emplace_back(text);
                throw std::runtime_error("the sink failed");
            });
            OpenPort(link, Missing);
            SendCommand(link, ClockQuery(), KindQueryClock);
        },
        std::runtime_error);
    EXPECT_EQ(during, Texts{CannotOpenMissing});
    EXPECT_EQ(link.commandScope.depth, 0);
    ReportText(link, "after\n");
    EXPECT_EQ(before, Texts{"after\n"});
}

// The same for a wait hook: the one it replaced hears the next command's end.
TEST(LinkReporter, ASwappedWaitHookIsPutBackWhenItThrows) {
    ControllerLink link;
    int endsHeard = 0;
    SetLinkWaitHook(link, [&endsHeard](const LinkProgress& progress) {
        if (progress.stage == LinkProgress::Stage::Done) ++endsHeard;
    });
    EXPECT_THROW(
        {
            const SwappedLinkWaitHook swapped(
                link, [](const LinkProgress&) { throw std::runtime_error("the hook failed"); });
            LinkWaiting(link, LinkProgress{});
        },
        std::runtime_error);
    OpenPort(link, Missing);
    SendCommand(link, ClockQuery(), KindQueryClock);
    EXPECT_EQ(endsHeard, 1);
}

}  // namespace
