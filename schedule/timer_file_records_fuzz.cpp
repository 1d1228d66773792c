// Fuzz target: a timer file of any content and length loaded into the table.
// Whole records replace entries in order, nothing else changes, and the table
// written back gives the file's records byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_require.h"
#include "link/timer_table.h"
#include "schedule/timer_file_records.h"

namespace {

// A table no file record could come from by chance: each entry a different fill.
void FillWithMarks(TimerTableImage& table) {
    for (std::size_t n = 0; n < table.size(); ++n) {
        TimerFrameBytes marks;
        marks.fill(static_cast<Byte>(n ^ 0xA5));
        table[n] = FrameFromBytes(marks);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TimerTableImage table;
    FillWithMarks(table);
    const TimerTableImage before = table;

    // A stream over a copy of the input; an empty input is an empty file.
    std::vector<char> content(data, data + size);
    std::FILE* file =
        size == 0 ? std::fopen("/dev/null", "rb") : fmemopen(content.data(), size, "rb");
    Require(file != nullptr);
    const int loaded = LoadTimerTable(file, table);
    Require(std::ftell(file) == 0);
    std::fclose(file);

    const std::size_t records = std::min<std::size_t>(size / TimerFrameSize, TimerEventCount);
    Require(loaded == static_cast<int>(records));
    for (std::size_t n = 0; n < table.size(); ++n) {
        if (n >= records) {
            Require(table[n] == before[n]);
            continue;
        }
        const TimerFrameBytes bytes = ToBytes(table[n]);
        Require(std::equal(bytes.begin(), bytes.end(), data + n * TimerFrameSize));
    }

    // One byte more than the records: the stream puts its closing zero there.
    std::vector<char> written(static_cast<std::size_t>(TimerEventCount) * TimerFrameSize + 1);
    std::FILE* out = fmemopen(written.data(), written.size(), "w+b");
    Require(out != nullptr);
    Require(WriteTimerTable(out, table));
    std::fclose(out);
    Require(std::equal(written.begin(),
                       written.begin() + static_cast<std::ptrdiff_t>(records * TimerFrameSize),
                       content.begin()));
    return 0;
}
