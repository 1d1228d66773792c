#include "schedule/timer_files.h"

#include <filesystem>

#include "files/replace_file.h"
#include "link/link_reporter.h"
#include "link/timer_table.h"
#include "log/format_text.h"
#include "log/printable_text.h"

bool OpenCurrentTimerFile(FileStream& file, const std::string& name) {
    file.reset(std::fopen(name.c_str(), "r+b"));
    if (file) return true;
    std::error_code error;
    if (std::filesystem::exists(name, error)) {
        file.reset(std::fopen(name.c_str(), "rb"));
        return static_cast<bool>(file);
    }
    // Made only if the name is still free, and never at the end of a link
    // planted there since: "x" is O_EXCL.
    file.reset(std::fopen(name.c_str(), "wbx"));
    return false;
}

void SaveTableToCurrentFile(ControllerLink& link, FileStream& file, const std::string& name,
                            const TimerTableImage& table, bool& eventsChanged) {
    const bool saved = file && ReplaceFileWhole(name, [&table](std::FILE* out) {
                                   return WriteTimerTable(out, table);
                               }).empty();
    if (!saved) {
        ReportText(link, FormatText("Timers not saved to %s\n", PrintableText(name).c_str()));
        return;
    }
    eventsChanged = false;
    // The stream still holds the file that was replaced; the current file is
    // the one now under the name.
    OpenCurrentTimerFile(file, name);
}
