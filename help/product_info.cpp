// Help > Product information: the program's name, version and maker.
#include "help/help.h"
#include "platform/pm_program_handles.h"
#include "platform/pm_win.h"
#include "resources/resource_ids.h"

MRESULT ProductInfoDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            return 0;  // the dialog manager puts the focus on OK, the only tab stop
        case WM_COMMAND:
            // OK, Enter (the default button) and Escape all close it the same way.
            WinDismissDlg(dialog, 1);
            return 0;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

void ShowProductInfo() {
    WinDlgBox(HWND_DESKTOP, hwndClient, ProductInfoDialog, NULLHANDLE, DLG_PRODUCTINFO, nullptr);
}
