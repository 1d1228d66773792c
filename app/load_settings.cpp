/*
 * Fills the program-wide settings from the profile, leaving its handle and any failure text for
 * the main window.
 */
#include "app/load_settings.h"

#include "app/program_settings.h"
#include "platform/pm_win.h"
#include "settings/settings.h"

void LoadSettings(HAB) {
    ProfileHandle = OpenSettingsProfile(ProfileFailure);
    if (ProfileHandle == nullptr) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Profile not created", "Info", 0,
                      MB_OK | MB_INFORMATION | MB_MOVEABLE);
    }
    // Also runs with a null handle, which leaves both settings as they were.
    ReadSettings(ProfileHandle, BaseHouse, BaseComm);
}
