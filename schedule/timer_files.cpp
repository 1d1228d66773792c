// The current timer file and the File menu's Open, Save and Save As.
#include "schedule/timer_files.h"

#include <filesystem>

#include "files/replace_file.h"
#include "link/link_reporter.h"
#include "log/format_text.h"
#include "platform/pm_win.h"
#include "schedule/timer_table.h"

namespace {

// An existing file is opened for reading and updating, or for reading alone
// when it may not be written (a later save then says it failed); only a name
// that does not exist yet is created. An existing file is never emptied here.
// Returns whether the stream reads an existing file.
bool OpenCurrentTimerFile(WindowData& data) {
    const char* name = data.timerFileName.c_str();
    data.timerFile.reset(std::fopen(name, "r+b"));
    if (data.timerFile) return true;
    std::error_code error;
    if (std::filesystem::exists(data.timerFileName, error)) {
        data.timerFile.reset(std::fopen(name, "rb"));
        return static_cast<bool>(data.timerFile);
    }
    data.timerFile.reset(std::fopen(name, "wb"));
    return false;
}

void ShowTimerFileInTitle(HWND client, const WindowData& data) {
    TitleFileName = data.timerFileName;
    UpdateTitle(WinQueryWindow(client, QW_PARENT));
}

// The table goes into a new file that takes the current one's place only once
// every record is on the disk, so a failure part way leaves the schedule saved
// before. The table counts as saved only then; otherwise the flag stays, so
// quitting still asks, and the log tells which file failed.
void SaveTableToCurrentFile(WindowData& data) {
    const bool saved =
        data.timerFile && ReplaceFileWhole(data.timerFileName, WriteTimerTable).empty();
    if (!saved) {
        ReportText(FormatText("Timers not saved to %s\n", data.timerFileName.c_str()));
        return;
    }
    EventsChanged = false;
    // The stream still holds the file that was replaced; the current file is
    // the one now under the name.
    OpenCurrentTimerFile(data);
}

}  // namespace

void InitTimerFile(WindowData& data) {
    data.timerFileName = InitialTimerFileName;
    // A schedule saved here before is the table at start, as after File > Open,
    // so a Save right away writes it back rather than an empty table over it.
    if (OpenCurrentTimerFile(data)) LoadTimerTable(data.timerFile.get());
}

void CloseTimerFile(WindowData& data) {
    data.timerFile.reset();
    data.timerFileName.clear();
}

std::optional<std::string> RunTimerFileDialog(HWND client) {
    FILEDLG fileDlg{};
    fileDlg.cbSize = sizeof(FILEDLG);
    fileDlg.fl = FDS_CENTER | FDS_OPEN_DIALOG;
    fileDlg.pszTitle = "Mivra FIle Dialog";  // spelled as users have always seen it
    fileDlg.szFullFile = "*.tmr";
    const HWND dialog = WinFileDlg(HWND_DESKTOP, client, &fileDlg);
    if (dialog == NULLHANDLE || fileDlg.lReturn != static_cast<LONG>(DID_OK)) return std::nullopt;
    if (fileDlg.szFullFile.empty()) return std::nullopt;
    return fileDlg.szFullFile;
}

void OpenTimerFile(HWND client) {
    WindowData* data = WindowDataOf(client);
    if (data == nullptr) return;
    if (const std::optional<std::string> path = RunTimerFileDialog(client)) {
        data->timerFile.reset();
        data->timerFileName = *path;
        // A new name is created empty and the table stays as it is.
        if (OpenCurrentTimerFile(*data)) LoadTimerTable(data->timerFile.get());
    }
    ShowTimerFileInTitle(client, *data);
}

void SaveTimerFile(HWND client) {
    WindowData* data = WindowDataOf(client);
    if (data == nullptr) return;
    SaveTableToCurrentFile(*data);
}

void SaveTimerFileAs(HWND client) {
    WindowData* data = WindowDataOf(client);
    if (data == nullptr) return;
    const std::optional<std::string> path = RunTimerFileDialog(client);
    if (!path) return;
    data->timerFile.reset();
    data->timerFileName = *path;
    OpenCurrentTimerFile(*data);
    ShowTimerFileInTitle(client, *data);
    SaveTableToCurrentFile(*data);
}
