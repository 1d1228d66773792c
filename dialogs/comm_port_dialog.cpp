// Settings > Set Communication port: the port is closed while the dialog is
// up and opened again after it, on the chosen port or on the same one.
#include <vector>

#include "dialogs/dialog_controls.h"
#include "dialogs/port_choices.h"
#include "dialogs/settings_dialogs.h"
#include "dialogs/spin_texts.h"
#include "link/link_reporter.h"
#include "link/port_report.h"
#include "link/serial_port.h"
#include "log/format_text.h"
#include "log/printable_text.h"
#include "platform/pm_win.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"

namespace {

// Room for the longest port name the setting holds, and its terminator.
constexpr USHORT PortTextSize = BaseCommRoom + 1;

// The list opens on its first item, "COM1", whatever port is set now; a
// device path set earlier stays among the choices, after the others.
void ShowPortChoices(HWND dialog, const std::string& baseComm) {
    const std::vector<std::string> choices = PortChoices(baseComm, DeviceFolder);
    std::vector<const char*> items;
    for (const std::string& choice : choices) items.push_back(choice.c_str());
    SetSpinArray(dialog, IDC_COMMPORT, items);
}

}  // namespace

MRESULT CommPortDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            WinSetWindowPtr(dialog, QWL_USER, PVOIDFROMMP<std::string>(mp2));
            ShowPortChoices(dialog, *PVOIDFROMMP<std::string>(mp2));
            return 0;
        case WM_CONTROL:
            return 0;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_OK:
                    // The whole name is replaced: the setting may have held a
                    // device path, of which no tail may survive.
                    *static_cast<std::string*>(WinQueryWindowPtr(dialog, QWL_USER)) =
                        QuerySpinText(dialog, IDC_COMMPORT, PortTextSize);
                    WinDismissDlg(dialog, 1);
                    return 0;
                case IDC_CANCEL:
                    WinDismissDlg(dialog, 0);
                    return 0;
            }
            break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

void SetCommPort(HWND client, ControllerLink& link, std::string& baseComm, HINI profile) {
    ClosePort(link);
    if (WinDlgBox(HWND_DESKTOP, client, CommPortDialog, NULLHANDLE, DLG_COMMPORT, &baseComm) != 0) {
        // The name as typed, control bytes shown: the log holds only printable text.
        ReportText(link, FormatText("Communications port = %s\n", PrintableText(baseComm).c_str()));
        PrfWriteProfileString(profile, ProfileApplication, KeyBaseComm, baseComm);
    }
    // After Cancel the same port opens again, so the controller stays reachable.
    OpenPortAndReport(link, baseComm);
}
