#include "dialogs/settings_dialogs.h"

#include "dialogs/simulated_line_test.h"
#include "resources/resource_ids.h"

namespace {

using SettingsDialogsTest = SimulatedLineTest;

TEST_F(SettingsDialogsTest, BaseHouseOkSetsTheLetterAndSendsIt) {
    BaseHouse = "C";
    const HWND dialog = Load(BaseHouseDialog, DLG_BASEHOUSE);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SpinText(dialog, IDC_HOUSE), "A");  // not the current setting
    SetSpin(dialog, IDC_HOUSE, 15);
    Press(dialog, IDC_OK);
    EXPECT_EQ(Dismissed(dialog), 1);
    WinDestroyWindow(dialog);

    EXPECT_EQ(BaseHouse, "P");
    const auto frames = FramesReceived();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(AfterSync(frames[0]), (Bytes{0x00, 0xC0, 0x00}));
    EXPECT_EQ(sim->state().baseHouse, 'P');
}

TEST_F(SettingsDialogsTest, CommPortOkReplacesTheWholeName) {
    const struct {
        const char* before;
        LONG choice;
        const char* after;
    } cases[] = {
        {"COM3", 1, "COM2"},          // opens on COM1, not on the setting
        {"/dev/ttyUSB0", 2, "COM3"},  // no tail of a device path survives
        {"/dev/serial/by-id/usb-FTDI-if00", 0, "COM1"},
        {"COM4", 3, "COM4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        BaseComm = c.before;
        const HWND dialog = Load(CommPortDialog, DLG_COMMPORT);
        EXPECT_EQ(SpinText(dialog, IDC_COMMPORT), "COM1");
        SetSpin(dialog, IDC_COMMPORT, c.choice);
        Press(dialog, IDC_OK);
        EXPECT_EQ(Dismissed(dialog), 1);
        WinDestroyWindow(dialog);
        EXPECT_EQ(BaseComm, c.after);
    }
    EXPECT_TRUE(FramesReceived().empty());  // the controller learns nothing of the port
}

TEST_F(SettingsDialogsTest, CancelLeavesBothSettingsAndSendsNothing) {
    BaseHouse = "C";
    BaseComm = "/dev/ttyUSB0";
    const struct {
        PFNWP proc;
        ULONG templateId;
        ULONG spin;
    } dialogs[] = {{BaseHouseDialog, DLG_BASEHOUSE, IDC_HOUSE},
                   {CommPortDialog, DLG_COMMPORT, IDC_COMMPORT}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.templateId);
        const HWND dialog = Load(d.proc, d.templateId);
        SetSpin(dialog, d.spin, 2);
        Press(dialog, DID_CANCEL);
        EXPECT_EQ(Dismissed(dialog), 0);
        WinDestroyWindow(dialog);
    }
    EXPECT_EQ(BaseHouse, "C");
    EXPECT_EQ(BaseComm, "/dev/ttyUSB0");
    EXPECT_TRUE(FramesReceived().empty());
}

}  // namespace
