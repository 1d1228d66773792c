// Finds the 12-byte reports the controller sends of its own in the bytes as
// they come from the port, whatever the reads cut them into, passing over
// bytes that belong to none.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "link/encodings.h"
#include "link/reply_shape.h"

using ReportBytes = std::array<Byte, UnitReportLength>;

class ReportFramer {
  public:
    // The reports that the bytes of one read complete.
    std::vector<ReportBytes> Feed(std::span<const Byte> bytes);
    // Whether the bytes fed so far end with what may be the start of a report.
    bool MidReport() const { return !pending_.empty(); }

  private:
    std::vector<Byte> pending_;
};
