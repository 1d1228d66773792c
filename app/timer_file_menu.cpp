#include "app/timer_file_menu.h"

#include "app/program_link.h"
#include "app/program_table.h"
#include "link/timer_table.h"
#include "platform/pm_win.h"
#include "schedule/timer_files.h"

namespace {

void ShowTimerFileInTitle(HWND client, const WindowData& data) {
    TitleFileName = data.timerFileName;
    UpdateTitle(WinQueryWindow(client, QW_PARENT));
}

}  // namespace

void InitTimerFile(WindowData& data) {
    data.timerFileName = InitialTimerFileName;
    // A schedule saved here before is the table at start, as after File > Open,
    // so a Save right away writes it back rather than an empty table over it.
    if (OpenCurrentTimerFile(data.timerFile, data.timerFileName))
        LoadTimerTable(data.timerFile.get(), TimerTable);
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
        if (OpenCurrentTimerFile(data->timerFile, data->timerFileName)) {
            LoadTimerTable(data->timerFile.get(), TimerTable);
        }
    }
    ShowTimerFileInTitle(client, *data);
}

void SaveTimerFile(HWND client) {
    WindowData* data = WindowDataOf(client);
    if (data == nullptr) return;
    SaveTableToCurrentFile(ProgramLink, data->timerFile, data->timerFileName, TimerTable,
                           EventsChanged);
}

void SaveTimerFileAs(HWND client) {
    WindowData* data = WindowDataOf(client);
    if (data == nullptr) return;
    const std::optional<std::string> path = RunTimerFileDialog(client);
    if (!path) return;
    data->timerFile.reset();
    data->timerFileName = *path;  // the name chosen, as it was typed
    OpenCurrentTimerFile(data->timerFile, data->timerFileName);
    ShowTimerFileInTitle(client, *data);
    SaveTableToCurrentFile(ProgramLink, data->timerFile, data->timerFileName, TimerTable,
                           EventsChanged);
}
