#include "link/report_framer.h"

#include <algorithm>

#include "link/frame_layout.h"

namespace {

constexpr std::size_t SyncRun = ReplySyncLength;
constexpr Byte Sync = 0xFF;

}  // namespace

std::vector<ReportBytes> ReportFramer::Feed(std::span<const Byte> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<ReportBytes> reports;
    std::size_t start = 0;
    while (pending_.size() - start >= UnitReportLength) {
        // A report starts at the last six of a run of 0xFF bytes.
        std::size_t run = 0;
        while (run < SyncRun + 1 && pending_[start + run] == Sync) ++run;
        const std::span<const Byte> candidate =
            std::span<const Byte>(pending_).subspan(start, UnitReportLength);
        if (run == SyncRun && IsUnitReport(candidate)) {
            ReportBytes report;
            std::copy(candidate.begin(), candidate.end(), report.begin());
            reports.push_back(report);
            start += UnitReportLength;
            continue;
        }
        ++start;
    }
    // What is left may still be the start of a report, unless it cannot be.
    while (start < pending_.size() && pending_[start] != Sync) ++start;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
    return reports;
}
