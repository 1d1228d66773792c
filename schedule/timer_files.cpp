// The current timer file and the File menu's Open, Save and Save As.
#include "schedule/timer_files.h"

#include <filesystem>

#include "app/activity_log.h"
#include "files/replace_file.h"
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

// A name typed without an extension is a timer file: it gets ".tmr", so that
// the Open dialog, which lists *.tmr, shows it. A file that already exists
// under the name as typed (a device, a file named so on purpose) is taken as it is.
std::string WithTimerFileExtension(const std::string& chosen) {
    std::error_code error;
    if (std::filesystem::path(chosen).has_extension() || std::filesystem::exists(chosen, error))
        return chosen;
    return chosen + ".tmr";
}

void ShowTimerFileInTitle(HWND client, const WindowData& data) {
    TitleFileName = data.timerFileName;
    UpdateTitle(WinQueryWindow(client, QW_PARENT));
}

// The table goes into a new file that takes the current one's place only once
// every record is on the disk, so a failure part way leaves the schedule saved
// before. The table counts as saved only then; otherwise the flag stays, so
// quitting still asks, and the log tells which file failed.
void SaveTableToCurrentFile(HWND client, WindowData& data) {
    const bool saved =
        data.timerFile && ReplaceFileWhole(data.timerFileName, WriteTimerTable).empty();
    if (!saved) {
        AppendLog(client, FormatText("Timers not saved to %s\n", data.timerFileName.c_str()));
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

std::optional<std::string> RunTimerFileDialog(HWND client, ULONG kind) {
    FILEDLG fileDlg{};
    fileDlg.cbSize = sizeof(FILEDLG);
    fileDlg.fl = FDS_CENTER | kind;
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
    if (const std::optional<std::string> path = RunTimerFileDialog(client, FDS_OPEN_DIALOG)) {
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
    SaveTableToCurrentFile(client, *data);
}

void SaveTimerFileAs(HWND client) {
    WindowData* data = WindowDataOf(client);
    if (data == nullptr) return;
    const std::optional<std::string> path = RunTimerFileDialog(client, FDS_SAVEAS_DIALOG);
    if (!path) return;
    data->timerFile.reset();
    data->timerFileName = WithTimerFileExtension(*path);
    OpenCurrentTimerFile(*data);
    ShowTimerFileInTitle(client, *data);
    SaveTableToCurrentFile(client, *data);
}
