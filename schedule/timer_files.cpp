// The current timer file and the File menu's Open, Save and Save As.
#include "schedule/timer_files.h"

#include "app/activity_log.h"
#include "platform/pm_win.h"
#include "schedule/timer_table.h"

namespace {

// An existing file is opened for reading and updating; a missing one is created.
void OpenCurrentTimerFile(WindowData& data) {
    data.timerFile.reset(std::fopen(data.timerFileName.c_str(), "r+b"));
    if (!data.timerFile) data.timerFile.reset(std::fopen(data.timerFileName.c_str(), "wb"));
}

void ShowTimerFileInTitle(HWND client, const WindowData& data) {
    TitleFileName = data.timerFileName;
    UpdateTitle(WinQueryWindow(client, QW_PARENT));
}

// The table counts as saved only once every record reached the file; otherwise
// the flag stays, so quitting still asks, and the log tells which file failed.
void SaveTableToCurrentFile(HWND client, const WindowData& data) {
    if (WriteTimerTable(data.timerFile.get())) {
        EventsChanged = false;
    } else {
        AppendLog(client, FormatText("Timers not saved to %s\n", data.timerFileName.c_str()));
    }
}

}  // namespace

void InitTimerFile(WindowData& data) {
    data.timerFileName = InitialTimerFileName;
    OpenCurrentTimerFile(data);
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
        data->timerFile.reset(std::fopen(path->c_str(), "r+b"));
        if (data->timerFile) {
            LoadTimerTable(data->timerFile.get());
        } else {
            // A new name: the file is created empty and the table stays as it is.
            data->timerFile.reset(std::fopen(path->c_str(), "wb"));
        }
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
    const std::optional<std::string> path = RunTimerFileDialog(client);
    if (!path) return;
    data->timerFile.reset();
    data->timerFileName = *path;
    OpenCurrentTimerFile(*data);
    ShowTimerFileInTitle(client, *data);
    SaveTableToCurrentFile(client, *data);
}
